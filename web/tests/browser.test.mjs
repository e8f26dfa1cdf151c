// The web build in Debian's chromium, headless, WebGL2 through SwiftShader: the page's menu,
// its mouse and touch, the phone's orientation as the head, the bot's whole run, the settings
// across a reload, and the bundle's faults through the page's fetch.
//
//   DEADGAZE_WEB_DIR     the folder to serve (the web build's app folder)
//   DEADGAZE_BUNDLE      the native build's packed more-games bundle (for the hash fault)
//   DEADGAZE_NATIVE      the native build's executable, whose bot run the browser's must match
//   CHROMIUM             the browser (default /usr/bin/chromium)
import {after, before, describe, test} from "node:test";
import assert from "node:assert/strict";
import {spawn} from "node:child_process";
import {mkdtempSync, readFileSync, readdirSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";
import puppeteer from "puppeteer-core";
import {decodePng} from "./png.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const webDir = process.env.DEADGAZE_WEB_DIR;
if (!webDir) throw new Error("DEADGAZE_WEB_DIR names the web build's folder");
const W = 960, H = 540;

let server, origin, browser;

before(async () => {
  server = spawn("python3", [join(here, "../../scripts/web/serve.py"), webDir, "--port", "0", "--quiet"],
                 {stdio: ["ignore", "pipe", "inherit"]});
  origin = await new Promise((resolve, reject) => {
    server.stdout.on("data", (d) => {
      const m = /on (http:\/\/[^/]+)\//.exec(String(d));
      if (m) resolve(m[1]);
    });
    server.on("exit", () => reject(new Error("the server did not start")));
  });
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--ignore-gpu-blocklist", "--autoplay-policy=no-user-gesture-required"],
  });
});

// The CPU time of the browser's processes (their own and their reaped children's), for the
// test command's report: they are not this process's children, so its own count misses them.
function browserCpuSeconds(root) {
  const parent = new Map(), ticks = new Map();
  for (const pid of readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parent.set(Number(pid), Number(f[1]));
      ticks.set(Number(pid), Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14]));
    } catch {}
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) || 0)
      if (p === root) {
        sum += t;
        break;
      }
  }
  return sum / 100;  // clock ticks of 1/100 s, as Linux reports them
}

after(async () => {
  if (browser) {
    console.log(`web test: chromium took ${browserCpuSeconds(browser.process().pid).toFixed(1)} CPU-seconds`);
    await browser.close();
  }
  if (server) server.kill();
});

// A page of its own (its own IndexedDB) running the given command line; its printed lines kept.
async function open(args, {context} = {}) {
  context = context || await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: W, height: H, hasTouch: true});
  page.lines = [];
  page.on("console", (m) => page.lines.push(m.text()));
  page.on("pageerror", (e) => page.lines.push("pageerror: " + e.message));
  await page.goto(`${origin}/index.html?args=${encodeURIComponent(args)}`);
  return page;
}

// The native build's bot run (autoplay --headless --fast) in folders of its own, as a fresh
// install plays it.
const nativeBinary = process.env.DEADGAZE_NATIVE;
function nativeRun() {
  const home = mkdtempSync(join(tmpdir(), "deadgaze-native-"));
  const env = {...process.env, SDL_VIDEODRIVER: "offscreen", ALSOFT_DRIVERS: "null", ALSOFT_LOGLEVEL: "0",
               DEADGAZE_DATA_DIR: join(home, "data"), DEADGAZE_CACHE_DIR: join(home, "cache"),
               XDG_STATE_HOME: join(home, "state")};
  return new Promise((resolve, reject) => {
    const run = spawn(nativeBinary, ["autoplay", "--headless", "--fast"], {env, stdio: ["ignore", "pipe", "ignore"]});
    let out = "";
    run.stdout.on("data", (d) => out += d);
    run.on("error", reject);
    run.on("close", (code) => {
      rmSync(home, {recursive: true, force: true});
      resolve({code, summary: out.split("\n").find((l) => l.startsWith("autoplay: seconds="))});
    });
  });
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const printed = (page, text) =>
  page.waitForFunction((t) => Module.deadgazeLines && Module.deadgazeLines.some((l) => l.includes(t)),
                       {timeout: 90000, polling: 100}, text);
const scene = (page) => page.evaluate(() => Module.ccall("deadgaze_scene", "string", [], []));
const luma = (p) => 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];

// The consent panel as drawn: a dark see-through panel (the scene shows dimly through it), its
// two flat, lighter buttons, and the light title.
function consentPanelShows(png) {
  const img = decodePng(png);
  const sx = img.width / W, sy = img.height / H;
  const at = (x, y) => luma(img.pixel(Math.round(x * sx), Math.round(y * sy)));
  const grid = (xs, ys) => xs.flatMap((x) => ys.map((y) => at(x, y)));
  const mean = (v) => v.reduce((a, b) => a + b, 0) / v.length;
  const panel = grid([115, 160, 200, 250, 300, 380], [125, 185, 300, 340, 455]);
  const buttons = grid([190, 250, 400, 530, 600, 770], [385, 408, 435]);
  const title = grid([430, 445, 460, 475, 490, 505, 520, 535], [145, 150, 155, 160]);
  return Math.max(...panel) < 35 && Math.max(...buttons) - Math.min(...buttons) <= 4 &&
         mean(buttons) - mean(panel) >= 10 && Math.max(...title) > 170;
}

describe("the web build", () => {
  describe("the menu's consent", () => {
    const hands = [
      {name: "a mouse click", answer: (page, x, y) => page.mouse.click(x, y)},
      {name: "a touch tap", answer: (page, x, y) => page.touchscreen.tap(x, y)},
    ];
    for (const hand of hands) {
      test(`is drawn and ${hand.name} answers it`, async () => {
        const page = await open("play --verbose");
        await printed(page, "EuropeUser");
        await pause(1000);
        assert.equal(await scene(page), "start");
        assert.ok(consentPanelShows(await page.screenshot()), "the consent panel is drawn");
        await hand.answer(page, 650, 408);  // "No"
        await pause(1500);
        assert.ok(!consentPanelShows(await page.screenshot()), "the answer took the panel away");
        await page.close();
      });
    }
  });

  test("the consent's answer survives a reload", async () => {
    const page = await open("play --verbose");
    await printed(page, "GDPR 0");  // asked on a fresh profile
    await pause(500);
    await page.mouse.click(650, 408);
    // Kept once the page has copied it to IndexedDB.
    await page.waitForFunction(() => Module.deadgazeFlushed > 0, {timeout: 30000});
    await page.reload();
    await printed(page, "GDPR");
    const lines = await page.evaluate(() => Module.deadgazeLines);
    assert.ok(lines.includes("GDPR 1"), lines.filter((l) => l.startsWith("GDPR")).join(", "));
    await pause(1000);
    assert.ok(!consentPanelShows(await page.screenshot()), "not asked again");
    await page.close();
  });

  test("the phone's orientation turns the head as its angles say", async () => {
    const page = await open("play --verbose --scene CountrySide");
    const cdp = await page.createCDPSession();
    const turn = (alpha, beta, gamma) =>
      cdp.send("DeviceOrientation.setDeviceOrientationOverride", {alpha, beta, gamma});
    await page.waitForFunction(() => Module.calledRun && Module._deadgaze_stereo(),
                               {timeout: 90000, polling: 200});
    await turn(0, 90, 0);  // upright, facing ahead: the first reading is ahead
    await page.waitForFunction(() => Module.deadgazeHead.active, {timeout: 10000});
    // The device's angles (alpha turns left about up, beta tilts the top away) and where the
    // head then looks, in the game's degrees (yaw right, pitch down), from the first reading.
    const cases = [
      {alpha: 0, beta: 90, yaw: 0, pitch: 0},
      {alpha: 90, beta: 90, yaw: -90, pitch: 0},
      {alpha: 315, beta: 90, yaw: 45, pitch: 0},
      {alpha: 0, beta: 60, yaw: 0, pitch: 30},
      {alpha: 0, beta: 110, yaw: 0, pitch: -20},
    ];
    for (const c of cases) {
      await turn(c.alpha, c.beta, 0);
      // The head follows within a few frames: wait for it to get there, or for the time out.
      const near = (expected) => {
        const wrap = (d) => ((d + 540) % 360) - 180;
        return Math.abs(wrap(Module._deadgaze_head_yaw() - expected.yaw)) < 1.5 &&
               Math.abs(wrap(Module._deadgaze_head_pitch() - expected.pitch)) < 1.5;
      };
      await page.waitForFunction(near, {timeout: 3000, polling: 50}, c).catch(() => {});
      const [yaw, pitch] = await page.evaluate(() => [Module._deadgaze_head_yaw(), Module._deadgaze_head_pitch()]);
      assert.ok(await page.evaluate(near, c),
                `alpha ${c.alpha} beta ${c.beta}: yaw ${yaw.toFixed(1)} pitch ${pitch.toFixed(1)}`);
    }
    await page.close();
  });

  // The same seed plays the same run as the native build of the same source (or, without one,
  // the same run again in the browser).
  test("the bot plays the whole run to the end, the native build's run", async () => {
    const inBrowser = async () => {
      const page = await open("autoplay --headless --fast");
      await page.waitForFunction(() => Module.deadgazeExitCode !== undefined,
                                 {timeout: 600000, polling: 500});
      const code = await page.evaluate(() => Module.deadgazeExitCode);
      const summary = page.lines.find((l) => l.startsWith("autoplay: seconds="));
      await page.close();
      return {code, summary};
    };
    const [run, other] = await Promise.all([inBrowser(), nativeBinary ? nativeRun() : inBrowser()]);
    assert.ok(run.summary && run.summary.endsWith("outcome=won"), run.summary);
    assert.equal(run.code, 0);
    assert.equal(run.summary, other.summary);
  });

  describe("a link's command line", () => {
    // Anyone can send a link: it picks a mode, never a file, a folder or another site's bundle.
    const refused = [
      "bundle pack /assets /data/x.bundle",
      "play --data-dir /tmp",
      "play --bundle-url http://example.com/moregames",
      "play --scene ../../etc",
    ];
    for (const args of refused) {
      test(`"${args}" is refused and the menu plays`, async () => {
        const page = await open(args);
        await page.waitForFunction(() => Module.deadgazeFirstFrameAt, {timeout: 90000, polling: 100});
        assert.ok(page.lines.some((l) => l.includes("not one a page runs")), page.lines.join("\n"));
        assert.deepEqual(await page.evaluate(() => Module.arguments), ["play"]);
        assert.equal(await scene(page), "start");
        await page.close();
      });
    }
  });

  describe("a bundle that fails through fetch", () => {
    const bundleFile = process.env.DEADGAZE_BUNDLE;
    const faults = [
      {name: "not found", path: "/moregames-missing", says: "HTTP 404"},
      {name: "a wrong hash", path: "/moregames-flipped", says: "does not match its SHA-256",
       body: () => {
         const b = Buffer.from(readFileSync(bundleFile));
         b[b.length - 10] ^= 1;
         return b;
       }},
    ];
    for (const f of faults) {
      test(`${f.name} is one line and no panel`, {skip: f.body && !bundleFile && "no DEADGAZE_BUNDLE"}, async () => {
        const context = await browser.createBrowserContext();
        const url = `${origin}${f.path}`;
        if (f.body) {
          const page0 = await context.newPage();
          await page0.setRequestInterception(true);
          page0.on("request", (r) => r.url() === url
              ? r.respond({status: 200, contentType: "application/octet-stream", body: f.body(),
                           headers: {"Cross-Origin-Resource-Policy": "same-origin"}})
              : r.continue());
          page0.lines = [];
          page0.on("console", (m) => page0.lines.push(m.text()));
          await page0.setViewport({width: W, height: H});
          await page0.goto(`${origin}/index.html?args=${encodeURIComponent(`play --verbose --bundle-url ${url}`)}`);
          var page = page0;
        } else {
          var page = await open(`play --verbose --bundle-url ${url}`, {context});
        }
        await printed(page, "EuropeUser");
        await pause(500);
        await page.mouse.click(650, 408);  // the consent's "No": the menu then fetches the bundle
        await printed(page, "Bundle failed load");
        await pause(1000);
        const lines = await page.evaluate(() => Module.deadgazeLines);
        const about = lines.filter((l) => l.startsWith(`bundle ${url}`));
        assert.equal(about.length, 1, about.join("\n"));
        assert.ok(about[0].includes(f.says), about[0]);
        assert.equal(lines.filter((l) => l === "Bundle failed load").length, 1);
        assert.ok(!lines.some((l) => l.includes("Success")));
        await context.close();
      });
    }
  });
});
