// What every browser test needs: the build's pages served on 127.0.0.1 by
// scripts/serve-web, Debian's Chromium (headless, a fresh profile in a temp
// folder), and ways to read the canvas and wait for the program.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// ctest says where everything is; by hand, the defaults are this checkout's
// build-web/ and the packages scripts/bench-web or the tests installed there.
const sourceDir = process.env.KORVEL_SOURCE || path.resolve(__dirname, '..', '..');
const buildDir = process.env.KORVEL_WEB_BUILD || path.join(sourceDir, 'build-web');
const nodeDir = process.env.KORVEL_WEB_NODE || path.join(sourceDir, 'build-web', 'tests', 'web', 'node');
const puppeteer = require(path.join(nodeDir, 'node_modules', 'puppeteer-core'));

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Starts scripts/serve-web on a free port; resolves to { url, stop }.
function serve() {
  return new Promise((resolve, reject) => {
    const child = spawn('bash', [path.join(sourceDir, 'scripts', 'serve-web'), '0'], {
      env: { ...process.env, KORVEL_WEB_DIR: buildDir },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error('serve-web did not start within 20 s'));
    }, 20000);
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[0], stop: () => child.kill() });
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`serve-web ended with ${code}: ${out}`));
    });
  });
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.KORVEL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    // Chromium keeps some caches and settings under the home whatever its
    // profile: in the temporary folder too, so a run leaves nothing behind.
    env: { ...process.env, HOME: profile, XDG_CONFIG_HOME: profile, XDG_CACHE_HOME: profile },
    timeout: 30000,
    protocolTimeout: 60000,
  });
  return {
    browser,
    close: async () => {
      await browser.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens PAGE (relative to the served folder, or a whole address such as a
// file:// one) at the given viewport, and waits until the program has shown
// its window (the canvas has its size) or the page has ended.
// `options.locale`: the page's language, as a browser set to it gives it;
// `options.touch`: a touch screen; `options.ratio`: the device pixel ratio;
// `options.noWindow`: waits for the page's load alone;
// `options.beforeLoad`: a function that runs in the page before its own scripts
// (with `options.beforeLoadArg`). The size waited for is the viewport's in the
// program's pixels: blocks of the ratio rounded.
async function open(ctx, page, width, height, options = {}) {
  const tab = await ctx.browser.newPage();
  if (options.beforeLoad) await tab.evaluateOnNewDocument(options.beforeLoad, options.beforeLoadArg);
  if (options.locale) {
    const cdp = await tab.createCDPSession();
    await cdp.send('Emulation.setLocaleOverride', { locale: options.locale });
  }
  tab.on('pageerror', (e) => ctx.errors.push(String(e && e.message ? e.message : e)));
  tab.on('console', (m) => {
    if (m.type() === 'error') ctx.errors.push(m.text());
    ctx.log.push(m.text());
  });
  const ratio = options.ratio || 1;
  await tab.setViewport({ width, height, hasTouch: !!options.touch, isMobile: false, deviceScaleFactor: ratio });
  const url = /^[a-z]+:/.test(page) ? page : ctx.url + page;
  await tab.goto(url, { waitUntil: 'load', timeout: 30000 });
  // (a program that shows a box before any window gives the canvas no size)
  if (options.noWindow) return tab;
  const block = Math.max(1, Math.round(ratio));
  await tab.waitForFunction(
    (w, h) => {
      // (or has already ended: a program may draw and end at once)
      if (window.korvelExitCode !== undefined) return true;
      const c = document.getElementById('canvas');
      return c && c.width === w && c.height === h && window.Module && window.Module.calledRun;
    },
    { timeout: 30000 }, Math.floor(Math.round(width * ratio) / block), Math.floor(Math.round(height * ratio) / block));
  return tab;
}

// The canvas's pixels: { width, height, at(x, y) -> [r, g, b] }; of the canvas
// with the id `id`, the program's by default.
async function pixels(tab, id = 'canvas') {
  const { width, height, data } = await tab.evaluate((id) => {
    const c = document.getElementById(id);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(s) };
  }, id);
  const bytes = Buffer.from(data, 'base64');
  return {
    width,
    height,
    at(x, y) {
      const i = (y * width + x) * 4;
      return [bytes[i], bytes[i + 1], bytes[i + 2]];
    },
  };
}

async function until(tab, what, fn, timeoutMs, ...args) {
  try {
    return await tab.waitForFunction(fn, { timeout: timeoutMs, polling: 50 }, ...args);
  } catch (e) {
    throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
  }
}

async function messageBox(tab, timeoutMs = 10000) {
  await until(tab, 'a message box', () => !!window.korvelMessageBox, timeoutMs);
  return tab.evaluate(() => window.korvelMessageBox);
}

async function exitCode(tab, timeoutMs = 10000) {
  await until(tab, 'the end of the program', () => window.korvelExitCode !== undefined, timeoutMs);
  return tab.evaluate(() => window.korvelExitCode);
}

// Returns after the page has painted N more frames: by then the program has had
// input given before at its turns.
async function frames(tab, n) {
  await tab.evaluate((n) => new Promise((resolve) => {
    const next = () => (n-- > 0 ? requestAnimationFrame(next) : resolve());
    next();
  }), n);
}

// A double-click as a person makes it: two clicks in quick succession.
async function doubleClick(tab, x, y) {
  await tab.mouse.click(x, y);
  await tab.mouse.click(x, y, { clickCount: 2 });
}

// Clicks the middle of the visible part of a rectangle.
async function clickVisible(tab, r, width, height) {
  const left = Math.max(r.x, 0), right = Math.min(r.x + r.width, width);
  const top = Math.max(r.y, 0), bottom = Math.min(r.y + r.height, height);
  if (right <= left || bottom <= top) throw new Error(`nothing of ${JSON.stringify(r)} is visible`);
  await tab.mouse.click(Math.floor((left + right) / 2), Math.floor((top + bottom) / 2));
}

// Runs one case with a fresh server and browser; prints the outcome and sets
// the exit code. The case gets { url, browser, open, errors, log }.
async function runCase(name, fn) {
  const ctx = { errors: [], log: [] };
  let server, browser;
  try {
    server = await serve();
    ctx.url = server.url;
    browser = await launch();
    ctx.browser = browser.browser;
    ctx.open = (page, w, h, options) => open(ctx, page, w, h, options);
    await fn(ctx);
    const errors = ctx.errors.filter((e) => !/ExitStatus/.test(e));
    if (errors.length) throw new Error(`the page reported errors:\n  ${errors.join('\n  ')}`);
    console.log(`PASS ${name}`);
  } catch (e) {
    console.log(`FAIL ${name}: ${e && e.stack ? e.stack : e}`);
    if (ctx.log.length) console.log(`page console:\n  ${ctx.log.slice(-20).join('\n  ')}`);
    process.exitCode = 1;
  } finally {
    if (browser) await browser.close();
    if (server) server.stop();
  }
}

// Reads an 8-bit RGB or RGBA PNG (as the project's tools write them) into
// { width, height, at(x, y) -> [r, g, b] }.
function readPng(file) {
  const zlib = require('node:zlib');
  const buf = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), kind = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error(`${file}: not an 8-bit RGB(A) PNG without interlacing`);
    } else if (kind === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? out[y * stride + i - bpp] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = i >= bpp && y > 0 ? out[(y - 1) * stride + i - bpp] : 0;
      let v = src[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      out[y * stride + i] = v & 0xFF;
    }
  }
  return { width, height, at: (x, y) => { const i = y * stride + x * bpp; return [out[i], out[i + 1], out[i + 2]]; } };
}

// A copy of FILES (paths) alone in a fresh temporary folder, removed when the
// process ends; returns the folder.
function folderWith(...files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-page-'));
  for (const f of files) fs.copyFileSync(f, path.join(dir, path.basename(f)));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

function check(cond, what) {
  if (!cond) throw new Error(what);
}

module.exports = { folderWith, buildDir, frames, readPng, sourceDir, runCase, pixels, until, messageBox, exitCode, doubleClick, clickVisible, check, delay };
