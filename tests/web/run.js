#!/usr/bin/env node
// The browser suite of the web build: the built app (build-web/app) served on
// 127.0.0.1 by the project's own server, opened in Debian's Chromium (headless,
// SwiftShader) on a phone, a tablet and a phone turned from portrait to
// landscape, and driven with real touch through the DevTools protocol
// (Emulation.setTouchEmulationEnabled, Input.dispatchTouchEvent), text through
// Input.insertText and key events. Each step is checked by probes of a
// screenshot at places given in content units from the content centre, mapped
// to pixels through the app's own test hook (window.shotboardTest.toCss), so
// the suite never recomputes the letterbox.
//
//   node tests/web/run.js APP_FOLDER [--out DIR] [--only phone|touch|tablet|late|offline|rotate|screens|lighthouse|stored|first|idle|load]
//
// Screenshots land in DIR (default APP_FOLDER/../web-tests/<device>/), one per
// step. Prints the Lighthouse scores (a run of its mobile profile, which must
// score 100 in Accessibility, Best Practices and SEO) and the load figures as
// a table of targets. Exits 0 when every step
// passed, 1 on the first failed step. When Chromium cannot start it prints why:
// in CI (CI set, not "false" or "0") as a FAIL line and exits 1, since a suite
// that never ran proves nothing there; elsewhere as a SKIP line and exits 0.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');

const CHROMIUM = process.env.SHOTBOARD_CHROMIUM || '/usr/bin/chromium';
const BROWSER_ARGS = ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--mute-audio',
  '--autoplay-policy=user-gesture-required'];
const ANDROID_UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/124.0 Mobile Safari/537.36';
const IPAD_UA = 'Mozilla/5.0 (iPad; CPU OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) ' +
  'Version/17.4 Mobile/15E148 Safari/604.1';
const DEVICES = {
  phone: { w: 844, h: 390, dpr: 3, ua: ANDROID_UA, content: [570, 320], typing: 'insertText' },
  tablet: { w: 1180, h: 820, dpr: 2, ua: IPAD_UA, content: [480, 360], typing: 'keys' },
};

class StepFailed extends Error {}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---------------------------------------------------------------- pictures

const fmt = (p) => `rgb(${p[0]},${p[1]},${p[2]})`;
const near = (a, b, tol) => Math.max(...[0, 1, 2].map((i) => Math.abs(a[i] - b[i]))) <= tol;
const isDark = (p) => Math.max(...p) < 75;
const isLight = (p) => Math.min(...p) > 175;
const brightness = (p) => p[0] + p[1] + p[2];
const isYellow = (p) => p[0] > 150 && p[1] > 130 && p[2] < 110;
const isCloth = (p) => p[2] > p[0] + 60;
const changed = (v, b) => Math.max(...[0, 1, 2].map((i) => Math.abs(v[i] - b[i]))) > 24;
const darker = (v, b) => brightness(b) - brightness(v) > 45;

// A screenshot with the content-to-pixel mapping it was taken with.
class Shot {
  constructor(file, png, map) {
    this.file = file;
    this.png = png;
    this.map = map;  // pixel = offset + content * scale
  }
  static read(file, map) { return new Shot(file, PNG.sync.read(fs.readFileSync(file)), map); }
  raw(x, y) {
    const w = this.png.width, h = this.png.height;
    x = Math.min(Math.max(Math.round(x), 0), w - 1);
    y = Math.min(Math.max(Math.round(y), 0), h - 1);
    const i = (y * w + x) * 4;
    return [this.png.data[i], this.png.data[i + 1], this.png.data[i + 2]];
  }
  toPx(p) { return [this.map.ox + p[0] * this.map.s, this.map.oy + p[1] * this.map.s]; }
  px(p) { const q = this.toPx(p); return this.raw(q[0], q[1]); }
  // Fraction of pixels in the content box [x0, y0, x1, y1] where pred holds.
  fraction(box, pred, ref) {
    const [x0, y0] = this.toPx([box[0], box[1]]), [x1, y1] = this.toPx([box[2], box[3]]);
    let hits = 0, total = 0;
    const stride = Math.max(1, Math.floor(this.map.s / 2));  // about two samples a unit
    for (let y = Math.floor(y0); y < y1; y += stride) {
      for (let x = Math.floor(x0); x < x1; x += stride) {
        const v = this.raw(x, y);
        hits += (ref ? pred(v, ref.raw(x, y)) : pred(v)) ? 1 : 0;
        total++;
      }
    }
    return hits / Math.max(total, 1);
  }
}

// ---------------------------------------------------------------- the server

function startServer(folder) {
  return new Promise((resolve, reject) => {
    const script = path.join(__dirname, '..', '..', 'scripts', 'web-serve.py');
    const child = spawn('python3', [script, folder, '--host', '127.0.0.1', '--port', '0'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ child, url: `http://127.0.0.1:${m[1]}/` });
    });
    child.on('exit', (code) => reject(new Error(`the server stopped (${code}): ${out}`)));
  });
}

// ---------------------------------------------------------------- the person at the screen

class Session {
  constructor(browser, context, page, cdp, device, out, url) {
    Object.assign(this, { browser, context, page, cdp, device, out, url });
    this.consoleLines = [];
    this.passed = [];
    this.n = 0;
    page.on('console', (m) => this.consoleLines.push(m.text()));
    page.on('pageerror', (e) => this.consoleLines.push('pageerror: ' + e.message));
  }

  static async open(browser, device, out, url, metrics) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    const s = new Session(browser, context, page, cdp, device, out, url);
    await s.prepare(metrics || device);
    fs.mkdirSync(out, { recursive: true });
    s.downloads = path.join(out, 'downloads');
    fs.rmSync(s.downloads, { recursive: true, force: true });
    fs.mkdirSync(s.downloads);
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allow', downloadPath: s.downloads, browserContextId: context.id });
    return s;
  }

  async prepare(metrics) {
    await this.setMetrics(metrics);
    await this.cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await this.cdp.send('Emulation.setUserAgentOverride', { userAgent: this.device.ua });
  }

  // Closes the tab and opens the app in a new one, with the same browser
  // storage (the same profile).
  async reopen(beforeLoad) {
    await this.page.close();
    this.page = await this.context.newPage();
    if (beforeLoad) await beforeLoad(this.page);
    this.cdp = await this.page.createCDPSession();
    this.page.on('console', (m) => this.consoleLines.push(m.text()));
    this.page.on('pageerror', (e) => this.consoleLines.push('pageerror: ' + e.message));
    await this.prepare(this.metrics);
    await this.load();
  }

  async setMetrics(m) {
    await this.cdp.send('Emulation.setDeviceMetricsOverride', {
      width: m.w, height: m.h, deviceScaleFactor: m.dpr, mobile: true,
      screenWidth: m.w, screenHeight: m.h,
      screenOrientation: m.w >= m.h ? { type: 'landscapePrimary', angle: 90 }
        : { type: 'portraitPrimary', angle: 0 },
    });
    this.metrics = m;
  }

  async load(timeout = 30000) {
    await this.page.goto(this.url, { waitUntil: 'load' });
    await this.waitRunning(timeout);
  }

  async waitRunning(timeout = 30000) {
    await this.page.waitForFunction(
      () => window.shotboardTest && window.shotboardTest.page.firstFrameAt > 0, { timeout });
  }

  // The content-to-device-pixel mapping of the current frame, from the app.
  async mapping() {
    const m = await this.page.evaluate(() => {
      const a = window.shotboardTest.toCss(0, 0), b = window.shotboardTest.toCss(100, 100);
      return a && b ? { ox: a.x, oy: a.y, s: (b.x - a.x) / 100 } : null;
    });
    if (!m) throw new StepFailed('the test hook gave no mapping: the app is not running');
    const d = this.metrics.dpr;
    return { ox: m.ox * d, oy: m.oy * d, s: m.s * d, css: m };
  }

  async css(p) {
    const m = (await this.mapping()).css;
    return { x: m.ox + p[0] * m.s, y: m.oy + p[1] * m.s };
  }

  async shoot(name) {
    const map = await this.mapping();
    const { data } = await this.cdp.send('Page.captureScreenshot', { format: 'png' });
    const file = path.join(this.out, `${name}.png`);
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    return Shot.read(file, map);
  }

  async touch(type, p) {
    const points = p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [];
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  }
  async tap(p) {
    const q = await this.css(p);
    await this.touch('touchStart', q);
    await sleep(40);
    await this.touch('touchEnd', null);
    await sleep(120);
  }
  async press(p) { this.held = await this.css(p); await this.touch('touchStart', this.held); await sleep(30); }
  async moveThrough(points, pause = 25) {
    for (const p of points) { this.held = await this.css(p); await this.touch('touchMove', this.held); await sleep(pause); }
  }
  async release() { await this.touch('touchEnd', null); await sleep(80); }
  // Upright, the page asks to turn the phone: its "Go On Upright" puts the
  // sign away, for steps that look at the app upright. Nothing when no sign shows.
  async goOnUpright() {
    const at = await this.page.evaluate(() => {
      const r = document.getElementById('turn-stay').getBoundingClientRect();
      return r.width ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;
    });
    if (!at) return;
    await this.touch('touchStart', at);
    await sleep(40);
    await this.touch('touchEnd', null);
    await sleep(150);
  }
  // Several fingers at once: `points` are the fingers down after this event,
  // in CSS pixels, with identities 1, 2, ...
  async fingers(type, points) {
    await this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i + 1, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  // Two fingers about content point c, `from` units apart across, the first
  // landing a moment before the second, moved until `to` apart and lifted.
  async pinch(c, from, to, steps = 10) {
    const pair = async (s) => [await this.css([c[0] - s / 2, c[1]]), await this.css([c[0] + s / 2, c[1]])];
    const start = await pair(from);
    await this.fingers('touchStart', start.slice(0, 1));
    await sleep(40);
    await this.fingers('touchStart', start);
    await sleep(30);
    for (let i = 1; i <= steps; i++) {
      await this.fingers('touchMove', await pair(from + (to - from) * i / steps));
      await sleep(25);
    }
    await this.fingers('touchEnd', []);
    await sleep(120);
  }
  async drag(a, b, steps = 10) { await this.press(a); await this.moveThrough(line(a, b, steps)); await this.release(); }

  async typeText(text) {
    if (this.device.typing === 'insertText') {
      await this.cdp.send('Input.insertText', { text });
    } else {
      for (const ch of text) {
        await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
        await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
      }
    }
    await sleep(100);
  }
  async key(name, code) {
    await this.cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: name, code: name, windowsVirtualKeyCode: code });
    await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: name, code: name, windowsVirtualKeyCode: code });
    await sleep(100);
  }

  // Takes screenshots until every check passes or the time is up. A check is
  // [what is expected, shot => [ok, what was seen]].
  async expect(step, name, checks, timeout = 4000) {
    const deadline = Date.now() + timeout;
    const shotName = `${String(++this.n).padStart(2, '0')}-${name}`;
    for (;;) {
      const shot = await this.shoot(shotName);
      const failed = checks.map(([what, fn]) => [what, ...fn(shot)]).filter((r) => !r[1]);
      if (!failed.length) {
        this.passed.push([step, path.basename(shot.file), checks.map((c) => c[0])]);
        return shot;
      }
      if (Date.now() >= deadline) {
        throw new StepFailed(`step '${step}' failed, looking at ${shot.file}:\n` +
          failed.map(([what, , seen]) => `  expected ${what}; saw ${seen}`).join('\n'));
      }
      await sleep(150);
    }
  }

  async close() { await this.context.close(); }
}

function line(a, b, steps) {
  const out = [];
  for (let i = 1; i <= steps; i++) out.push([a[0] + (b[0] - a[0]) * i / steps, a[1] + (b[1] - a[1]) * i / steps]);
  return out;
}
const lerp = (a, b, t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
const boxAround = (p, r) => [p[0] - r, p[1] - r, p[0] + r, p[1] + r];
function perpendicular(a, b, p, dist) {
  const dx = b[0] - a[0], dy = b[1] - a[1], n = Math.hypot(dx, dy);
  return [p[0] - dy / n * dist, p[1] + dx / n * dist];
}

// ---------------------------------------------------------------- probes

const P = (p) => `content (${p[0].toFixed(0)},${p[1].toFixed(0)})`;
const pixelIs = (p, pred) => (s) => { const v = s.px(p); return [pred(v), `${fmt(v)} at ${P(p)}`]; };
const sameAs = (p, ref, tol = 12) => (s) => {
  const v = s.px(p), want = ref.px(p);
  return [near(v, want, tol), `${fmt(v)} at ${P(p)}, earlier ${fmt(want)} in ${path.basename(ref.file)}`];
};
const region = (box, pred, low, high = 1, ref = null, what = 'pixels') => (s) => {
  const f = s.fraction(box, pred, ref);
  return [f >= low && f <= high, `${(f * 100).toFixed(1)}% ${what} in content box ${box.map(Math.round)}`];
};
const ring = (p, r, pred) => (s) => {
  const vals = [[p[0] - r, p[1]], [p[0] + r, p[1]], [p[0], p[1] - r], [p[0], p[1] + r]].map((q) => s.px(q));
  return [vals.every(pred), `${vals.map(fmt).join(', ')} around ${P(p)}`];
};
const brighter = (ref, p, by) => (s) => {
  const want = brightness(ref.px(p)), v = s.px(p);
  return [brightness(v) >= want + by, `${fmt(v)} at ${P(p)}, earlier brightness ${want}`];
};
const darkened = (ref, p, factor) => (s) => {
  const want = brightness(ref.px(p)), v = s.px(p);
  return [brightness(v) < want * factor, `${fmt(v)} at ${P(p)}, earlier brightness ${want}`];
};
const lightened = (ref, p, vertical) => (s) => {
  const [rx, ry] = s.toPx(p);
  let best = 0;
  for (let k = -6; k <= 6; k++) {
    const [x, y] = vertical ? [rx, ry + k] : [rx + k, ry];
    best = Math.max(best, s.raw(x, y)[0] - ref.raw(x, y)[0]);
  }
  return [best >= 12, `red up by ${best} at most near ${P(p)}`];
};
const blended = (ref, p, colour, alpha, tol = 14) => (s) => {
  const under = ref.px(p), want = under.map((u, i) => Math.round(u * (1 - alpha) + colour[i] * alpha));
  const v = s.px(p);
  return [near(v, want, tol), `${fmt(v)} at ${P(p)}; ${fmt(want)} expected over ${fmt(under)}`];
};
// blended() somewhere within 3 units either side of p, across the line a-b.
const blendedAcross = (ref, a, b, p, colour, alpha) => (s) => {
  let last;
  for (let k = -3; k <= 3; k += 0.25) {
    const [ok, what] = blended(ref, perpendicular(a, b, p, k), colour, alpha)(s);
    if (ok) return [true, what];
    if (k === 0) last = what;
  }
  return [false, `nowhere within 3 units across; in the middle ${last}`];
};
const inBox = ([x, y], b) => b && x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3];
const gridMatches = (ref, [cw, ch], step, low, skip = null) => (s) => {
  let total = 0, good = 0;
  for (let y = step / 2; y < ch; y += step) {
    for (let x = step / 2; x < cw; x += step) {
      if (inBox([x, y], skip)) continue;  // a box known to differ (a banner over the board)
      total++; good += near(s.px([x, y]), ref.px([x, y]), 16) ? 1 : 0;
    }
  }
  return [good / total >= low, `${(good / total * 100).toFixed(1)}% of ${total} grid points as before`];
};

// The alert sheet: a light panel centred on the content, found by a light
// column 8 units inside its left edge; null when there is none.
function findSheet(s, [, ch], cx) {
  const runs = [];
  let start = null;
  for (let y = 0; y <= ch; y += 0.5) {
    const v = s.px([cx - 127, y]);
    if (Math.min(...v) > 215 && Math.max(...v) - Math.min(...v) < 20) { if (start === null) start = y; }
    else if (start !== null) { runs.push([start, y - 0.5]); start = null; }
  }
  if (start !== null) runs.push([start, ch]);
  const merged = [];
  for (const r of runs) {
    if (merged.length && r[0] - merged[merged.length - 1][1] <= 2) merged[merged.length - 1][1] = r[1];
    else merged.push(r.slice());
  }
  let best = null;
  for (const r of merged) if (r[1] - r[0] >= 60 && r[1] - r[0] <= 300 && (!best || r[1] - r[0] > best[1] - best[0])) best = r;
  return best;
}

// The words on the sheet's panel, read by tesseract from the screenshot.
function sheetText(s, panel, cx) {
  const [x0, y0] = s.toPx([cx - 135, panel[0]]), [x1, y1] = s.toPx([cx + 135, panel[1]]);
  const crop = new PNG({ width: Math.round(x1 - x0), height: Math.round(y1 - y0) });
  for (let y = 0; y < crop.height; y++) {
    for (let x = 0; x < crop.width; x++) {
      const v = s.raw(x0 + x, y0 + y), i = (y * crop.width + x) * 4;
      crop.data[i] = v[0]; crop.data[i + 1] = v[1]; crop.data[i + 2] = v[2]; crop.data[i + 3] = 255;
    }
  }
  const file = s.file.replace(/\.png$/, '-sheet.png');
  fs.writeFileSync(file, PNG.sync.write(crop));
  try {
    return execFileSync('tesseract', [file, 'stdout', '--psm', '6'],
      { env: { ...process.env, OMP_THREAD_LIMIT: '1' }, timeout: 30000, stdio: ['ignore', 'pipe', 'ignore'] })
      .toString().split(/\s+/).join(' ').trim();
  } catch (e) {
    return '';
  }
}

async function waitAlert(t, content, cx, cy, title, message, name, before, timeout = 8000) {
  const deadline = Date.now() + timeout;
  let seen = 'no panel';
  const dim = [cx - 200, cy + 100];
  for (;;) {
    const s = await t.shoot(name);
    const panel = findSheet(s, content, cx);
    if (panel) {
      const blue = s.fraction([cx - 22, panel[1] - 32, cx + 22, panel[1] - 12], (v) => v[2] > v[0] + 80);
      const was = brightness(before.px(dim)), now = brightness(s.px(dim));
      const text = blue > 0.03 ? sheetText(s, panel, cx) : '';
      const words = text.toLowerCase();
      if (blue > 0.03 && now < was * 0.75 && words.includes(title.toLowerCase()) &&
          words.includes(message.toLowerCase())) {
        t.passed.push([`the sheet '${title}' shows '${message}'`, path.basename(s.file),
          ['the board dimmed', 'a light panel with a blue OK', `the words read off it: ${text}`]]);
        return [s, panel];
      }
      seen = `a panel from ${panel[0]} to ${panel[1]}, ${(blue * 100).toFixed(1)}% blue in the OK box, ` +
        `brightness ${now} beside it (earlier ${was}), text '${text}'`;
    }
    if (Date.now() >= deadline) {
      throw new StepFailed(`expected the alert sheet '${title}' with '${message}'; saw ${seen} (screenshot ${s.file})`);
    }
    await sleep(200);
  }
}

// ---------------------------------------------------------------- the runs

function places(cx, cy) {
  const middle = (l, t, w, h) => [l + w / 2, t + h / 2];
  return {
    createNew: [cx, cy + 50],
    settings: middle(cx - 260, cy - 20, 40, 39),
    comment: middle(cx - 15, cy - 155, 36, 36),
    save: middle(cx + 185, cy - 155, 36, 36),
    magnifier: middle(cx - 230, cy - 160, 48, 48),
    draw: middle(cx - 210, cy - 80, 200, 40),
    lines: middle(cx - 210, cy - 20, 200, 40),
    reset: middle(cx + 7, cy + 40, 200, 40),
    sketches: middle(cx - 170, cy - 155, 36, 36),
    rack: (k) => [cx - 230 + 24 * k, cy + 130],
  };
}

async function titleAndBoard(t, content) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const at = places(cx, cy);
  await t.expect("the title screen shows 'Create New'", 'title', [
    ["the 'Create New' button: dark letters on a light button",
      region([cx - 70, cy + 42, cx + 70, cy + 58], (v) => isDark(v) || isLight(v), 0.6, 1, null, 'dark or light')],
    ['dark letters inside the button', region([cx - 70, cy + 42, cx + 70, cy + 58], isDark, 0.05, 1, null, 'dark')],
  ], 10000);
  await t.tap(at.createNew);
  return t.expect("'Create New' opens the board", 'board', [
    ['the 8 ball, dark, at its rack place', ring(at.rack(7), 9, isDark)],
    ['the cue ball, light, at its rack place', region(boxAround(at.rack(15), 5), isLight, 0.6, 1, null, 'light')],
    ['the 1 ball, yellow, in the tray', pixelIs([at.rack(0)[0] - 10, at.rack(0)[1]], isYellow)],
    ['the blue cloth at the centre, no panel shade', pixelIs([cx, cy - 60], isCloth)],
  ]);
}

async function typicalUse(t, content) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const at = places(cx, cy);
  const p8 = [cx + 144, cy - 80], pc = [cx - 136, cy + 70];
  const d = [p8[0] - pc[0], p8[1] - pc[1]], dn = Math.hypot(...d);
  const contact = [p8[0] - 18 * d[0] / dn, p8[1] - 18 * d[1] / dn];
  const lineProbes = [lerp(pc, contact, 0.1), lerp(pc, contact, 0.9)];
  const strokePts = [...Array(9).keys()].map((i) => i / 8)
    .map((s) => [cx + 136 + 48 * s + 14 * Math.sin(Math.PI * s), cy - 60 + 85 * s]);
  const strokeProbes = strokePts.slice(5);
  // A "/" and a non-ASCII letter: both were lost on the way to the note box once.
  const noteText = 'Cut the 8 / corner, cue ball to the rail é';
  const noteBox = [cx - 146, cy - 20, cx + 144, cy + 20];
  const shadeSpot = [cx - 60, cy + 102];
  const guideH = [p8[0] - 100, p8[1]], guideV = [p8[0], p8[1] + 90];

  const base = await titleAndBoard(t, content);

  await t.press(at.rack(7));
  await t.moveThrough(line(at.rack(7), p8, 12));
  await t.expect('guide lines cross at the 8 ball while it moves', 'dragging-8', [
    ['the horizontal guide lightens the cloth left of the ball', lightened(base, guideH, true)],
    ['the vertical guide lightens the cloth below the ball', lightened(base, guideV, false)],
    ['the 8 ball under the finger', ring(p8, 7, isDark)],
  ]);
  await t.release();
  await t.drag(at.rack(15), pc, 12);
  await t.expect('the 8 ball and the cue ball stay where they were dropped', 'balls-on-table', [
    ['the 8 ball at its drop place', ring(p8, 7, isDark)],
    ['the cue ball at its drop place', region(boxAround(pc, 5), isLight, 0.6, 1, null, 'light')],
    ['only the ghost 8 left in the tray', brighter(base, [at.rack(7)[0] - 9, at.rack(7)[1]], 60)],
    ['no guide left on screen', sameAs(guideH, base, 6)],
  ]);

  await t.tap(at.settings);
  await t.expect('the settings button opens the panel', 'panel', [
    ['the panel shade darkens the cloth', darkened(base, shadeSpot, 0.7)],
  ]);
  await t.tap(at.lines);
  const lineMode = await t.expect("'Draw Lines' closes the panel and hides the tray", 'line-mode', [
    ['no shade over the cloth', sameAs(shadeSpot, base, 8)],
    ['the 1 ball hidden from the tray', pixelIs([at.rack(0)[0] - 10, at.rack(0)[1]], (v) => !isYellow(v))],
    ['the 8 ball still on the table', ring(p8, 7, isDark)],
  ]);

  await t.press(pc);
  await t.moveThrough(line(pc, contact, 14));
  await sleep(250);
  await t.expect('the spinning target shows under the finger', 'aiming', [
    ['the target picture around the finger', region(boxAround(contact, 14), changed, 0.08, 1, lineMode, 'changed')],
  ]);
  await t.release();
  await sleep(300);
  const shotLine = await t.expect('the shot line lies from the cue ball to the 8 ball', 'shot-line', [
    // Across the line: the shot geometry draws its thin, light aim line along
    // the middle of it, and a touch lands within a CSS pixel of where it was sent.
    ...lineProbes.map((p, i) => [`the line's tint at 50/255 over the cloth across probe ${i}`,
      blendedAcross(lineMode, pc, contact, p, [0, 76.5, 76.5], 50 / 255)]),
    ['cloth untouched 10 units beside the line', sameAs(perpendicular(pc, contact, lineProbes[0], 10), lineMode, 6)],
  ]);

  await t.tap(at.comment);
  await t.expect('the comment button opens the note box', 'note-box', [
    ['the half-transparent box lightens the table', brighter(shotLine, [cx - 180, cy - 80], 60)],
    ['and ends at its edge', sameAs([cx - 212, cy - 80], shotLine, 8)],
  ]);
  const focused = await t.page.evaluate(() => document.activeElement && document.activeElement.id);
  if (focused !== 'textbridge') {
    throw new StepFailed(`the note box is open but the page's text field has no focus (active: ${focused}), so a phone shows no keyboard`);
  }
  if (t.device.typing === 'keys') {
    // Keys as a hardware keyboard sends them, with a mistake taken back.
    await t.typeText(noteText + 'x');
    await t.key('Backspace', 8);
  } else {
    // A soft keyboard's text, and an input method composing its last letter.
    await t.typeText(noteText.slice(0, -1));
    await t.cdp.send('Input.imeSetComposition', { text: 'e', selectionStart: 1, selectionEnd: 1 });
    await sleep(100);
    await t.cdp.send('Input.imeSetComposition', { text: 'é', selectionStart: 1, selectionEnd: 1 });
    await sleep(100);
    await t.cdp.send('Input.insertText', { text: 'é' });
    await sleep(100);
  }
  await t.expect(`the note is typed through ${t.device.typing === 'keys' ? 'key events' : 'Input.insertText'}`,
    'note-typed', [['glyphs on the first line of the open box (its top is 61 units down)',
      region([cx - 190, 64, cx + 190, 82], darker, 0.02, 1, shotLine, 'darkened')]]);
  await t.tap(at.comment);
  const noted = await t.expect('the note shows across the table once the box is closed', 'note', [
    ['the box closed again', sameAs([cx - 180, cy - 80], shotLine, 8)],
    ["the note's glyphs darken the table around the centre", region(noteBox, darker, 0.04, 1, shotLine, 'darkened')],
  ]);
  if (!t.consoleLines.includes(noteText)) {
    throw new StepFailed(`the note box did not echo the typed text '${noteText}'; the console had: ` +
      JSON.stringify(t.consoleLines.slice(-8)));
  }
  const after = await t.page.evaluate(() => document.activeElement && document.activeElement.id);
  if (after === 'textbridge') throw new StepFailed('the text field kept the focus after the note box closed: the keyboard would stay');

  // Save: the PNG is downloaded under the desktop's name, and the sheet says it
  // was downloaded (no photo library took it), in the live region too.
  await t.tap(at.save);
  const [alert] = await waitAlert(t, content, cx, cy, 'Downloaded', 'Downloaded as', `${String(++t.n).padStart(2, '0')}-save-downloaded`, noted);
  const files = await waitFor(() => {
    const f = fs.readdirSync(t.downloads).filter((n) => !n.endsWith('.crdownload'));
    return f.length ? f : null;
  }, 5000) || [];
  if (files.length !== 1 || !/^shotboard-\d{8}-\d{6}\.png$/.test(files[0])) {
    throw new StepFailed(`expected one shotboard-YYYYMMDD-HHMMSS.png downloaded; found ${JSON.stringify(files)} (screenshot ${alert.file})`);
  }
  const saved = PNG.sync.read(fs.readFileSync(path.join(t.downloads, files[0])));
  const want = [Math.round(t.metrics.w * t.metrics.dpr), Math.round(t.metrics.h * t.metrics.dpr)];
  if (saved.width !== want[0] || saved.height !== want[1]) {
    throw new StepFailed(`the saved picture is ${saved.width}x${saved.height}, the canvas ${want[0]}x${want[1]}`);
  }
  const savedShot = new Shot(path.join(t.downloads, files[0]), saved, noted.map);
  const bad = [['the 8 ball', p8], ['the cue ball', pc], ['the shot line', lineProbes[0]],
    ['the save button', [at.save[0] - 10, at.save[1]]]]
    .filter(([, p]) => !near(savedShot.px(p), noted.px(p), 14))
    .map(([what, p]) => `${what} at ${P(p)}: ${fmt(savedShot.px(p))}, on screen ${fmt(noted.px(p))}`);
  if (savedShot.fraction(noteBox, darker, shotLine) < 0.04) bad.push('the note missing from the saved picture');
  if (bad.length) throw new StepFailed(`the saved picture differs from the screen:\n  ${bad.join('\n  ')}`);
  t.passed.push(['the saved PNG is the screen', files[0], ['the canvas size', 'balls, line, note and toolbar as on screen']]);
  await announced(t, `Downloaded. Screen Capture Downloaded as ${files[0]}`);
  const sheet = findSheet(alert, content, cx);
  await t.tap([cx, sheet[1] - 22]);
  await t.expect('a tap on OK closes the sheet', 'sheet-closed', [
    ['no sheet', (s) => [findSheet(s, content, cx) === null, `panel ${findSheet(s, content, cx)}`]],
    ['the board as before the alert', gridMatches(noted, content, 16, 0.97)],
  ]);

  await t.tap(at.settings);
  await t.tap(at.draw);
  await t.press(strokePts[0]);
  await t.moveThrough(strokePts.slice(1), 40);
  await t.release();
  const stroked = await t.expect("'Draw' and a stroke leave a black mark", 'stroke', [
    ...strokeProbes.map((p, i) => [`the stroke, black, at its point ${i + 5}`, pixelIs(p, (v) => Math.max(...v) < 50)]),
    ['no panel shade', sameAs(shadeSpot, base, 8)],
  ]);

  await t.tap(at.magnifier);
  let pan = [0, 0];
  const panStart = [cx + 144, cy + 90];
  for (const step of [[-40, -140], [-40, -140]]) {
    await t.drag(panStart, [panStart[0] + step[0], panStart[1] + step[1]], 10);
    pan = [pan[0] + step[0], pan[1] + step[1]];
  }
  const zoomed = (p) => [2 * p[0] + pan[0], 2 * p[1] + pan[1]];
  await t.expect('zoom doubles the table layer and a finger pans it', 'zoomed-panned', [
    ['the cue ball at 2p + pan', region(boxAround(zoomed(pc), 8), isLight, 0.6, 1, null, 'light')],
    ['at twice its size', pixelIs([zoomed(pc)[0] + 14, zoomed(pc)[1]], isLight)],
  ]);
  const movedTo = [zoomed(pc)[0] + 60, zoomed(pc)[1] + 40];
  const pc2 = [(movedTo[0] - pan[0]) / 2, (movedTo[1] - pan[1]) / 2];
  await t.drag(zoomed(pc), movedTo, 10);
  await t.expect('a ball dragged while zoomed follows the finger', 'zoomed-drag', [
    ['the cue ball where the finger let go', region(boxAround(movedTo, 8), isLight, 0.6, 1, null, 'light')],
  ]);
  await t.tap(at.magnifier);
  await t.expect('zooming out shows the whole table, the cue ball moved by half the travel', 'zoomed-out', [
    ['the cue ball at its new table place', region(boxAround(pc2, 5), isLight, 0.6, 1, null, 'light')],
    ['the 8 ball where it was', ring(p8, 7, isDark)],
    ['the stroke where it was', sameAs(strokeProbes[strokeProbes.length - 1], stroked, 10)],
  ]);

  await sleep(200);
  await t.tap(at.settings);
  await t.tap(at.reset);
  // The "Board cleared" banner over the lower table covers what lies beneath it.
  const banner = [cx - 118, cy + 48, cx + 118, cy + 92];
  const seen = (p) => !inBox(p, banner);
  await t.expect("'Undo All (Reset)' racks the balls and clears the sketch", 'reset', [
    ['the 8 ball back at its rack place', sameAs(at.rack(7), base, 16)],
    ...[p8].filter(seen).map((p) => ['no 8 ball on the table', sameAs(p, base, 10)]),
    ...lineProbes.filter(seen).map((p) => ['no shot line', sameAs(p, base, 8)]),
    ...strokeProbes.filter(seen).map((p) => ['no stroke', sameAs(p, base, 8)]),
    ['the board as it opened, but for the banner', gridMatches(base, content, 16, 0.98, banner)],
  ]);
  return base;
}

// Where the browser shares files (a phone's share sheet), the PNG goes there:
// "Success" once the sheet took it, "Save Failed" when the user dismissed it.
async function sharedSave(t, content, before) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const at = places(cx, cy);
  await t.page.evaluate(() => {
    window.shared = [];
    window.shareAnswer = 'take';
    navigator.canShare = (d) => !!(d && d.files && d.files.length);
    navigator.share = async (d) => {
      const f = d.files[0], b = new Uint8Array(await f.arrayBuffer());
      window.shared.push({ name: f.name, type: f.type, size: b.length, signature: Array.from(b.slice(0, 8)) });
      if (window.shareAnswer !== 'take') throw new DOMException('Share canceled', 'AbortError');
    };
  });
  const files = fs.readdirSync(t.downloads).length;
  await t.tap(at.save);
  const [alert, panel] = await waitAlert(t, content, cx, cy, 'Success', 'Saved', `${String(++t.n).padStart(2, '0')}-shared`, before);
  const shared = await t.page.evaluate(() => window.shared);
  if (shared.length !== 1 || !/^shotboard-\d{8}-\d{6}\.png$/.test(shared[0].name) || shared[0].type !== 'image/png' ||
      shared[0].signature.join(',') !== '137,80,78,71,13,10,26,10' || fs.readdirSync(t.downloads).length !== files) {
    throw new StepFailed(`expected one PNG named shotboard-YYYYMMDD-HHMMSS.png handed to the share sheet and no download; got ${JSON.stringify(shared)} (screenshot ${alert.file})`);
  }
  t.passed.push(['the share sheet takes the PNG', path.basename(alert.file), [`${shared[0].name}, ${shared[0].size} bytes, image/png`]]);
  await announced(t, 'Success. Screen Capture Saved to Library');
  await t.tap([cx, panel[1] - 22]);
  await sleep(300);
  await t.page.evaluate(() => { window.shareAnswer = 'dismiss'; });
  await t.tap(at.save);
  const [, panel2] = await waitAlert(t, content, cx, cy, 'Save Failed', 'not shared', `${String(++t.n).padStart(2, '0')}-share-dismissed`, before);
  await t.tap([cx, panel2[1] - 22]);
  await sleep(300);
  await t.page.evaluate(() => { delete navigator.canShare; delete navigator.share; });
}

// Share Link and Open Picture, from the board's panel on the phone: the link
// goes to the clipboard (no share sheet here) with a short confirmation, and
// opened in a new tab of another browser profile it shows the same sketch; a
// damaged link says why and shows no board. The board's exported picture
// (downloaded, as the phone has no share sheet for files here) opens in that
// tab through the page's file input, and dropped on the page.
async function shareAndOpen(t, server) {
  const content = DEVICES.phone.content;
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const at = places(cx, cy);
  const p8 = [cx + 144, cy - 80], pc = [cx - 136, cy + 70];
  const shareLink = [cx - 110, cy + 120], openPicture = [cx + 107, cy + 120];
  const exportPicture = [cx + 2.5, cy / 5 + 21.4];
  await titleAndBoard(t, content);
  await t.drag(at.rack(7), p8, 12);
  await t.drag(at.rack(15), pc, 12);
  await sleep(200);
  await t.page.evaluate(() => {
    window.copied = [];
    delete navigator.share;
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async (text) => { window.copied.push(text); } },
    });
  });
  await t.tap(at.settings);
  const panelOpen = await t.expect('the panel offers Share Link and Open Picture', 'share-panel', [
    ["'Share Link': light letters on the dark button", region(boxAround(shareLink, 6), isLight, 0.02, 1, null, 'light')],
    ["'Open Picture': light letters on the dark button", region(boxAround(openPicture, 6), isLight, 0.02, 1, null, 'light')],
  ]);
  await t.tap(shareLink);
  const [copiedShot, sheet] = await waitAlert(t, content, cx, cy, 'Link Copied', 'clipboard',
    `${String(++t.n).padStart(2, '0')}-link-copied`, panelOpen);
  const copied = await t.page.evaluate(() => window.copied);
  if (copied.length !== 1 || !copied[0].startsWith(server.url.split('?')[0]) || !copied[0].includes('#s=')) {
    throw new StepFailed(`expected one link of the app's address with the sketch in its fragment on the clipboard; got ${JSON.stringify(copied)}`);
  }
  const link = copied[0];
  t.passed.push(['Share Link puts the link on the clipboard', path.basename(copiedShot.file),
    [`${link.length} characters: ${link.slice(0, 60)}…`]]);
  await t.tap([cx, sheet[1] - 22]);
  await sleep(300);

  // Export Picture: the table alone, downloaded.
  const before = fs.readdirSync(t.downloads).length;
  await t.tap(exportPicture);
  const [, sheet2] = await waitAlert(t, content, cx, cy, 'Downloaded', 'Picture of the Table',
    `${String(++t.n).padStart(2, '0')}-exported`, panelOpen);
  await t.tap([cx, sheet2[1] - 22]);
  const downloaded = await waitFor(() => {
    const files = fs.readdirSync(t.downloads).filter((f) => /^shotboard-\d{8}-\d{6}\.png$/.test(f));
    return files.length > before ? path.join(t.downloads, files[files.length - 1]) : null;
  }, 5000);
  if (!downloaded) throw new StepFailed('the exported picture was not downloaded');
  const exported = PNG.sync.read(fs.readFileSync(downloaded));
  if (exported.width !== 2000 || exported.height < 1040) {
    throw new StepFailed(`the exported picture is ${exported.width}x${exported.height}, not 2000 wide with the table's 1040 rows`);
  }
  t.passed.push(['Export Picture downloads the table alone', path.basename(downloaded),
    [`${exported.width}x${exported.height}`]]);

  // Another person's phone opens the link in a new tab: the board, with the sketch.
  const t2 = await Session.open(t.browser, DEVICES.phone, path.join(t.out, 'opened'), link);
  try {
    await t2.load();
    const opened = await t2.expect('the link opened in a new tab shows the sketch on the board', 'link-opened', [
      ['the 8 ball where it was dropped', ring(p8, 7, isDark)],
      ['the cue ball where it was dropped', region(boxAround(pc, 4), isLight, 0.6, 1, null, 'light')],
      ['the 8 ball no longer in the tray', (s) => [!isDark(s.px(at.rack(7))), fmt(s.px(at.rack(7)))]],
    ], 10000);
    if (t2.page.url().includes('#')) throw new StepFailed(`the link stayed in the address bar: ${t2.page.url()}`);
    t2.passed.push(['the link is taken off the address bar', '-', [t2.page.url()]]);

    // A damaged link put into the address: "Cannot Open" with the reason, and
    // the sketch on the board stays as it was.
    t2.url = link.slice(0, link.length - 15);
    await t2.page.goto(t2.url);
    const [, damaged] = await waitAlert(t2, content, cx, cy, 'Cannot Open', 'cut short',
      `${String(++t2.n).padStart(2, '0')}-link-damaged`, opened);
    await t2.tap([cx, damaged[1] - 22]);
    await t2.expect('after the damaged link, the board is as it was', 'after-damaged', [
      ['the 8 ball where it was dropped', ring(p8, 7, isDark)],
      ['the board as before', gridMatches(opened, content, 16, 0.98)],
    ]);

    // The exported picture, through the file input and dropped on the page.
    t2.url = link.split('#')[0];  // the app's address, the frame check on as in the first tab
    await t2.load();
    await titleAndBoard(t2, content);
    await t2.tap(at.settings);
    await sleep(200);
    const input = await t2.page.$('#openpicture');
    await input.uploadFile(downloaded);
    await t2.expect('the exported picture opens through the file input', 'picture-chosen', [
      ['the 8 ball where it was dropped', ring(p8, 7, isDark)],
      ['the cue ball where it was dropped', region(boxAround(pc, 4), isLight, 0.6, 1, null, 'light')],
    ], 10000);
    await t2.tap(at.settings);
    await t2.tap(at.reset);
    const reset = await t2.expect('the board reset before the drop', 'before-drop', [
      ['the 8 ball back in the tray', ring(at.rack(7), 9, isDark)],
    ]);
    const bytes = fs.readFileSync(downloaded).toString('base64');
    await t2.page.evaluate((b64) => {
      const raw = atob(b64), data = new Uint8Array(raw.length);
      for (let i = 0; i < raw.length; i++) data[i] = raw.charCodeAt(i);
      const dt = new DataTransfer();
      dt.items.add(new File([data], 'dropped.png', { type: 'image/png' }));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, bytes);
    await t2.expect('the exported picture dropped on the page opens', 'picture-dropped', [
      ['the 8 ball where it was dropped', ring(p8, 7, isDark)],
      ['the cue ball where it was dropped', region(boxAround(pc, 4), isLight, 0.6, 1, null, 'light')],
    ], 10000);
    // A file that is no picture: the reason, as on the desktop.
    const notPicture = path.join(t2.out, 'notes.png');
    fs.writeFileSync(notPicture, 'not a picture at all');
    await input.uploadFile(notPicture);
    await waitAlert(t2, content, cx, cy, 'Cannot Open', 'notes.png', `${String(++t2.n).padStart(2, '0')}-not-a-picture`, reset);
    await framesChecked(t2);
  } finally { t.passed.push(...t2.passed.map(([a, b, c]) => [`(new tab) ${a}`, b, c])); await t2.close(); }
}

// The page's polite live region says `text` (each alert goes there in words).
async function announced(t, text) {
  const said = await waitFor(() => t.page.evaluate((want) => {
    const live = document.getElementById('announce');
    return live && live.getAttribute('aria-live') === 'polite' && live.textContent === want ? want : null;
  }, text), 3000);
  if (!said) {
    const now = await t.page.evaluate(() => (document.getElementById('announce') || {}).textContent);
    throw new StepFailed(`the live region says ${JSON.stringify(now)}, not ${JSON.stringify(text)}`);
  }
  t.passed.push(['the alert in the polite live region', '-', [text]]);
}

// A refused download: "Save Failed" with the browser's reason, no file.
async function failedSave(t, content, before) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  await t.page.evaluate(() => { URL.createObjectURL = () => { throw new Error('downloads are blocked'); }; });
  const count = fs.readdirSync(t.downloads).length;
  await t.tap(places(cx, cy).save);
  await waitAlert(t, content, cx, cy, 'Save Failed', 'blocked', `${String(++t.n).padStart(2, '0')}-save-failed`, before);
  await sleep(300);
  if (fs.readdirSync(t.downloads).length !== count) throw new StepFailed('a file was downloaded although the save failed');
}

// The frame check's verdict on the frames since the page was loaded, and its
// lines on the console since the session began: none may differ.
// Two fingers on the phone's board: spread apart they zoom in about the point
// between them (a ball there shows twice as far from it, at twice the size),
// pinched together they zoom out; neither finger moves the ball they pass.
async function pinchZoom(t, content) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const at = places(cx, cy);
  const p8 = [cx + 144, cy - 80], c = [p8[0] - 40, p8[1] - 30];
  await titleAndBoard(t, content);
  await t.drag(at.rack(7), p8, 12);
  const before = await t.expect('before the pinch: the 8 ball on the table', 'pinch-before', [
    ['the 8 ball at its drop place', ring(p8, 7, isDark)],
  ]);
  // Where the ball's dark pixels centre (the grab may be a unit or two off its
  // centre), and where twice as far from the fingers' centre is.
  const b8 = darkCentre(before, boxAround(p8, 12));
  const zoomed8 = [c[0] + 2 * (b8[0] - c[0]), c[1] + 2 * (b8[1] - c[1])];
  await t.pinch(c, 50, 170);
  await t.expect('two fingers spread apart zoom in about the point between them', 'pinch-zoomed', [
    // A ball's radius is about 8.5 units at zoom level 1: a ring of 10 units
    // lies on the ball only at twice its size, also a few units off its centre
    // (the zoom keeps the point that was between the fingers as it came, and
    // each finger's move arrives by itself).
    [`the 8 ball twice as far from the fingers' centre, at twice its size (${P(zoomed8)})`,
      ring(zoomed8, 10, (v) => !isCloth(v))],
    ['cloth beyond it', ring(zoomed8, 28, isCloth)],
    ['cloth where it was', pixelIs(b8, isCloth)],
    ['the tray out of sight', pixelIs([at.rack(0)[0] - 10, at.rack(0)[1]], (v) => !isYellow(v))],
  ]);
  await t.pinch(c, 170, 50);
  await t.expect('pinched together they zoom out to the whole table again', 'pinch-out', [
    ['the 8 ball where it was dropped', ring(p8, 7, isDark)],
    ['the board as before the pinch', gridMatches(before, content, 16, 0.98)],
  ]);
}

// A quick tap of two fingers takes back the newest change, the 8 ball's move;
// one of three does it again. The pinch before it took nothing back.
async function fingerTaps(t, content) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const p8 = [cx + 144, cy - 80], moved = [cx - 60, cy + 20];
  await t.drag(p8, moved, 12);
  const before = await t.expect('the 8 ball moved again', 'taps-moved', [
    ['the 8 ball at its new place', ring(moved, 7, isDark)],
    ['cloth where it was', pixelIs(p8, isCloth)],
  ]);
  const tap = async (places) => {
    const fingers = [];
    for (const p of places) fingers.push(await t.css(p));
    await t.fingers('touchStart', fingers.slice(0, 1));
    await sleep(20);
    await t.fingers('touchStart', fingers);
    await sleep(60);
    await t.fingers('touchEnd', []);
    await sleep(150);
  };
  await tap([[cx - 40, cy - 40], [cx + 40, cy - 40]]);
  await t.expect('a tap of two fingers takes the move back', 'taps-undone', [
    ['the 8 ball where it was dropped', ring(p8, 7, isDark)],
    ['cloth where it was moved to', pixelIs(moved, isCloth)],
  ]);
  await tap([[cx - 40, cy - 40], [cx + 40, cy - 40], [cx, cy + 40]]);
  await t.expect('a tap of three fingers does it again', 'taps-redone', [
    ['the board as before the taps', gridMatches(before, content, 16, 0.98)],
  ]);
}

// A phone's keyboard over the lower half of the screen while the note is
// typed: the visible viewport (window.visualViewport, which headless Chromium
// does not shrink by itself) is made half the screen's height and says so with
// its resize event. The box's top and the line being typed must then show
// above the keyboard; when the keyboard goes, the board is back in place.
async function keyboardOver(t, on) {
  await t.page.evaluate((on) => {
    const vv = window.visualViewport;
    if (on) {
      const h = window.innerHeight / 2;
      Object.defineProperty(vv, 'height', { configurable: true, get: () => h });
    } else {
      delete vv.height;  // the prototype's own getter again
    }
    vv.dispatchEvent(new Event('resize'));
  }, on);
  await sleep(150);
}

// The rows of device pixels where `after` is darker than `before` across the
// content's width, as [first, last], or null where nothing darkened.
function darkenedRows(before, after) {
  let first = null, last = null;
  for (let y = 0; y < after.png.height; y += 2) {
    let n = 0;
    for (let x = 0; x < after.png.width; x += 3) n += darker(after.raw(x, y), before.raw(x, y)) ? 1 : 0;
    if (n >= 2) { if (first === null) first = y; last = y; }
  }
  return first === null ? null : [first, last];
}

async function noteAboveKeyboard(t, content) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const at = places(cx, cy);
  const board = await t.shoot('keyboard-board');
  await t.tap(at.comment);
  await t.expect('the comment button opens the note box', 'keyboard-note', [
    ['the half-transparent box lightens the table', brighter(board, [cx - 180, cy - 80], 60)],
  ]);
  await t.typeText('Above the keys');
  await keyboardOver(t, true);
  const half = await t.page.evaluate(() => window.innerHeight / 2);
  const halfPx = half * t.metrics.dpr;
  const inView = (p) => (s) => {
    const y = s.toPx(p)[1];
    return [y > 0 && y < halfPx, `content y ${p[1]} at device row ${y.toFixed(0)}, the keyboard from row ${halfPx}`];
  };
  // The box's top is 60 units down, its first line's glyphs just below.
  await t.expect('with the keyboard over the lower half, the note box moves into the half above it', 'keyboard-shown', [
    ["the box's top edge above the keyboard", inView([cx, 62])],
    ['its first line above the keyboard', inView([cx, 80])],
    ['the box there: the table lightened under its top edge', brighter(board, [cx + 100, 70], 60)],
    ['the typed line there', region([cx - 190, 64, cx + 190, 82], isDark, 0.02, 1, null, 'dark')],
  ]);
  // New lines take the caret down the box; the line typed on the last of them
  // must show above the keyboard too.
  for (let i = 0; i < 10; i++) await t.key('Enter', 13);
  await sleep(300);
  const lower = await t.shoot('keyboard-lines');
  await t.typeText('MMMMMMMM');
  await sleep(300);
  const typed = await t.shoot('keyboard-caret');
  const rows = darkenedRows(lower, typed);
  if (!rows || rows[0] < 0 || rows[1] >= halfPx) {
    throw new StepFailed(`the line typed after ten new lines is not above the keyboard (rows up to ${halfPx}): ` +
      `${rows ? `its glyphs are on rows ${rows[0]} to ${rows[1]}` : 'no glyph appeared'} (${typed.file})`);
  }
  t.passed.push(['ten lines down, the line being typed still shows above the keyboard', path.basename(typed.file),
    [`its glyphs on device rows ${rows[0]} to ${rows[1]}, the keyboard from row ${halfPx}`]]);
  await keyboardOver(t, false);
  await t.tap(at.comment);
  await t.expect('the keyboard gone and the box closed, the board is back in place', 'keyboard-gone', [
    ['the board as before the note box opened', gridMatches(board, content, 16, 0.9)],
  ]);
  const top = await t.page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().top);
  if (top !== 0) throw new StepFailed(`the canvas stays moved by ${top} CSS px after the keyboard went`);
}

// Upright in a tab (the page cannot lock the orientation), the sign to turn
// the phone shows over the dimmed app; "Go On Upright" puts it away, and
// turning the phone once brings it back for the next time the phone is held
// upright. Leaves the phone turned to landscape, the sign gone.
async function portraitSign(t, d) {
  const [cx, cy] = [d.content[0] / 2, d.content[1] / 2];
  // Where the page laid the sign's panel and heading out, in device pixels.
  const sheet = () => t.page.evaluate((dpr) => {
    const box = (sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return r.width ? [r.left * dpr, r.top * dpr, r.right * dpr, r.bottom * dpr] : null;
    };
    return { panel: box('#turn .sheet'), heading: box('#turn h2') };
  }, t.metrics.dpr);
  const share = (s, [x0, y0, x1, y1], pred) => {
    let hits = 0, total = 0;
    for (let y = y0 + 4; y < y1 - 4; y += 3) for (let x = x0 + 4; x < x1 - 4; x += 3) { total++; hits += pred(s.raw(x, y)) ? 1 : 0; }
    return hits / Math.max(total, 1);
  };
  // Beside the panel, the title's left edge (content x 15), which it leaves uncovered.
  const beside = [15, cy];
  const signOver = async (name) => {
    await t.waitRunning();
    await sleep(300);
    const s = await t.shoot(name), at = await sheet();
    if (!at.panel) throw new StepFailed(`upright, no sign is laid out (${s.file})`);
    return { s, at };
  };
  const checkSign = (step, { s, at }, title) => {
    const light = share(s, at.panel, isLight), dark = share(s, at.heading, isDark);
    const was = brightness(title.px(beside)), now = brightness(s.px(beside));
    const seen = `${(light * 100).toFixed(0)}% light in the panel, ${(dark * 100).toFixed(0)}% dark in its heading, ` +
      `the title beside it ${fmt(s.px(beside))} (without the sign ${fmt(title.px(beside))})`;
    if (!(light > 0.6 && dark > 0.05 && now < was * 0.6)) throw new StepFailed(`step '${step}' failed: ${seen} (${s.file})`);
    t.passed.push([step, path.basename(s.file), [seen]]);
  };

  const first = await signOver('portrait-sign');
  await t.goOnUpright();
  const title = await t.expect("'Go On Upright' puts the sign away: the title letterboxed in the width", 'portrait-title', [
    ["the 'Create New' button: dark letters on a light button",
      region([cx - 70, cy + 42, cx + 70, cy + 58], (v) => isDark(v) || isLight(v), 0.6, 1, null, 'dark or light')],
    ["dark letters of 'Create New'", region([cx - 70, cy + 42, cx + 70, cy + 58], isDark, 0.05, 1, null, 'dark')],
  ], 10000);
  if ((await sheet()).panel) throw new StepFailed('the sign is still laid out after \'Go On Upright\'');
  checkSign("upright, a 'Turn to Landscape' sign over the dimmed app", first, title);
  await t.setMetrics(d);
  await sleep(300);
  await t.setMetrics({ w: d.h, h: d.w, dpr: d.dpr });
  checkSign('turned and held upright again, the sign is back', await signOver('portrait-again'), title);
  await t.setMetrics(d);
  await sleep(150);
  if ((await sheet()).panel) throw new StepFailed('turned to landscape, the sign is still laid out');
  t.passed.push(['turned to landscape, the sign goes (the title below is checked undimmed)', '-', []]);
}

// The centre of the dark pixels in a content box of a shot, in content units.
function darkCentre(shot, box) {
  let sx = 0, sy = 0, n = 0;
  for (let y = box[1]; y <= box[3]; y += 0.5) {
    for (let x = box[0]; x <= box[2]; x += 0.5) {
      if (isDark(shot.px([x, y]))) { sx += x; sy += y; n++; }
    }
  }
  return n ? [sx / n, sy / n] : [(box[0] + box[2]) / 2, (box[1] + box[3]) / 2];
}

async function framesChecked(t) {
  const counts = await t.page.evaluate(() => window.shotboardTest.frameCheck());
  const lines = t.consoleLines.filter((l) => l.startsWith('frame check: frame '));
  if (!counts || counts.checked === 0 || counts.differing > 0 || lines.length > 0) {
    throw new StepFailed(`frame check: ${counts ? `${counts.checked} frames checked, ${counts.differing} differing`
      : 'not on'}${lines.length ? ':\n  ' + lines.slice(0, 20).join('\n  ') : ''}`);
  }
  t.passed.push(['every frame equals its display drawn from scratch', '-',
    [`frames checked: ${counts.checked} since the page was loaded, differing: 0`]]);
}

async function offlineReload(t, content) {
  // A file in the app's state folder, written back to the browser's storage,
  // must be there again after the reload.
  const stored = `stored at ${Date.now()}`;
  await t.page.evaluate((text) => {
    const p = window.shotboardTest.page;
    FS.writeFile(p.stateDir + '/probe.txt', text);
    p.persist();
  }, stored);
  await waitFor(() => t.page.evaluate(() => !window.shotboardTest.page.syncing || null), 5000);
  await t.page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await waitFor(() => t.page.evaluate(() => !!navigator.serviceWorker.controller || null), 1).catch(() => null);
  await t.cdp.send('Network.enable');
  await t.cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await t.page.reload({ waitUntil: 'load' });
  await t.waitRunning(20000);
  await titleAndBoard(t, content);
  const back = await t.page.evaluate(() => {
    try { return FS.readFile(window.shotboardTest.page.stateDir + '/probe.txt', { encoding: 'utf8' }); } catch (e) { return String(e); }
  });
  if (back !== stored) throw new StepFailed(`the state folder did not survive the reload: read ${JSON.stringify(back)}, stored ${JSON.stringify(stored)}`);
  t.passed.push(['offline, a reload starts the app from its offline copy', '-',
    ['title and board as online', 'a file of the state folder back from the browser storage']]);
  await t.cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
}

// An offline start after one single visit: the picture packs of that visit came
// before the service worker had the page, and must still be in its offline copy,
// so that the title and the board are drawn as sharp as online.
// The page has a server of its own here, stopped for the offline start: the
// browser's offline mode does not cover the service worker's own fetches.
async function offlineAfterOneVisit(t, content, server) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const table = [cx - 250, cy - 130, cx + 250, cy + 130];
  // The title's picture above its buttons ('Continue' shows only after the visit).
  const picture = [0, 0, content[0], cy + 35];
  await t.load();
  // The visit ends once the later packs are in and the service worker has the page.
  const settled = await waitFor(() => t.page.evaluate(() =>
    (window.shotboardTest.page.picturesAdded >= 2 && !!navigator.serviceWorker.controller) || null), 15000);
  if (!settled) throw new StepFailed('the later picture packs or the service worker did not arrive within 15 s');
  await sleep(1000);  // the offline copy is written in the background
  const titleOnline = detail(await t.shoot('online-title'), picture);
  const boardOnline = detail(await titleAndBoard(t, content), table);
  // Only the offline copy answers: no server, no network, and not the browser's
  // own cache.
  await new Promise((resolve) => { server.child.on('exit', resolve); server.child.kill(); });
  await t.cdp.send('Network.enable');
  await t.cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await t.cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  try {
    await t.page.reload({ waitUntil: 'load' });
    await t.waitRunning(20000);
    const as = (what, online, box) => [what, (shot) => {
      const now = detail(shot, box);
      return [Math.abs(now - online) <= 0.1 * online, `detail ${now.toFixed(1)}, online ${online.toFixed(1)}`];
    }];
    await t.expect('offline after one visit, the title is drawn as sharp as online', 'offline-title',
      [as('the title screen with the detail it had online', titleOnline, picture)], 10000);
    await t.tap(places(cx, cy).createNew);
    await t.expect('offline after one visit, the board is drawn as sharp as online', 'offline-board',
      [['the 8 ball, dark, at its rack place', ring(places(cx, cy).rack(7), 9, isDark)],
        as('the table with the detail it had online', boardOnline, table)]);
  } finally {
    await t.cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await t.cdp.send('Network.setCacheDisabled', { cacheDisabled: false });
  }
}

async function waitFor(fn, timeout) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() >= deadline) return null;
    await sleep(100);
  }
}

// How much fine detail a content box holds: the mean squared step between
// horizontally neighbouring device pixels. A picture upscaled from a smaller
// variant has softer edges, so less of it than the variant drawn at its scale.
function detail(shot, box) {
  const [x0, y0] = shot.toPx([box[0], box[1]]), [x1, y1] = shot.toPx([box[2], box[3]]);
  let sum = 0, n = 0;
  for (let y = Math.floor(y0); y < y1; y += 2) {
    for (let x = Math.floor(x0); x + 1 < x1; x++) {
      const d = brightness(shot.raw(x + 1, y)) - brightness(shot.raw(x, y));
      sum += d * d;
      n++;
    }
  }
  return sum / Math.max(n, 1);
}

// The missing-picture pattern: magenta squares on grey.
const isMagenta = (p) => p[0] > 200 && p[1] < 70 && p[2] > 200;
// Fraction of the whole screenshot where pred holds (every second pixel).
const screenShare = (pred, low, high, what) => (s) => {
  let hits = 0, total = 0;
  for (let y = 0; y < s.png.height; y += 2) {
    for (let x = 0; x < s.png.width; x += 2) { hits += pred(s.raw(x, y)) ? 1 : 0; total++; }
  }
  const f = hits / Math.max(total, 1);
  return [f >= low && f <= high, `${(f * 100).toFixed(2)}% ${what} on the whole screen`];
};

// The screen's edges: the middles of its four sides and its four corners.
const edges = (s) => {
  const w = s.png.width - 1, h = s.png.height - 1;
  return [[0, h / 2], [w, h / 2], [w / 2, 0], [w / 2, h], [0, 0], [w, 0], [0, h], [w, h]];
};
const edgesAre = (pred, what) => (s) => {
  const vals = edges(s).map(([x, y]) => s.raw(x, y));
  return [vals.every(pred), `${vals.map(fmt).join(', ')} at the screen's edges (${what})`];
};
// (Where the board was black already, nothing can darken it: those are left out.)
const edgesDarkened = (ref, factor) => (s) => {
  const pairs = edges(s).map(([x, y]) => [s.raw(x, y), ref.raw(x, y)]).filter(([, b]) => brightness(b) >= 60);
  return [pairs.length >= 4 && pairs.every(([v, b]) => brightness(v) < brightness(b) * factor),
    `${pairs.map(([v, b]) => `${fmt(v)} (was ${fmt(b)})`).join(', ')} at the screen's edges`];
};
const TITLE_FLOOR = [244, 245, 247];

// A phone screen held one way, then turned: the title, then the board, drawn
// each way from the pictures the page loaded, never the missing-picture
// pattern, and no picture reported missing on the console.
async function turnedScreen(t, content, first) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const turn = (m) => ({ w: m.h, h: m.w, dpr: m.dpr });
  const way = (m) => (m.w >= m.h ? 'turned' : 'upright');
  const size = (m) => `${m.w}x${m.h} @${m.dpr}`;
  const pictures = [
    ['no missing-picture pattern', screenShare(isMagenta, 0, 0.0005, 'magenta')],
    ["the 'Create New' button", region([cx - 70, cy + 42, cx + 70, cy + 58], isDark, 0.05, 1, null, 'dark')],
    // The table of the title picture, right of the content centre.
    ['the title picture', region([cx - 40, cy - 100, cx + 240, cy + 30], (v) => !isLight(v), 0.2, 1, null, 'not light')],
    ["the floor's colour out to every edge of the screen", edgesAre((v) => near(v, TITLE_FLOOR, 6), 'the floor')],
  ];
  // The settings panel's shade dims the board out to every edge of the screen.
  const shadeReaches = async (what, board) => {
    await t.tap(places(cx, cy).settings);
    await t.expect(`${what}: the panel's shade dims the whole screen`, `panel-${what.replace(/\W+/g, '-')}`, [
      ['every edge darker by the shade', edgesDarkened(board, 0.7)],
    ]);
    await t.tap(places(cx, cy).settings);
    await sleep(200);
  };
  await t.setMetrics(first);
  await t.load();
  await t.goOnUpright();
  await t.expect(`${size(first)} ${way(first)}: the title from the pictures loaded`, `title-${way(first)}`, pictures, 10000);
  await t.setMetrics(turn(first));
  await sleep(300);
  await t.goOnUpright();
  await t.expect(`turned to ${size(turn(first))}: the title from the pictures loaded`, `title-${way(turn(first))}`, pictures);
  await t.setMetrics(first);
  await sleep(300);
  await t.goOnUpright();
  await t.expect(`back to ${size(first)}: the title`, `title-${way(first)}-again`, pictures);
  await t.tap(places(cx, cy).createNew);
  const board = await t.expect(`${size(first)}: the board from the pictures loaded`, `board-${way(first)}`, [
    ['no missing-picture pattern', screenShare(isMagenta, 0, 0.0005, 'magenta')],
    ['the 8 ball, dark, at its rack place', ring(places(cx, cy).rack(7), 9, isDark)],
  ]);
  await shadeReaches(`${size(first)} ${way(first)}`, board);
  await t.setMetrics(turn(first));
  await sleep(300);
  await t.goOnUpright();
  const turned = await t.expect(`turned to ${size(turn(first))}: the board`, `board-${way(turn(first))}`, [
    ['no missing-picture pattern', screenShare(isMagenta, 0, 0.0005, 'magenta')],
    ['the 8 ball, dark, at its rack place', ring(places(cx, cy).rack(7), 9, isDark)],
  ]);
  await shadeReaches(`${size(turn(first))} ${way(turn(first))}`, turned);
  const missing = t.consoleLines.filter((l) => /cannot load picture/.test(l));
  if (missing.length) throw new StepFailed(`pictures reported missing:\n  ${missing.join('\n  ')}`);
  t.passed.push([`${size(first)}: no picture reported missing`, '-', ["no 'cannot load picture' on the console"]]);
}

// The board's pictures arrive after the first frame. Here their pack is held
// back until the board shows, drawn from the plain pictures; once it arrives the
// board is drawn anew from the sharper variant, without any input.
async function laterPictures(t, content) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const held = [];
  // The phone's own variant; the plain pictures, fetched beside it, stand in.
  await t.cdp.send('Fetch.enable', { patterns: [{ urlPattern: '*pictures-4x-board.*' }] });
  t.cdp.on('Fetch.requestPaused', (e) => held.push(e.requestId));
  await t.load();
  const plain = await titleAndBoard(t, content);
  if (held.length !== 1) throw new StepFailed(`expected the board's picture pack held back; ${held.length} requests were`);
  const table = [cx - 250, cy - 130, cx + 250, cy + 130];
  const before = detail(plain, table);
  await sleep(500);
  const still = await t.shoot('later-pictures-held');
  if (detail(still, table) !== before) throw new StepFailed('the board changed while its pictures were held back');
  for (const id of held) await t.cdp.send('Fetch.continueRequest', { requestId: id });
  await t.cdp.send('Fetch.disable');
  await t.expect("the board's pictures arrive later and are drawn sharper, untouched", 'later-pictures', [
    ['more detail on the table than from the plain pictures', (s) => {
      const now = detail(s, table);
      return [now > before * 1.5, `detail ${now.toFixed(1)}, plain ${before.toFixed(1)}`];
    }],
    ['the 8 ball, dark, at its rack place', ring(places(cx, cy).rack(7), 9, isDark)],
  ]);
}

// ---------------------------------------------------------------- the first frame

// The title the page draws while the app's code is held back, then the app's
// own once it runs: the same screen, no visible jump (at most 1.5 % of the
// pixels more than 40 levels apart: glyph edges of two text rasterisers).
// Then a tap on the page's title before the app runs: kept, it opens the board
// once the app is there.
async function firstFrameHandOver(t, content) {
  const raw = async (name) => {
    const { data } = await t.cdp.send('Page.captureScreenshot', { format: 'png' });
    const file = path.join(t.out, `${name}.png`);
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    return { file, png: PNG.sync.read(fs.readFileSync(file)) };
  };
  const hold = async () => {
    const held = [];
    await t.cdp.send('Fetch.enable', { patterns: [{ urlPattern: '*index*.wasm*' }] });
    t.cdp.on('Fetch.requestPaused', (e) => held.push(e.requestId));
    return held;
  };
  const release = async (held) => {
    for (const id of held) await t.cdp.send('Fetch.continueRequest', { requestId: id });
    await t.cdp.send('Fetch.disable');
  };
  let held = await hold();
  await t.page.goto(t.url, { waitUntil: 'domcontentloaded' });
  await t.page.waitForFunction(() => window.shotboardTest.firstTitle.drawnAt > 0, { timeout: 20000 });
  await sleep(300);
  const before = await raw('01-first-title-by-the-page');
  if (!held.length) throw new StepFailed("the app's code was not held back: nothing to compare");
  await release(held);
  await t.waitRunning();
  await sleep(500);
  const after = await raw('02-first-title-by-the-app');
  const a = before.png, b = after.png;
  let apart = 0, sum = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const d = Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c])));
    sum += d;
    if (d > 40) apart++;
  }
  const n = a.data.length / 4, share = apart / n;
  if (a.width !== b.width || share > 0.015) {
    throw new StepFailed(`the app's title differs from the page's: ${(share * 100).toFixed(2)} % of the pixels ` +
      `more than 40 levels apart (${before.file}, ${after.file})`);
  }
  t.passed.push(["the app's first frame takes over the page's title without a jump", path.basename(after.file),
    [`${(share * 100).toFixed(2)} % of the pixels more than 40 levels apart, mean difference ${(sum / n).toFixed(2)} levels`]]);

  // A tap while the app's code is still on its way.
  held = await hold();
  await t.page.goto(t.url, { waitUntil: 'domcontentloaded' });
  await t.page.waitForFunction(() => window.shotboardTest.firstTitle.drawnAt > 0, { timeout: 20000 });
  const plate = await t.page.evaluate(() => window.shotboardTest.firstTitle.plate);
  await t.touch('touchStart', { x: (plate.left + plate.right) / 2, y: (plate.top + plate.bottom) / 2 });
  await sleep(40);
  await t.touch('touchEnd', null);
  await sleep(300);
  await release(held);
  await t.waitRunning();
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  await t.expect("a tap on the page's 'Create New' before the app ran opens the board once it runs", 'kept-tap', [
    ['the 8 ball, dark, at its rack place', ring(places(cx, cy).rack(7), 9, isDark)],
  ], 10000);
}

// ---------------------------------------------------------------- idle

// The browser's renderer processes.
async function rendererPids(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return processInfo.filter((q) => q.type === 'renderer').map((q) => q.id);
}

// CPU time (ms) of those processes so far, from the kernel's per-thread
// scheduler statistics (nanoseconds, where /proc/PID/stat counts 10 ms ticks).
function cpuMs(pids) {
  let ns = 0;
  for (const pid of pids) {
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch (e) { continue; }
    for (const task of tasks) {
      try { ns += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]); } catch (e) { }
    }
  }
  return ns / 1e6;
}

// Counts the page's animation-frame callbacks (the app's loop runs on them).
function countFrames(page) {
  return page.evaluateOnNewDocument(() => {
    window.shotboardFrameCallbacks = 0;
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (fn) => request((ts) => { window.shotboardFrameCallbacks++; fn(ts); });
  });
}

// What a page costs over `seconds` in which nothing happens: its frame
// callbacks, main-thread task and script time (ms a second) and its renderer
// process's share of a core (`pids`: the processes made for its tab).
async function idleCost(t, pids, seconds) {
  await t.cdp.send('Performance.enable');
  const metric = (m, name) => m.metrics.find((x) => x.name === name).value;
  const frames = () => t.page.evaluate(() => window.shotboardFrameCallbacks || 0);
  const [m0, c0, f0] = [await t.cdp.send('Performance.getMetrics'), cpuMs(pids), await frames()];
  const start = Date.now();
  await sleep(seconds * 1000);
  const [m1, c1, f1] = [await t.cdp.send('Performance.getMetrics'), cpuMs(pids), await frames()];
  const s = (Date.now() - start) / 1000;
  return {
    frames: f1 - f0,
    taskMs: (metric(m1, 'TaskDuration') - metric(m0, 'TaskDuration')) * 1000 / s,
    scriptMs: (metric(m1, 'ScriptDuration') - metric(m0, 'ScriptDuration')) * 1000 / s,
    cpu: (c1 - c0) / (s * 1000),
  };
}

// The app idle on the title and on a board with a sketch, against a blank page
// measured before and after it in the same browser: no frame callback at all,
// and the renderer's CPU within 1.5 times the blank page's.
async function idleFigures(url, out) {
  // A browser of its own, without the spare renderer process Chromium starts
  // ahead of the next tab, so that a tab's new process is its own.
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, defaultViewport: null,
    args: [...BROWSER_ARGS, '--disable-features=SpareRendererForSitePerProcess'], timeout: 30000,
  });
  try {
    return await idleRows(browser, url, out);
  } finally { await browser.close(); }
}

async function idleRows(browser, url, out) {
  const browserCdp = await browser.target().createCDPSession();
  const seconds = 8;
  const rows = [];
  // The renderer processes that came with a tab (all of them when none did).
  const own = async (before) => {
    const now = await rendererPids(browserCdp);
    const made = now.filter((p) => !before.includes(p));
    return made.length ? made : now;
  };
  const blank = async (name) => {
    const before = await rendererPids(browserCdp);
    const t = await Session.open(browser, DEVICES.phone, out, 'about:blank');
    try {
      await countFrames(t.page);
      await t.page.goto('about:blank');
      await sleep(1500);
      rows.push([name, await idleCost(t, await own(before), seconds)]);
    } finally { await t.close(); }
    await sleep(1000);  // the tab's process goes before the next is measured
  };
  await blank('blank page');
  const d = DEVICES.phone;
  const [cx, cy] = [d.content[0] / 2, d.content[1] / 2];
  const at = places(cx, cy);
  const before = await rendererPids(browserCdp);
  const t = await Session.open(browser, d, out, url);
  try {
    await countFrames(t.page);
    await t.load();
    const pids = await own(before);
    // Idle once the first visit's one-off work is done: the offline copy
    // made (the service worker controls the page) and the later pictures in.
    await t.page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller,
      { timeout: 30000 });
    await sleep(6000);
    await t.shoot('idle-title');
    rows.push(['title', await idleCost(t, pids, seconds)]);
    await titleAndBoard(t, d.content);
    await t.drag(at.rack(7), [cx + 144, cy - 80], 12);
    await t.tap(at.settings);
    await t.tap(at.draw);
    const stroke = [...Array(9).keys()].map((i) => [cx - 120 + 30 * i, cy - 40 + 20 * Math.sin(i)]);
    await t.press(stroke[0]);
    await t.moveThrough(stroke.slice(1), 30);
    await t.release();
    // The sketch is kept a second after the last change; then nothing moves.
    await sleep(2000);
    await t.shoot('idle-board');
    rows.push(['board with a sketch (a ball, a stroke)', await idleCost(t, pids, seconds)]);
  } finally { await t.close(); }
  await sleep(1000);
  await blank('blank page, again');
  const base = (rows[0][1].cpu + rows[3][1].cpu) / 2;
  console.log(`\nidle over ${seconds} s, phone @3 (renderer process CPU; the goal: within 1.5 x the blank page's):`);
  console.log(`  ${'page'.padEnd(40)} ${'frame callbacks'.padEnd(16)} ${'task ms/s'.padEnd(10)} ${'script ms/s'.padEnd(12)} renderer CPU`);
  for (const [what, c] of rows) {
    console.log(`  ${what.padEnd(40)} ${String(c.frames).padEnd(16)} ${c.taskMs.toFixed(2).padEnd(10)} ` +
      `${c.scriptMs.toFixed(2).padEnd(12)} ${(c.cpu * 100).toFixed(2)} %`);
  }
  const bad = rows.slice(1, 3).filter(([, c]) => c.frames > 0 || c.cpu > 1.5 * base)
    .map(([what, c]) => `${what}: ${c.frames} frame callbacks, ${(c.cpu * 100).toFixed(2)} % of a core against ${(base * 100).toFixed(2)} % for a blank page`);
  if (bad.length) throw new StepFailed(`the idle app costs more than a blank page:\n  ${bad.join('\n  ')}`);
  return rows;
}

// ---------------------------------------------------------------- load figures

// What the stored state folder holds, and writes to it, through the page's
// file system (the IndexedDB copy is written back before the tab closes).
const STATE_DIR = '/home/web_user/.local/state/shotboard';
// The library of sketches, one file each.
const LIBRARY_DIR = '/home/web_user/.local/share/shotboard/sketches';
async function stateFiles(t, folder = STATE_DIR) {
  return t.page.evaluate((dir) => {
    const out = {};
    for (const name of FS.readdir(dir)) {
      if (name !== '.' && name !== '..') out[name] = FS.readFile(dir + '/' + name, { encoding: 'utf8' });
    }
    return out;
  }, folder);
}
async function putState(t, files, folder = STATE_DIR) {
  await t.page.evaluate((dir, files) => new Promise((resolve, reject) => {
    FS.mkdirTree(dir);
    for (const name of FS.readdir(dir)) {
      if (name !== '.' && name !== '..' && FS.isFile(FS.stat(dir + '/' + name).mode)) FS.unlink(dir + '/' + name);
    }
    for (const [name, make] of Object.entries(files)) {
      // A recipe, so that a large document is made in the page, not sent to it.
      const text = typeof make === 'string' ? make : make.head + make.repeat.text.repeat(make.repeat.times) + make.tail;
      FS.writeFile(dir + '/' + name, text);
    }
    FS.syncfs(false, (err) => (err ? reject(err) : resolve()));
  }), folder, files);
}

// A sketch of the library the app refuses: the title shows without
// 'Continue', the document is set aside as on the desktop, 'Create New' leaves
// the set-aside file as it was, and nothing throws past the app. Gives the time from the
// page's start to the line that says the document was set aside, and to the
// first frame shown.
async function refusedStoredSketch(t, content, fresh, what, doc) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const below = [cx - 60, cy + 117, cx + 60, cy + 133];
  await putState(t, { 's-case.json': doc }, LIBRARY_DIR);
  t.consoleLines.length = 0;
  // When the page prints each warning, on its own clock.
  await t.reopen((page) => page.evaluateOnNewDocument(() => {
    const warn = console.warn;
    window.shotboardWarnings = [];
    console.warn = (...a) => { window.shotboardWarnings.push([performance.now(), a.join(' ')]); warn(...a); };
  }));
  if (!await waitFor(() => t.consoleLines.some((l) => l.includes('cannot be used')), 10000)) {
    throw new StepFailed(`${what}: the document was not set aside within 10 s; the page said: ` +
      JSON.stringify(t.consoleLines.slice(-6)));
  }
  // [the line's time, the first frame shown], from the page's start.
  const answered = await t.page.evaluate(() => {
    const w = window.shotboardWarnings.find(([, l]) => l.includes('cannot be used'));
    return [w[0], window.shotboardTest.page.firstFrameAt];
  });
  await sleep(300);
  await t.expect(`${what} in the storage: the title shows without 'Continue'`, 'refused-title', [
    ['below Create New as on a title with nothing kept', region(below, (v, b) => near(v, b, 24), 0.97, 1, fresh, 'as before')],
  ], 4000);
  const files = await stateFiles(t, LIBRARY_DIR);
  const broken = Object.keys(files).filter((n) => /^s-case\.broken-\d{8}-\d{6}(-\d+)?\.json$/.test(n));
  const errors = t.consoleLines.filter((l) => l.startsWith('pageerror'));
  const line = t.consoleLines.find((l) => l.includes('cannot be used'));
  if (errors.length) throw new StepFailed(`${what}: ${errors.join('; ')}`);
  if (files['s-case.json'] !== undefined || broken.length !== 1 || files[broken[0]].length !== (typeof doc === 'string' ? doc.length : doc.head.length + doc.repeat.text.length * doc.repeat.times + doc.tail.length)) {
    throw new StepFailed(`${what}: expected the document set aside as s-case.broken-…json and no s-case.json; the folder holds ${Object.keys(files).join(', ')}`);
  }
  t.passed.push([`${what}: set aside as ${broken[0]}, no pageerror`, '-', [line]]);
  await t.tap([cx, cy + 50]);
  await t.expect(`${what}: 'Create New' opens a fresh board`, 'refused-board', [
    ['the 8 ball, dark, at its rack place', ring(places(cx, cy).rack(7), 9, isDark)],
  ]);
  const after = await stateFiles(t, LIBRARY_DIR);
  if (after[broken[0]] !== files[broken[0]]) {
    throw new StepFailed(`${what}: 'Create New' changed the set-aside sketch ${broken[0]}`);
  }
  t.passed.push([`${what}: 'Create New' left the set-aside sketch as it was`, '-', []]);
  return answered;
}

// The library's sketch files as a tab's file system holds them, by name.
async function sketchFiles(t) {
  return t.page.evaluate((dir) => {
    const out = {};
    try {
      for (const name of FS.readdir(dir)) {
        if (/^s-[a-z0-9-]+\.json$/.test(name)) out[name] = FS.readFile(dir + '/' + name, { encoding: 'utf8' });
      }
    } catch (e) { /* no folder yet */ }
    return out;
  }, LIBRARY_DIR);
}

// Two tabs of the app in one profile: the second, continuing the sketch the
// first has open, opens a copy and says so, and writes into the copy alone,
// so both sketches survive.
async function twoTabs(t, content) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const at = places(cx, cy);
  await titleAndBoard(t, content);
  await t.drag(at.rack(7), [cx + 100, cy + 20]);
  if (!await waitFor(async () => Object.keys(await sketchFiles(t)).length === 1 || null, 5000)) {
    throw new StepFailed('the first tab kept no sketch within 5 s of a drag');
  }
  await sleep(800);  // its last autosave and IndexedDB write
  const [[firstName, firstDoc]] = Object.entries(await sketchFiles(t));
  const page = await t.context.newPage();
  const t2 = new Session(t.browser, t.context, page, await page.createCDPSession(), t.device,
    path.join(t.out, 'second-tab'), t.url);
  fs.mkdirSync(t2.out, { recursive: true });
  try {
    await t2.prepare(t.metrics);
    await t2.load();
    const plate = [cx - 145, cy + 117, cx - 65, cy + 133];
    const title = await t2.expect("the second tab offers 'Continue'", 'second-title', [
      ["'Continue': dark letters on a light button", region(plate, isLight, 0.4, 1, null, 'light')],
      ['dark letters of Continue', region(plate, isDark, 0.05, 1, null, 'dark')],
    ], 10000);
    await t2.tap([cx - 105, cy + 125]);
    const [, panel] = await waitAlert(t2, content, cx, cy, 'Opened a Copy', 'open in another', 'second-copy', title);
    await t2.tap([cx, panel[1] - 22]);
    await t2.expect('the copy shows the first tab\'s sketch', 'second-board', [
      ['the 8 ball where the first tab put it', ring([cx + 100, cy + 20], 6, isDark)],
    ]);
    const before = await sketchFiles(t2);
    await t2.drag(at.rack(3), [cx - 120, cy + 40]);
    if (!await waitFor(async () => {
      const now = await sketchFiles(t2);
      return (Object.keys(now).length === 2 && JSON.stringify(now) !== JSON.stringify(before)) || null;
    }, 5000)) {
      throw new StepFailed(`the second tab wrote no copy: ${Object.keys(await sketchFiles(t2)).join(', ')}`);
    }
    const files = await sketchFiles(t2);
    if (files[firstName] !== firstDoc) throw new StepFailed('the second tab wrote over the first tab\'s sketch');
    if ((await sketchFiles(t))[firstName] !== firstDoc) throw new StepFailed('the first tab\'s sketch changed');
    t.passed.push(...t2.passed);
    t.passed.push(['two tabs never write one sketch', '-',
      [`the second tab opened a copy and said so`, `the first tab's ${firstName} as it wrote it`]]);
  } finally {
    await page.close();
  }
}

// One load of the page in a fresh profile, the cache off, on `net` (null:
// localhost; else { mbit, rtt }, with the CPU 4 times slower): when the first
// frame showed (the page's own drawing of the title, or the app's when the
// page drew none), the bytes received until then (finished files and the
// parts of those still coming), and when a tap on "Create New" made as soon as
// the title showed opened the board (the app printed the button's release).
async function measureLoad(browser, url, device, net) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setDeviceMetricsOverride', {
      width: device.w, height: device.h, deviceScaleFactor: device.dpr, mobile: true,
      screenWidth: device.w, screenHeight: device.h });
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await cdp.send('Emulation.setUserAgentOverride', { userAgent: device.ua });
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (net) {
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: net.rtt,
        downloadThroughput: net.mbit * 1e6 / 8, uploadThroughput: net.mbit * 1e6 / 8 });
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    }
    await page.evaluateOnNewDocument(() => {
      const log = console.log;
      console.log = (...a) => {
        if (a.join(' ').includes('Button was pressed and released') && !window.shotboardTapTaken) {
          window.shotboardTapTaken = performance.now();
        }
        log(...a);
      };
    });
    const chunks = [];  // [time, bytes]
    const done = new Map();
    cdp.on('Network.dataReceived', (e) => chunks.push([e.timestamp, e.encodedDataLength, e.requestId]));
    cdp.on('Network.loadingFinished', (e) => done.set(e.requestId, [e.timestamp, e.encodedDataLength]));
    let navStart = null;
    cdp.on('Network.requestWillBeSent', (e) => { if (navStart === null) navStart = e.timestamp; });
    page.goto(url, { waitUntil: 'load', timeout: 90000 }).catch(() => { });
    await page.waitForFunction(() => window.shotboardTest &&
      (window.shotboardTest.firstTitle.drawnAt > 0 || window.shotboardTest.page.firstFrameAt > 0),
      { timeout: 90000, polling: 20 });
    const shown = await page.evaluate(() => {
      const t = window.shotboardTest;
      return { at: t.firstTitle.drawnAt || t.page.firstFrameAt, plate: t.firstTitle.plate };
    });
    const firstFrameMs = shown.at;
    const before = (t) => (t - navStart) * 1000 <= firstFrameMs;
    let bytes = 0;
    for (const [, [t, n]] of done) if (before(t)) bytes += n;
    for (const [t, n, id] of chunks) if (before(t) && !(done.has(id) && before(done.get(id)[0]))) bytes += n;
    // The tap, at the middle of the button the title shows.
    const b = shown.plate;
    const at = b ? { x: (b.left + b.right) / 2, y: (b.top + b.bottom) / 2 }
      : await page.evaluate(() => window.shotboardTest.toCss(285, 210));
    const point = [{ x: at.x, y: at.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
    await sleep(40);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForFunction(() => window.shotboardTapTaken > 0, { timeout: 90000, polling: 20 });
    const tapMs = await page.evaluate(() => window.shotboardTapTaken);
    const appMs = await page.evaluate(() => window.shotboardTest.page.firstFrameAt);
    return { firstFrameMs, bytes, tapMs, appMs };
  } finally {
    await context.close();
  }
}

// ---------------------------------------------------------------- Lighthouse

// Lighthouse's mobile run (its own phone, 412x823 @1.75, simulated slow network
// and CPU) on the app, in the suite's Chromium. Gives each category's score (0
// to 100, null where it has none: a page drawn on a canvas has no largest
// contentful paint, so Performance has no score) with the audits that fell
// short, and the score of the long cache lifetime audit.
const LIGHTHOUSE_CATEGORIES = ['accessibility', 'best-practices', 'seo'];

// The page names its files by content-hashed names, each of which the server
// lets a browser keep for a year; the page itself and the service worker are
// revalidated every time.
async function longLivedFiles(url, report) {
  const get = async (name) => {
    const r = await fetch(new URL(name, url));
    return { status: r.status, cache: r.headers.get('cache-control') || '', text: await r.text() };
  };
  const page = await get('');
  const map = /\/\*files\*\/(.*?)\/\*end\*\//s.exec(page.text);
  const files = map ? JSON.parse(map[1]) : {};
  const script = /<script[^>]* src="([^"]+)"/.exec(page.text);
  const names = [...new Set([...Object.values(files), ...(script ? [script[1]] : [])])];
  const bad = [];
  if (!names.length || !script || !/^index\.[0-9a-f]{12}\.js$/.test(script[1])) bad.push(`the page's script is ${script && script[1]}`);
  for (const name of names) {
    const r = await get(name);
    if (r.status !== 200 || !/max-age=31536000/.test(r.cache) || !/^[^.]+\.[0-9a-f]{12}\.[a-z]+$/.test(name)) {
      bad.push(`${name}: ${r.status}, Cache-Control "${r.cache}"`);
    }
  }
  for (const name of ['', 'sw.js']) {
    const r = await get(name);
    if (r.cache !== 'no-cache') bad.push(`${name || 'the page'}: Cache-Control "${r.cache}"`);
  }
  if (bad.length) throw new StepFailed(`files without a content-hashed name and a long lifetime:\n  ${bad.join('\n  ')}`);
  report.push(['the served files', { out: null, passed: [[`${names.length} content-hashed files kept for a year, the page and the service worker revalidated`, '-', names]] }]);
}
async function lighthouseRun(browser, url) {
  const { pathToFileURL } = require('url');
  const { default: lighthouse } = await import(pathToFileURL(require.resolve('lighthouse')).href);
  const port = Number(new URL(browser.wsEndpoint()).port);
  const run = await lighthouse(url, { port, output: 'json', logLevel: 'error' });
  const lhr = run.lhr;
  const categories = Object.values(lhr.categories).map((c) => ({
    id: c.id,
    title: c.title,
    score: c.score === null ? null : Math.round(c.score * 100),
    short: c.auditRefs.filter((r) => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 1)
      .map((r) => `${r.id} (${lhr.audits[r.id].score})`),
  }));
  const cache = lhr.audits['uses-long-cache-ttl'];
  return { version: lhr.lighthouseVersion, categories, cache: cache ? cache.score : null,
    warnings: lhr.runWarnings || [] };
}

// ---------------------------------------------------------------- main

// ---------------------------------------------------------------- the sketches screen

// The sketches screen's grid in content units, as the app lays it out: a
// 44-unit header, cards of the table's shape in columns under it (12 units
// from the sides, 10 apart), the name and the date under each thumbnail, the
// menu's dots at the card's lower right. Unscrolled.
function sketchGrid([cw]) {
  const columns = Math.max(2, Math.floor((cw - 24 + 10) / 150));
  const cardW = (cw - 24 - (columns - 1) * 10) / columns;
  const thumbW = cardW - 8, thumbH = thumbW * 260 / 500, cardH = 4 + thumbH + 41;
  const box = (i) => {
    const x = 12 + (i % columns) * (cardW + 10), y = 54 + Math.floor(i / columns) * (cardH + 10);
    return [x, y, x + cardW, y + cardH];
  };
  const thumb = (i) => { const [x0, y0, x1] = box(i); return [x0 + 4, y0 + 4, x1 - 4, y0 + 4 + thumbH]; };
  return {
    cw, box, thumb,
    card: (i) => { const [x0, y0, x1, y1] = thumb(i); return [(x0 + x1) / 2, (y0 + y1) / 2]; },
    nameBox: (i) => { const [x0, y0, x1] = box(i); return [x0 + 4, y0 + 4 + thumbH + 3, x1 - 2, y0 + 4 + thumbH + 22]; },
    menu: (i) => { const [, , x1, y1] = box(i); return [x1 - 18, y1 - 13]; },
    headerRight: (w) => [cw - 12 - w / 2, 22],
  };
}

// The words in a content box of a screenshot, one line, read by tesseract.
function ocrLine(s, box, name) {
  const [x0, y0] = s.toPx([box[0], box[1]]), [x1, y1] = s.toPx([box[2], box[3]]);
  const crop = new PNG({ width: Math.round(x1 - x0), height: Math.round(y1 - y0) });
  for (let y = 0; y < crop.height; y++) {
    for (let x = 0; x < crop.width; x++) {
      const v = s.raw(x0 + x, y0 + y), i = (y * crop.width + x) * 4;
      crop.data[i] = v[0]; crop.data[i + 1] = v[1]; crop.data[i + 2] = v[2]; crop.data[i + 3] = 255;
    }
  }
  const file = s.file.replace(/\.png$/, `-${name}.png`);
  fs.writeFileSync(file, PNG.sync.write(crop));
  try {
    return execFileSync('tesseract', [file, 'stdout', '--psm', '7'],
      { env: { ...process.env, OMP_THREAD_LIMIT: '1' }, timeout: 30000, stdio: ['ignore', 'pipe', 'ignore'] })
      .toString().split(/\s+/).join(' ').trim();
  } catch (e) {
    return '';
  }
}

const squash = (text) => text.toLowerCase().replace(/\s+/g, '');
const cardNamed = (grid, i, name) => (s) => {
  const text = ocrLine(s, grid.nameBox(i), `card${i}`);
  return [squash(text).includes(squash(name)), `'${text}' under card ${i}`];
};
const thumbnailCloth = (grid, i) => region(grid.thumb(i), isCloth, 0.6, 1, null, 'cloth');
// The middle of row k (0 first) of an action sheet of n rows, 36 units each, at the panel's foot.
const sheetRow = (cx, panel, n, k) => [cx, panel[1] - (n - k - 0.5) * 36];

// Taps `at` (when given) and waits for an action sheet holding every one of `words`.
async function actionSheet(t, content, at, name, words) {
  const cx = content[0] / 2;
  if (at) await t.tap(at);
  const deadline = Date.now() + 6000;
  let seen = 'no panel';
  for (;;) {
    const s = await t.shoot(name);
    const panel = findSheet(s, content, cx);
    if (panel) {
      const text = sheetText(s, panel, cx);
      if (words.every((w) => text.toLowerCase().includes(w.toLowerCase()))) {
        t.passed.push([`an action sheet with ${words.join(', ')}`, path.basename(s.file), [`text ${text}`]]);
        return [panel, text];
      }
      seen = `panel ${panel}, text '${text}'`;
    }
    if (Date.now() >= deadline) throw new StepFailed(`expected an action sheet with ${words}; saw ${seen} (${s.file})`);
    await sleep(200);
  }
}

// Three sketches made on the board are found on the sketches screen, the last
// changed first; one is renamed (the phone's keyboard through the text
// bridge), one duplicated, the copy deleted after asking and brought back from
// Deleted, one shared as a link (opened in another tab), and a card opens its
// sketch.
async function sketchesScreen(t, content) {
  const [cx, cy] = [content[0] / 2, content[1] / 2];
  const at = places(cx, cy);
  const grid = sketchGrid(content);
  // In a page the new-sketch card is followed by the open-picture card, then
  // the sketches.
  const L = 2;
  await titleAndBoard(t, content);
  const drills = [['Break drill', 7, [cx + 60, cy - 40]], ['Safety', 1, [cx - 120, cy - 60]],
    ['Position play', 3, [cx + 20, cy + 50]]];
  for (let k = 0; k < drills.length; k++) {
    const [note, ball, place] = drills[k];
    if (k) {
      await t.tap(grid.card(0));  // "New Sketch"
      await t.expect(`an empty board for '${note}'`, `sketch-board-${k}`, [
        ['cloth where the ball goes', pixelIs(place, isCloth)],
        ['the ball in the tray', region(boxAround(at.rack(ball), 5), (v) => !isCloth(v), 0.6, 1, null, 'ball')],
      ], 6000);
    }
    await t.drag(at.rack(ball), place, 10);
    await t.tap(at.comment);
    await t.typeText(note);
    await t.tap(at.comment);
    await t.expect(`'${note}' drawn`, `sketch-drawn-${k}`, [
      ['the ball off the cloth', ring(place, 4, (v) => !isCloth(v))],
    ]);
    await sleep(300);
    await t.tap(at.sketches);
    await t.expect(`the sketches screen with the new sketch first ('${note}')`, `sketch-screen-${k}`, [
      ['its thumbnail shows the table', thumbnailCloth(grid, L)],
      [`'${note}' under it`, cardNamed(grid, L, note)],
    ], 8000);
  }
  const names = ['Position play', 'Safety', 'Break drill'];
  const listed = await t.expect('three sketches, the last changed first', 'sketches-three', [
    ...names.map((n, i) => [`card ${i + L}: '${n}'`, cardNamed(grid, i + L, n)]),
    ...names.map((n, i) => [`card ${i + L}'s thumbnail`, thumbnailCloth(grid, i + L)]),
    ["card 1: 'Open Picture'", cardNamed(grid, 1, 'Open Picture')],
  ]);
  fs.copyFileSync(listed.file, path.join(t.out, 'sketches-screen.png'));

  // The Open Picture card asks the page for a picture file; put away, the
  // screen stays as it was.
  const chooser = t.page.waitForFileChooser({ timeout: 6000 });
  await t.tap(grid.card(1));
  await (await chooser).cancel();
  t.passed.push(['the Open Picture card opens the file chooser', '-', ['a PNG input']]);
  await t.expect('the chooser put away, the sketches as they were', 'sketches-after-chooser', [
    ["card 2: 'Position play'", cardNamed(grid, L, 'Position play')],
  ], 6000);

  // Rename "Safety": its menu, Rename, the keyboard through the text bridge.
  let [panel, text] = await actionSheet(t, content, grid.menu(L + 1), 'sketches-menu', ['Rename', 'Duplicate', 'Export Picture', 'Share Link', 'Delete']);
  let rows = 4 + (text.toLowerCase().includes('export') ? 1 : 0) + (text.toLowerCase().includes('share') ? 1 : 0);
  await t.tap(sheetRow(cx, panel, rows, 0));
  await sleep(400);
  for (let i = 0; i < 'Safety'.length; i++) await t.key('Backspace', 8);
  await t.typeText('Safety on the nine');
  await t.shoot('sketches-renaming');
  await t.key('Enter', 13);
  await t.expect('the card renamed', 'sketches-renamed', [
    ["card 3: 'Safety on the nine'", cardNamed(grid, L + 1, 'Safety on the nine')],
  ], 6000);

  // Duplicate "Break drill": the copy comes first.
  [panel, text] = await actionSheet(t, content, grid.menu(L + 2), 'sketches-menu-2', ['Duplicate']);
  await t.tap(sheetRow(cx, panel, rows, 1));
  await t.expect("a copy of 'Break drill' first", 'sketches-duplicated', [
    ["card 2: 'Break drill (copy)'", cardNamed(grid, L + 0, 'Break drill (copy)')],
    ["card 5: 'Break drill'", cardNamed(grid, L + 3, 'Break drill')],
  ], 6000);

  // Delete the copy, which asks first; bring it back from "Deleted".
  [panel] = await actionSheet(t, content, grid.menu(L + 0), 'sketches-menu-3', ['Delete']);
  await t.tap(sheetRow(cx, panel, rows, rows - 2));
  [panel] = await actionSheet(t, content, null, 'sketches-confirm', ['brought back']);
  await t.tap(sheetRow(cx, panel, 2, 0));
  await t.expect("the copy gone, 'Deleted (1)' in the header", 'sketches-deleted', [
    ["card 2: 'Position play'", cardNamed(grid, L + 0, 'Position play')],
    ["'Deleted (1)'", (s) => { const w = ocrLine(s, [content[0] - 124, 8, content[0] - 10, 36], 'deleted'); return [w.toLowerCase().includes('deleted'), `'${w}'`]; }],
  ], 6000);
  await t.tap(grid.headerRight(110));
  await t.expect('the copy among the deleted', 'sketches-recently-deleted', [
    ["card 0: 'Break drill (copy)'", cardNamed(grid, 0, 'Break drill (copy)')],
  ], 6000);
  await t.tap(grid.card(0));
  await t.expect('brought back, the copy is on the list again', 'sketches-restored', [
    ["card 2: 'Break drill (copy)'", cardNamed(grid, L + 0, 'Break drill (copy)')],
    ["card 4: 'Safety on the nine'", cardNamed(grid, L + 2, 'Safety on the nine')],
  ], 6000);

  // Share Link of "Safety on the nine" from its menu: the link on the clipboard
  // (no share sheet here), and opened in a new tab of another profile it shows
  // that sketch.
  await t.page.evaluate(() => {
    window.copied = [];
    delete navigator.share;
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async (text) => { window.copied.push(text); } },
    });
  });
  const restored = await t.shoot('sketches-before-share');
  [panel, text] = await actionSheet(t, content, grid.menu(L + 2), 'sketches-menu-4', ['Share Link']);
  await t.tap(sheetRow(cx, panel, rows, 3));
  const [, sheet] = await waitAlert(t, content, cx, cy, 'Link Copied', 'clipboard',
    `${String(++t.n).padStart(2, '0')}-sketches-link-copied`, restored);
  const copied = await t.page.evaluate(() => window.copied);
  if (copied.length !== 1 || !copied[0].includes('#s=')) {
    throw new StepFailed(`expected one link with the sketch in its fragment on the clipboard; got ${JSON.stringify(copied)}`);
  }
  t.passed.push(["a card's Share Link puts its sketch's link on the clipboard", '-', [`${copied[0].length} characters`]]);
  await t.tap([cx, sheet[1] - 22]);
  await sleep(300);
  const t2 = await Session.open(t.browser, DEVICES.phone, path.join(t.out, 'linked'), copied[0]);
  try {
    await t2.load();
    await t2.expect("the card's link opened in a new tab shows its sketch", 'sketches-link-opened', [
      ['its ball where it was put', ring(drills[1][2], 4, (v) => !isCloth(v))],
      ['no ball where the others were', pixelIs(drills[0][2], isCloth)],
    ], 10000);
    t.passed.push(...t2.passed);
  } finally { await t2.close(); }

  // A tap on "Safety on the nine" opens it on the board.
  await t.tap(grid.card(L + 2));
  await t.expect("'Safety on the nine' opens on the board", 'sketches-opened', [
    ['its ball where it was put', ring(drills[1][2], 4, (v) => !isCloth(v))],
    ['no ball where the others were', pixelIs(drills[0][2], isCloth)],
  ], 6000);
}

async function main() {
  const args = process.argv.slice(2);
  const app = path.resolve(args[0] || 'build-web/app');
  const outIdx = args.indexOf('--out');
  const out = outIdx >= 0 ? path.resolve(args[outIdx + 1]) : path.join(path.dirname(app), 'web-tests');
  const onlyIdx = args.indexOf('--only');
  const only = onlyIdx >= 0 ? args[onlyIdx + 1] : null;
  if (!fs.existsSync(path.join(app, 'index.html'))) {
    console.error(`web: ${app}/index.html is missing: build the web app first (scripts/web --build-only)`);
    return 2;
  }
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: CHROMIUM, headless: true, defaultViewport: null,
      args: BROWSER_ARGS,
      timeout: 30000,
    });
  } catch (e) {
    const why = `Chromium cannot start (${CHROMIUM}): ${String(e.message || e).split('\n')[0]}`;
    const ci = process.env.CI && !['false', '0'].includes(process.env.CI.toLowerCase());
    if (ci) {
      console.log(`web: FAIL: ${why}`);
      return 1;
    }
    console.log(`web: SKIP: ${why} (outside CI, so not a failure)`);
    return 0;
  }
  const server = await startServer(app);
  const started = Date.now();
  const report = [];
  const answers = [];  // [what, ms]: how long a refused stored sketch took to answer
  let lighthouseScores = null;
  let failure = null;
  const runs = {
    phone: async () => {
      // With the frame check on: every frame is compared with its display drawn from
      // scratch, every object by itself (SHOTBOARD_CHECK_FRAMES=fresh in the
      // environment: by a renderer made for the frame alone).
      const check = process.env.SHOTBOARD_CHECK_FRAMES || '1';
      const t = await Session.open(browser, DEVICES.phone, path.join(out, 'phone'),
        `${server.url}?SHOTBOARD_CHECK_FRAMES=${encodeURIComponent(check)}`);
      try {
        await t.load();
        await typicalUse(t, DEVICES.phone.content);
        await framesChecked(t);
        await offlineReload(t, DEVICES.phone.content);
        await framesChecked(t);
      } finally { report.push(['phone 844x390 @3, Android', t]); await t.close(); }
    },
    // Several fingers and the keyboard on the phone, with the frame check on.
    touch: async () => {
      const check = process.env.SHOTBOARD_CHECK_FRAMES || '1';
      const t = await Session.open(browser, DEVICES.phone, path.join(out, 'touch'),
        `${server.url}?SHOTBOARD_CHECK_FRAMES=${encodeURIComponent(check)}`);
      try {
        await t.load();
        await pinchZoom(t, DEVICES.phone.content);
        await fingerTaps(t, DEVICES.phone.content);
        await noteAboveKeyboard(t, DEVICES.phone.content);
        await framesChecked(t);
      } finally { report.push(['phone, two fingers and the keyboard', t]); await t.close(); }
    },
    share: async () => {
      const check = process.env.SHOTBOARD_CHECK_FRAMES || '1';
      const t = await Session.open(browser, DEVICES.phone, path.join(out, 'share'),
        `${server.url}?SHOTBOARD_CHECK_FRAMES=${encodeURIComponent(check)}`);
      try {
        await t.load();
        await shareAndOpen(t, server);
        await framesChecked(t);
      } finally { report.push(['phone: Share Link, Export Picture, Open Picture', t]); await t.close(); }
    },
    tablet: async () => {
      const t = await Session.open(browser, DEVICES.tablet, path.join(out, 'tablet'), server.url);
      try {
        await t.load();
        const base = await typicalUse(t, DEVICES.tablet.content);
        await sharedSave(t, DEVICES.tablet.content, base);
        await failedSave(t, DEVICES.tablet.content, base);
      } finally { report.push(['tablet 1180x820 @2, iPad (its 480x360 content area)', t]); await t.close(); }
    },
    late: async () => {
      const t = await Session.open(browser, DEVICES.phone, path.join(out, 'late'), server.url);
      try {
        await laterPictures(t, DEVICES.phone.content);
      } finally { report.push(["phone, the board's pictures held back until the board shows", t]); await t.close(); }
    },
    offline: async () => {
      const own = await startServer(app);
      const t = await Session.open(browser, DEVICES.phone, path.join(out, 'offline'), own.url);
      try {
        await offlineAfterOneVisit(t, DEVICES.phone.content, own);
      } finally {
        report.push(['phone, offline after a single visit', t]);
        await t.close();
        if (own.child.exitCode === null) own.child.kill();
      }
    },
    rotate: async () => {
      const d = DEVICES.phone;
      const t = await Session.open(browser, d, path.join(out, 'rotate'), server.url, { w: d.h, h: d.w, dpr: d.dpr });
      try {
        await t.load();
        const [cx, cy] = [d.content[0] / 2, d.content[1] / 2];
        const at = places(cx, cy);
        await portraitSign(t, d);
        const base = await titleAndBoard(t, d.content);
        await t.drag(at.rack(7), [cx + 144, cy - 80], 12);
        const dragged = await t.expect('turned to landscape, a ball dragged from the tray lands on the table', 'landscape-drag', [
          ['the 8 ball at its drop place', ring([cx + 144, cy - 80], 7, isDark)],
          ['the ghost 8 in the tray', brighter(base, [at.rack(7)[0] - 9, at.rack(7)[1]], 60)],
        ]);
        // The sketch is kept within a second of the drag; the tab is closed and
        // the app opened again in a new one.
        await sleep(1500);
        await t.reopen();
        const below = [cx - 60, cy + 117, cx + 60, cy + 133];
        await t.expect("reopened, the title offers 'Continue' under 'Create New'", 'reopened-title', [
          ["'Continue': dark letters on a light button", region(below, isLight, 0.4, 1, null, 'light')],
          ["dark letters of 'Continue'", region(below, isDark, 0.05, 1, null, 'dark')],
        ], 10000);
        await t.tap([cx, cy + 125]);
        await t.expect("'Continue' brings the board back as it was", 'continued', [
          ['the 8 ball where it was dragged', ring([cx + 144, cy - 80], 7, isDark)],
          ['the board as before the tab was closed', gridMatches(dragged, d.content, 16, 0.98)],
        ]);
      } finally { report.push(['portrait turned to landscape', t]); await t.close(); }
    },
    // The sketches screen on the phone, with the frame check on.
    sketches: async () => {
      const check = process.env.SHOTBOARD_CHECK_FRAMES || '1';
      const t = await Session.open(browser, DEVICES.phone, path.join(out, 'sketches'),
        `${server.url}?SHOTBOARD_CHECK_FRAMES=${encodeURIComponent(check)}`);
      try {
        await t.load();
        await sketchesScreen(t, DEVICES.phone.content);
        await framesChecked(t);
      } finally { report.push(['phone, the sketches screen', t]); await t.close(); }
    },
    // Two tabs on one sketch.
    tabs: async () => {
      const t = await Session.open(browser, DEVICES.phone, path.join(out, 'tabs'), server.url);
      try {
        await t.load();
        await twoTabs(t, DEVICES.phone.content);
      } finally { report.push(['phone, two tabs on one sketch', t]); await t.close(); }
    },
    // Two common phone screens, one held upright first, the other turned first.
    screens: async () => {
      const screens = [{ w: 360, h: 780, dpr: 2 }, { w: 823, h: 412, dpr: 1.75 }];
      for (const m of screens) {
        const d = { ...DEVICES.phone, ...m };
        const t = await Session.open(browser, d, path.join(out, `screen-${m.w}x${m.h}`), server.url, m);
        try {
          await turnedScreen(t, d.content, m);
        } finally {
          report.push([`phone ${m.w}x${m.h} @${m.dpr} and turned`, t]);
          await t.close();
          await sleep(500);  // the closed context's service worker winds down first
        }
      }
    },
    first: async () => {
      const t = await Session.open(browser, DEVICES.phone, path.join(out, 'first'), server.url);
      try {
        await firstFrameHandOver(t, DEVICES.phone.content);
      } finally { report.push(["phone, the page's first title and the app's", t]); await t.close(); }
    },
    idle: async () => {
      await idleFigures(server.url, path.join(out, 'idle'));
    },
    lighthouse: async () => {
      await longLivedFiles(server.url, report);
      lighthouseScores = await lighthouseRun(browser, server.url);
      const low = lighthouseScores.categories.filter((c) => LIGHTHOUSE_CATEGORIES.includes(c.id) && c.score !== 100);
      const missing = LIGHTHOUSE_CATEGORIES.filter((id) => !lighthouseScores.categories.some((c) => c.id === id));
      if (low.length || missing.length) {
        throw new StepFailed(`Lighthouse below 100: ${low.map((c) => `${c.title} ${c.score}: ${c.short.join(', ')}`).join('; ')}` +
          (missing.length ? `; no score for ${missing.join(', ')}` : ''));
      }
    },
    // Stored sketches the app refuses, put into the browser's storage.
    stored: async () => {
      const d = DEVICES.phone;
      const t = await Session.open(browser, d, path.join(out, 'stored'), server.url);
      try {
        await t.load();
        const [cx, cy] = [d.content[0] / 2, d.content[1] / 2];
        const fresh = await t.expect('nothing stored: the title', 'fresh-title', [
          ["the 'Create New' button", region([cx - 70, cy + 42, cx + 70, cy + 58], isDark, 0.05, 1, null, 'dark')],
        ], 10000);
        const head = '{"format":"shotboard-sketch","version":1,"note":"';
        const cases = [
          ['garbage', 'this is { not a sketch'],
          ['a later version', '{"format":"shotboard-sketch","version":3,"table":"blue"}'],
          ['a document over the size limit', { head, repeat: { text: 'x', times: 33 << 20 }, tail: '"}' }],
        ];
        for (const [what, doc] of cases) {
          const ms = await refusedStoredSketch(t, d.content, fresh, what, doc);
          answers.push([what, ms]);
        }
      } finally { report.push(['refused stored sketches', t]); await t.close(); }
    },
  };
  for (const [name, fn] of Object.entries(runs)) {
    if (only && only !== name) continue;
    try { await fn(); } catch (e) { failure = e; break; }
  }
  for (const [what, t] of report) {
    console.log(`\n${what}${t.out ? `: screenshots in ${t.out}` : ''}`);
    for (const [step, shot, checks] of t.passed) {
      console.log(`ok   ${step}  [${shot}]`);
      for (const c of checks) console.log(`       - ${c}`);
    }
  }
  if (lighthouseScores) {
    const l = lighthouseScores;
    console.log(`\nLighthouse ${l.version}, mobile (must be 100: ${LIGHTHOUSE_CATEGORIES.join(', ')}):`);
    for (const c of l.categories) {
      console.log(`  ${c.title.padEnd(16)} ${c.score === null ? 'no score' : String(c.score).padStart(3)}` +
        `${c.short.length ? `  short: ${c.short.join(', ')}` : ''}`);
    }
    console.log(`  long cache lifetime (uses-long-cache-ttl): ${l.cache}`);
    for (const w of l.warnings) console.log(`  warning: ${w}`);
  }
  if (answers.length) {
    console.log('\nrefused stored sketches (ms from the page\'s start):');
    console.log(`  ${'case'.padEnd(36)} ${'set aside at'.padEnd(14)} first frame shown at`);
    for (const [what, [line, frame]] of answers) {
      console.log(`  ${what.padEnd(36)} ${line.toFixed(0).padEnd(14)} ${frame.toFixed(0)}`);
    }
  }
  if (!failure && (!only || only === 'load')) {
    const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const runs = async (net, n) => {
      const r = [];
      for (let i = 0; i < n; i++) r.push(await measureLoad(browser, server.url, DEVICES.phone, net));
      const m = (k) => median(r.map((x) => x[k]));
      return { bytes: m('bytes'), firstFrameMs: m('firstFrameMs'), tapMs: m('tapMs'), appMs: m('appMs') };
    };
    const local = await runs(null, 3);
    const fast = await runs({ mbit: 9, rtt: 60 }, 3);
    const slow = await runs({ mbit: 1.6, rtt: 150 }, 1);
    const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
    const rows = [
      ['bytes before the first frame', '<= 300 kB', `${(local.bytes / 1e3).toFixed(0)} kB`, local.bytes <= 300e3],
      ['first frame on localhost', '<= 0.4 s', s(local.firstFrameMs), local.firstFrameMs <= 400],
      ['first frame, 9 Mbit/s, 60 ms RTT, 4x CPU', '<= 1.2 s', s(fast.firstFrameMs), fast.firstFrameMs <= 1200],
      ["a tap on 'Create New' taken, 9 Mbit/s", '<= 2.5 s', s(fast.tapMs), fast.tapMs <= 2500],
      ["the app's own first frame on localhost", '', s(local.appMs), true],
      ["the app's own first frame, 9 Mbit/s", '', s(fast.appMs), true],
      ['bytes before the first frame, 1.6 Mbit/s, 150 ms RTT, 4x CPU', '', `${(slow.bytes / 1e3).toFixed(0)} kB`, true],
      ['first frame, 1.6 Mbit/s', '', s(slow.firstFrameMs), true],
      ["a tap on 'Create New' taken, 1.6 Mbit/s", '', s(slow.tapMs), true],
    ];
    console.log('\nweb load, phone 844x390 @3 (Chromium headless, SwiftShader; medians of 3, the 1.6 Mbit/s row of 1;');
    console.log('the first frame is the title as the page draws it while the app\'s code arrives):');
    console.log(`  ${'target'.padEnd(62)} ${'goal'.padEnd(10)} ${'measured'.padEnd(10)}`);
    for (const [what, goal, got, ok] of rows) {
      console.log(`  ${what.padEnd(62)} ${goal.padEnd(10)} ${got.padEnd(10)} ${goal ? (ok ? 'met' : 'NOT MET') : ''}`);
    }
  }
  await browser.close();
  server.child.kill();
  const steps = report.reduce((a, [, t]) => a + t.passed.length, 0);
  if (failure) {
    console.error(`\nFAIL after ${((Date.now() - started) / 1000).toFixed(1)}s: ${failure.message}`);
    if (!(failure instanceof StepFailed)) console.error(failure.stack);
    return 1;
  }
  console.log(`\nPASS: ${steps} web steps in ${((Date.now() - started) / 1000).toFixed(1)}s; screenshots in ${out}`);
  return 0;
}

main().then((code) => process.exit(code), (e) => { console.error(e); process.exit(1); });
