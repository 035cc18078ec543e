// The page around the game: the loading bar, the canvas following the viewport, the first tap
// (full screen, landscape, sound), the player's saves in IndexedDB and the offline cache.
// Emscripten puts this before the game's own JavaScript, so it sets up `Module`.
"use strict";

var Module = typeof Module !== "undefined" ? Module : {};

(function () {
  const canvas = document.getElementById("canvas");
  const fill = document.getElementById("fill");
  const loading = document.getElementById("loading");
  const problem = document.getElementById("problem");

  // Drawing every device pixel of a phone's screen (three per CSS pixel) costs more than a frame
  // has; past this many pixels the picture is drawn smaller and scaled up. SDL sizes the canvas
  // from the page's device pixel ratio, so the page reports the capped one.
  const kMaxPixelRatio = 2;
  const kPixelBudget = 1280 * 720;
  const stage = document.getElementById("stage");
  const deviceRatio = Object.getOwnPropertyDescriptor(window, "devicePixelRatio");
  const realRatio = () => (deviceRatio && deviceRatio.get ? deviceRatio.get.call(window) : 1) || 1;
  function cappedRatio() {
    const rect = stage.getBoundingClientRect();
    const budget = Math.sqrt(kPixelBudget / Math.max(1, rect.width * rect.height));
    return Math.max(1, Math.min(realRatio(), kMaxPixelRatio, budget));
  }
  Object.defineProperty(window, "devicePixelRatio", { configurable: true, get: cappedRatio });
  Module.realPixelRatio = realRatio;

  // ---- the first tap: full screen and landscape on phones, and the sound ----
  function resumeAudio() {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  function firstTap() {
    resumeAudio();
    const phone = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
    const root = document.documentElement;
    if (phone && root.requestFullscreen && !document.fullscreenElement) {
      root.requestFullscreen({ navigationUI: "hide" })
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock("landscape"))
        .catch(() => {});
    }
  }
  for (const type of ["pointerdown", "touchend", "keydown"])
    window.addEventListener(type, firstTap, { once: false, passive: true, capture: true });

  // ---- loading ----
  Module.canvas = canvas;
  Module.setStatus = function (text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
    if (m) fill.style.width = (100 * Number(m[1]) / Math.max(1, Number(m[2]))).toFixed(1) + "%";
  };
  Module.onAbort = function (what) {
    problem.textContent = "The game stopped: " + what;
    loading.style.display = "flex";
  };
  // The run ended (a screenshot run, a finished bot): what the game said last.
  Module.onRunEnded = function (line) {
    Module.runEnded = true;
    Module.runEndLine = line;
  };
  Module.pageStarted = function () {
    fill.style.width = "100%";
    loading.style.display = "none";
  };

  // ---- saves: the preferences folder lives in IndexedDB, loaded before the game starts ----
  // The folder is small (the preferences and a capped analytics file), so each copy writes it
  // whole, in one transaction: the browser keeps all of it or none. Emscripten's IDBFS is not
  // used because it never calls back when the browser aborts a commit (a full quota aborts the
  // transaction after every write succeeded), which would lose saves without a word.
  const kSavesDir = "/saves";
  const kDatabase = "pondrage-saves";
  const kStore = "files";
  function describe(error) {
    return error ? (error.name && error.message ? error.name + ": " + error.message : String(error)) : "no reason given";
  }
  function openSaves() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(kDatabase, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(kStore);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error("the store is held open by another page"));
    });
  }
  // Settles when the transaction has been committed, or with why it was not.
  function committed(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onerror = (e) => { e.preventDefault(); };
      transaction.onabort = () => reject(transaction.error || new Error("the browser aborted the write"));
    });
  }
  async function loadSaves() {
    const db = await openSaves();
    try {
      const transaction = db.transaction(kStore, "readonly");
      const store = transaction.objectStore(kStore);
      const names = store.getAllKeys();
      const contents = store.getAll();
      await committed(transaction);
      names.result.forEach((name, i) => FS.writeFile(kSavesDir + "/" + name, new Uint8Array(contents.result[i])));
    } finally {
      db.close();
    }
  }
  async function storeSaves() {
    const files = FS.readdir(kSavesDir).filter((name) => FS.isFile(FS.stat(kSavesDir + "/" + name).mode));
    const contents = files.map((name) => FS.readFile(kSavesDir + "/" + name));
    const db = await openSaves();
    try {
      const transaction = db.transaction(kStore, "readwrite");
      const store = transaction.objectStore(kStore);
      store.clear();
      files.forEach((name, i) => store.put(contents[i], name));
      await committed(transaction);
    } finally {
      db.close();
    }
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(kSavesDir);
    addRunDependency("saves");
    let opening;
    try {
      opening = loadSaves();
    } catch (error) {
      opening = Promise.reject(error);
    }
    opening.catch((error) => {
      // A browser that keeps nothing (private mode, storage blocked) still plays; the game's
      // own note tells the player that their progress does not last.
      Module.savesProblem = "the browser's storage could not be read (" + describe(error) + ")";
    }).finally(() => removeRunDependency("saves"));
  });
  // Called by the game after each save; the result comes back to it through `savesProblem`.
  Module.persistSaves = function () {
    if (Module.persisting) {
      Module.persistAgain = true;
      return;
    }
    Module.persisting = true;
    let storing;
    try {
      storing = storeSaves();
    } catch (error) {
      storing = Promise.reject(error);
    }
    storing.catch((error) => {
      Module.savesProblem = "the browser did not keep it (" + describe(error) + ")";
    }).finally(() => {
      Module.persisting = false;
      if (Module.persistAgain) {
        Module.persistAgain = false;
        Module.persistSaves();
      }
    });
  };

  // A file the game wrote in the page's memory (a screenshot run's picture), as base64.
  Module.readFileBase64 = function (path) {
    const bytes = FS.readFile(path);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };

  // ---- offline: the service worker keeps every file of the game after one visit ----
  if ("serviceWorker" in navigator && location.protocol !== "file:")
    window.addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
})();
