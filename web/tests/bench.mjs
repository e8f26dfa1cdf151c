// The web build's measures (a benchmark, not a test): its files' sizes raw and gzipped, the time
// from opening the page to the menu's first frame, and the game's logic in wasm against the
// same run natively ("run --headless": loading and ticking a scene, nothing drawn).
//   DEADGAZE_WEB_DIR=out/web/app DEADGAZE_NATIVE=out/build/app/deadgaze node web/tests/bench.mjs
import {spawn, execFileSync} from "node:child_process";
import {readFileSync, statSync} from "node:fs";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";
import {gzipSync} from "node:zlib";
import puppeteer from "puppeteer-core";

const here = dirname(fileURLToPath(import.meta.url));
const webDir = process.env.DEADGAZE_WEB_DIR;
const native = process.env.DEADGAZE_NATIVE;
const frames = Number(process.env.DEADGAZE_BENCH_FRAMES || 3000);
const mb = (n) => (n / 1048576).toFixed(2) + " MB";

for (const f of ["deadgaze.wasm", "deadgaze.data", "deadgaze.js", "deadgaze.worker.js"]) {
  const raw = readFileSync(join(webDir, f));
  console.log(`size ${f}: ${mb(raw.length)}, gzipped ${mb(gzipSync(raw, {level: 9}).length)}`);
}

const server = spawn("python3", [join(here, "../../scripts/web/serve.py"), webDir, "--port", "0", "--quiet"],
                     {stdio: ["ignore", "pipe", "inherit"]});
const origin = await new Promise((resolve) => server.stdout.on("data", (d) => {
  const m = /on (http:\/\/[^/]+)\//.exec(String(d));
  if (m) resolve(m[1]);
}));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
});
async function page(args, until) {
  const context = await browser.createBrowserContext();
  const p = await context.newPage();
  await p.setViewport({width: 960, height: 540});
  await p.goto(`${origin}/index.html?args=${encodeURIComponent(args)}`);
  await p.waitForFunction(until, {timeout: 600000, polling: 50});
  const got = await p.evaluate(() => ({first: Module.deadgazeFirstFrameAt, main: Module.deadgazeMainAt,
                                       done: Module.deadgazeMainDoneAt}));
  await context.close();
  return got;
}
const firsts = [];
for (let i = 0; i < 3; ++i)
  firsts.push((await page("play", () => Module.deadgazeFirstFrameAt)).first);
firsts.sort((a, b) => a - b);
console.log(`first menu frame: ${firsts.map((t) => t.toFixed(0)).join(", ")} ms from opening (median ${firsts[1].toFixed(0)})`);

const args = `run --headless --scene CountrySide --frames ${frames}`;
const web = await page(args, () => Module.deadgazeMainDoneAt);
const webMs = web.done - web.main;
console.log(`logic in wasm: ${args}: ${webMs.toFixed(0)} ms`);
if (native) {
  const t0 = process.hrtime.bigint();
  execFileSync(native, args.split(" "), {stdio: "ignore",
    env: {...process.env, SDL_VIDEODRIVER: "offscreen", ALSOFT_DRIVERS: "null", ALSOFT_LOGLEVEL: "0"}});
  const nativeMs = Number(process.hrtime.bigint() - t0) / 1e6;
  console.log(`logic native: ${nativeMs.toFixed(0)} ms; wasm / native = ${(webMs / nativeMs).toFixed(2)}`);
}
await browser.close();
server.kill();
