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
// With `headset`, the page has the test's WebXR headset (below) from its start.
async function open(args, {context, headset} = {}) {
  context = context || await browser.createBrowserContext();
  const page = await context.newPage();
  if (headset) await page.evaluateOnNewDocument(headsetScript());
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

// A headset for the page, through the WebXR polyfill from npm over a WebVR-style display that
// the test sets up: the polyfill's own session, views and layer, with the head's pose and the
// eyes' matrices the test chooses. Chromium's own (deviceless) WebXR is taken away first so the
// polyfill takes its place.
function fakeHeadset() {
  // Eyes of a quarter of the page's pixels each (the canvas is stretched over the page): the
  // software GL draws less.
  const EYE_W = 240, EYE_H = 270, IPD = 0.064;
  // The head in the game's terms: degrees (yaw turns right, pitch looks down), metres.
  // `button`: the headset's one button (a gaze-pointing input, as a Cardboard's), held or not.
  const head = window.testHead = {yaw: 0, pitch: 0, x: 0, y: 0, z: 0, submitted: 0, button: false};
  const qmul = (a, b) => [a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                          a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]];
  const rigid = (q, p) => {
    const [x, y, z, w] = q;
    return [1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
            2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
            2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
            p[0], p[1], p[2], 1];
  };
  const inverseRigid = (m) => {
    const r = [m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, 0, 0, 0, 1];
    for (let i = 0; i < 3; ++i) r[12 + i] = -(r[i] * m[12] + r[4 + i] * m[13] + r[8 + i] * m[14]);
    return r;
  };
  const eyeAt = (m, dx) => {  // the head's matrix moved dx along its own x
    const e = m.slice();
    for (let i = 0; i < 3; ++i) e[12 + i] += m[i] * dx;
    return e;
  };
  const near = 0.1, far = 1000, f = 1 / Math.tan(Math.PI / 4);  // 90 degrees high
  const projection = [f * EYE_H / EYE_W, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
                      0, 0, 2 * far * near / (near - far), 0];
  window.VRFrameData = function() {
    this.leftViewMatrix = new Float32Array(16);
    this.rightViewMatrix = new Float32Array(16);
    this.leftProjectionMatrix = new Float32Array(16);
    this.rightProjectionMatrix = new Float32Array(16);
    this.pose = null;
  };
  const changed = () => window.dispatchEvent(new Event("vrdisplaypresentchange"));
  const display = {
    displayId: 1, displayName: "test headset", isPresenting: false, depthNear: near,
    depthFar: far, stageParameters: null,
    capabilities: {canPresent: true, hasPosition: true, hasExternalDisplay: false, maxLayers: 1},
    getEyeParameters: (eye) => ({renderWidth: EYE_W, renderHeight: EYE_H,
                                 offset: [eye === "left" ? -IPD / 2 : IPD / 2, 0, 0]}),
    getFrameData(frame) {
      // On WebXR's axes a turn to the right is a negative turn about +y, a look down a
      // negative turn about +x; the head turns first, then looks up or down.
      const d = Math.PI / 360;
      const q = qmul([0, Math.sin(-head.yaw * d), 0, Math.cos(-head.yaw * d)],
                     [Math.sin(-head.pitch * d), 0, 0, Math.cos(-head.pitch * d)]);
      const p = [head.x, head.y, -head.z];
      const m = rigid(q, p);
      frame.pose = {orientation: Float32Array.from(q), position: Float32Array.from(p)};
      frame.leftViewMatrix.set(inverseRigid(eyeAt(m, -IPD / 2)));
      frame.rightViewMatrix.set(inverseRigid(eyeAt(m, IPD / 2)));
      frame.leftProjectionMatrix.set(projection);
      frame.rightProjectionMatrix.set(projection);
      return true;
    },
    requestPresent() {
      this.isPresenting = true;
      changed();
      return Promise.resolve();
    },
    exitPresent() {
      this.isPresenting = false;
      changed();
      return Promise.resolve();
    },
    requestAnimationFrame: (callback) => window.requestAnimationFrame(callback),
    cancelAnimationFrame: (handle) => window.cancelAnimationFrame(handle),
    submitFrame() { head.submitted += 1; },
    getLayers: () => [],
    resetPose() {},
  };
  navigator.getVRDisplays = () => Promise.resolve([display]);
  const button = {get pressed() { return head.button; }, get touched() { return head.button; },
                  get value() { return head.button ? 1 : 0; }};
  const pad = {id: "test headset button", index: 0, displayId: 1, hand: "", pose: null,
               connected: true, mapping: "", axes: [], buttons: [button], timestamp: 0};
  navigator.getGamepads = () => [pad];
  delete Navigator.prototype.xr;
  for (const name of Object.getOwnPropertyNames(window))
    if (/^XR[A-Z]/.test(name)) delete window[name];
  delete WebGLRenderingContext.prototype.makeXRCompatible;
  delete WebGL2RenderingContext.prototype.makeXRCompatible;
}


// The page's script for the test's headset: the fake display, then the polyfill over it.
const headsetScript = () => {
  const polyfill = readFileSync(join(here, "node_modules/webxr-polyfill/build/webxr-polyfill.js"), "utf8");
  return `(${fakeHeadset})();\n${polyfill}\nnew WebXRPolyfill();`;
};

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
        assert.ok(await page.evaluate(() => document.getElementById("vr").hidden), "no headset, no VR button");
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

  // The level's page, shared: the phone's orientation, then a headset's session over it.
  describe("in the level", () => {
    let page, turn;
    before(async () => {
      page = await open("play --verbose --scene CountrySide", {headset: true});
      const cdp = await page.createCDPSession();
      turn = (alpha, beta, gamma) =>
        cdp.send("DeviceOrientation.setDeviceOrientationOverride", {alpha, beta, gamma});
      await page.waitForFunction(() => Module.calledRun && Module._deadgaze_stereo(),
                                 {timeout: 90000, polling: 200});
    });
    after(() => page && page.close());

    test("the phone's orientation turns the head as its angles say", async () => {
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
    });

    test("a headset's session draws without the game's lens, its button touches, the stereo viewer comes back", async () => {
      // The corners of both halves: outside the game's lens they are black.
      const corners = (img) => [[3, 3], [W / 2 - 4, 3], [W / 2 + 3, 3], [W - 4, 3], [3, H - 4],
                                [W / 2 - 4, H - 4], [W / 2 + 3, H - 4], [W - 4, H - 4]]
                                   .map(([x, y]) => luma(img.pixel(x, y)));
      const head = () => page.evaluate(() => [Module._deadgaze_head_yaw(), Module._deadgaze_head_pitch()]);
      const wrap = (d) => ((d + 540) % 360) - 180;
      const lensCorners = corners(decodePng(await page.screenshot()));
      assert.ok(Math.max(...lensCorners) < 8, `the stereo viewer's corners: ${lensCorners}`);
      const phone = await head();  // where the phone's orientation left the head

      await page.evaluate(() => Object.assign(window.testHead, {yaw: 30, pitch: 10}));
      await page.evaluate(() => Module.deadgazeEnterVr());
      await page.waitForFunction(() => Module.deadgazeXr.active && Module.deadgazeXrFrames > 3,
                                 {timeout: 30000, polling: 100});
      const [yaw, pitch] = await head();
      assert.ok(Math.abs(wrap(yaw - 30)) < 0.5 && Math.abs(pitch - 10) < 0.5,
                `the session's pose is the head: yaw ${yaw.toFixed(2)} pitch ${pitch.toFixed(2)}`);
      const viewCorners = corners(decodePng(await page.screenshot()));
      assert.ok(Math.min(...viewCorners) > 12, `the views reach their corners: ${viewCorners}`);

      // The headset's button is the screen's touch, in the middle of the screen where the gaze is.
      const pointer = () => page.evaluate(() => [Module._deadgaze_pointer_down(), Module._deadgaze_pointer_x(),
                                                 Module._deadgaze_pointer_y()]);
      for (const held of [true, false]) {
        await page.evaluate((held) => { window.testHead.button = held; }, held);
        await page.waitForFunction((held) => Module._deadgaze_pointer_down() === (held ? 1 : 0),
                                   {timeout: 5000, polling: 50}, held).catch(() => {});
        const [down, x, y] = await pointer();
        assert.equal(down, held ? 1 : 0, `the button ${held ? "held" : "let go"}, the touch is ${down ? "down" : "up"}`);
        assert.ok(Math.abs(x - W / 2) <= 1 && Math.abs(y - H / 2) <= 1, `the touch at ${x}, ${y}`);
      }

      await page.evaluate(() => Module.deadgazeExitVr());
      await page.waitForFunction(() => !Module.deadgazeXr.active, {timeout: 10000});
      const ms = await page.evaluate(() => Module.deadgazeFrameMs);
      await page.waitForFunction((ms) => Module.deadgazeFrameMs > ms, {timeout: 10000, polling: "raf"}, ms);
      await page.waitForFunction((ms) => Module.deadgazeFrameMs > ms, {timeout: 10000, polling: "raf"},
                                 await page.evaluate(() => Module.deadgazeFrameMs));
      const back = corners(decodePng(await page.screenshot()));
      assert.ok(Math.max(...back) < 8, `the stereo viewer's corners again: ${back}`);
      const [y2, p2] = await head();
      assert.ok(Math.abs(wrap(y2 - phone[0])) < 1.5 && Math.abs(p2 - phone[1]) < 1.5,
                `the phone's orientation is the head again: yaw ${y2.toFixed(1)} pitch ${p2.toFixed(1)}`);
    });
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
    // The fetch's size limit, the desktop's own (FetchLimits), which the browser keeps too.
    const limit = 16 << 20;
    const faults = [
      {name: "not found", path: "/moregames-missing", says: "HTTP 404"},
      {name: "a wrong hash", path: "/moregames-flipped", says: "does not match its SHA-256", packed: true,
       body: () => {
         const b = Buffer.from(readFileSync(bundleFile));
         b[b.length - 10] ^= 1;
         return b;
       }},
      // A length over the limit is refused as it is told, before any of the body is read (so
      // the server here sends only a little of what it announces).
      {name: "announced larger than the limit", path: "/moregames-announced",
       says: `larger than the limit of ${limit} bytes`, length: limit + 1,
       body: () => Buffer.alloc(4096, 7)},
      // A server that does not say the length: the stream is stopped once it passes the limit.
      {name: "larger than the limit without a length", path: "/moregames-unannounced",
       says: `larger than the limit of ${limit} bytes`, length: null,
       body: () => Buffer.alloc(limit + 1, 7)},
    ];
    // The page's requests for `url` answered with `body` and the headers given (the length the
    // body has unless `length` says otherwise; null: none), through DevTools' fetch domain.
    const answer = async (page, url, body, length = body.length) => {
      const cdp = await page.createCDPSession();
      const headers = [{name: "Content-Type", value: "application/octet-stream"},
                       {name: "Cross-Origin-Resource-Policy", value: "same-origin"}];
      if (length !== null) headers.push({name: "Content-Length", value: String(length)});
      cdp.on("Fetch.requestPaused", (e) =>
        cdp.send("Fetch.fulfillRequest", {requestId: e.requestId, responseCode: 200,
                                          responseHeaders: headers, body: body.toString("base64")})
          .catch(() => {}));
      await cdp.send("Fetch.enable", {patterns: [{urlPattern: url}]});
    };
    // Every file the game has under its folders of the browser's file system.
    const files = (page) => page.evaluate(() => {
      const found = [];
      const walk = (dir) => {
        let names;
        try {
          names = FS.readdir(dir);
        } catch (e) {
          return;
        }
        for (const name of names) {
          if (name === "." || name === "..") continue;
          const path = `${dir}/${name}`;
          if (FS.isDir(FS.stat(path).mode)) walk(path);
          else found.push(path);
        }
      };
      ["/home", "/data", "/tmp"].forEach(walk);
      return found;
    });
    for (const f of faults) {
      test(`${f.name} is one line, no panel and nothing written`,
           {skip: f.packed && !bundleFile && "no DEADGAZE_BUNDLE"}, async () => {
        const context = await browser.createBrowserContext();
        const url = `${origin}${f.path}`;
        const page = await context.newPage();
        if (f.body) await answer(page, url, f.body(), f.length);
        await page.setViewport({width: W, height: H});
        await page.goto(`${origin}/index.html?args=${encodeURIComponent(`play --verbose --bundle-url ${url}`)}`);
        await printed(page, "EuropeUser");
        const before = await files(page);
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
        // The consent's answer is the one thing kept; no bundle, whole or in part, anywhere.
        const written = (await files(page)).filter((p) => !before.includes(p) && !p.startsWith("/data/"));
        assert.deepEqual(written, []);
        assert.ok(!(await files(page)).some((p) => /bundle/i.test(p)));
        await context.close();
      });
    }
  });

  describe("a headset's session", () => {
    // The row of the horizon in column x: where the grey sky gives way to the dark ground.
    const horizon = (img, x) => {
      for (let y = 0; y < img.height; ++y)
        if (luma(img.pixel(x, y)) < 55) return y;
      return -1;
    };
    // The mean difference in brightness between two pictures' pixels, on a grid: `shift` moves
    // the second picture's grid right (half the width compares the two halves of one picture).
    const apart = (a, b, shift = 0, width = a.width - shift) => {
      let sum = 0, n = 0;
      for (let y = 4; y < a.height; y += 8)
        for (let x = 4; x < width; x += 8, ++n) sum += Math.abs(luma(a.pixel(x, y)) - luma(b.pixel(x + shift, y)));
      return sum / n;
    };
    // The same, between the pictures' mean brightness over blocks of 24 by 24 pixels.
    const blocksApart = (a, b, size = 24) => {
      const mean = (img, x0, y0) => {
        let sum = 0;
        for (let y = y0; y < y0 + size; y += 2)
          for (let x = x0; x < x0 + size; x += 2) sum += luma(img.pixel(x, y));
        return sum / (size * size / 4);
      };
      let sum = 0, n = 0;
      for (let y = 0; y + size <= a.height; y += size)
        for (let x = 0; x + size <= a.width; x += size, ++n) sum += Math.abs(mean(a, x, y) - mean(b, x, y));
      return sum / n;
    };

    test("the VR button starts it, its two views follow its pose, its end gives the game's view back", async () => {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.evaluateOnNewDocument(headsetScript());
      await page.setViewport({width: W, height: H});
      await page.goto(`${origin}/index.html`);  // the start page, the menu behind it
      const vr = await page.waitForSelector("#vr:not([disabled])", {visible: true, timeout: 90000});
      assert.equal(await vr.evaluate((b) => b.textContent), "VR");
      await page.waitForFunction(() => Module.deadgazeFirstFrameAt, {timeout: 90000, polling: 100});
      const canvasBefore = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
      await vr.click();
      await page.waitForFunction(() => Module.deadgazeXr.active && Module.deadgazeXrFrames > 5,
                                 {timeout: 30000, polling: 100});
      const viewports = await page.evaluate(() => Module.deadgazeXr.views.map((v) => Array.from(v.viewport)));
      assert.deepEqual(viewports, [[0, 0, 240, 270], [240, 0, 240, 270]]);

      // A few of the session's frames after the head was set.
      const settle = async () => {
        const n = await page.evaluate(() => Module.deadgazeXrFrames);
        await page.waitForFunction((n) => Module.deadgazeXrFrames > n + 3, {timeout: 10000}, n);
      };
      const wrap = (d) => ((d + 540) % 360) - 180;
      const poses = [{yaw: 0, pitch: 0}, {yaw: 90, pitch: 0}, {yaw: 0, pitch: 25}, {yaw: 0, pitch: -15},
                     {yaw: -120, pitch: 10}, {yaw: 0, pitch: 0}];
      const seen = [];
      for (const pose of poses) {
        await page.evaluate((p) => Object.assign(window.testHead, p), pose);
        await settle();
        const [yaw, pitch] = await page.evaluate(() => [Module._deadgaze_head_yaw(), Module._deadgaze_head_pitch()]);
        assert.ok(Math.abs(wrap(yaw - pose.yaw)) < 0.5 && Math.abs(wrap(pitch - pose.pitch)) < 0.5,
                  `set yaw ${pose.yaw} pitch ${pose.pitch}; the head has ${yaw.toFixed(2)} ${pitch.toFixed(2)}`);
        const img = decodePng(await page.screenshot());
        assert.equal(img.width, W);
        // Two views of one scene from eyes 6.4 cm apart: the halves nearly the same picture.
        assert.ok(apart(img, img, W / 2) < 6, `the halves differ by ${apart(img, img, W / 2).toFixed(1)}`);
        seen.push(img);
        if (pose.yaw !== 0) continue;
        // Facing the way the menu's rig faces, which looks 4 degrees down: the views are 90
        // degrees high (the page's 270 rows a side: the canvas is stretched over it), so the
        // horizon lies 270 tan(4 + pitch) rows above the middle, at the sides of both views
        // (give or take the hills' line against the sky).
        const expected = 270 - 270 * Math.tan((4 + pose.pitch) * Math.PI / 180);
        for (const x of [12, W / 2 - 12, W / 2 + 12, W - 12])
          assert.ok(Math.abs(horizon(img, x) - expected) < 16,
                    `pitch ${pose.pitch}, column ${x}: the horizon at row ${horizon(img, x)}, not ${expected.toFixed(0)}`);
      }
      // Turned, the head sees other things; turned back, what it saw before. Compared block by
      // block, so that the rain's streaks, new in every frame, average out and what stands in
      // the scene (the barn, the banners, the horizon) makes the difference.
      // The menu behind changes meanwhile (its banners come), so the last turn is compared with
      // the picture just before it, and the first pose with the same pose at the end.
      const back = blocksApart(seen[0], seen[5]);
      assert.ok(back < 2, `the same pose twice differs by ${back.toFixed(2)}`);
      const shot = async (pose) => {
        await page.evaluate((p) => Object.assign(window.testHead, p), pose);
        await settle();
        return decodePng(await page.screenshot());
      };
      const still = blocksApart(seen[5], await shot({yaw: 0, pitch: 0}));
      const turned = blocksApart(seen[5], await shot({yaw: 90, pitch: 0}));
      await shot({yaw: 0, pitch: 0});
      assert.ok(turned > still + 1, `a quarter turn changed the picture by ${turned.toFixed(2)} only, ` +
                `against ${still.toFixed(2)} standing still`);
      assert.ok(await page.evaluate(() => window.testHead.submitted) > 10, "frames were handed to the headset");

      await page.evaluate(() => Module.deadgazeExitVr());
      await page.waitForFunction(() => !Module.deadgazeXr.active, {timeout: 10000});
      const [xrFrames, ms] = await page.evaluate(() => [Module.deadgazeXrFrames, Module.deadgazeFrameMs]);
      // The page's own frames run the game again (two of them), and the session's have stopped.
      const pageFrame = (ms) => page.waitForFunction((ms) => Module.deadgazeFrameMs > ms,
                                                     {timeout: 10000, polling: "raf"}, ms);
      await pageFrame(ms);
      await pageFrame(await page.evaluate(() => Module.deadgazeFrameMs));
      const after = await page.evaluate(() => ({xrFrames: Module.deadgazeXrFrames,
                                                 size: [Module.canvas.width, Module.canvas.height]}));
      assert.equal(after.xrFrames, xrFrames, "the session's frames are over");
      assert.deepEqual(after.size, canvasBefore);
      // The menu's own flat view: one picture over the whole width, no pair of views.
      const flat = decodePng(await page.screenshot());
      assert.ok(apart(flat, flat, W / 2) > 12, `the halves differ by ${apart(flat, flat, W / 2).toFixed(1)} only`);
      await context.close();
    });
  });
});
