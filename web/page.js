// The page around a Farbix program built for the browser: the canvas the
// web host draws on, the text screen (the program's console lines), the
// page's own buttons, and the hooks the host and pictures.js call
// (Module.farbix). The program is paint, or the one ?program= names of
// those built for the browser.
(function () {
  "use strict";
  const Programs = ["paint", "plot"];
  const asked = new URLSearchParams(location.search).get("program");
  const program = Programs.includes(asked) ? asked : "paint";
  document.title = "Farbix " + program;
  document.body.classList.add("program-" + program);
  for (const name of document.querySelectorAll(".program-name")) name.textContent = program;
  const canvas = document.getElementById("canvas");
  const screen = document.getElementById("screen");
  const context = canvas.getContext("2d", {alpha: false});
  const textScreen = document.getElementById("console");
  const status = document.getElementById("status");
  const ended = document.getElementById("ended");
  let image = null;

  window.farbixFrames = 0;

  // --- the text screen: console lines with their ANSI colours ---------------
  const AnsiColours = {
    30: "#000", 31: "#a00", 32: "#0a0", 33: "#a50", 34: "#00a", 35: "#a0a", 36: "#0aa", 37: "#aaa",
    90: "#555", 91: "#f55", 92: "#5f5", 93: "#ff5", 94: "#55f", 95: "#f5f", 96: "#5ff", 97: "#fff",
  };
  let colour = null;

  function writeText(text, error) {
    const Escape = /\x1b\[([0-9;]*)([A-Za-z])/g;
    let at = 0;
    const add = function (part) {
      if (!part) return;
      const span = document.createElement("span");
      span.textContent = part;
      if (colour) span.style.color = colour;
      if (error) span.className = "error";
      textScreen.appendChild(span);
    };
    for (let match; (match = Escape.exec(text));) {
      add(text.slice(at, match.index));
      at = Escape.lastIndex;
      if (match[2] === "m") {
        for (const code of match[1].split(";").map(Number)) colour = code === 0 ? null : AnsiColours[code] || colour;
      } else if (match[2] === "J") {
        textScreen.textContent = "";
      }
    }
    add(text.slice(at) + "\n");
    textScreen.scrollTop = textScreen.scrollHeight;
  }

  function note(text) {
    status.textContent = text;
  }

  // --- the page's controls ------------------------------------------------
  function backToCanvas() {
    if (!document.body.classList.contains("ended")) canvas.focus();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().catch(function (error) { note("No full screen: " + error.message); });
    }
  }

  const helpButton = document.getElementById("help-button");
  const help = document.getElementById("help");
  helpButton.addEventListener("click", function () {
    const open = help.hidden;
    help.hidden = !open;
    helpButton.setAttribute("aria-expanded", String(open));
  });
  document.getElementById("full-screen").addEventListener("click", function () {
    toggleFullScreen();
    backToCanvas();
  });
  document.getElementById("start-again").addEventListener("click", function () { location.reload(); });
  canvas.addEventListener("contextmenu", function (event) { event.preventDefault(); });

  const picker = document.getElementById("picker");
  const openButton = document.getElementById("open-picture");
  async function takeFiles(files) {
    if (!Module.pictures) return;
    await Module.pictures.import(files);
  }
  if (openButton) {
    openButton.addEventListener("click", function () { picker.click(); });
    picker.addEventListener("change", async function () {
      await takeFiles(picker.files);
      picker.value = "";
      backToCanvas();
    });
    window.addEventListener("dragover", function (event) {
      event.preventDefault();
      document.body.classList.add("dropping");
    });
    window.addEventListener("dragleave", function (event) {
      if (!event.relatedTarget) document.body.classList.remove("dropping");
    });
    window.addEventListener("drop", function (event) {
      event.preventDefault();
      document.body.classList.remove("dropping");
      if (event.dataTransfer && event.dataTransfer.files.length) takeFiles(event.dataTransfer.files);
      backToCanvas();
    });
  }

  // --- a saved picture as PNG (png.js), offered in the saved note ---------
  let pngUrl = null;
  function offerPng(name, bmp) {
    if (!window.FarbixPng) return;
    const shown = status.textContent;
    window.FarbixPng.fromBmp(bmp).then(function (png) {
      if (status.textContent !== shown) return;  // another note came meanwhile
      if (pngUrl) URL.revokeObjectURL(pngUrl);
      pngUrl = URL.createObjectURL(new Blob([png], {type: "image/png"}));
      const link = document.createElement("a");
      link.id = "saved-png";
      link.href = pngUrl;
      link.download = name.replace(/\.bmp$/i, "") + ".png";
      link.textContent = "Download it as PNG";
      link.title = "The same picture as an indexed PNG: the same 256 colours in the same order, every pixel's index kept";
      link.addEventListener("click", function () { setTimeout(backToCanvas, 0); });
      status.append(" ", link);
    }, function (error) {
      if (status.textContent === shown) status.append(" (No PNG of it: " + error.message + ".)");
    });
  }

  // --- the hooks of the web host and of pictures.js -----------------------
  const hooks = {
    showFrame: function (bytes, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        image = null;
      }
      if (!image) image = context.createImageData(width, height);
      image.data.set(bytes);
      context.putImageData(image, 0, 0);
    },
    // Text mode: the screen dark, the text on the text screen below.
    showText: function () {
      context.fillStyle = "#000";
      context.fillRect(0, 0, canvas.width, canvas.height);
    },
    // The frames the program has shown, and the milliseconds it has run.
    frameShown: function (count, busy) {
      window.farbixFrames = count;
      window.farbixBusy = busy;
    },
    ended: function (code) {
      window.farbixExitCode = code;
      document.body.classList.add("ended");
      document.getElementById("exit-code").textContent = String(code);
      ended.hidden = false;
      document.getElementById("start-again").focus();
    },
    toggleFullScreen: toggleFullScreen,
    // Keys go to the program unless one of the page's controls has the focus.
    keysForPage: function () {
      const focused = document.activeElement;
      return !!focused && focused !== canvas && focused !== document.body && focused !== document.documentElement;
    },
    offerPng: offerPng,
    note: note,
  };

  window.Module = {
    canvas: canvas,
    farbix: hooks,
    print: function (text) { writeText(text, false); },
    printErr: function (text) {
      writeText(text, true);
      console.warn(text);
    },
    onAbort: function (what) {
      note(program + " stopped: " + what);
      hooks.ended("abort");
    },
  };

  const script = document.createElement("script");
  script.src = program + ".js";
  script.async = true;
  script.onerror = function () { note("Could not load " + program + ".js."); };
  document.body.appendChild(script);
  canvas.focus();
})();
