// paint's picture directory in the browser, run inside the program's module
// before it starts: pho/ lives in the browser's own storage (IndexedDB
// through the IDBFS file system), pictures come in from the page (a file
// picker or a drop) and every picture the program writes there goes out
// as a download as well.
(function () {
  "use strict";
  const Directory = "/pho";
  const LargestImport = 16 << 20;  // bytes: far beyond any picture paint opens

  const store = {syncing: false, again: false, stored: 0, error: null, waiting: []};
  let importing = false;

  function page() { return Module["farbix"] || {}; }

  function settle() {
    if (store.syncing) return;
    const waiting = store.waiting;
    store.waiting = [];
    for (const resolve of waiting) resolve(store.stored);
  }

  // Writes pho/ to the browser's storage; one write at a time, the last
  // change always included.
  function storePictures() {
    if (store.syncing) {
      store.again = true;
      return;
    }
    store.syncing = true;
    FS.syncfs(false, function (error) {
      store.syncing = false;
      if (error) {
        store.error = String(error);
        if (page().note) page().note("The browser did not keep pho/: " + error);
      }
      store.stored++;
      if (store.again) {
        store.again = false;
        storePictures();
      } else {
        settle();
      }
    });
  }

  // A picture's name inside pho/: the name of the person's file, cut to the
  // eight letters, digits, "-" and "_" a DOS name has, with ".bmp"; null for
  // a file that is no BMP picture by its name.
  function pictureName(original) {
    const base = String(original).replace(/^.*[\\/]/, "");
    const match = /^(.*)\.bmp$/i.exec(base);
    if (!match) return null;
    const stem = match[1].replace(/[^A-Za-z0-9_-]/g, "_").slice(0, 8);
    return (stem || "picture") + ".bmp";
  }

  function offerDownload(path) {
    let data;
    try {
      data = FS.readFile(path);
    } catch (error) {
      return;
    }
    const name = path.slice(path.lastIndexOf("/") + 1);
    const url = URL.createObjectURL(new Blob([data], {type: "image/bmp"}));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    if (page().saved) page().saved(name, data.length);
    if (page().offerPng) page().offerPng(name, data);
  }

  // A file of pho/ was written whole (closed after writing, or renamed
  // into place); the temporary files of a save begin with "." and are not.
  function written(path) {
    if (importing) return;
    let whole;
    try {
      whole = FS.lookupPath(path).path;
    } catch (error) {
      return;
    }
    const slash = whole.lastIndexOf("/");
    if (whole.slice(0, slash) !== Directory || whole.charAt(slash + 1) === "." || slash + 1 === whole.length) return;
    setTimeout(function () { offerDownload(whole); }, 0);
    storePictures();
  }

  function watchWrites() {
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      written(to);
      return result;
    };
    const close = FS.close;
    FS.close = function (stream) {
      const path = stream && stream.path;
      const writing = stream && (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      const result = close.apply(this, arguments);
      if (path && writing) written(path);
      return result;
    };
  }

  // The person's files into pho/: each BMP by its name, the rest refused.
  async function importPictures(files) {
    const taken = [];
    for (const file of Array.from(files)) {
      const name = pictureName(file.name);
      if (!name) {
        if (page().note) page().note(file.name + " is not a BMP picture (a name ending in .bmp).");
        continue;
      }
      if (file.size > LargestImport) {
        if (page().note) page().note(file.name + " is too large for a picture.");
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      importing = true;
      try {
        FS.writeFile(Directory + "/" + name, bytes);
      } finally {
        importing = false;
      }
      taken.push(name);
    }
    if (taken.length) storePictures();
    if (taken.length && page().imported) page().imported(taken);
    return taken;
  }

  Module["pictures"] = {
    import: importPictures,
    list: function () {
      return FS.readdir(Directory).filter(function (name) { return name !== "." && name !== ".."; });
    },
    // Resolves once every change so far is in the browser's storage.
    stored: function () {
      return new Promise(function (resolve) {
        store.waiting.push(resolve);
        settle();
      });
    },
  };

  Module["preRun"] = [].concat(Module["preRun"] || []);
  Module["preRun"].push(function () {
    FS.mkdir(Directory);
    FS.mount(IDBFS, {}, Directory);
    watchWrites();
    addRunDependency("farbix-pictures");
    FS.syncfs(true, function (error) {
      if (error && page().note) page().note("pho/ starts empty: the browser's storage answered " + error);
      removeRunDependency("farbix-pictures");
    });
  });
})();
