// paint's pictures in the browser, run inside the program's module before
// it starts. pho/ is a directory of the program's memory file system whose
// pictures the browser keeps in IndexedDB, one record a picture, written
// one by one as the program finishes each file: every tab of the page adds
// its own and none ever writes the whole directory over another's. The
// open dialog reads the store afresh before it lists (Module.pictures.
// refresh, through the host), so a picture saved in one tab is listed in
// every other. A picture the person saves is offered as a download, once.
//
// The keep file: paint writes its unsaved picture whole to keep-*.bmp in
// its state directory within a second of any change and removes it at an
// orderly end. Each write is mirrored into the store under this tab's id;
// the tab holds a Web Lock of that id while it lives. At the start, the
// keep files of tabs whose lock is free (their runs ended without removing
// them) are put into the state directory, where paint turns them into
// rescue pictures in pho/; once such a picture is stored, the old record
// goes. A page that goes while its last keep write is under way leaves a
// copy in localStorage, which the next start takes as that tab's record.
(function () {
  "use strict";
  const Directory = "/pho";
  const KeepDirectory = "/home/web_user/.local/state/farbix";
  const KeepName = /^keep-.*\.bmp$/;
  const RescueLine = /^paint: unsaved picture of an earlier run kept in (\S+)$/;
  const LargestImport = 16 << 20;  // bytes: far beyond any picture paint opens
  const DatabaseName = "farbix";
  const Pictures = "pictures";     // {name, bytes, stamp}: pho/'s files by name
  const Keeps = "keeps";           // {tab, name, bytes}: each tab's keep file
  const LockPrefix = "farbix-run-";
  const LeftKeepPrefix = "farbix-keep-as-left-";  // localStorage: a tab's keep file as the tab went
  const tab = (self.crypto && crypto.randomUUID) ? crypto.randomUUID()
                                                 : Date.now().toString(36) + Math.random().toString(36).slice(2);

  const store = {
    opening: null,       // the promise of the open database
    pending: new Set(),  // writes not yet in the storage
    failed: false,       // a write failed and the person was told
    quiet: 0,            // > 0 while the page itself writes into the file system
    placed: new Map(),   // keep files put in for paint to rescue: name -> {tab, release}
    ownKeep: null,       // the name of this run's keep file
    keepWrites: 0,       // writes of this run's keep record not yet done
    writes: 0,           // this tab's writes of pictures so far
    have: new Map(),     // name -> the stamp of the picture pho/ holds
  };

  function page() { return Module["farbix"] || {}; }
  function note(text) { if (page().note) page().note(text); }

  // --- the store ---------------------------------------------------------------

  function database() {
    if (!store.opening) {
      store.opening = new Promise(function (resolve, reject) {
        if (!self.indexedDB) throw new Error("this browser has no IndexedDB");
        const request = indexedDB.open(DatabaseName, 1);
        request.onupgradeneeded = function () {
          const db = request.result;
          if (!db.objectStoreNames.contains(Pictures))
            db.createObjectStore(Pictures, {keyPath: "name"}).createIndex("stamp", "stamp");
          if (!db.objectStoreNames.contains(Keeps)) db.createObjectStore(Keeps, {keyPath: "tab"});
        };
        request.onsuccess = function () {
          // A newer page's upgrade of the store is never held up by this one.
          request.result.onversionchange = function () { request.result.close(); };
          resolve(request.result);
        };
        request.onerror = function () { reject(request.error); };
        request.onblocked = function () { reject(new Error("another page holds an older store open")); };
      });
    }
    return store.opening;
  }

  // One transaction over the named object store: work(objectStore) places
  // its requests and may return one whose result the promise gives once
  // the transaction is complete.
  function transact(name, mode, work) {
    return database().then(function (db) {
      return new Promise(function (resolve, reject) {
        const transaction = db.transaction(name, mode);
        let result;
        const request = work(transaction.objectStore(name));
        if (request) request.onsuccess = function () { result = request.result; };
        transaction.oncomplete = function () { resolve(result); };
        transaction.onerror = transaction.onabort = function () {
          reject(transaction.error || new Error("the browser's storage refused the change"));
        };
        if (mode === "readwrite" && transaction.commit) transaction.commit();
      });
    });
  }

  // A write to the storage, counted until it is done; a failure is told once.
  function track(promise) {
    const tracked = promise.catch(function (error) {
      if (!store.failed) note("The browser did not keep a picture: " + error);
      store.failed = true;
    });
    store.pending.add(tracked);
    tracked.finally(function () { store.pending.delete(tracked); });
    return tracked;
  }

  // Resolves once every write begun so far is done.
  async function stored() {
    while (store.pending.size) await Promise.all(Array.from(store.pending));
  }

  // A picture as the store keeps it, stamped anew: the stamp tells one
  // write from every other, so a listing fetches only what changed.
  function pictureRecord(name, bytes) { return {name: name, bytes: bytes, stamp: tab + "/" + ++store.writes}; }

  // Stores a picture pho/ holds as it is.
  function storePicture(name, bytes) {
    const record = pictureRecord(name, bytes);
    store.have.set(name, record.stamp);
    return track(transact(Pictures, "readwrite", function (pictures) { pictures.put(record); }));
  }

  function storedPictures() { return transact(Pictures, "readonly", function (pictures) { return pictures.getAll(); }); }

  // The pictures an earlier page kept (all of pho/ in one IndexedDB
  // database of that name, a record a path) come over once, each unless a
  // picture of its name is stored already; then that database goes.
  async function adoptEarlierStore() {
    const Earlier = "/pho";
    if (!indexedDB.databases) return;
    const known = await indexedDB.databases();
    if (!known.some(function (entry) { return entry.name === Earlier; })) return;
    const files = await new Promise(function (resolve, reject) {
      const request = indexedDB.open(Earlier);
      request.onerror = function () { reject(request.error); };
      request.onsuccess = function () {
        const db = request.result;
        const found = [];
        if (!db.objectStoreNames.contains("FILE_DATA")) {
          db.close();
          resolve(found);
          return;
        }
        const cursor = db.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
        cursor.onerror = function () { reject(cursor.error); };
        cursor.onsuccess = function () {
          const at = cursor.result;
          if (!at) {
            db.close();
            resolve(found);
            return;
          }
          const name = String(at.key).replace(/^\/pho\//, "");
          if (name !== String(at.key) && plainName(name) && name.charAt(0) !== "." && at.value &&
              at.value.contents instanceof Uint8Array)
            found.push({name: name, bytes: at.value.contents});
          at.continue();
        };
      };
    });
    await track(transact(Pictures, "readwrite", function (pictures) {
      for (const file of files) {
        const adding = pictures.add(pictureRecord(file.name, file.bytes));
        adding.onerror = function (event) {  // a picture of that name is stored already
          event.preventDefault();
          event.stopPropagation();
        };
      }
    }));
    if (!store.failed) indexedDB.deleteDatabase(Earlier);
  }

  // --- the file system ---------------------------------------------------------

  function quietly(work) {
    store.quiet++;
    try {
      return work();
    } finally {
      store.quiet--;
    }
  }

  function readOrNull(path) {
    try {
      return FS.readFile(path);
    } catch (error) {
      return null;
    }
  }

  // A name the store may give the file system: one plain file name.
  function plainName(name) {
    return typeof name === "string" && name.length > 0 && name.length < 256 && !/[\/\0]/.test(name) &&
           name !== "." && name !== "..";
  }

  // The whole path of a file, and its directory and name; null for none.
  function place(path) {
    let whole;
    try {
      whole = FS.lookupPath(path, {parent: false}).path;
    } catch (error) {
      return null;
    }
    const slash = whole.lastIndexOf("/");
    return {path: whole, directory: whole.slice(0, slash), name: whole.slice(slash + 1)};
  }

  // A file was written whole (closed after writing, or renamed into
  // place): a picture of pho/ goes to the store, as does this run's keep
  // file. The temporary files of a whole write begin with "." and are not.
  function written(path) {
    if (store.quiet) return;
    const file = place(path);
    if (!file || !file.name || file.name.charAt(0) === ".") return;
    if (file.directory === Directory) {
      const bytes = readOrNull(file.path);
      if (bytes) storePicture(file.name, bytes);
    } else if (file.directory === KeepDirectory && KeepName.test(file.name) && !store.placed.has(file.name)) {
      const bytes = readOrNull(file.path);
      store.ownKeep = file.name;
      if (bytes) {
        store.keepWrites++;
        track(transact(Keeps, "readwrite", function (keeps) {
          keeps.put({tab: tab, name: file.name, bytes: bytes, time: Date.now()});
        }).then(function () {
          // the store has it now: the copy made as the page went is not needed
          if (--store.keepWrites === 0) forgetLeftKeep();
        }, function (error) {
          store.keepWrites--;
          throw error;
        }));
      }
    }
  }

  // A file has gone (removed, or renamed away; its place taken before):
  // this run's keep file takes its record with it; a keep file paint
  // rescued lets its old record go once the rescue is stored.
  function gone(file) {
    if (store.quiet || !file || file.directory !== KeepDirectory) return;
    if (store.placed.has(file.name)) {
      setTimeout(forgetRescued, 0);
    } else if (file.name === store.ownKeep) {
      store.ownKeep = null;
      forgetLeftKeep();
      track(transact(Keeps, "readwrite", function (keeps) { keeps.delete(tab); }));
    }
  }

  function watchFiles() {
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const leaving = place(from);
      const result = rename.apply(this, arguments);
      gone(leaving);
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
    const unlink = FS.unlink;
    FS.unlink = function (path) {
      const leaving = place(path);
      const result = unlink.apply(this, arguments);
      gone(leaving);
      return result;
    };
  }

  // The pictures the store holds whose stamp differs from that of pho/'s
  // copy, read by the stamps alone and then fetched one by one.
  function changedPictures() {
    const changed = [];
    return transact(Pictures, "readonly", function (pictures) {
      const stamps = pictures.index("stamp").openKeyCursor();
      stamps.onsuccess = function () {
        const at = stamps.result;
        if (!at) return;
        if (store.have.get(at.primaryKey) !== at.key) {
          const fetching = pictures.get(at.primaryKey);
          fetching.onsuccess = function () { if (fetching.result) changed.push(fetching.result); };
        }
        at.continue();
      };
    }).then(function () { return changed; });
  }

  // Brings into pho/ every picture the store holds that changed since this
  // tab last had it; never removes one. This tab's own writes are let
  // finish first, so the store's copy is never older than this tab's.
  async function refresh() {
    let records;
    try {
      await stored();
      records = await changedPictures();
    } catch (error) {
      note("pho/ is listed as this tab has it: the browser's storage answered " + error);
      return;
    }
    quietly(function () {
      for (const record of records) {
        if (!plainName(record.name) || !(record.bytes instanceof Uint8Array)) continue;
        try {
          FS.writeFile(Directory + "/" + record.name, record.bytes);
          store.have.set(record.name, record.stamp);
        } catch (error) {
          // a directory of that name, or no room: the listing goes without it
        }
      }
    });
  }

  // --- saves and imports -------------------------------------------------------

  // The one offer of a saved picture to the person: the browser's download.
  function offerDownload(name, data) {
    const url = URL.createObjectURL(new Blob([data], {type: "image/bmp"}));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }

  // The person saved a picture: it is downloaded once, and the note says so
  // when the store has it too.
  async function saved(path) {
    const file = place(path);
    const data = file && readOrNull(file.path);
    if (!data) return;
    offerDownload(file.name, data);
    const failedBefore = store.failed;
    await stored();
    note(file.name + " saved (" + data.length + " bytes): downloaded" +
         (store.failed && !failedBefore ? ", but not kept in this browser." : ", and kept in pho/ in this browser."));
    if (page().offerPng) page().offerPng(file.name, data);
  }

  // A picture's name inside pho/: the name of the person's file, cut to the
  // eight letters, digits, "-" and "_" a DOS name has; null for a file
  // that is no BMP picture by its name.
  function pictureStem(original) {
    const base = String(original).replace(/^.*[\\/]/, "");
    const match = /^(.*)\.bmp$/i.exec(base);
    if (!match) return null;
    return match[1].replace(/[^A-Za-z0-9_-]/g, "_").slice(0, 8) || "picture";
  }

  // The first name of stem, stem1, stem2 ... (the digits taking the last
  // letters of an eight-letter stem) that no file of the taken list has,
  // whatever its case.
  function freeName(stem, taken) {
    const lower = new Set(taken.map(function (name) { return name.toLowerCase(); }));
    for (let n = 0; n < 100000000; n++) {
      const digits = n === 0 ? "" : String(n);
      const name = stem.slice(0, Math.max(0, 8 - digits.length)) + digits + ".bmp";
      if (!lower.has(name.toLowerCase())) return name;
    }
    return null;
  }

  function localNames() {
    try {
      return FS.readdir(Directory).filter(function (name) { return name !== "." && name !== ".."; });
    } catch (error) {
      return [];
    }
  }

  // Adds a picture to the store under the first free name of its stem, in
  // one transaction, so that two tabs importing at once never take one
  // name; resolves to the name.
  function storeNewPicture(stem, bytes) {
    return database().then(function (db) {
      return new Promise(function (resolve, reject) {
        const transaction = db.transaction(Pictures, "readwrite");
        const pictures = transaction.objectStore(Pictures);
        let name = null;
        const keys = pictures.getAllKeys();
        keys.onsuccess = function () {
          name = freeName(stem, keys.result.map(String).concat(localNames()));
          if (!name) return;
          const record = pictureRecord(name, bytes);
          store.have.set(name, record.stamp);  // pho/ takes it at once
          pictures.add(record);
        };
        transaction.oncomplete = function () { name ? resolve(name) : reject(new Error("every name of " + stem + " is taken")); };
        transaction.onerror = transaction.onabort = function () { reject(transaction.error); };
      });
    });
  }

  // Why a file is not taken into pho/, or null for a picture that is.
  function refusal(file, bytes) {
    if (!pictureStem(file.name)) return "it is not a BMP picture (a name ending in .bmp)";
    if (file.size > LargestImport) return "it is too large for a picture";
    if (bytes && (bytes.length < 2 || bytes[0] !== 0x42 || bytes[1] !== 0x4D))
      return "it is not a BMP picture: such a file begins with \"BM\"";
    return null;
  }

  // The person's files into pho/, each under a name no other file has; a
  // note for every file. Resolves to the names taken.
  async function importPictures(files) {
    const taken = [];
    await refresh();
    for (const file of Array.from(files)) {
      let why = refusal(file, null);
      const bytes = why ? null : new Uint8Array(await file.arrayBuffer());
      why = why || refusal(file, bytes);
      if (why) {
        note(file.name + " is not taken: " + why + ".");
        continue;
      }
      const stem = pictureStem(file.name);
      let name;
      try {
        name = await storeNewPicture(stem, bytes);
      } catch (error) {
        name = freeName(stem, localNames());
        if (!name) {
          note(file.name + " is not taken: " + error.message + ".");
          continue;
        }
        note(file.name + " is not kept in this browser: its storage answered " + error);
      }
      try {
        quietly(function () { FS.writeFile(Directory + "/" + name, bytes); });
      } catch (error) {
        store.have.delete(name);
        note(file.name + " is not taken: " + error);
        continue;
      }
      taken.push(name);
      const base = file.name.replace(/^.*[\\/]/, "");
      const first = stem + ".bmp";
      note((base === name ? name + " is now in pho/" : base + " is now in pho/ as " + name) +
           (name.toLowerCase() !== first.toLowerCase() ? " (" + first + " was taken)" : "") +
           ": the open button at the bottom of the toolbar lists it.");
    }
    return taken;
  }

  // --- the keep files of ended runs ---------------------------------------------

  // Takes the lock of a tab's run when nobody holds it; resolves to its
  // release, or null while that run lives (or the browser has no locks).
  function claim(id) {
    return new Promise(function (answer) {
      if (!navigator.locks) {
        answer(null);
        return;
      }
      navigator.locks.request(LockPrefix + id, {ifAvailable: true}, function (lock) {
        if (!lock) {
          answer(null);
          return undefined;
        }
        return new Promise(function (release) { answer(release); });
      }).catch(function () { answer(null); });
    });
  }

  // This tab's own lock, held while the page lives; resolves once held.
  function holdOwnLock() {
    return new Promise(function (held) {
      if (!navigator.locks) {
        held();
        return;
      }
      navigator.locks.request(LockPrefix + tab, function () {
        held();
        return new Promise(function () {});
      }).catch(function () { held(); });
    });
  }

  // Puts the keep file of every ended run the store holds into the state
  // directory, under a name of its tab, for paint's start to rescue.
  async function placeEndedKeeps() {
    const records = await transact(Keeps, "readonly", function (keeps) { return keeps.getAll(); });
    for (const record of records || []) {
      if (record.tab === tab || !(record.bytes instanceof Uint8Array) || !/^[A-Za-z0-9-]+$/.test(String(record.tab)))
        continue;
      const release = await claim(record.tab);
      if (!release) continue;
      const name = "keep-" + record.tab + ".bmp";
      try {
        quietly(function () {
          FS.mkdirTree(KeepDirectory);
          FS.writeFile(KeepDirectory + "/" + name, record.bytes);
        });
        store.placed.set(name, {tab: record.tab, release: release});
      } catch (error) {
        release();
      }
    }
  }

  // The keep files paint has taken away were rescued into pho/: once that
  // is stored, their old records go and their runs' locks are let go.
  async function forgetRescued() {
    await stored();
    for (const entry of Array.from(store.placed)) {
      const name = entry[0], keep = entry[1];
      if (readOrNull(KeepDirectory + "/" + name)) continue;
      store.placed.delete(name);
      await track(transact(Keeps, "readwrite", function (keeps) { keeps.delete(keep.tab); }));
      keep.release();
    }
  }

  // paint's line about a rescued picture of an earlier run: a note the
  // person sees, and the rescue stored at once.
  function watchRescueLine() {
    const printErr = Module["printErr"] || console.warn.bind(console);
    Module["printErr"] = function (text) {
      printErr.apply(this, arguments);
      const match = RescueLine.exec(String(text));
      if (!match) return;
      note("An unsaved picture of an earlier visit is back as " + match[1] +
           ": the open button at the bottom of the toolbar lists it.");
      setTimeout(function () {
        const file = place(match[1]);
        const bytes = file && file.directory === Directory && readOrNull(file.path);
        if (bytes) storePicture(file.name, bytes);
        forgetRescued();
      }, 0);
    };
  }

  // --- leaving the page ------------------------------------------------------------

  function running() { return Module["calledRun"] && window.farbixExitCode === undefined; }

  // Is the picture changed since it was opened or saved (paint answers).
  function unsaved() {
    try {
      return running() && typeof Module["_FarbixUnsaved"] === "function" && Module["_FarbixUnsaved"]() !== 0;
    } catch (error) {
      return false;
    }
  }

  // The keep file written now, and with it its record.
  function keepNow() {
    try {
      if (running() && typeof Module["_FarbixKeepNow"] === "function") Module["_FarbixKeepNow"]();
    } catch (error) {
      // the program has stopped: there is nothing more to keep
    }
  }

  function base64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function forgetLeftKeep() {
    try {
      localStorage.removeItem(LeftKeepPrefix + tab);
    } catch (error) {
      // no such storage: nothing was put there
    }
  }

  // The page is going: the keep file is written now, and while the store
  // has not yet taken it, a copy goes where the browser writes at once
  // (localStorage), for the next start to take should this page end first.
  function keepAsLeaving() {
    keepNow();
    if (!store.keepWrites || !store.ownKeep) return;
    const bytes = readOrNull(KeepDirectory + "/" + store.ownKeep);
    if (!bytes) return;
    try {
      localStorage.setItem(LeftKeepPrefix + tab,
                           JSON.stringify({name: store.ownKeep, time: Date.now(), data: base64(bytes)}));
    } catch (error) {
      // full: the store's write, under way, is all there is
    }
  }

  // The copies of keep files that ended tabs left as they went go into the
  // store as those tabs' records, for placeEndedKeeps to put in.
  async function takeLeftKeeps() {
    if (!navigator.locks || !navigator.locks.query) return;  // no telling ended tabs from live ones
    const state = await navigator.locks.query();
    const live = new Set((state.held || []).map(function (lock) { return lock.name; }));
    const keys = [];
    for (let i = 0; i < localStorage.length; i++) keys.push(localStorage.key(i));
    for (const key of keys) {
      if (!key || key.indexOf(LeftKeepPrefix) !== 0) continue;
      const id = key.slice(LeftKeepPrefix.length);
      if (id === tab || live.has(LockPrefix + id)) continue;
      let left = null;
      try {
        left = JSON.parse(localStorage.getItem(key));
      } catch (error) {
        // not one of ours whole: dropped below
      }
      if (left && typeof left.data === "string" && KeepName.test(String(left.name))) {
        const bytes = fromBase64(left.data);
        await transact(Keeps, "readwrite", function (keeps) {
          keeps.put({tab: id, name: String(left.name), bytes: bytes, time: Number(left.time) || Date.now()});
        });
      }
      localStorage.removeItem(key);
    }
  }

  function watchLeaving() {
    window.addEventListener("beforeunload", function (event) {
      if (!unsaved()) return;
      event.preventDefault();
      event.returnValue = "";
    });
    window.addEventListener("pagehide", keepAsLeaving);
    document.addEventListener("visibilitychange", function () {
      if (document.visibilityState === "hidden") keepNow();
    });
  }

  // Asks the browser once (the first start of the page in this browser)
  // to keep this site's storage even when the disk runs short.
  function askForPersistence() {
    const storage = navigator.storage;
    const Asked = "farbix-storage-persist-asked";
    if (!storage || !storage.persist) return;
    try {
      if (localStorage.getItem(Asked)) return;
      localStorage.setItem(Asked, new Date().toISOString());
    } catch (error) {
      return;  // no place to remember the question: better never asked than asked at every start
    }
    storage.persist().catch(function () {});
  }

  // --- the start ------------------------------------------------------------------

  async function start() {
    FS.mkdirTree(Directory);
    FS.mkdirTree(KeepDirectory);
    watchFiles();
    watchLeaving();
    askForPersistence();
    try {
      await holdOwnLock();
      await adoptEarlierStore().catch(function (error) {
        note("The pictures an earlier version of this page kept could not be read: " + error);
      });
      await refresh();
      await takeLeftKeeps().catch(function () {});
      await placeEndedKeeps();
    } catch (error) {
      note("pho/ starts as this tab has it: the browser's storage answered " + error);
    }
  }

  watchRescueLine();

  Module["pictures"] = {
    import: importPictures,
    list: localNames,
    refresh: refresh,
    saved: saved,
    stored: stored,
  };

  // For tests and people: every picture the browser's storage holds for
  // pho/, read from the storage itself.
  window.farbix = window.farbix || {};
  window.farbix.pictures = function () {
    return storedPictures().then(function (records) {
      return (records || []).filter(function (record) { return plainName(record.name); })
        .map(function (record) { return {name: record.name, bytes: new Uint8Array(record.bytes)}; })
        .sort(function (a, b) {
          // as the open dialog lists them: without regard to case first
          const x = a.name.toLowerCase(), y = b.name.toLowerCase();
          return x < y ? -1 : x > y ? 1 : a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
        });
    });
  };

  Module["preRun"] = [].concat(Module["preRun"] || []);
  Module["preRun"].push(function () {
    addRunDependency("farbix-pictures");
    start().finally(function () { removeRunDependency("farbix-pictures"); });
  });
})();
