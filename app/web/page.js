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
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir("/saves");
    FS.mount(IDBFS, {}, "/saves");
    addRunDependency("saves");
    FS.syncfs(true, function (error) {
      // A browser that keeps nothing (private mode, storage blocked) still plays; the game's
      // own note tells the player when a save does not last.
      if (error) Module.savesProblem = "the browser's storage could not be read (" + error + ")";
      removeRunDependency("saves");
    });
  });
  // Called by the game after each save; the result comes back to it through `savesProblem`.
  Module.persistSaves = function () {
    if (Module.persisting) {
      Module.persistAgain = true;
      return;
    }
    Module.persisting = true;
    FS.syncfs(false, function (error) {
      Module.persisting = false;
      if (error) Module.savesProblem = "the browser did not keep it (" + (error.message || error) + ")";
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
