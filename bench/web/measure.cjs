// Measures the pages of bench/web in headless Chromium and prints one line per
// run (scripts/bench-web collects them):
//   koch DEPTH   -> the page's own "korvel depth=..." line
//   demo SECONDS -> the page's "turns=..." line and the frames the page painted
//   sleep        -> the page's "sleep asked_us=..." lines (short sleeps' cost)
//   first-frame PAGE -> when the program's first picture was painted, in ms from
//                   the start of the page's load: PAGE relative to the served
//                   build (demo/korvel-demo.html), or a file's absolute path,
//                   opened as file://
'use strict';
const { pathToFileURL } = require('node:url');
const h = require('../../tests/web/harness.cjs');

const [what, arg] = process.argv.slice(2);
const W = 1280, H = 781; // openbox's maximised client area on a 1280x800 screen, as natively

async function firstFrame(ctx) {
  const tab = await ctx.browser.newPage();
  // The first animation frame after the program's first present (its first
  // put on the canvas) is the one that paints it.
  await tab.evaluateOnNewDocument(() => {
    const look = () => {
      if (window.Module && window.Module.korvel && window.Module.korvel.ctx) {
        window.__firstFrame = performance.now();
      } else {
        requestAnimationFrame(look);
      }
    };
    requestAnimationFrame(look);
  });
  await tab.setViewport({ width: W, height: H });
  const url = arg.startsWith('/') ? pathToFileURL(arg).href : ctx.url + arg;
  await tab.goto(url, { waitUntil: 'load', timeout: 30000 });
  await h.until(tab, 'the first picture', () => window.__firstFrame !== undefined, 30000);
  const ms = await tab.evaluate(() => window.__firstFrame);
  console.log(`first_frame_ms=${ms.toFixed(1)} page=${arg}`);
}

h.runCase(`${what} ${arg}`, async (ctx) => {
  if (what === 'first-frame') return firstFrame(ctx);
  const page = what === 'koch' ? `bench/web/korvel-koch.html?${arg}`
    : what === 'sleep' ? 'bench/web/sleep_rate.html' : `bench/web/demo_rate.html?${arg}`;
  const tab = await ctx.browser.newPage();
  const lines = [];
  tab.on('console', (m) => lines.push(m.text()));
  // Frames the page painted: animation frames, counted from the program's
  // start to its end.
  await tab.evaluateOnNewDocument(() => {
    window.__frames = 0;
    const count = () => { if (window.korvelExitCode === undefined) { window.__frames++; requestAnimationFrame(count); } };
    requestAnimationFrame(count);
  });
  await tab.setViewport({ width: W, height: H });
  await tab.goto(ctx.url + page, { waitUntil: 'load', timeout: 30000 });
  const start = Date.now();
  h.check((await h.exitCode(tab, 120000)) === 0, 'the page did not end with 0');
  const seconds = (Date.now() - start) / 1000;
  const frames = await tab.evaluate(() => window.__frames);
  if (what === 'sleep') {
    const found = lines.filter((l) => /^sleep asked_us=/.test(l));
    h.check(found.length, `no result line in the console: ${lines.join(' | ')}`);
    for (const l of found) console.log(l);
    console.log(`page_frames_per_second=${(frames / seconds).toFixed(1)}`);
    return;
  }
  const line = lines.find((l) => /^(korvel depth=|turns=)/.test(l));
  h.check(line, `no result line in the console: ${lines.join(' | ')}`);
  console.log(`${line} page_frames_per_second=${(frames / seconds).toFixed(1)}`);
});
