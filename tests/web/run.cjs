// The browser tests: node run.cjs CASE (ctest runs each case as its own test).
'use strict';
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const h = require('./harness.cjs');

const W = 1000, H = 700; // the viewport of most cases: the frame runs from (20, 20) to (980, 680)

function isBlack([r, g, b]) { return r < 60 && g < 60 && b < 60; }
function isWhite([r, g, b]) { return r > 240 && g > 240 && b > 240; }

// Whether some pixel within `d` of (x, y) is black: the frame's lines are a few
// pixels wide, and where exactly their band starts is the raster's business.
function blackNear(p, x, y, d = 3) {
  for (let dy = -d; dy <= d; ++dy)
    for (let dx = -d; dx <= d; ++dx)
      if (isBlack(p.at(x + dx, y + dy))) return true;
  return false;
}

function checkFrame(p, w, h) {
  const half = Math.floor(w / 2) - 10; // the divider, as the playing field puts it
  const points = [
    ['left side', 20, h / 2], ['right side', w - 20, h / 2], ['top', w / 4, 20],
    ['bottom', w / 4, h - 20], ['divider', half, h / 2],
  ];
  for (const [what, x, y] of points) h_check(blackNear(p, Math.round(x), Math.round(y)), `no ${what} of the frame near (${x}, ${y})`);
  h_check(isWhite(p.at(Math.round(w / 4), Math.round(h / 2))), 'the left field is not white in its middle');
}
const h_check = h.check;

// Waits until the balls' colours have both come and gone in both halves since
// the first look: the balls move (pixels they left) and leave trails (pixels
// they added).
async function waitForMovingBalls(tab) {
  // First both balls on the canvas (the program may not have drawn them yet).
  await h.until(tab, 'both balls on the canvas', () => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let red = 0, green = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] > 200 && d[i + 1] < 60 && d[i + 2] < 60) ++red;
      if (d[i + 1] > 100 && d[i] < 60 && d[i + 2] < 60) ++green;
    }
    return red > 20 && green > 20;
  }, 15000);
  await tab.evaluate(() => {
    const c = document.getElementById('canvas');
    window.__first = c.getContext('2d').getImageData(0, 0, c.width, c.height).data.slice();
  });
  await h.until(tab, 'both balls moving and leaving trails', () => {
    const c = document.getElementById('canvas');
    const now = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const first = window.__first;
    const red = (d, i) => d[i] > 200 && d[i + 1] < 60 && d[i + 2] < 60;
    const green = (d, i) => d[i + 1] > 100 && d[i] < 60 && d[i + 2] < 60;
    const n = { redIn: 0, redOut: 0, greenIn: 0, greenOut: 0 };
    for (let y = 0; y < c.height; ++y) {
      for (let x = 0; x < c.width; ++x) {
        const i = (y * c.width + x) * 4;
        const side = x < c.width / 2;
        const is = side ? red : green;
        const a = is(first, i), b = is(now, i);
        if (a && !b) n[side ? 'redOut' : 'greenOut']++;
        if (!a && b) n[side ? 'redIn' : 'greenIn']++;
      }
    }
    window.__moves = n;
    return n.redIn > 0 && n.redOut > 0 && n.greenIn > 0 && n.greenOut > 0;
  }, 15000);
}

// Runs in a page before its scripts: once a frame, notes in window.korvelSeen
// when each of `probes` (name -> [x, y, colour]) was first on the canvas as the
// page paints it, and in window.korvelKeyTimes when each key went down. Reads
// only through the program's own 2D context, so the page's canvas stays as the
// program made it. With `answers`, the terminal's prompt gives those lines and
// then cancels, noting in window.korvelPrompts what had been seen when it opened.
function watchPaint({ probes, answers }) {
  window.korvelSeen = {};
  if (answers) {
    window.korvelPrompts = [];
    window.prompt = () => {
      window.korvelPrompts.push(Object.keys(window.korvelSeen));
      return answers.length ? answers.shift() : null;
    };
  }
  window.korvelKeyTimes = [];
  window.addEventListener('keydown', () => window.korvelKeyTimes.push(performance.now()), true);
  const is = {
    red: (d) => d[0] > 200 && d[1] < 60 && d[2] < 60,
    blue: (d) => d[2] > 120 && d[0] < 100 && d[1] < 100,
  };
  const tick = () => {
    const k = window.Module && window.Module.korvel;
    if (k && k.ctx) {
      for (const [name, points] of Object.entries(probes)) {
        if (window.korvelSeen[name] !== undefined) continue;
        if (points.every(([x, y, colour]) => is[colour](k.ctx.getImageData(x, y, 1, 1).data))) {
          window.korvelSeen[name] = performance.now();
        }
      }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}
// The five discs and the blue line of draw_then_sleep and draw_then_read.
const kDrawnProbes = {
  discs: [0, 1, 2, 3, 4].map((i) => [60 + 60 * i, 100, 'red']),
  line: [[100, 200, 'blue'], [300, 200, 'blue']],
};

function goldenPen() {
  return h.readPng(path.join(h.sourceDir, 'tests', 'data', 'golden_pen.png'));
}

// Waits for golden_pen's drawing, and checks that the canvas holds the native
// picture pixel for pixel (the last present comes within a frame of the
// drawing: it looks until the pictures agree or 5 s have passed).
async function checkGoldenPen(tab, golden) {
  // Drawn before the program's first wait: wait for the last thing drawn (red text).
  await h.until(tab, 'the drawing', () => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(20, 212, 150, 16).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] > 150 && d[i + 1] < 80) return true;
    return false;
  }, 10000);
  const compare = async () => {
    const p = await h.pixels(tab);
    let differ = 0, first = null;
    for (let y = 0; y < golden.height; ++y)
      for (let x = 0; x < golden.width; ++x) {
        const a = p.at(x, y), b = golden.at(x, y);
        if (a[0] !== b[0] || a[1] !== b[1] || a[2] !== b[2]) {
          if (!first) first = `(${x}, ${y}): page ${a}, native ${b}`;
          ++differ;
        }
      }
    return { differ, first };
  };
  const start = Date.now();
  let { differ, first } = await compare();
  while (differ !== 0 && Date.now() - start < 5000) ({ differ, first } = await compare());
  h.check(differ === 0, `${differ} pixels differ from tests/data/golden_pen.png, the first at ${first}`);
}

// The first N bytes of key_probe's keyboard buffer, once it has them (and two
// more places, to see that no more came).
async function keyBuffer(tab, n) {
  await h.until(tab, `${n} bytes in the keyboard buffer`, (n) => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, n, 1).data;
    for (let i = 0; i < n; ++i) if (d[i * 4 + 1] !== 1) return false;
    return true;
  }, 10000, n);
  await h.frames(tab, 3);
  const p = await h.pixels(tab);
  const got = [];
  for (let i = 0; i < n + 2; ++i) { const [r, g] = p.at(i, 0); if (g === 1) got.push(r); }
  return got;
}

function hex(bytes) { return bytes.map((b) => b.toString(16).padStart(2, '0')).join(' '); }

const cases = {
  // The demonstration's picture: the frame and divider, both balls moving with
  // their trails.
  async demo_picture(ctx) {
    const tab = await ctx.open('demo/korvel-demo.html', W, H);
    await waitForMovingBalls(tab);
    checkFrame(await h.pixels(tab), W, H);
    h.check((await tab.evaluate(() => window.korvelExitCode)) === undefined,
      'korvelExitCode is set while the program runs');
  },

  // A double-click ends the scene; "Beenden" appears near the bottom right
  // corner, drawn over the picture; OK ends the program with exit code 0.
  async demo_beenden(ctx) {
    const tab = await ctx.open('demo/korvel-demo.html', W, H);
    await waitForMovingBalls(tab);
    await h.doubleClick(tab, 300, 300);
    const box = await h.messageBox(tab);
    h.check(box.text === 'Beenden' && box.kind === 'custom' && box.caption === 'korvel-demo',
      `unexpected box ${JSON.stringify(box)}`);
    h.check(box.x === W - 110 && box.y === H - 80, `"Beenden" at (${box.x}, ${box.y}), not (${W - 110}, ${H - 80})`);
    const p = await h.pixels(tab);
    h.check(!isWhite(p.at(box.x, box.y)) && !isWhite(p.at(box.x + 1, box.y + box.height - 1 < H ? box.y + box.height - 1 : H - 1)),
      'the box is not drawn at its place');
    checkFrame(p, W, H);
    // Keys typed meanwhile reach nobody: the box is modal.
    await tab.keyboard.press('KeyA');
    await h.frames(tab, 3);
    h.check((await tab.evaluate(() => window.korvelExitCode)) === undefined, 'the program ended before OK');
    await h.clickVisible(tab, box.ok, W, H);
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
    const notice = await tab.evaluate(() => document.getElementById('korvel-status').textContent);
    h.check(/beendet/.test(notice), `the page does not say that the program ended: "${notice}"`);
    h.check((await tab.evaluate(() => window.korvelMessageBox)) === null, 'the box is still announced');
  },

  // On a touch screen (a tablet): a double tap is a double-click, a tap on OK
  // presses it.
  async demo_touch(ctx) {
    const tab = await ctx.open('demo/korvel-demo.html', W, H, { touch: true });
    await waitForMovingBalls(tab);
    await tab.touchscreen.tap(300, 300);
    await tab.touchscreen.tap(300, 300);
    const box = await h.messageBox(tab);
    h.check(box.text === 'Beenden', `unexpected box ${JSON.stringify(box)}`);
    await tab.touchscreen.tap(Math.floor(box.ok.x + 20), Math.floor(Math.min(box.ok.y + box.ok.height / 2, H - 3)));
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // Escape shows its message, centred; Enter dismisses it and the program ends
  // with exit code 0.
  async demo_escape(ctx) {
    const tab = await ctx.open('demo/korvel-demo.html', W, H);
    await waitForMovingBalls(tab);
    await tab.keyboard.press('Escape');
    const box = await h.messageBox(tab);
    h.check(box.text === 'Der Benutzer beendet das Programm vorzeitig mit der ESC-Taste',
      `unexpected text "${box.text}"`);
    h.check(Math.abs(box.x + box.width / 2 - W / 2) <= 1 && Math.abs(box.y + box.height / 2 - H / 2) <= 1,
      `the box is not centred: ${JSON.stringify(box)}`);
    // A centred box stays centred when the page changes size.
    await tab.setViewport({ width: 800, height: 600 });
    await h.until(tab, 'the box centred on the smaller page', () => {
      const b = window.korvelMessageBox;
      return b && Math.abs(b.x + b.width / 2 - 400) <= 1 && Math.abs(b.y + b.height / 2 - 300) <= 1;
    }, 10000);
    // A click on the title bar beside the close button does nothing; the close
    // button dismisses the box.
    const moved = await tab.evaluate(() => window.korvelMessageBox);
    await tab.mouse.click(moved.x + 40, moved.y + 10);
    await h.frames(tab, 3);
    h.check((await tab.evaluate(() => window.korvelExitCode)) === undefined, 'a click on the title bar closed the box');
    await h.clickVisible(tab, moved.close, 800, 600);
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // The canvas follows the viewport as a window follows a window manager's
  // resize: smaller cuts the picture off, larger shows the cut part again.
  async demo_resize(ctx) {
    const tab = await ctx.open('demo/korvel-demo.html', W, H);
    await waitForMovingBalls(tab);
    await tab.setViewport({ width: 700, height: 500 });
    await h.until(tab, 'the canvas at 700 x 500', () => {
      const c = document.getElementById('canvas');
      return c.width === 700 && c.height === 500;
    }, 10000);
    await h.until(tab, 'the picture back on the smaller canvas', () => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(18, 248, 6, 4).data;
      for (let i = 0; i < d.length; i += 4) if (d[i] < 60 && d[i + 1] < 60 && d[i + 2] < 60) return true;
      return false;
    }, 10000);
    await tab.setViewport({ width: W, height: H });
    await h.until(tab, 'the canvas back at full size', () => {
      const c = document.getElementById('canvas');
      return c.width === 1000 && c.height === 700;
    }, 10000);
    // The part that was cut off comes back: the frame's right side and bottom.
    await h.until(tab, 'the frame of the first size again', () => {
      const ctx2 = document.getElementById('canvas').getContext('2d');
      const dark = (x, y) => {
        const d = ctx2.getImageData(x - 3, y - 3, 7, 7).data;
        for (let i = 0; i < d.length; i += 4) if (d[i] < 60 && d[i + 1] < 60 && d[i + 2] < 60) return true;
        return false;
      };
      return dark(980, 350) && dark(250, 680);
    }, 10000);
    await tab.keyboard.press('Escape');
    await h.messageBox(tab);
    await tab.keyboard.press('Space');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // Keys and characters as the keyboard buffer gets them: letters with and
  // without Shift, a digit, umlauts and other characters of Windows-1252 as a
  // German keyboard delivers them (text of a key press), Enter, Backspace, F1.
  async keys(ctx) {
    const tab = await ctx.open('tests/web/pages/key_probe.html', 400, 300);
    const cdp = await tab.createCDPSession();
    // A key of a German layout that types `text` (keydown, then its character).
    const typeText = async (text, code, keyCode) => {
      const base = { key: text, code, text, unmodifiedText: text, windowsVirtualKeyCode: keyCode };
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...base });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: text, code, windowsVirtualKeyCode: keyCode });
    };
    const expected = [];
    await tab.keyboard.press('KeyA'); expected.push(0x61);
    await tab.keyboard.down('Shift'); await tab.keyboard.press('KeyB'); await tab.keyboard.up('Shift'); expected.push(0x42);
    await tab.keyboard.press('Digit1'); expected.push(0x31);
    for (const [text, code, vk, byte] of [
      ['ä', 'Quote', 222, 0xE4], ['ö', 'Semicolon', 186, 0xF6], ['ü', 'BracketLeft', 219, 0xFC],
      ['Ä', 'Quote', 222, 0xC4], ['ß', 'Minus', 189, 0xDF], ['€', 'KeyE', 69, 0x80],
    ]) {
      await typeText(text, code, vk);
      expected.push(byte);
    }
    await tab.keyboard.press('Enter'); expected.push(0, 13);
    await tab.keyboard.press('Backspace'); expected.push(8);
    await tab.keyboard.press('F1'); expected.push(1);
    const n = expected.length;
    await h.until(tab, `${n} bytes in the keyboard buffer`, (n) => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, n, 1).data;
      for (let i = 0; i < n; ++i) if (d[i * 4 + 1] !== 1) return false;
      return true;
    }, 10000, n);
    const p = await h.pixels(tab);
    const got = [];
    for (let i = 0; i < n + 2; ++i) { const [r, g] = p.at(i, 0); if (g === 1) got.push(r); }
    h.check(JSON.stringify(got) === JSON.stringify(expected),
      `keyboard buffer ${JSON.stringify(got)}, expected ${JSON.stringify(expected)}`);
    await h.doubleClick(tab, 200, 150);
    const box = await h.messageBox(tab);
    h.check(box.text === 'Beenden' && box.caption === 'key_probe', `unexpected box ${JSON.stringify(box)}`);
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // The typing example: what is typed is written with the pen, umlauts too,
  // and Enter starts a new line.
  async typing(ctx) {
    const tab = await ctx.open('examples/typing.html', W, H);
    const cdp = await tab.createCDPSession();
    // The rightmost green pixel of the line that starts at y (the text's colour).
    const lineEnd = async (y) => tab.evaluate((y) => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(0, y, 1000, 16).data;
      let right = -1;
      for (let i = 0; i < d.length; i += 4) if (d[i + 1] > 100 && d[i] < 80 && d[i + 2] < 80) right = Math.max(right, (i / 4) % 1000);
      return right;
    }, y);
    await h.until(tab, 'the prompt', () => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(40, 40, 100, 14).data;
      for (let i = 0; i < d.length; i += 4) if (d[i + 1] > 100 && d[i] < 80) return true;
      return false;
    }, 10000);
    const before = await lineEnd(60);
    await tab.keyboard.type('Hallo');
    await h.until(tab, 'the typed word', (b) => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(0, 60, 1000, 16).data;
      for (let i = 0; i < d.length; i += 4) if (d[i + 1] > 100 && d[i] < 80 && (i / 4) % 1000 > b + 20) return true;
      return false;
    }, 10000, before);
    let end = await lineEnd(60);
    for (const [text, code, vk] of [['ä', 'Quote', 222], ['ö', 'Semicolon', 186], ['ü', 'BracketLeft', 219], ['ß', 'Minus', 189]]) {
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: text, code, text, unmodifiedText: text, windowsVirtualKeyCode: vk });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: text, code, windowsVirtualKeyCode: vk });
      await h.until(tab, `"${text}" written`, (e) => {
        const d = document.getElementById('canvas').getContext('2d').getImageData(0, 60, 1000, 16).data;
        for (let i = 0; i < d.length; i += 4) if (d[i + 1] > 100 && d[i] < 80 && (i / 4) % 1000 > e + 2) return true;
        return false;
      }, 10000, end);
      end = await lineEnd(60);
    }
    await tab.keyboard.press('Enter');
    await tab.keyboard.type('x');
    await h.until(tab, 'the second line', () => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(40, 76, 40, 16).data;
      for (let i = 0; i < d.length; i += 4) if (d[i + 1] > 100 && d[i] < 80) return true;
      return false;
    }, 10000);
    await h.doubleClick(tab, 500, 500);
    await h.messageBox(tab);
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // The golden pen picture in the page is the native one, pixel for pixel.
  async golden_pen(ctx) {
    const golden = goldenPen();
    const tab = await ctx.open('tests/web/pages/golden_pen.html', golden.width, golden.height);
    await checkGoldenPen(tab, golden);
    await h.doubleClick(tab, 100, 100);
    await h.messageBox(tab);
    await tab.keyboard.press('Escape'); // dismisses the box; the program ends as after OK
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // The page alone, copied into an empty folder and opened from the disk,
  // draws the native picture.
  async file_page(ctx) {
    const golden = goldenPen();
    const dir = h.folderWith(path.join(h.buildDir, 'tests', 'web', 'pages', 'golden_pen.html'));
    const tab = await ctx.open(pathToFileURL(path.join(dir, 'golden_pen.html')).href, golden.width, golden.height);
    await checkGoldenPen(tab, golden);
    await h.doubleClick(tab, 100, 100);
    await h.messageBox(tab);
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // On screens of other device pixel ratios each of the program's pixels is a
  // block of whole device pixels of its colour: at 2 a 2 x 2 block, at 3 a
  // 3 x 3 one, both with the native picture in CSS pixels; a fractional ratio
  // takes the nearest whole block (1.5 -> 2, 1.25 -> 1) and the window the
  // viewport's size in such blocks. Read back from the browser's own picture
  // of the page (a screenshot in device pixels).
  async device_pixels(ctx) {
    const golden = goldenPen();
    const W0 = golden.width, H0 = golden.height;
    for (const [ratio, block, w, h0, native] of [
      [2, 2, W0, H0, true], [3, 3, W0, H0, true], [1.5, 2, 240, 180, false], [1.25, 1, 400, 300, false],
    ]) {
      const tab = await ctx.open('tests/web/pages/golden_pen.html', W0, H0, { ratio });
      const size = await tab.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
      h.check(size[0] === w && size[1] === h0, `ratio ${ratio}: the window is ${size.join(' x ')}, not ${w} x ${h0}`);
      if (native) await checkGoldenPen(tab, golden);
      else await h.frames(tab, 5);
      const want = native ? golden : await h.pixels(tab);
      const file = path.join(h.folderWith(), 'shot.png');
      await tab.screenshot({ path: file });
      const shot = h.readPng(file);
      h.check(shot.width >= w * block && shot.height >= h0 * block,
        `ratio ${ratio}: a screenshot of ${shot.width} x ${shot.height} device pixels`);
      let differ = 0, first = null;
      for (let y = 0; y < h0; ++y)
        for (let x = 0; x < w; ++x) {
          const a = want.at(x, y);
          for (let dy = 0; dy < block; ++dy)
            for (let dx = 0; dx < block; ++dx) {
              const b = shot.at(x * block + dx, y * block + dy);
              if (a[0] !== b[0] || a[1] !== b[1] || a[2] !== b[2]) {
                if (!first) first = `(${x}, ${y}) +(${dx}, ${dy}): screen ${b}, picture ${a}`;
                ++differ;
              }
            }
        }
      h.check(differ === 0, `ratio ${ratio}: ${differ} device pixels differ from their block's colour, the first at ${first}`);
      await tab.close();
    }
  },

  // Text typed without key codes reaches the keyboard buffer once per
  // character, as Windows-1252 bytes: puppeteer types what a US keyboard lacks
  // as inserted text, an input method composes a word and commits it, and an
  // on-screen keyboard's Backspace and Enter come as editing steps. Keys keep
  // their codes.
  async typed_text(ctx) {
    const text = 'Übung äöß €';
    const bytes = [0xDC, 0x62, 0x75, 0x6E, 0x67, 0x20, 0xE4, 0xF6, 0xDF, 0x20, 0x80];
    const cases = [
      ['keyboard.type', async (tab) => {
        await tab.keyboard.type(text);
        await tab.keyboard.press('Tab');
        await tab.keyboard.press('ArrowLeft');
      }, [...bytes, 16, 9, 26]],
      ['a composition', async (tab) => {
        const cdp = await tab.createCDPSession();
        // The keys the input method takes come as keyCode 229 (a Backspace
        // that edits the composition among them): they are the method's.
        const methodsKey = async (code, key) => {
          for (const type of ['rawKeyDown', 'keyUp']) {
            await cdp.send('Input.dispatchKeyEvent', { type, windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229, code, key });
          }
        };
        for (let i = 1; i <= text.length; ++i) {
          await methodsKey(`Key${text[i - 1].toUpperCase()}`, 'Process');
          await cdp.send('Input.imeSetComposition', { text: text.slice(0, i), selectionStart: i, selectionEnd: i });
        }
        await methodsKey('Backspace', 'Process');
        await cdp.send('Input.imeSetComposition', { text: text.slice(0, -1), selectionStart: text.length - 1, selectionEnd: text.length - 1 });
        await methodsKey('Enter', 'Process');
        await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
        await cdp.send('Input.insertText', { text });
      }, bytes],
      ['an on-screen keyboard', async (tab) => {
        await tab.keyboard.sendCharacter('ä');
        await tab.evaluate(() => {
          const area = document.activeElement;
          for (const inputType of ['deleteContentBackward', 'insertLineBreak']) {
            area.dispatchEvent(new InputEvent('beforeinput', { inputType, cancelable: true, bubbles: true }));
          }
        });
      }, [0xE4, 8, 0, 13]],
    ];
    for (const [how, typeIt, expected] of cases) {
      const tab = await ctx.open('tests/web/pages/key_probe.html', 400, 300);
      h.check(await tab.evaluate(() => document.activeElement && document.activeElement.id === 'korvel-keyboard'),
        `${how}: the page's typing element does not have the focus`);
      await typeIt(tab);
      const got = await keyBuffer(tab, expected.length);
      h.check(JSON.stringify(got) === JSON.stringify(expected),
        `${how}: keyboard buffer ${hex(got)}, expected ${hex(expected)}`);
      await tab.close();
    }
  },

  // Pages that cannot start say why and what to do, in German and English:
  // three files opened from the disk (the browser fetches no .wasm there), a
  // page without its script, a browser without WebAssembly.
  async start_failures(ctx) {
    const pages = path.join(h.buildDir, 'tests', 'web', 'pages');
    const three = ['html', 'js', 'wasm'].map((e) => path.join(pages, `number_probe.${e}`));
    const single = path.join(pages, 'golden_pen.html');
    const url = (file) => pathToFileURL(path.join(h.folderWith(...(Array.isArray(file) ? file : [file])), path.basename(Array.isArray(file) ? file[0] : file))).href;
    for (const [what, page, options, words] of [
      ['three files from the disk', url(three), {}, [/Webserver.*korvel-serve/, /web server.*korvel-serve/]],
      ['the page without its script', url(three[0]), {}, [/number_probe\.js fehlt/, /number_probe\.js is missing/]],
      ['no WebAssembly', url(single), { beforeLoad: () => { delete window.WebAssembly; } }, [/WebAssembly/, /WebAssembly/]],
    ]) {
      const tab = await ctx.open(page, 400, 300, options);
      h.check((await h.exitCode(tab)) === 1, `${what}: the page did not end with 1`);
      const said = await tab.evaluate(() => ['de', 'en'].map((l) => {
        const p = document.querySelector(`#korvel-status p[lang=${l}]`);
        return p && p.offsetParent !== null ? p.textContent : null;
      }));
      h.check(words.every((w, i) => said[i] && w.test(said[i])), `${what}: the page says ${JSON.stringify(said)}`);
      await tab.close();
    }
    ctx.errors.length = 0; // the browser's own reports of what failed
  },
  // A wait on the tick counter alone keeps the page alive: what was drawn
  // before it is on the canvas, the page paints frames meanwhile, and the
  // program goes on after it.
  async busy_wait(ctx) {
    const tab = await ctx.open('tests/web/pages/busy_wait.html', 400, 300);
    const blueAt = (x, y) => `(() => { const d = document.getElementById('canvas').getContext('2d').getImageData(${x}, ${y}, 1, 1).data; return d[2] > 120 && d[0] < 100; })()`;
    await h.until(tab, 'the first line', blueAt(150, 50), 5000);
    const frames = await tab.evaluate(() => new Promise((resolve) => {
      let n = 0;
      const start = performance.now();
      const count = () => { ++n; if (performance.now() - start < 1000) requestAnimationFrame(count); else resolve(n); };
      requestAnimationFrame(count);
    }));
    h.check(frames >= 20, `only ${frames} frames painted in a second of the wait`);
    h.check(!(await tab.evaluate(blueAt(250, 120))), 'the second line came before the wait ended');
    await h.until(tab, 'the second line after the wait', blueAt(250, 120), 10000);
    await h.doubleClick(tab, 300, 250);
    await h.messageBox(tab);
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // A program that draws and then sleeps: with each of the sleeps a program
  // may call, what it drew is on the page long before the sleep ends, the page
  // takes input during the sleep, and the keys typed then reach the program.
  // A program that draws and returns from main without a present of its own
  // (at once, or after a busy loop that never gives the browser a turn): the
  // page keeps its last picture, the discs, and says that the program ended.
  async draw_and_end(ctx) {
    for (const how of ['', 'busy']) {
      const tab = await ctx.open(`tests/web/pages/draw_and_end.html${how ? '?' + how : ''}`, 400, 300);
      h.check((await h.exitCode(tab)) === 0, `${how || 'at once'}: exit code is not 0`);
      const notice = await tab.evaluate(() => document.getElementById('korvel-status').textContent);
      h.check(/beendet/.test(notice), `${how || 'at once'}: the page does not say that the program ended: "${notice}"`);
      const p = await h.pixels(tab, 'korvel-last-picture');
      for (const [x, y] of kDrawnProbes.discs) {
        const [r, g, b] = p.at(x, y);
        h.check(r > 200 && g < 60 && b < 60,
          `${how || 'at once'}: the page shows (${r}, ${g}, ${b}) at the disc at (${x}, ${y}), not red`);
      }
    }
  },

  async sleeps(ctx) {
    const sleeps = ['sleep_for', 'sleep_until', 'nanosleep', 'usleep', 'sleep', 'clock_nanosleep',
      'clock_nanosleep_abs', 'thrd_sleep', 'SDL_Delay'];
    for (const how of sleeps) {
      const tab = await ctx.open(`tests/web/pages/draw_then_sleep.html?${how}`, 400, 300,
        { beforeLoad: watchPaint, beforeLoadArg: { probes: kDrawnProbes } });
      await h.until(tab, `the discs on the page (${how})`, () => window.korvelSeen.discs !== undefined, 10000);
      await tab.keyboard.press('KeyA');
      await tab.keyboard.press('KeyB');
      await tab.keyboard.press('KeyC');
      await h.until(tab, `the end of the sleep (${how})`, () => window.korvelSleptAt !== undefined, 10000);
      const t = await tab.evaluate(() => ({
        drawn: window.korvelDrawnAt, seen: window.korvelSeen.discs, slept: window.korvelSleptAt,
        keys: window.korvelKeyTimes,
      }));
      const shownMs = t.seen - t.drawn, sleptMs = t.slept - t.drawn;
      console.log(`${how}: the discs on the page ${shownMs.toFixed(1)} ms after they were drawn; ` +
        `the sleep returned after ${sleptMs.toFixed(0)} ms`);
      h.check(shownMs < 250, `${how}: the discs reached the page only ${shownMs.toFixed(0)} ms after they were drawn`);
      h.check(sleptMs >= 1490, `${how}: the sleep returned after ${sleptMs.toFixed(0)} ms, not 1.5 s`);
      h.check(t.keys.length === 3 && t.keys.every((k) => k < t.slept),
        `${how}: the page handled the keys at ${JSON.stringify(t.keys.map((k) => Math.round(k - t.drawn)))} ms, ` +
        `not during the sleep (which ended at ${Math.round(sleptMs)} ms)`);
      await h.until(tab, `the keys typed during the sleep in the keyboard buffer (${how})`, () => {
        const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 4, 1).data;
        return d[1] === 1 && d[5] === 1 && d[9] === 1;
      }, 10000);
      const p = await h.pixels(tab);
      const got = [0, 1, 2, 3].filter((i) => p.at(i, 0)[1] === 1).map((i) => p.at(i, 0)[0]);
      h.check(JSON.stringify(got) === JSON.stringify([0x61, 0x62, 0x63]),
        `${how}: keyboard buffer ${JSON.stringify(got)}, expected [97,98,99]`);
      await h.doubleClick(tab, 300, 250);
      await h.messageBox(tab);
      await tab.keyboard.press('Enter');
      h.check((await h.exitCode(tab)) === 0, `${how}: exit code is not 0`);
      await tab.close();
    }
  },

  // The sleeps' answers to bad times, as Linux gives them (EINVAL is 28 here),
  // and an absolute time already past, which returns at once (emscripten's
  // own took it for a duration: a past time of the real-time clock slept for
  // some 56 years).
  async sleep_errors(ctx) {
    const tab = await ctx.open('tests/web/pages/sleep_errors.html', 400, 300);
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
    const EINVAL = 28;
    const expected = [
      ['nanosleep_ns_too_big', -1, EINVAL], ['nanosleep_ns_negative', -1, EINVAL],
      ['nanosleep_sec_negative', -1, EINVAL], ['nanosleep_null', -1, EINVAL], ['nanosleep_zero', 0, 0],
      ['clock_nanosleep_ns_too_big', EINVAL, 0], ['clock_nanosleep_thread_clock', EINVAL, 0],
      ['clock_nanosleep_abs_negative', EINVAL, 0], ['clock_nanosleep_abs_past', 0, 0],
      ['clock_nanosleep_abs_zero', 0, 0], ['thrd_sleep_ns_too_big', -2, 0], ['thrd_sleep_zero', 0, 0],
    ].map((c) => c.join(' '));
    const said = ctx.log.filter((l) => /^((clock_)?nanosleep|thrd_sleep)_/.test(l));
    h.check(JSON.stringify(said) === JSON.stringify(expected),
      `the sleeps answered\n  ${said.join('\n  ')}\nnot\n  ${expected.join('\n  ')}`);
  },

  // A program that draws and then reads the terminal (the page asks for each
  // line in a prompt, which keeps it from painting): what was drawn before
  // each read is on the page when the prompt opens, and each line read takes
  // one prompt.
  async terminal_read(ctx) {
    const tab = await ctx.open('tests/web/pages/draw_then_read.html', 400, 300, {
      beforeLoad: watchPaint, beforeLoadArg: { probes: kDrawnProbes, answers: ['erste Zeile', 'zweite'] },
    });
    await h.messageBox(tab); // "Beenden", after both reads
    const r = await tab.evaluate(() => ({ lines: window.korvelLines, prompts: window.korvelPrompts }));
    h.check(JSON.stringify(r.lines) === JSON.stringify(['erste Zeile', 'zweite']),
      `the program read ${JSON.stringify(r.lines)}`);
    h.check(r.prompts.length === 2, `${r.prompts.length} prompts for two lines`);
    h.check(r.prompts[0].includes('discs'), 'the discs were not on the page when the first prompt opened');
    h.check(r.prompts[1].includes('line'), 'the blue line was not on the page when the second prompt opened');
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // Sleeps in a static initialiser and in an exit handler, where the browser
  // cannot be given its turn, still sleep, and the program runs in order.
  async sleep_outside_main(ctx) {
    const tab = await ctx.open('tests/web/pages/sleep_outside_main.html', 400, 300);
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
    const said = ctx.log.filter((l) => / slept|main ran/.test(l));
    const expected = ['the initialiser slept', 'main ran after the initialiser: yes', 'the exit handler slept'];
    h.check(JSON.stringify(said) === JSON.stringify(expected), `the program said ${JSON.stringify(said)}`);
  },

  // A deep recursion that pumps at every level survives the browser's turns.
  async deep_recursion(ctx) {
    const tab = await ctx.open('tests/web/pages/deep_recursion.html', 400, 300);
    await h.until(tab, 'the whole line', () => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(300, 100, 10, 1).data;
      for (let i = 0; i < d.length; i += 4) if (d[i] < 60) return true;
      return false;
    }, 20000);
    await h.doubleClick(tab, 200, 200);
    await h.messageBox(tab);
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  // Numbers take the decimal separator of the browser's language.
  async decimal_separator(ctx) {
    for (const [locale, title] of [['en-US', '2.5 -0.125'], ['de-DE', '2,5 -0,125']]) {
      const tab = await ctx.open('tests/web/pages/number_probe.html', 400, 300, { locale });
      await h.until(tab, `the title "${title}" in ${locale}`, (t) => document.title === t, 10000, title);
      await h.doubleClick(tab, 200, 150);
      await h.messageBox(tab);
      await tab.keyboard.press('Enter');
      h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
    }
  },

  // The README's page for a student (readme.py built it with the README's
  // commands): copied alone into an empty folder and opened from the disk, and
  // served by korvel-serve, it draws its red star, and a double-click and OK end it.
  async readme_page(ctx) {
    const pages = [pathToFileURL(process.env.KORVEL_README_PAGE).href];
    if (process.env.KORVEL_README_URL) pages.push(process.env.KORVEL_README_URL);
    for (const page of pages) {
      const tab = await ctx.open(page, W, H);
      await h.until(tab, `the red star (${page})`, () => {
        const d = document.getElementById('canvas').getContext('2d').getImageData(260, 195, 30, 10).data;
        for (let i = 0; i < d.length; i += 4) if (d[i] > 150 && d[i + 1] < 80 && d[i + 2] < 80) return true;
        return false;
      }, 10000);
      await h.doubleClick(tab, 600, 500);
      const box = await h.messageBox(tab);
      h.check(box.text === 'Beenden', `unexpected box ${JSON.stringify(box)}`);
      await tab.keyboard.press('Enter');
      h.check((await h.exitCode(tab)) === 0, `${page}: exit code is not 0`);
      await tab.close();
    }
  },

  // A program built against the installed package (install.sh): its page
  // draws and ends by itself with exit code 0.
  async installed(ctx) {
    const tab = await ctx.open('hello.html', W, H);
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
    const notice = await tab.evaluate(() => document.getElementById('korvel-status').textContent);
    h.check(/beendet/.test(notice), `the page does not say that the program ended: "${notice}"`);
    h.check(await tab.evaluate(() => document.title) === 'Korvel Version 2.3.2', 'the page has not the window\'s caption');
  },

  // The mouse-drawing example: a line follows the pointer while the left button
  // is down, nothing is drawn while it is up.
  async mouse_drawing(ctx) {
    const tab = await ctx.open('examples/mouse_drawing.html', W, H);
    await tab.mouse.move(100, 100);
    await tab.mouse.down();
    await tab.mouse.move(300, 200, { steps: 20 });
    await tab.mouse.up();
    await tab.mouse.move(600, 400, { steps: 10 });
    const blue = (p, x, y) => {
      for (let dy = -2; dy <= 2; ++dy)
        for (let dx = -2; dx <= 2; ++dx) {
          const [r, g, b] = p.at(x + dx, y + dy);
          if (b > 120 && r < 100 && g < 100) return true;
        }
      return false;
    };
    await h.until(tab, 'the line on the canvas', () => {
      const d = document.getElementById('canvas').getContext('2d').getImageData(198, 148, 5, 5).data;
      for (let i = 0; i < d.length; i += 4) if (d[i + 2] > 120 && d[i] < 100) return true;
      return false;
    }, 10000);
    const p = await h.pixels(tab);
    for (const [x, y] of [[110, 105], [200, 150], [290, 195]]) h.check(blue(p, x, y), `no line at (${x}, ${y})`);
    for (const [x, y] of [[450, 300], [600, 400], [100, 200]]) h.check(!blue(p, x, y), `a line where the button was up, at (${x}, ${y})`);
    await h.doubleClick(tab, 700, 500);
    await h.messageBox(tab);
    await tab.keyboard.press('Space');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },
};

// --- the backend contract's rows for the page (tests/e2e/contract.py) ---

// What a pen drew is on the canvas within this many milliseconds of the
// drawing call's return, judged once a frame as the page paints.
const kContractDrawLimitMs = 20;
const kContractDrawRuns = 5;

// Runs in a page of draw_then_wait before its scripts: notes in
// window.korvelDrawnAt when the program printed "drawn" (its figure's last line
// drawn), and in window.korvelFigureAt the first frame from then on whose canvas
// holds the whole figure: the five discs' centres red, the row's and the
// column's longest red runs exactly the lines' lengths (an end pixel missing
// makes a run one shorter). The figure is tests/e2e/programs/DrawnFigure.h's.
function watchFigure(f) {
  const log = console.log.bind(console);
  console.log = (...args) => {
    if (args[0] === 'drawn' && window.korvelDrawnAt === undefined) window.korvelDrawnAt = performance.now();
    log(...args);
  };
  const red = (d, i) => d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0;
  const longest = (d) => {
    let best = 0, run = 0;
    for (let i = 0; i < d.length; i += 4) { run = red(d, i) ? run + 1 : 0; best = Math.max(best, run); }
    return best;
  };
  const whole = (ctx) => {
    for (const x of f.discX) if (!red(ctx.getImageData(x, f.discY, 1, 1).data, 0)) return false;
    return longest(ctx.getImageData(0, f.rowY, f.colX + 1, 1).data) === f.rowLength &&
      longest(ctx.getImageData(f.colX, 0, 1, f.colY1 + 2).data) === f.colLength;
  };
  const tick = () => {
    const k = window.Module && window.Module.korvel;
    if (window.korvelDrawnAt !== undefined && window.korvelFigureAt === undefined && k && k.ctx && whole(k.ctx)) {
      window.korvelFigureAt = performance.now();
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}
const kFigure = {
  discX: [0, 1, 2, 3, 4].map((i) => 100 + 120 * i), discY: 200,
  rowY: 300, rowLength: 580 - 100 + 1, colX: 640, colY1: 360, colLength: 360 - 240 + 1,
};

// draw_then_wait's figure on the canvas within the limit in one of up to five
// runs (a late frame on a loaded machine is not a fault; a slow present path is
// late every time). `mode`: calls (the program keeps calling the library) or
// sleep (it sleeps, which on a page presents).
async function contractDrawn(ctx, mode) {
  const times = [];
  for (let run = 0; run < kContractDrawRuns; ++run) {
    const tab = await ctx.open(`tests/web/pages/contract_draw_then_wait.html?${mode}`, W, H,
      { beforeLoad: watchFigure, beforeLoadArg: kFigure });
    await h.until(tab, 'the program\'s "drawn" line', () => window.korvelDrawnAt !== undefined, 10000);
    // The probe looks for a second; the program waits 1.5 s after drawing.
    let ms = null;
    try {
      await h.until(tab, 'the whole figure on the canvas', () => window.korvelFigureAt !== undefined, 1000);
      ms = await tab.evaluate(() => Math.max(0, window.korvelFigureAt - window.korvelDrawnAt));
    } catch (e) { /* never: counted below */ }
    console.log(`run ${run + 1}: ${ms === null ? 'not on the canvas within 1 s' : `${ms.toFixed(1)} ms`}`);
    times.push(ms);
    await tab.close();
    if (ms !== null && ms <= kContractDrawLimitMs) break;
  }
  const shown = times.map((t) => (t === null ? 'never' : `${t.toFixed(1)} ms`)).join(', ');
  h.check(times.some((t) => t !== null && t <= kContractDrawLimitMs),
    `not all of the figure (the lines' end pixels included) was on the canvas within ${kContractDrawLimitMs} ms ` +
    `in any of ${times.length} runs: ${shown}`);
  console.log(`on the canvas within ${kContractDrawLimitMs} ms (${shown})`);
}

// The browser's own picture of the page (a screenshot), read back.
let shotFolder = null;
async function screenshot(tab) {
  if (!shotFolder) shotFolder = h.folderWith();
  const file = path.join(shotFolder, 'shot.png');
  await tab.screenshot({ path: file });
  return h.readPng(file);
}

// Where the page's box frame (its grey border, 0x7A7A7A) is on a screenshot:
// the bounding rectangle of its pixels, or null.
function boxOnShot(shot) {
  let left = Infinity, top = Infinity, right = -1, bottom = -1;
  for (let y = 0; y < shot.height; ++y)
    for (let x = 0; x < shot.width; ++x) {
      const [r, g, b] = shot.at(x, y);
      if (r === 0x7A && g === 0x7A && b === 0x7A) {
        left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
  return right < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

// The box on the screenshot is centred on the page (within a pixel, as an odd
// size leaves it), measured there, not taken from what the page announces.
async function expectCentred(tab, what, width = W, height = H) {
  await h.messageBox(tab);
  let found = null;
  const start = Date.now();
  for (;;) {
    found = boxOnShot(await screenshot(tab));
    if (found && Math.abs(found.x + found.width / 2 - width / 2) <= 1 &&
        Math.abs(found.y + found.height / 2 - height / 2) <= 1) return;
    if (Date.now() - start > 5000) break;
  }
  throw new Error(`${what} is not centred on the page: on the screenshot ${found ? JSON.stringify(found) : 'no box frame'}, ` +
    `expected its centre at (${width / 2}, ${height / 2})`);
}

// The program's lines on its standard output (the page's console) so far.
function printed(ctx) { return ctx.log.map((l) => l.trim()); }

async function waitPrinted(ctx, tab, word) {
  const start = Date.now();
  while (!printed(ctx).includes(word)) {
    const code = await tab.evaluate(() => window.korvelExitCode);
    h.check(code === undefined, `the program ended (exit code ${code}) before printing ${word}`);
    h.check(Date.now() - start < 10000, `timed out after 10000 ms waiting for the program's ${word} line`);
    await h.frames(tab, 1);
  }
}

// The box program (tests/programs/box.cpp) up to its box, centred on the page.
async function openBoxProgram(ctx, query = '') {
  const tab = await ctx.open(`tests/web/pages/contract_box.html${query}`, W, H);
  await waitPrinted(ctx, tab, 'BOX');
  return tab;
}

// After the box: READY printed, the box gone from the page and from the
// screenshot, and for 30 frames neither a second box nor the program's end.
async function expectBoxGone(ctx, tab, key) {
  await waitPrinted(ctx, tab, 'READY');
  await h.until(tab, 'the box announced gone', () => window.korvelMessageBox === null, 10000);
  const start = Date.now();
  while (boxOnShot(await screenshot(tab))) {
    h.check(Date.now() - start < 5000, `the box is still on the screenshot 5 s after ${key} dismissed it`);
  }
  await h.frames(tab, 30);
  const [box, code] = await tab.evaluate(() => [window.korvelMessageBox,
    window.korvelExitCode === undefined ? 'running' : window.korvelExitCode]);
  h.check(box === null, `a second box after ${key} dismissed the first: ${JSON.stringify(box)}`);
  h.check(code === 'running', `the program ended (exit code ${code}) after ${key} dismissed its box`);
}

// The contract's keys for a box and the page's names for them.
const kBoxKeys = { Return: 'Enter', KP_Enter: 'NumpadEnter', space: 'Space', Escape: 'Escape' };

const contractCases = {
  contract_drawn_main: (ctx) => contractDrawn(ctx, 'calls'),
  contract_drawn_presenter: (ctx) => contractDrawn(ctx, 'sleep'),

  async contract_escape_box_centred(ctx) {
    const tab = await ctx.open('demo/korvel-demo.html', W, H);
    await waitForMovingBalls(tab);
    await tab.keyboard.press('Escape');
    await expectCentred(tab, 'the Escape message\'s box');
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  async contract_error_box_centred(ctx) {
    const tab = await ctx.open('tests/web/pages/contract_pen_first.html', W, H, { noWindow: true });
    const box = await h.messageBox(tab);
    h.check(box.kind === 'error', `unexpected box ${JSON.stringify(box)}`);
    await expectCentred(tab, 'the error box');
  },

  async contract_error_box_Return(ctx) {
    const tab = await ctx.open('tests/web/pages/contract_pen_first.html', W, H, { noWindow: true });
    await h.messageBox(tab);
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },

  async contract_focus_after_box(ctx) {
    const tab = await openBoxProgram(ctx);
    await h.messageBox(tab);
    await tab.keyboard.press('Enter');
    await expectBoxGone(ctx, tab, 'Enter');
    // Typed without choosing an element: the key goes where the focus is,
    // which must be the page's own again.
    const focused = await tab.evaluate(() => document.activeElement && document.activeElement.id);
    h.check(focused === 'korvel-keyboard', `after the box the focus is on "${focused}", not the page's typing element`);
    await tab.keyboard.press('KeyA');
    const start = Date.now();
    let codes;
    for (;;) {
      const words = printed(ctx);
      codes = words.slice(words.indexOf('READY') + 1);
      if (codes.length) break;
      h.check(Date.now() - start < 10000, 'the key typed after the box never reached the program');
      await h.frames(tab, 1);
    }
    await h.frames(tab, 10);
    const words = printed(ctx);
    codes = words.slice(words.indexOf('READY') + 1);
    h.check(JSON.stringify(codes) === '["97"]', `the keyboard buffer gained ${JSON.stringify(codes)}, expected [97]`);
  },

  // The frame the program drew just before its box is on the screenshot while
  // the box is up: its black band left, right, above and below.
  async contract_drawn_before_box(ctx) {
    const tab = await openBoxProgram(ctx, '?at-once');
    await h.messageBox(tab);
    const spots = [[20, H / 2], [W - 21, H / 2], [W / 4, 20], [W / 4, H - 21]];
    const start = Date.now();
    let missing;
    for (;;) {
      const shot = await screenshot(tab);
      missing = spots.filter(([x, y]) => !isBlack(shot.at(x, y)));
      if (!missing.length && isWhite(shot.at(100, 100))) break;
      h.check(Date.now() - start < 5000,
        `the picture drawn before the box is not on the screenshot while the box is up: ` +
        `no black band at ${JSON.stringify(missing)}, (100, 100) ${shot.at(100, 100)}`);
    }
    h.check((await tab.evaluate(() => window.korvelMessageBox)) !== null, 'the box went by itself');
  },
};
for (const [name, key] of Object.entries(kBoxKeys)) {
  // A MessageDlg box centred on the page, dismissed by the key; the program
  // goes on without a second box.
  contractCases[`contract_box_${name}`] = async (ctx) => {
    const tab = await openBoxProgram(ctx);
    await expectCentred(tab, 'the MessageDlg box');
    await tab.keyboard.press(key);
    await expectBoxGone(ctx, tab, key);
  };
}
Object.assign(cases, contractCases);

// The error box of a program without a window (tests/programs/pen_first.cpp):
// on the screenshot its face, its error icon and its text, on the empty page.
const kBoxFace = [0xF0, 0xF0, 0xF0], kIconRed = [0xE8, 0x11, 0x23];
const kCaptionBar = 1 + 22; // the frame's top line and the title bar, above the box's body
function errorBoxUnreadable(shot, found, width, height) {
  const same = (c, want) => c.every((v, i) => Math.abs(v - want[i]) <= 8);
  let face = 0, red = 0, ink = 0, all = 0;
  for (let y = found.y + kCaptionBar; y < found.y + found.height - 1; ++y)
    for (let x = found.x + 1; x < found.x + found.width - 1; ++x) {
      const c = shot.at(x, y);
      ++all;
      if (same(c, kBoxFace)) ++face;
      else if (same(c, kIconRed)) ++red;
      else if (isBlack(c)) ++ink;
    }
  if (face * 2 < all) return `the box's body shows its face in only ${face} of ${all} pixels`;
  if (red < 200) return `the box shows ${red} pixels of the error icon's red`;
  if (ink < 300) return `the box shows ${ink} text pixels: its text is missing`;
  const outside = [[2, 2], [width - 3, 2], [2, height - 3], [width - 3, height - 3]]
    .filter(([x, y]) => !isWhite(shot.at(x, y)));
  if (outside.length) return `the page around the box is not white at ${JSON.stringify(outside)}`;
  return null;
}

// How a box is dismissed: each of the contract's keys, a click on OK and one
// on the close button.
const kErrorBoxDismissals = [
  ...Object.values(kBoxKeys).map((key) => [key, (tab) => tab.keyboard.press(key)]),
  ['a click on OK', (tab, box) => h.clickVisible(tab, box.ok, W, H)],
  ['a click on the close button', (tab, box) => h.clickVisible(tab, box.close, W, H)],
];

Object.assign(cases, {
  // A program that makes a pen before any window: its error box is on the
  // canvas, readable and centred on the page (also once the page changes
  // size); a key that does not dismiss it leaves it up; each way of
  // dismissing it ends the program with exit code 0, the box gone.
  async error_box(ctx) {
    const page = 'tests/web/pages/contract_pen_first.html';
    for (const [how, dismiss] of kErrorBoxDismissals) {
      const tab = await ctx.open(page, W, H, { noWindow: true });
      const box = await h.messageBox(tab);
      h.check(box.kind === 'error' && box.caption === 'Fehler' && box.text.length > 0,
        `unexpected box ${JSON.stringify(box)}`);
      if (how === 'Enter') {
        await expectCentred(tab, 'the error box');
        const start = Date.now();
        for (;;) {
          const shot = await screenshot(tab);
          const found = boxOnShot(shot);
          const problem = found ? errorBoxUnreadable(shot, found, W, H) : 'no box frame on the screenshot';
          if (!problem) break;
          h.check(Date.now() - start < 5000, problem);
        }
        await tab.setViewport({ width: 800, height: 600 });
        await expectCentred(tab, 'the error box on the smaller page', 800, 600);
        await tab.setViewport({ width: W, height: H });
        await expectCentred(tab, 'the error box on the page of its first size');
      }
      await tab.keyboard.press('KeyA');
      await h.frames(tab, 5);
      h.check((await tab.evaluate(() => window.korvelExitCode)) === undefined, `${how}: the program ended before its box was dismissed`);
      h.check((await tab.evaluate(() => window.korvelMessageBox)) !== null, `${how}: the box went at the key A`);
      const up = await tab.evaluate(() => window.korvelMessageBox);
      await dismiss(tab, up);
      h.check((await h.exitCode(tab)) === 0, `${how}: exit code is not 0`);
      h.check((await tab.evaluate(() => window.korvelMessageBox)) === null, `${how}: the box is still announced`);
      // The empty page again where the box was, and around it (the status line
      // at the top aside).
      const after = await screenshot(tab);
      let left = 0;
      for (let y = up.y; y < up.y + up.height; ++y)
        for (let x = up.x; x < up.x + up.width; ++x) if (!isWhite(after.at(x, y))) ++left;
      h.check(!left, `${how}: ${left} pixels of the box are still on the page after the program ended`);
      const dark = [[2, H - 3], [W - 3, H - 3]].filter(([x, y]) => !isWhite(after.at(x, y)));
      h.check(!dark.length, `${how}: after the box the page is not white at ${JSON.stringify(dark)}`);
      await tab.close();
    }
  },

  // A box before any window, then the window (tests/web/programs/
  // box_before_window.cpp): the window takes the canvas again, on the page and
  // with the keys; the key that dismissed the box is not the window's.
  async box_before_window(ctx) {
    const tab = await ctx.open('tests/web/pages/box_before_window.html', W, H, { noWindow: true });
    await expectCentred(tab, 'the box before the window');
    await tab.keyboard.press('Enter');
    await waitPrinted(ctx, tab, 'READY');
    await h.until(tab, 'the window on the canvas', (w, hh) => {
      const c = document.getElementById('canvas');
      return c.width === w && c.height === hh && getComputedStyle(c).display !== 'none' &&
        !window.korvelMessageBox;
    }, 10000, W, H);
    const start = Date.now();
    for (;;) {
      const shot = await screenshot(tab);
      if (isBlack(shot.at(150, 150)) && isWhite(shot.at(300, 300))) break;
      h.check(Date.now() - start < 5000,
        `the window's square is not on the page: (150, 150) ${shot.at(150, 150)}, (300, 300) ${shot.at(300, 300)}`);
    }
    await tab.keyboard.press('KeyA');
    const codes = () => { const w = printed(ctx); return w.slice(w.indexOf('READY') + 1); };
    const typed = Date.now();
    while (!codes().length) {
      h.check(Date.now() - typed < 10000, 'the key typed in the window never reached the program');
      await h.frames(tab, 1);
    }
    await h.frames(tab, 10);
    h.check(JSON.stringify(codes()) === '["97"]', `the keyboard buffer gained ${JSON.stringify(codes())}, expected [97]`);
    await h.doubleClick(tab, 500, 400);
    const beenden = await h.messageBox(tab);
    h.check(beenden.text === 'Beenden', `unexpected box ${JSON.stringify(beenden)}`);
    await tab.keyboard.press('Enter');
    h.check((await h.exitCode(tab)) === 0, 'exit code is not 0');
  },
});

const name = process.argv[2];
if (!cases[name]) {
  console.error(`usage: node run.cjs CASE (one of: ${Object.keys(cases).join(', ')})`);
  process.exit(2);
}
h.runCase(name, cases[name]);
