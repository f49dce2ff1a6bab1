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
  const loading = document.getElementById("loading");
  let image = null;

  window.farbixFrames = 0;

  // --- the text screen: console lines with their ANSI colours ---------------
  const AnsiColours = {
    30: "#000", 31: "#a00", 32: "#0a0", 33: "#a50", 34: "#00a", 35: "#a0a", 36: "#0aa", 37: "#aaa",
    90: "#555", 91: "#f55", 92: "#5f5", 93: "#ff5", 94: "#55f", 95: "#f5f", 96: "#5ff", 97: "#fff",
  };
  let colour = null;

  // The lines the program wrote once its screen was up (after its start-up
  // lines): shown over the screen when it ends, where they are seen.
  const LastLinesShown = 6;
  const laterLines = [];

  function writeText(text, error) {
    const Escape = /\x1b\[([0-9;]*)([A-Za-z])/g;
    if (window.farbixFrames > 0) {
      laterLines.push(text.replace(Escape, ""));
      if (laterLines.length > LastLinesShown) laterLines.shift();
    }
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

  // --- notes: the latest below the screen for a few seconds, all in Notes --
  const NoteShown = 6000;  // ms the latest note stays in sight
  const NotesKept = 200;   // the oldest go beyond these
  const noteList = document.getElementById("note-list");
  const noNotes = document.getElementById("no-notes");
  let noteTimer = 0;

  let latestNote = null;

  // The latest note in sight again, for the next few seconds.
  function keepNoteInSight() {
    status.classList.remove("faded");
    clearTimeout(noteTimer);
    noteTimer = setTimeout(function () { status.classList.add("faded"); }, NoteShown);
  }

  // A pointer over the line holds it in sight (its link, say, about to be clicked).
  status.addEventListener("pointerenter", function () { if (status.textContent) keepNoteInSight(); });

  // Every note of the page and of pictures.js comes here.
  function note(text) {
    status.textContent = text;
    keepNoteInSight();
    const item = document.createElement("li");
    const time = document.createElement("time");
    const now = new Date();
    time.dateTime = now.toISOString();
    time.textContent = now.toLocaleTimeString();
    item.append(time, document.createTextNode(text));
    noteList.appendChild(item);
    latestNote = item;
    while (noteList.children.length > NotesKept) noteList.firstElementChild.remove();
    noNotes.hidden = true;
  }

  // --- the keys: back to the program after every page control ----------------
  const keyInput = document.getElementById("key-input");

  function backToCanvas() {
    if (!document.body.classList.contains("ended") && !document.querySelector("dialog[open]")) canvas.focus();
  }

  // A press of a page button (mouse, finger or pen) leaves the focus where it
  // was, on the program; from the keyboard (Tab, then Enter or Space) the
  // button is focused, and its action gives the focus back.
  function keepFocus(control) {
    control.addEventListener("mousedown", function (event) { event.preventDefault(); });
  }

  // A key for the program as the keyboard gives it: a press and a release on
  // the canvas, which the web host reads as it reads the keyboard's.
  function pressKey(code, key, shift) {
    if (document.activeElement !== keyInput) backToCanvas();
    const target = document.activeElement === keyInput ? keyInput : canvas;
    for (const type of ["keydown", "keyup"])
      target.dispatchEvent(new KeyboardEvent(type, {code: code, key: key, shiftKey: !!shift, bubbles: true, cancelable: true}));
  }

  // The physical key of a typed character on a US layout, when it has one.
  function codeOf(character) {
    if (/^[a-z]$/.test(character)) return ["Key" + character.toUpperCase(), false];
    if (/^[A-Z]$/.test(character)) return ["Key" + character, true];
    if (/^[0-9]$/.test(character)) return ["Digit" + character, false];
    const Others = {" ": ["Space", false], "-": ["Minus", false], "_": ["Minus", true], ".": ["Period", false],
                    ",": ["Comma", false], "/": ["Slash", false], "=": ["Equal", false], "+": ["Equal", true]};
    return Others[character] || ["", false];
  }

  // The program takes one key a pass and lets go of those that came with
  // it, so keys from the page go to it one at a time: the next once it has
  // shown two frames since the last (or after a while, should it show none).
  const KeyGap = {frames: 2, milliseconds: 150};
  const keyQueue = [];
  const lastKey = {frame: -Infinity, time: -Infinity};
  let keyTimer = 0;

  function feedKeys() {
    clearTimeout(keyTimer);
    while (keyQueue.length) {
      const due = (window.farbixFrames || 0) >= lastKey.frame + KeyGap.frames ||
                  performance.now() - lastKey.time >= KeyGap.milliseconds;
      if (!due) {
        keyTimer = setTimeout(feedKeys, 20);
        return;
      }
      pressKey(...keyQueue.shift());
      lastKey.frame = window.farbixFrames || 0;
      lastKey.time = performance.now();
    }
  }

  function giveKey(code, key, shift) {
    keyQueue.push([code, key, shift]);
    feedKeys();
  }

  function typeText(text) {
    for (const character of text) {
      if (character === "\n" || character === "\r") {
        giveKey("Enter", "Enter");
        continue;
      }
      const [code, shift] = codeOf(character);
      giveKey(code, character, shift);
    }
  }

  // --- the touch keys ------------------------------------------------------------
  const keysStrip = document.getElementById("keys");
  const keysButton = document.getElementById("keys-button");
  const keyboardButton = document.getElementById("keyboard-button");
  const typing = document.getElementById("typing");
  const KeysChoice = "farbix-touch-keys";  // the person's choice, kept in the browser

  function showKeys(shown) {
    keysStrip.hidden = !shown;
    keysButton.setAttribute("aria-pressed", String(shown));
    if (!shown) closeKeyboard();
  }

  function storedChoice() {
    try { return localStorage.getItem(KeysChoice); } catch (error) { return null; }
  }

  const coarse = window.matchMedia("(pointer: coarse)");
  showKeys(storedChoice() ? storedChoice() === "shown" : coarse.matches);
  coarse.addEventListener("change", function () { if (!storedChoice()) showKeys(coarse.matches); });
  keysButton.addEventListener("click", function () {
    const shown = keysStrip.hidden;
    showKeys(shown);
    try { localStorage.setItem(KeysChoice, shown ? "shown" : "hidden"); } catch (error) { /* not kept */ }
    backToCanvas();
  });

  // An arrow held down repeats as a held key does, once the program has
  // taken the last press.
  const Repeat = {after: 400, every: 80};  // ms
  for (const key of keysStrip.querySelectorAll("button[data-code]")) {
    let holding = 0, repeated = false, letGo = -Infinity;
    const stop = function () {
      if (holding) letGo = performance.now();
      clearTimeout(holding);
      holding = 0;
    };
    // The click that ends a hold that repeated gives no press of its own.
    key.addEventListener("click", function () {
      if (!repeated || performance.now() - letGo > 500) giveKey(key.dataset.code, key.dataset.key);
      repeated = false;
    });
    if (!("repeat" in key.dataset)) continue;
    key.addEventListener("pointerdown", function () {
      stop();
      repeated = false;
      const again = function () {
        if (!keyQueue.length) {
          giveKey(key.dataset.code, key.dataset.key);
          repeated = true;
        }
        holding = setTimeout(again, Repeat.every);
      };
      holding = setTimeout(again, Repeat.after);
    });
    for (const type of ["pointerup", "pointercancel", "pointerleave"]) key.addEventListener(type, stop);
    key.addEventListener("contextmenu", function (event) { event.preventDefault(); });
  }

  // Keyboard: a text field takes the device's keyboard; what it types goes
  // to the program as keys and the field stays empty. The field's own keys
  // (a hardware keyboard's) reach the program directly, through the host.
  function openKeyboard() {
    typing.hidden = false;
    keyboardButton.setAttribute("aria-pressed", "true");
    keyInput.value = "";
    keyInput.focus();
  }
  function closeKeyboard() {
    typing.hidden = true;
    keyboardButton.setAttribute("aria-pressed", "false");
    if (document.activeElement === keyInput) backToCanvas();
  }
  // The field stays while the keys go elsewhere (a tap on the screen, say),
  // so the page does not move under the finger; Keyboard then brings the
  // device's keyboard back, and once more takes the field away.
  keyboardButton.addEventListener("click", function () {
    if (typing.hidden || document.activeElement !== keyInput) openKeyboard();
    else closeKeyboard();
  });
  keyInput.addEventListener("beforeinput", function (event) {
    const kind = event.inputType;
    if (kind === "insertCompositionText") return;  // taken whole at its end
    event.preventDefault();
    if (kind === "deleteContentBackward") giveKey("Backspace", "Backspace");
    else if (kind === "deleteContentForward") giveKey("Delete", "Delete");
    else if (kind === "insertLineBreak" || kind === "insertParagraph") giveKey("Enter", "Enter");
    else if (event.data) typeText(event.data);
  });
  keyInput.addEventListener("compositionend", function (event) {
    if (event.data) typeText(event.data);
    keyInput.value = "";
  });
  keyInput.addEventListener("input", function (event) {
    if (keyInput.value && !event.isComposing) {
      typeText(keyInput.value);
      keyInput.value = "";
    }
  });
  // An on-screen keyboard's Enter and Backspace come as keys without the
  // key's place (no code), which the host leaves; in an empty field they
  // type nothing either, so they go to the program here.
  window.addEventListener("keydown", function (event) {
    if (event.target !== keyInput || event.defaultPrevented || event.isComposing) return;
    if (event.key === "Enter" || event.key === "Backspace") {
      event.preventDefault();
      giveKey(event.key, event.key);
    }
  });

  // --- the first visit: what to do at the start picture ----------------------------
  // The hint shows until the program takes its first key, which ends the
  // start picture (the host takes a key by preventing its default).
  const intro = document.getElementById("intro");
  if (program === "paint") {
    intro.hidden = false;
    window.addEventListener("keydown", function taken(event) {
      if (!event.defaultPrevented || event.key === "F11") return;  // F11 is the page's full screen
      intro.hidden = true;
      window.removeEventListener("keydown", taken);
    });
  }

  // --- the page's controls ------------------------------------------------
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().catch(function (error) { note("No full screen: " + error.message); });
    }
  }

  // Help and Notes: panels over the page; Esc or Close closes them and the
  // keys go back to the program.
  function panel(button, dialog) {
    // Closed here, the keys are the program's again at once (the browser's
    // own close gives the focus back to the button, and tells of it later).
    const close = function () {
      if (dialog.open) dialog.close();
      button.setAttribute("aria-expanded", "false");
      backToCanvas();
    };
    button.addEventListener("click", function () {
      if (dialog.open) {
        close();
        return;
      }
      closeKeyboard();
      dialog.showModal();
      button.setAttribute("aria-expanded", "true");
    });
    dialog.querySelector(".close").addEventListener("click", close);
    dialog.addEventListener("keydown", function (event) {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();  // the panel's Esc, not the program's once the focus is back
      close();
    });
    dialog.addEventListener("close", close);
    // A click on the dimmed page around the panel closes it too.
    dialog.addEventListener("click", function (event) {
      if (event.target === dialog) {
        const box = dialog.getBoundingClientRect();
        if (event.clientX < box.left || event.clientX > box.right || event.clientY < box.top || event.clientY > box.bottom)
          close();
      }
    });
  }
  panel(document.getElementById("help-button"), document.getElementById("help"));
  panel(document.getElementById("notes-button"), document.getElementById("notes"));

  document.getElementById("full-screen").addEventListener("click", function () {
    toggleFullScreen();
    backToCanvas();
  });
  document.getElementById("start-again").addEventListener("click", function () { location.reload(); });
  canvas.addEventListener("contextmenu", function (event) { event.preventDefault(); });
  for (const control of document.querySelectorAll("header button, header a, #keys button")) keepFocus(control);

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
    picker.addEventListener("cancel", backToCanvas);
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

  // --- offline: the service worker keeps the site's files -------------------
  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("sw.js").then(function (registration) {
      registration.addEventListener("updatefound", function () {
        const coming = registration.installing;
        if (!navigator.serviceWorker.controller || !coming) return;
        coming.addEventListener("statechange", function () {
          if (coming.state === "installed") note("A new version of the page is ready: it starts at the next visit.");
        });
      });
    }).catch(function (error) { console.warn("No offline copy of the page: " + error.message); });
  }

  // --- a saved picture as PNG (png.js), offered in the saved note ---------
  let pngUrl = null, pngListed = null;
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
      keepNoteInSight();
      // The same link in the note's row of Notes, after the latest has faded.
      const listed = link.cloneNode(true);
      listed.removeAttribute("id");
      listed.addEventListener("click", function () { setTimeout(backToCanvas, 0); });
      if (pngListed) pngListed.remove();  // its picture's address is let go just above
      pngListed = listed;
      if (latestNote) latestNote.append(" ", listed);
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
      if (!loading.hidden) loading.hidden = true;
      window.farbixFrames = count;
      window.farbixBusy = busy;
      if (keyQueue.length) feedKeys();
    },
    ended: function (code) {
      loading.hidden = true;
      window.farbixExitCode = code;
      document.body.classList.add("ended");
      document.getElementById("exit-code").textContent = String(code);
      const lastLines = document.getElementById("last-lines");
      lastLines.textContent = laterLines.join("\n").trim();
      lastLines.hidden = !lastLines.textContent;
      ended.hidden = false;
      document.getElementById("start-again").focus();
    },
    toggleFullScreen: toggleFullScreen,
    // Keys go to the program unless one of the page's controls has the
    // focus (the Keyboard field's keys are the program's).
    keysForPage: function () {
      const focused = document.activeElement;
      return !!focused && focused !== canvas && focused !== keyInput && focused !== document.body &&
             focused !== document.documentElement;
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
