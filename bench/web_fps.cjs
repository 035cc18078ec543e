// Frame rate of the browser build in headless Chromium (SwiftShader, so on the CPU: the
// slowest machine a page meets), with the bot playing level 1: frames a second and the worst
// frame, at a desktop 1280x720 and at a phone's 844x390 CSS pixels at device pixel ratio 3
// (which the page caps).
//
//     node bench/web_fps.cjs SITE_DIR [SECONDS]
//
// puppeteer-core from NODE_PATH, Chromium from PATH (or PONDRAGE_CHROMIUM).
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const [site, secondsText = "10"] = process.argv.slice(2);
const seconds = Number(secondsText);

function findChromium() {
  if (process.env.PONDRAGE_CHROMIUM) return process.env.PONDRAGE_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":"))
    for (const name of ["chromium", "chromium-browser", "google-chrome"])
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error("no chromium on PATH (set PONDRAGE_CHROMIUM)");
}

function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(__dirname, "../scripts/web_serve.py"), "--dir", site, "--port", "0"],
                         { stdio: ["ignore", "pipe", "inherit"] });
    server.stdout.on("data", (c) => {
      const m = /(http:\/\/\S+)/.exec(c.toString());
      if (m) resolve({ server, address: m[1] });
    });
    server.on("exit", (code) => reject(new Error("server stopped: " + code)));
  });
}

async function measure(browser, address, width, height, ratio) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: ratio > 1, isMobile: ratio > 1 });
  let inLevel = false;
  page.on("console", (m) => { if (/scene load GamePlay/.test(m.text())) inLevel = true; });
  await page.goto(address + "?bot=1&levels=1-1&seed=1&quiet=1&prefs=/tmp/bench-prefs.json", { waitUntil: "load" });
  const start = Date.now();
  while (!inLevel && Date.now() - start < 120000) await new Promise((r) => setTimeout(r, 100));
  await new Promise((r) => setTimeout(r, 2000)); // the level settles in
  const result = await page.evaluate((seconds) => new Promise((resolve) => {
    const times = [];
    const end = performance.now() + seconds * 1000;
    function tick(t) {
      times.push(t);
      if (t < end) requestAnimationFrame(tick);
      else {
        let worst = 0;
        for (let i = 1; i < times.length; i++) worst = Math.max(worst, times[i] - times[i - 1]);
        const canvas = document.getElementById("canvas");
        resolve({ fps: (times.length - 1) / ((times[times.length - 1] - times[0]) / 1000), worst,
                  canvas: `${canvas.width}x${canvas.height}` });
      }
    }
    requestAnimationFrame(tick);
  }), seconds);
  await page.close();
  return result;
}

async function main() {
  const { server, address } = await serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pondrage-bench-"));
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--autoplay-policy=no-user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
  try {
    for (const [w, h, r, name] of [[1280, 720, 1, "desktop 1280x720"], [844, 390, 3, "phone 844x390 at DPR 3"]]) {
      const m = await measure(browser, address, w, h, r);
      console.log(`${name}: ${m.fps.toFixed(1)} fps, worst frame ${m.worst.toFixed(1)} ms, canvas ${m.canvas}`);
    }
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
