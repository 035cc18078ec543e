// The browser build played as a person plays it on a phone, in headless Chromium: the page
// starts, the loading screen gives way to the menu, a tap accepts the privacy question, the
// sound plays, the progress is there after a reload, level 1 draws the picture the desktop build
// draws, a thumb on the wheel with another on GAS steers and drives, and a browser that keeps no
// saves (storage full, private mode) leads to the game's note that progress was not saved.
//
//     node tests/web/smoke.cjs SITE_DIR NATIVE_LEVEL1_PNG [OUT_DIR]
//
// SITE_DIR is scripts/web.sh's site; NATIVE_LEVEL1_PNG the desktop build's
// `play --level 1 --screenshot-at 120` (at the default 1280x720, as the page takes its picture). puppeteer-core comes from NODE_PATH
// and Chromium from PATH (or PONDRAGE_CHROMIUM). Ends with "web smoke: N passed, N failed".
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const [site, nativePicture, outDir = fs.mkdtempSync(path.join(os.tmpdir(), "pondrage-smoke-"))] =
  process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const width = 960;
const height = 540;
let passed = 0;
let failed = 0;

function check(name, ok, detail) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
  return ok;
}

function findChromium() {
  if (process.env.PONDRAGE_CHROMIUM) return process.env.PONDRAGE_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":"))
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  throw new Error("no chromium on PATH (set PONDRAGE_CHROMIUM)");
}

function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(__dirname, "../../scripts/web_serve.py"),
                                     "--dir", site, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
    server.stdout.on("data", (chunk) => {
      const m = /(http:\/\/\S+)/.exec(chunk.toString());
      if (m) resolve({ server, address: m[1] });
    });
    server.on("exit", (code) => reject(new Error("the server stopped with status " + code)));
  });
}

// The game's trace reaches the page's console, one line a message.
class Trace {
  constructor(page) {
    this.lines = [];
    page.on("console", (m) => this.lines.push(m.text()));
  }
  clear() { this.lines = []; }
  async wait(pattern, seconds) {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      const line = this.lines.find((l) => pattern.test(l));
      if (line) return line;
      await new Promise((r) => setTimeout(r, 50));
    }
    return null;
  }
  has(pattern) { return this.lines.some((l) => pattern.test(l)); }
  // The boxes over the gameplay whose latest "ui active" line says they are up.
  boxesUp(names) {
    return names.filter((name) => {
      const re = new RegExp(`ui active Canvas/${name} (true|false)$`);
      let up = false;
      for (const l of this.lines) {
        const m = re.exec(l);
        if (m) up = m[1] === "true";
      }
      return up;
    });
  }
}

// Share of pixels whose channels differ by more than `threshold` out of 255, in the page.
async function pictureDifference(page, pngA, pngB, threshold) {
  return page.evaluate(async (a, b, threshold) => {
    async function pixels(base64) {
      const blob = await (await fetch("data:image/png;base64," + base64)).blob();
      const bitmap = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      return { w: bitmap.width, h: bitmap.height, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
    }
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.w !== q.w || p.h !== q.h) return { size: `${p.w}x${p.h} against ${q.w}x${q.h}`, share: 1 };
    let differing = 0;
    for (let i = 0; i < p.data.length; i += 4) {
      const d = Math.max(Math.abs(p.data[i] - q.data[i]), Math.abs(p.data[i + 1] - q.data[i + 1]),
                         Math.abs(p.data[i + 2] - q.data[i + 2]));
      if (d > threshold) differing++;
    }
    return { share: differing / (p.w * p.h) };
  }, pngA, pngB, threshold);
}

async function tap(session, x, y) {
  await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
  await new Promise((r) => setTimeout(r, 120));
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// A browser that will not keep the saves: the player is told at the first save (the privacy
// answer) and the game plays on. Each case starts from empty storage in a context of its own.
const savesRefused = [
  {
    name: "storage full",
    // Once the page has loaded its (empty) saves, the origin may store next to nothing more (a
    // quota of 0 would mean none is set): IndexedDB refuses the copy of the saves folder.
    async loaded(page, session, address) {
      await session.send("Storage.overrideQuotaForOrigin", { origin: new URL(address).origin, quotaSize: 1 });
    },
  },
  {
    name: "private mode",
    // As private windows of some browsers do: IndexedDB exists but refuses to open.
    async opening(page) {
      await page.evaluateOnNewDocument(() => {
        IDBFactory.prototype.open = function () {
          throw new DOMException("A mutation operation was attempted on a database that did not allow mutations.",
                                 "InvalidStateError");
        };
      });
    },
  },
];

async function checkSavesRefused(browser, address, c) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width, height, hasTouch: true, isMobile: false, deviceScaleFactor: 1 });
    const trace = new Trace(page);
    const session = await page.createCDPSession();
    if (c.opening) await c.opening(page, session, address);
    await page.goto(address, { waitUntil: "load" });
    const asked = await trace.wait(/ui active Canvas\/PrivacyPanel true/, 60);
    if (c.loaded) await c.loaded(page, session, address);
    await new Promise((r) => setTimeout(r, 500));
    await tap(session, 367, 330);
    const accepted = await trace.wait(/prefs set privacy=1/, 10);
    const lost = await trace.wait(/prefs: .* was not kept: /, 15);
    const note = await trace.wait(/Progress could not be saved: /, 5);
    fs.writeFileSync(path.join(outDir, `web-saves-${c.name.replace(/ /g, "-")}.png`), await page.screenshot());
    // The run goes on after the note: later frames still reach the trace.
    const frame = (line) => Number((/^F(\d+) /.exec(line || "") || [])[1] || 0);
    await new Promise((r) => setTimeout(r, 1000));
    const later = trace.lines.filter((l) => frame(l) > frame(note)).length;
    check(`${c.name}: the player is told progress could not be saved, and plays on`,
          !!asked && !!accepted && !!lost && !!note && later > 0,
          lost ? lost.replace(/^F\d+ T[0-9.]+ /, "") : asked ? "no failed save in the trace" : "no privacy question");
  } finally {
    await context.close();
  }
}

async function main() {
  const { server, address } = await serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pondrage-chromium-"));
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--window-size=${width},${height}`];
  // Chromium's sandbox cannot start as root; people run the page as themselves.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
                                           userDataDir: profile, protocolTimeout: 120000 });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width, height, hasTouch: true, isMobile: false, deviceScaleFactor: 1 });
    const trace = new Trace(page);
    const touch = await page.createCDPSession();
    const tapAt = (x, y) => tap(touch, x, y);

    // ---- the page starts and the loading screen gives way to the menu ----
    await page.goto(address, { waitUntil: "load" });
    check("the page starts the game", !!(await trace.wait(/scene load Loading/, 60)));
    const menu = await trace.wait(/scene load MainMenu/, 60);
    const loadingGone = await page.evaluate(() => getComputedStyle(document.getElementById("loading")).display === "none");
    check("the loading screen gives way to the menu", !!menu && loadingGone);

    // ---- a tap accepts the privacy question (and starts the sound) ----
    const asked = await trace.wait(/ui active Canvas\/PrivacyPanel true/, 20);
    await new Promise((r) => setTimeout(r, 500));
    await tapAt(367, 330);
    const accepted = await trace.wait(/prefs set privacy=1/, 10);
    check("a tap accepts the privacy question", !!asked && !!accepted && !!(await trace.wait(/prefs save/, 5)));

    // ---- the sound plays: Web Audio runs and the game's mix is not silence ----
    const sound = await page.evaluate(async () => {
      const sdl = Module.SDL2;
      if (!sdl || !sdl.audioContext) return { state: "no audio context" };
      const context = sdl.audioContext;
      const source = sdl.audio && sdl.audio.scriptProcessorNode;
      if (!source) return { state: context.state + ", no mixer node" };
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      source.connect(analyser);
      let peak = 0;
      const samples = new Float32Array(analyser.fftSize);
      for (let i = 0; i < 20; i++) {
        await new Promise((r) => setTimeout(r, 50));
        analyser.getFloatTimeDomainData(samples);
        for (const s of samples) peak = Math.max(peak, Math.abs(s));
      }
      return { state: context.state, rate: context.sampleRate, peak };
    });
    check("the sound is not silent", sound.state === "running" && sound.peak > 0.001,
          `${sound.state}, ${sound.rate} Hz, peak ${sound.peak}`);

    // ---- the progress is there after a reload (IndexedDB) ----
    await new Promise((r) => setTimeout(r, 1500)); // the browser copies the save in the background
    trace.clear();
    await page.reload({ waitUntil: "load" });
    const again = await trace.wait(/scene load MainMenu/, 60);
    await new Promise((r) => setTimeout(r, 1500));
    check("the progress survives a reload", !!again && !trace.has(/ui active Canvas\/PrivacyPanel true/),
          again ? "" : "no menu after the reload");

    // ---- level 1 draws what the desktop draws ----
    trace.clear();
    await page.evaluate(() => { Module.runEnded = false; });
    await page.goto(address + "?level=1&screenshot=120&prefs=/tmp/shot-prefs.json", { waitUntil: "load" });
    await page.waitForFunction(() => Module.runEnded === true, { timeout: 120000, polling: 100 })
      .catch(() => {});
    const shot = await page.evaluate(() => { try { return Module.readFileBase64("/screenshot.png"); } catch (e) { return ""; } });
    if (shot) fs.writeFileSync(path.join(outDir, "web-level1.png"), Buffer.from(shot, "base64"));
    const native = fs.readFileSync(nativePicture).toString("base64");
    const diff = shot ? await pictureDifference(page, shot, native, 16) : { share: 1, size: "no picture" };
    check("level 1 draws within 1% of the desktop's picture", diff.share <= 0.01,
          diff.size || `${(100 * diff.share).toFixed(3)}% of pixels differ by more than 16/255`);

    // ---- a thumb on the wheel and one on GAS: the wheel turns and the goose drives ----
    trace.clear();
    await page.goto(address + "?level=1&prefs=/tmp/drive-prefs.json", { waitUntil: "load" });
    await trace.wait(/scene load GamePlay/, 60);
    await new Promise((r) => setTimeout(r, 1500));
    // Level 1 opens with its objective and then the steering hint, one box after the other,
    // each closed by the OK at the same place; the controls take no touch while one is up.
    const boxes = ["ObjectiveBox", "Tutorial"];
    for (let i = 0; i < 6 && (i === 0 || trace.boxesUp(boxes).length > 0); i++) {
      await tapAt(480, 333);
      await new Promise((r) => setTimeout(r, 800));
    }
    const stillUp = trace.boxesUp(boxes);
    fs.writeFileSync(path.join(outDir, "web-drive-start.png"), await page.screenshot());
    const region = { x: 30, y: 285, width: 225, height: 225 };
    const view = { x: 300, y: 20, width: 360, height: 100 };
    const wheelBefore = (await page.screenshot({ clip: region, encoding: "base64" }));
    const viewBefore = (await page.screenshot({ clip: view, encoding: "base64" }));
    const wheel = { x: 142, y: 310, id: 1 };
    const gas = { x: 892, y: 442, id: 2 };
    await touch.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [wheel, gas] });
    for (let i = 1; i <= 10; i++) {
      const a = (-Math.PI / 2) + (i / 10) * (Math.PI / 2);
      const moved = { x: 142 + 87 * Math.cos(a), y: 397 + 87 * Math.sin(a), id: 1 };
      await touch.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [moved, gas] });
      await new Promise((r) => setTimeout(r, 40));
    }
    await new Promise((r) => setTimeout(r, 1200));
    const wheelHeld = (await page.screenshot({ clip: region, encoding: "base64" }));
    const viewHeld = (await page.screenshot({ clip: view, encoding: "base64" }));
    fs.writeFileSync(path.join(outDir, "web-drive-held.png"), await page.screenshot());
    await touch.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const turned = await pictureDifference(page, wheelBefore, wheelHeld, 40);
    const drove = await pictureDifference(page, viewBefore, viewHeld, 40);
    check("a touch drag turns the wheel while another thumb holds GAS",
          stillUp.length === 0 && turned.share > 0.05 && drove.share > 0.05,
          (stillUp.length ? `still up: ${stillUp.join(", ")}; ` : "") +
          `wheel ${(100 * turned.share).toFixed(1)}% changed, view ${(100 * drove.share).toFixed(1)}% changed`);

    // ---- saves the browser will not keep reach the game's note ----
    for (const c of savesRefused) await checkSavesRefused(browser, address, c);
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`web smoke: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log("FAIL web smoke: " + (e && e.stack ? e.stack : e));
  console.log(`web smoke: ${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
