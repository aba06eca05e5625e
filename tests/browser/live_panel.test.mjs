// The live panel in Debian's chromium, headless, driven by playwright-core:
// the page shows the gauges the bench draws, clicks reach their areas, the
// side panel's switches reach the gauges, each gauge in the page is the
// stored picture, and a session recorded through the page replays; on a
// phone, a tablet, a desktop, a kiosk screen and at true size; the wheel,
// dragging, touch and keys over tuning areas and the bench's own knobs; the
// areas overlay, night lighting, the flight's controls, a click drawn at
// once, pictures fetched only when their pixels change, and the small faults
// once found (each case names the one it keeps out).
//
// Settings (environment): AVSTACK_BENCH the avstack-bench to serve with,
// AVSTACK_MODULE the module, AVSTACK_DIFF_MODULE_DIR diff's fixture modules
// (tests/fixtures/diff_module), AVSTACK_SOURCE_DIR the source tree,
// AVSTACK_OUTPUT_DIR where screenshots go, AVSTACK_CHROMIUM the browser
// (default: `chromium` on PATH). A missing browser fails; nothing is skipped.
import { test, before, after } from 'node:test';
import { EventEmitter } from 'node:events';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const bench = required('AVSTACK_BENCH');
const moduleFile = required('AVSTACK_MODULE');
// The Windows bench runs under its emulator, which passes no Ctrl-C on to it
// through pipes: it is ended by SIGTERM instead.
const runner = process.env.AVSTACK_BENCH_RUNNER || null;
const stopSignal = runner ? 'SIGTERM' : 'SIGINT';
// Runs the bench's command line to its end, as the native bench or under the runner.
const runBench = (args, options) => spawnSync(runner ?? bench, [...(runner ? [bench] : []), ...args], options);
const sourceDir = required('AVSTACK_SOURCE_DIR');
const outputDir = process.env.AVSTACK_OUTPUT_DIR || mkdtempSync(path.join(tmpdir(), 'avstack-browser-'));
mkdirSync(outputDir, { recursive: true });

// The picture tests' named tolerance (tests/unit/picture_test.cpp).
const PixelTolerance = 3;
const OutlierPixels = 4;

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name a file; the test command sets it`);
  return value;
}

function findChromium() {
  if (process.env.AVSTACK_CHROMIUM) return process.env.AVSTACK_CHROMIUM;
  for (const directory of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(directory, 'chromium');
    if (existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not on PATH: install Debian\'s chromium (scripts/packages.sh does) or set AVSTACK_CHROMIUM');
}

// ------------------------------------------------------------------ the bench

// Starts `avstack-bench serve` on a free port; resolves once it listens, with
// its address (`url`) and the printed control and view-only addresses. Under
// Wine, a start that Wine itself failed (its client lost the wineserver, as
// now and then when many Wine processes start and end at once) is tried
// again, twice at most, as cmake/wine-test.sh does for the unit tests; any
// failure of the bench's own fails at once.
async function serve(args = [], module = moduleFile) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startServe(args, module);
    } catch (error) {
      if (!runner || attempt === 3 || !/^wine client error:/m.test(error.message)) throw error;
      console.error(`serve: Wine failed the start; trying again (${attempt + 1} of 3):\n${error.message}`);
    }
  }
}

// Each port's control token, as serve last printed it: open() shows it.
const controlTokens = new Map();

function startServe(args, module) {
  const child = spawn(runner ?? bench, [...(runner ? [bench] : []), 'serve', '--module', module, '--port', '0', ...args],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const listening = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`serve did not listen within 20 s:\n${output}`)), 20000);
    const read = (chunk) => {
      output += chunk;
      const control = output.match(/live panel: (http:\/\/127\.0\.0\.1:(\d+)\/)\?token=([0-9a-f]{32})\r?\n/);
      const view = output.match(/live panel, view only: http:\/\/127\.0\.0\.1:\d+\/\?token=([0-9a-f]{32})\r?\n/);
      if (control && view) {
        clearTimeout(timer);
        controlTokens.set(Number(control[2]), control[3]);
        resolve({ url: control[1], port: Number(control[2]), control: control[3], view: view[1] });
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    exited.then(({ code }) => reject(new Error(`serve ended with ${code} before listening:\n${output}`)));
  });
  return listening.then((address) => ({
    ...address,
    output: () => output,
    async stop() {
      child.kill(stopSignal);
      return exited;
    },
  }));
}

// ------------------------------------------------------------------ the browser

let context;
let userData;
let devices; // a browser of its own for other screens: size, pixel ratio and touch are a context's
const TabletName = 'avstack-panel.test';
const BrowserArguments = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                          '--disable-background-networking', '--disable-component-update', '--disable-sync'];

before(async () => {
  userData = mkdtempSync(path.join(tmpdir(), 'avstack-chromium-'));
  context = await chromium.launchPersistentContext(userData, {
    executablePath: findChromium(),
    headless: true,
    // Root (as CI runs) has no user namespace sandbox for chromium.
    chromiumSandbox: process.getuid?.() !== 0,
    args: [...BrowserArguments,
           // A tablet's name for this machine, kept on loopback.
           `--host-resolver-rules=MAP ${TabletName} 127.0.0.1`],
    viewport: { width: 1400, height: 950 },
    deviceScaleFactor: 1,
    acceptDownloads: true,
  });
});

after(async () => {
  await context?.close();
  await devices?.close();
  rmSync(userData, { recursive: true, force: true });
});

// A screen: its size in CSS pixels, device pixels to each, and whether it is touched.
async function screenOf({ width, height, scale = 1, touch = false }) {
  devices ??= await chromium.launch({ executablePath: findChromium(), headless: true,
                                      chromiumSandbox: process.getuid?.() !== 0, args: BrowserArguments });
  return devices.newContext({ viewport: { width, height }, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
}

// Opens the page and waits until each gauge it shows has its picture. An
// address without a token takes its bench's control token, as the printed one does.
async function open(url, where = context) {
  const page = await where.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.posts = tellPosts(page);
  const address = new URL(url);
  if (!address.searchParams.has('token') && controlTokens.has(Number(address.port)))
    address.searchParams.set('token', controlTokens.get(Number(address.port)));
  await page.goto(address.href);
  await page.waitForFunction(() => window.__live?.ready && window.__live.state &&
    [...document.querySelectorAll('.gauge[data-gauge]:not(.foreign)')].every((box) => window.__live.shown[box.dataset.gauge]));
  page.problems = problems;
  return page;
}

// Tells what the page posts, by HTTP or over the hands socket, from its start:
// ('sent', path) and ('answered', path, body).
function tellPosts(page) {
  const posts = new EventEmitter();
  page.on('request', (request) => {
    if (request.method() === 'POST') posts.emit('sent', new URL(request.url()).pathname);
  });
  page.on('response', async (response) => {
    if (response.request().method() === 'POST')
      posts.emit('answered', new URL(response.url()).pathname, await response.json().catch(() => null));
  });
  page.on('websocket', (socket) => {
    const owed = []; // the paths of the messages sent, answered in order
    socket.on('framesent', ({ payload }) => {
      const sent = JSON.parse(String(payload)).post;
      owed.push(sent);
      posts.emit('sent', sent);
    });
    socket.on('framereceived', ({ payload }) => {
      const bytes = Buffer.from(payload);
      const head = JSON.parse(bytes.subarray(4, 4 + bytes.readUInt32LE(0)).toString());
      posts.emit('answered', owed.shift(), head.body);
    });
  });
  return posts;
}

// What a page opened by open() posts to a path from now: `count` sent, `answers` their bodies.
function watchPosts(page, path) {
  const watched = { count: 0, answers: [] };
  page.posts.on('sent', (sent) => { if (sent === path) ++watched.count; });
  page.posts.on('answered', (answered, body) => { if (answered === path) watched.answers.push(body); });
  return watched;
}

const value = (page, id) => page.evaluate((id) => window.__live.state.values[id], id);

// A finger on the screen, moved in steps, through the browser's own touch input.
async function touchDrag(page, from, to, steps = 10) {
  const session = await page.context().newCDPSession(page);
  const point = (i) => ({ x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps });
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point(0)] });
  for (let i = 1; i <= steps; ++i) await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point(i)] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
}

// The page's screenshot, kept for the README's pictures and for looking at.
const shoot = (page, name, options = {}) => page.screenshot({ path: path.join(outputDir, `${name}.png`), ...options });

// The page point over gauge pixel (x, y) of a placement.
async function pointOf(page, gauge, x, y) {
  return page.evaluate(({ gauge, x, y }) => {
    const box = document.querySelector(`.gauge[data-gauge="${gauge}"]`);
    const slot = window.__live.layout.gauges.find((slot) => slot.name === gauge);
    const rect = box.getBoundingClientRect();
    return { x: rect.left + ((x + 0.5) / slot.pixel_width) * rect.width,
             y: rect.top + ((y + 0.5) / slot.pixel_height) * rect.height };
  }, { gauge, x, y });
}

async function clickGauge(page, gauge, x, y, button = 'left') {
  const point = await pointOf(page, gauge, x, y);
  await page.mouse.click(point.x, point.y, { button });
}

async function shown(page, gauge) {
  return page.evaluate(async (gauge) => (await window.__live.fetch(`/api/gauges/${gauge}`)).json(), gauge);
}

function texts(gaugeShown) {
  return gaugeShown.elements.filter((element) => element.kind === 'string').map((element) => element.text);
}

async function until(what, check, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// ------------------------------------------------------------------ the tests

test('the page shows the eight gauges of the stack', async () => {
  const server = await serve();
  try {
    const page = await open(server.url);
    const pictures = await page.$$eval('.gauge canvas.picture', (canvases) =>
      canvases.map((canvas) => ({ name: canvas.getAttribute('aria-label'), width: canvas.width })));
    assert.equal(pictures.length, 8);
    assert.deepEqual(pictures.map((picture) => picture.name).sort(),
      ['FuelFlow', 'RadioAdf', 'RadioAudio', 'RadioCom1Nav1', 'RadioCom1Nav1_1', 'RadioCom2Nav2', 'RadioDME',
       'RadioTrans']);
    for (const picture of pictures) assert.ok(picture.width > 100, `${picture.name} is drawn`);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    const stopped = await server.stop();
    // Under the emulator the bench is ended, not stopped: its Ctrl-C does not reach it.
    if (!runner) {
      assert.equal(stopped.code, 0, server.output());
      assert.match(server.output(), /live panel: stopped/);
    }
  }
});

test('clicks, hovering and the switches reach the gauges', async (t) => {
  const server = await serve();
  const page = await open(server.url);
  t.after(async () => { await page.close(); await server.stop(); });

  await t.test('the LCD radio\'s COM transfer swaps its texts and the log shows 0x10344', async () => {
    const before = texts(await shown(page, 'RadioCom1Nav1'));
    assert.deepEqual(before.slice(0, 2), ['118.50', '120.00']);
    await clickGauge(page, 'RadioCom1Nav1', 100, 85);
    await until('the swapped texts', async () => {
      const now = texts(await shown(page, 'RadioCom1Nav1'));
      return now[0] === '120.00' && now[1] === '118.50';
    });
    await until('the event in the log', () => page.locator('#events tbody tr', { hasText: '0x10344' }).count());
    const row = await page.locator('#events tbody tr', { hasText: '0x10344' }).first().innerText();
    assert.match(row, /COM1 transfer/);
    assert.match(row, /COM1 active 118\.500 → 120\.000 MHz/);
  });

  await t.test('a click on the ADF tens digit steps the frequency', async () => {
    const version = await page.evaluate(() => window.__live.shown.RadioAdf.version);
    await clickGauge(page, 'RadioAdf', 170, 20); // the upper half: up by 10 kHz
    await until('1355.5 kHz', () => page.evaluate(() => window.__live.state.values.adf === 1355.5));
    await until('the new picture', () => page.evaluate((v) => window.__live.shown.RadioAdf.version > v, version));
    assert.equal(texts(await shown(page, 'RadioAdf'))[0], '1355.5');
    await clickGauge(page, 'RadioAdf', 170, 50); // the lower half: down again
    await until('1345.5 kHz', () => page.evaluate(() => window.__live.state.values.adf === 1345.5));
  });

  await t.test('hovering shows the area\'s cursor and tooltip', async () => {
    const up = await pointOf(page, 'RadioAdf', 170, 20);
    await page.mouse.move(up.x, up.y);
    assert.equal(await page.$eval('.gauge[data-gauge="RadioAdf"]', (box) => box.style.cursor), 'zoom-in');
    assert.match(await page.$eval('#tooltip', (tip) => (tip.hidden ? '' : tip.textContent)), /ADF frequency/);
    const button = await pointOf(page, 'FuelFlow', 130, 343);
    await page.mouse.move(button.x, button.y);
    assert.equal(await page.$eval('.gauge[data-gauge="FuelFlow"]', (box) => box.style.cursor), 'pointer');
  });

  await t.test('switching SW_DME_ON off blanks the DME', async () => {
    await page.click('[data-control="SW_DME_ON"] button:text-is("off")');
    await until('blank DME texts', async () => texts(await shown(page, 'RadioDME')).every((text) => text === ''));
    await page.click('[data-control="SW_DME_ON"] button:text-is("on")');
    await until('the DME back', async () => texts(await shown(page, 'RadioDME'))[0] !== '');
  });

  await t.test('TST is held while pressed, then the knob is back at ALT (it used to stay at TST)', async () => {
    const knob = async () => (await shown(page, 'RadioTrans')).elements.find((e) => e.pictures === 5).value;
    const tst = page.locator('[data-control="SW_TRANS_POS"] button:text-is("TST")');
    const box = await tst.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await until('the knob at TST', async () => (await knob()) === 4);
    assert.equal(await value(page, 'SW_TRANS_POS'), 4);
    await page.mouse.up();
    await until('SW_TRANS_POS back at ALT', async () => (await value(page, 'SW_TRANS_POS')) === 3);
    await until('the knob back at ALT', async () => (await knob()) === 3);
  });

  await t.test('a value no host would send is refused with its reason, sent once, and the reason goes with a good value',
    async () => {
      const posts = watchPosts(page, '/api/controls/com1_standby');
      const input = '[data-control="com1_standby"] input', error = '[data-control="com1_standby"] .error';
      await page.fill(input, '140');
      await page.press(input, 'Enter');
      await until('the reason', () => page.locator(error).innerText());
      assert.match(await page.locator(error).innerText(), /118 to 136\.975 MHz/);
      await page.waitForTimeout(200);
      assert.equal(posts.count, 1, 'Enter sends the value once (it used to send it twice)');
      // The value shown again: nothing to send, and the reason goes (it used to stay).
      await page.fill(input, await page.evaluate(() => window.__live.state.values.com1_standby.toFixed(3)));
      await page.press(input, 'Enter');
      await until('no reason', async () => (await page.locator(error).innerText()) === '');
      await page.fill(input, '140');
      await page.press(input, 'Enter');
      await until('the reason again', () => page.locator(error).innerText());
      await page.fill(input, '121.5');
      await page.press(input, 'Enter');
      await until('121.5 MHz', async () => (await value(page, 'com1_standby')) === 121.5);
      assert.equal(await page.locator(error).innerText(), '');
      assert.doesNotMatch((await page.locator(input).getAttribute('class')) || '', /bad/);
      assert.equal(posts.count, 3);
    });

  await t.test('the inner marker keys its 3000 Hz tone once unmuted', async () => {
    await page.click('[data-control="marker"] button:text-is("I")');
    await until('the inner marker', () => page.evaluate(() => window.__live.state.values.marker === 3));
    assert.equal(await page.evaluate(() => window.__live.tones.playing), null); // muted at first
    await page.click('#sound');
    const playing = await page.evaluate(() => window.__live.tones.playing);
    assert.equal(playing.frequency, 3000);
    assert.equal(playing.name, 'inner');
  });

  await t.test('the page after these, for the README', async () => {
    await page.click('#switches-section summary'); // folded, so that the logs show
    await page.click('#simulation-section summary');
    await page.mouse.move(0, 0);
    await page.waitForTimeout(300);
    await shoot(page, 'live-panel');
    await page.click('#switches-section summary');
    await page.click('#simulation-section summary');
  });

  await t.test('the built-in flight starts and stops from the page', async () => {
    // With its own radios: kept, NAV1 would stay on 108.95, where no station is, and the DME read nothing.
    await page.uncheck('#keep-radios');
    await page.click('#flight');
    await until('the flight', () => page.evaluate(() => window.__live.state.flight.running));
    const first = await page.evaluate(() => window.__live.state.values.dme1_distance);
    await until('the DME distance falling', () =>
      page.evaluate((first) => window.__live.state.values.dme1_distance < first - 0.005, first));
    await page.click('#flight');
    await until('the flight stopped', () => page.evaluate(() => !window.__live.state.flight.running));
  });

  assert.deepEqual(page.problems, []);
});

test('a panel.cfg layout puts the gauges where it says', async () => {
  const config = path.join(sourceDir, 'tests', 'panels', 'sizes_and_foreign_gauges.cfg');
  const server = await serve(['--panel', config]);
  try {
    // A screen of the window's own size: one CSS pixel per panel unit.
    const page = await open(`${server.url}?width=640&height=420&controls=0`);
    const boxes = await page.$$eval('.gauge', (elements) => {
      const stage = document.querySelector('.stage').getBoundingClientRect();
      return elements.map((element) => {
        const rect = element.getBoundingClientRect();
        return { name: element.dataset.gauge, text: element.textContent, x: rect.left - stage.left,
                 y: rect.top - stage.top, width: rect.width, height: rect.height };
      });
    });
    const expected = [
      ['RadioAdf', 10, 10, 300, 300 * 149 / 600], // height from the gauge's aspect
      ['RadioDME', 10, 100, 300, 120],
      ['FuelFlow', 330, 10, 205, null],            // its default size wide
      ['Clocks!Digital Clock', 330, 240, 140, 60],  // another file's gauge: an outlined box
      ['attitude!Horizon', 10, 240, 100, 100],
      ['Very_Long_Gauge_File_Name!AndAnEvenLongerGaugeName', 120, 240, 180, 40],
    ];
    assert.equal(boxes.length, expected.length);
    expected.forEach(([name, x, y, width, height], i) => {
      const box = boxes[i];
      assert.equal(box.name, name);
      // Edges fall on device pixels: half a pixel from the exact size at most.
      assert.ok(Math.abs(box.x - x) <= 0.5 && Math.abs(box.y - y) <= 0.5, `${name} at (${box.x}, ${box.y})`);
      assert.ok(Math.abs(box.width - width) <= 0.5, `${name} ${box.width} wide`);
      if (height !== null) assert.ok(Math.abs(box.height - height) <= 0.5, `${name} ${box.height} high`);
    });
    assert.equal(boxes[3].text, 'Clocks!Digital Clock');
    assert.equal(await page.$$eval('.gauge canvas.picture', (canvases) => canvases.filter((canvas) => canvas.width > 0).length), 3);
    await page.screenshot({ path: path.join(outputDir, 'live-panel-cfg.png') });
    await page.close();
  } finally {
    await server.stop();
  }
});

// Kept out: other files' labels broken inside words and clipped to fragments
// with no tooltip; a window's gauges shown past its edges, which render
// cuts; warnings of the layout nowhere.
test('a busy window of other files\' gauges: labels whole at their words, the window cut at its edges as render cuts it, its warnings told', async () => {
  const server = await serve(['--panel', path.join(sourceDir, 'tests', 'panels', 'busy_window.cfg')]);
  try {
    // Told after the addresses.
    await until('the warnings', () => /busy_window\.cfg:37: /.test(server.output()));
    assert.match(server.output(), /live panel: warning: [^\n]*busy_window\.cfg:34: Trim!Elevator Trim Wheel gives no size, [^\n]*100 x 100 box\r?\n/);
    assert.match(server.output(), /live panel: warning: [^\n]*busy_window\.cfg:37: Hobbs!Hour Meter lies outside the window \(1024 x 600\)/);
    // One CSS pixel per panel unit, with room past the window's right edge.
    const page = await open(`${server.url}?width=1024&height=600&controls=0`);
    assert.equal(await page.$eval('#reload', (note) => note.classList.contains('warned') && note.textContent),
                 await page.evaluate(() => window.__live.state.reload.text));
    assert.match(await page.$eval('#reload', (note) => note.textContent), /^laid out .*busy_window\.cfg; warning: .*:34: Trim!/);

    const labels = await page.$$eval('.gauge.foreign', (boxes) => boxes.map((box) => {
      const label = box.querySelector('.label');
      const rect = box.getBoundingClientRect(), inner = label.getBoundingClientRect();
      // A word that the line breaks inside has more than one rectangle.
      const broken = [];
      for (const node of label.querySelectorAll('span')) {
        const text = node.firstChild;
        for (const match of text.data.matchAll(/[^ ]+/g)) {
          const range = document.createRange();
          range.setStart(text, match.index);
          range.setEnd(text, match.index + match[0].length);
          if (range.getClientRects().length !== 1) broken.push(match[0]);
        }
      }
      return { name: box.dataset.gauge, title: box.title, text: box.textContent, broken,
               size: parseFloat(label.style.fontSize),
               inside: inner.left >= rect.left - 0.5 && inner.right <= rect.right + 0.5 &&
                       inner.top >= rect.top - 0.5 && inner.bottom <= rect.bottom + 0.5 };
    }));
    assert.equal(labels.length, 27);
    for (const label of labels) {
      assert.equal(label.title, label.name, 'the full name is the tooltip');
      assert.equal(label.text, label.name);
      assert.deepEqual(label.broken, [], `${label.name}: no word broken`);
      // The one past the window's edge is centred in its whole box, as render centres it.
      if (label.name !== 'Warnings!Annunciator Panel' && label.name !== 'Hobbs!Hour Meter')
        assert.ok(label.inside, `${label.name} fits its box`);
    }
    const sizeOf = (name) => labels.find((label) => label.name === name).size;
    assert.equal(sizeOf('SixPack!Airspeed Indicator'), 14, 'a large box: render\'s size, unshrunk');
    assert.ok(sizeOf('Navigation!Course Deviation Indicator With Glideslope') >= 12, 'wrapped, not shrunk to a fragment');
    assert.ok(sizeOf('Switches!Pitot Heat') >= 9, 'a box 80 x 30 still reads');

    // The window ends at its edges: Warnings!Annunciator Panel (900 to 1100) is seen to 1024 and no further, and
    // Hobbs!Hour Meter, wholly outside, not at all.
    const seen = await page.evaluate(() => {
      const stage = document.querySelector('.stage').getBoundingClientRect();
      const at = (x, y) => document.elementFromPoint(stage.left + x, stage.top + y)?.closest('.gauge')?.dataset.gauge ?? null;
      return { inside: at(1020, 530), past: at(1030, 530), outside: at(1130, 220) };
    });
    assert.deepEqual(seen, { inside: 'Warnings!Annunciator Panel', past: null, outside: null });
    await page.screenshot({ path: path.join(outputDir, 'live-panel-busy-window.png') });
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
  }
});

// Where a gauge's box stands on the stage, in CSS pixels.
async function boxOf(page, name) {
  return page.$eval(`.gauge[data-gauge="${name}"]`, (element) => {
    const stage = document.querySelector('.stage').getBoundingClientRect();
    const rect = element.getBoundingClientRect();
    return { x: rect.left - stage.left, y: rect.top - stage.top, width: rect.width };
  });
}

function near(actual, expected, what) {
  for (const key of Object.keys(expected))
    assert.ok(Math.abs(actual[key] - expected[key]) < 0.5, `${what}: ${key} ${actual[key]}, not ${expected[key]}`);
}

test('an aircraft\'s panel.cfg: its window over its bitmap and its virtual-cockpit texture, clickable', async (t) => {
  const config = path.join(sourceDir, 'tests', 'panels', 'aircraft_window.cfg');

  await t.test('the window, 640 units wide and as tall as its bitmap makes it', async () => {
    const server = await serve(['--panel', config]);
    try {
      const page = await open(`${server.url}?width=640&height=400&controls=0`);
      assert.deepEqual(await page.evaluate(() => [window.__live.layout.width, window.__live.layout.height]), [640, 400]);
      // Fetched with the token and shown from memory: no picture's address carries the token.
      await until('the background shown', () => page.$eval('.stage', (stage) =>
        /^url\("blob:/.test(getComputedStyle(stage).backgroundImage)));
      const size = await page.evaluate(async () => {
        const image = new Image();
        image.src = getComputedStyle(document.querySelector('.stage')).backgroundImage.match(/^url\("(.+)"\)$/)[1];
        await image.decode();
        return [image.naturalWidth, image.naturalHeight];
      });
      assert.deepEqual(size, [640, 400]);
      near(await boxOf(page, 'RadioAdf'), { x: 20, y: 210, width: 300 }, 'RadioAdf');
      await clickGauge(page, 'RadioAdf', 170, 20); // the tens digit's upper half: up by 10 kHz
      await until('1355.5 kHz', () => page.evaluate(() => window.__live.state.values.adf === 1355.5));
      await page.screenshot({ path: path.join(outputDir, 'live-panel-aircraft-window.png') });
      assert.deepEqual(page.problems, []);
      await page.close();
    } finally {
      await server.stop();
    }
  });

  await t.test('the virtual cockpit\'s texture at its pixel_size', async () => {
    const server = await serve(['--panel', config, '--vcockpit', '01']);
    try {
      const page = await open(`${server.url}?width=512&height=256&controls=0`);
      assert.deepEqual(await page.evaluate(() => [window.__live.layout.width, window.__live.layout.height]), [512, 256]);
      near(await boxOf(page, 'RadioCom1Nav1'), { x: 5, y: 75, width: 240 }, 'RadioCom1Nav1'); // size_mm halved
      assert.deepEqual(texts(await shown(page, 'RadioCom1Nav1')).slice(0, 2), ['118.50', '120.00']);
      await clickGauge(page, 'RadioCom1Nav1', 100, 85); // the COM transfer
      await until('the swapped texts', async () => {
        const now = texts(await shown(page, 'RadioCom1Nav1'));
        return now[0] === '120.00' && now[1] === '118.50';
      });
      await page.screenshot({ path: path.join(outputDir, 'live-panel-aircraft-vcockpit.png') });
      assert.deepEqual(page.problems, []);
      await page.close();
    } finally {
      await server.stop();
    }
  });
});

// One case of each gauge from the picture tests: the scenario stored beside
// its picture (tests/pictures/NAME.scn), served as the picture test runs it.
const PictureCases = [
  ['transponder.altitude_reply_dark', 'RadioTrans'],
  ['dme.readings', 'RadioDME'],
  ['audio.middle_marker', 'RadioAudio'],
  ['drum_radio.com1_nav1', 'RadioCom1Nav1_1'],
  ['drum_radio.com2_on_nav2_off', 'RadioCom2Nav2'],
  ['adf.on', 'RadioAdf'],
  ['lcd_radio.released', 'RadioCom1Nav1'],
  ['fuel_flow.used', 'FuelFlow'],
];

test('each gauge in the page is the stored picture', async (t) => {
  const stored = (name, extension) => path.join(sourceDir, 'tests', 'pictures', `${name}.${extension}`);
  for (const [name, gauge] of PictureCases) {
    await t.test(name, async () => {
      const server = await serve(['--paused', stored(name, 'scn')]);
      try {
        const page = await open(`${server.url}?gauge=${gauge}`);
        const shot = await page.locator(`.gauge[data-gauge="${gauge}"]`).screenshot();
        const picture = readFileSync(stored(name, 'png'));
        const comparison = await page.evaluate(compareOverWhite,
          { shot: shot.toString('base64'), stored: picture.toString('base64'), tolerance: PixelTolerance });
        if (!comparison.sameSize || comparison.outliers > OutlierPixels)
          writeFileSync(path.join(outputDir, `${name}.actual.png`), shot);
        assert.ok(comparison.sameSize, `${name}: ${comparison.size} in the page`);
        assert.ok(comparison.outliers <= OutlierPixels,
          `${name}: ${comparison.outliers} pixels beyond ${PixelTolerance} (largest ${comparison.largest}); ` +
          `the page's picture is in ${outputDir}`);
        await page.close();
      } finally {
        await server.stop();
      }
    });
  }
});

// Runs in the page: both pictures over white, channel by channel.
async function compareOverWhite({ shot, stored, tolerance }) {
  const pixels = async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.fillStyle = 'white';
    context.fillRect(0, 0, image.width, image.height);
    context.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
  };
  const a = await pixels(shot), b = await pixels(stored);
  const size = `${a.width} x ${a.height}, stored ${b.width} x ${b.height}`;
  if (a.width !== b.width || a.height !== b.height) return { sameSize: false, size };
  let outliers = 0, largest = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) worst = Math.max(worst, Math.abs(a.data[i + c] - b.data[i + c]));
    largest = Math.max(largest, worst);
    if (worst > tolerance) ++outliers;
  }
  return { sameSize: true, size, outliers, largest };
}

test('a tablet opens the panel by its tokened address; the view-only address shows but does not change', async () => {
  const server = await serve(['--bind', '0.0.0.0']);
  try {
    assert.match(server.output(), /warning: bound to 0\.0\.0\.0, beyond this machine/);
    const base = `http://${TabletName}:${server.port}/`;
    // Without the token the machine's LAN name is refused, as loopback is.
    const probe = await context.newPage();
    assert.equal((await probe.goto(`${base}api/state`)).status(), 401);
    assert.equal((await probe.goto(`http://127.0.0.1:${server.port}/api/state`)).status(), 401);
    await probe.close();

    const page = await open(`${base}?token=${server.control}`);
    assert.equal(new URL(page.url()).search, '', 'the token is dropped from the address bar');
    assert.equal(await page.evaluate(() => document.cookie), '', 'no cookie');
    assert.equal(await page.evaluate(() => window.__live.layout.role), 'control');
    // Its clicks go over the hands socket, opened with a ticket from this LAN name.
    await until('the hands socket open', () => page.evaluate(() => window.__live.hands.ready));
    await page.click('[data-control="SW_DME_ON"] button:text-is("off")');
    await until('the DME switched off', () => page.evaluate(() => window.__live.state.values.SW_DME_ON === 0));
    await page.screenshot({ path: path.join(outputDir, 'tablet.png') });
    // The view-only address opened in this tab keeps its control: over plain HTTP to a LAN name the
    // browser does not say who sent it there, and the page never gives a control token up for a view one.
    await page.goto(`${base}?token=${server.view}`);
    await page.waitForFunction(() => window.__live?.ready);
    assert.equal(await page.evaluate(() => window.__live.layout.role), 'control');
    await page.close();

    const viewer = await open(`${base}?token=${server.view}`);
    assert.equal(await viewer.evaluate(() => window.__live.layout.role), 'view');
    assert.equal(await viewer.isVisible('#mode'), true);
    const answer = await viewer.evaluate(async () => (await window.__live.fetch('/api/clock', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"step": 1}' })).status);
    assert.equal(answer, 403);
    const opened = await viewer.evaluate(async () => {
      const { ticket } = await (await window.__live.fetch('/api/ticket')).json();
      return ticket;
    }).then((ticket) => viewer.evaluate((ticket) => new Promise((resolve) => {
      const socket = new WebSocket(`ws://${location.host}/api/hands?ticket=${ticket}`);
      socket.onopen = () => resolve(true);
      socket.onclose = () => resolve(false);
    }), ticket));
    assert.equal(opened, false, 'the view-only address opens no hands socket');
    const posts = watchPosts(viewer, '/api/click'), turns = watchPosts(viewer, '/api/knobs');
    await clickGauge(viewer, 'RadioCom1Nav1', 100, 85);
    // Neither the wheel, the keys nor the bench's knobs work from here.
    assert.equal(await viewer.locator('.gauge .hot').count(), 0);
    assert.equal(await viewer.locator('.gauge[tabindex]').count(), 0);
    const tens = await pointOf(viewer, 'RadioAdf', 170, 20);
    await viewer.mouse.move(tens.x, tens.y);
    await viewer.mouse.wheel(0, -100);
    await clickGauge(viewer, 'RadioDME', 396, 92); // its power switch
    await viewer.waitForTimeout(200);
    assert.equal(posts.count + turns.count, 0);
    assert.deepEqual(await viewer.evaluate(() => window.__live.errors), []);
    await viewer.screenshot({ path: path.join(outputDir, 'view-only.png') });
    await viewer.close();
  } finally {
    await server.stop();
  }
});

// A plain server on another loopback port, which records every request it is
// sent. Its page, /navigate, sends the browser on to `to` (told by the test,
// not in an address, so that the server is sent no token by the test itself).
async function recordingServer() {
  const received = [];
  const recorder = { received, to: '' };
  const server = createServer((request, response) => {
    received.push(`${request.method} ${request.url}\n${JSON.stringify(request.headers)}`);
    const going = request.url.startsWith('/navigate') && recorder.to;
    response.writeHead(200, { 'Content-Type': 'text/html' });
    // A page of another site: its picture, a fetch with credentials, and, when asked, a navigation elsewhere.
    response.end(`<!doctype html><title>another server</title><img src="/picture.png">
<script>fetch('/fetched', { credentials: 'include' }).catch(() => {});
${going ? `setTimeout(() => { location.href = ${JSON.stringify(recorder.to)}; }, 200);` : ''}</script>`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  recorder.port = server.address().port;
  recorder.close = () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); });
  return recorder;
}

test('the token goes to no other port of the host, and another site\'s navigation to the view-only address changes no role', async () => {
  const server = await serve();
  const other = await recordingServer();
  try {
    const page = await open(server.url);
    assert.equal(await page.evaluate(() => window.__live.layout.role), 'control');
    await until('the hands socket open', () => page.evaluate(() => window.__live.hands.ready));
    // The same browser visits the other port by both of this machine's loopback names.
    const visit = await context.newPage();
    for (const name of ['127.0.0.1', 'localhost']) {
      await visit.goto(`http://${name}:${other.port}/visited`);
      await until('its picture and fetch', () => other.received.some((seen) => seen.startsWith('GET /fetched')) &&
                                                 other.received.some((seen) => seen.startsWith('GET /picture.png')));
    }
    await visit.close();
    // The panel's own tab is sent to that server, whose page navigates it to the view-only address: the same
    // site by another port, then another site.
    other.to = `http://127.0.0.1:${server.port}/?token=${server.view}`;
    for (const name of ['127.0.0.1', 'localhost']) {
      await page.goto(`http://${name}:${other.port}/navigate`);
      await page.waitForURL((url) => url.port === String(server.port));
      await page.waitForFunction(() => window.__live?.ready && window.__live.state);
      assert.equal(new URL(page.url()).search, '', `from ${name}: the token is not in the address`);
      assert.equal(await page.evaluate(() => window.__live.layout.role), 'control', `from ${name}: still in control`);
      assert.equal(await page.evaluate(() => document.cookie), '');
    }
    // The panel itself, opened once more and clicked, sends the other server nothing.
    await clickGauge(page, 'RadioAdf', 172, 20);
    await until('the click taken', async () => (await value(page, 'adf')) === 1355.5);
    await page.close();
    assert.ok(other.received.length >= 6, other.received.join('\n'));
    const leaked = other.received.filter((seen) => seen.includes(server.control) || seen.includes(server.view));
    assert.deepEqual(leaked, [], 'the other server saw a token');
  } finally {
    await other.close();
    await server.stop();
  }
});

test('serve --no-token: the page opened without a token works the panel from loopback', async () => {
  const server = await serve(['--no-token']);
  try {
    await until('the warning', () => /warning: --no-token: any program of any account/.test(server.output()));
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.__live?.ready && window.__live.state);
    assert.equal(await page.evaluate(() => window.__live.layout.role), 'control');
    await until('the hands socket open', () => page.evaluate(() => window.__live.hands.ready));
    await page.click('[data-control="SW_DME_ON"] button:text-is("off")');
    await until('the DME switched off', () => page.evaluate(() => window.__live.state.values.SW_DME_ON === 0));
    await page.close();
  } finally {
    await server.stop();
  }
});

test('a session recorded through the page replays with avstack-bench run', async () => {
  const server = await serve();
  try {
    const page = await open(server.url);
    await clickGauge(page, 'RadioCom1Nav1', 100, 85); // before Record: part of the state it starts from
    await page.click('#record');
    await until('recording', () => page.evaluate(() => window.__live.state.recording));
    await clickGauge(page, 'RadioAdf', 170, 20);
    await page.click('[data-control="SW_DME_SWAP"] button:text-is("NAV 2")');
    await page.fill('[data-control="dme2_speed"] input', '95');
    await page.press('[data-control="dme2_speed"] input', 'Enter');
    await until('the ADF stepped', () => page.evaluate(() => window.__live.state.values.adf === 1355.5));
    await page.waitForTimeout(300); // some ticks
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#stop')]);
    const file = path.join(outputDir, 'recorded.scn');
    await download.saveAs(file);
    const text = readFileSync(file, 'utf8');
    assert.match(text, /click RadioAdf 170 20 +# left button/);
    assert.match(text, /lvar SW_DME_SWAP 1/);
    assert.match(text, /token 0x24 95/);
    assert.match(text, /expect events 0x10071:0/);
    const replay = runBench(['run', '--module', moduleFile, file], { encoding: 'utf8' });
    assert.equal(replay.status, 0, replay.stdout + replay.stderr);
    assert.match(replay.stdout, /checks: [1-9]\d* passed, 0 failed$/m);
    await page.close();
  } finally {
    await server.stop();
  }
});

// ------------------------------------------------------------------ every screen

// The widest gauge's box, and whether the page scrolls sideways.
async function fitOf(page) {
  return page.evaluate(() => ({
    widest: Math.max(...[...document.querySelectorAll('.gauge canvas.picture')].map((canvas) => canvas.getBoundingClientRect().width)),
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
  }));
}

test('every screen: a phone, a tablet, a desktop and a kiosk display', async (t) => {
  const server = await serve();
  t.after(() => server.stop());

  await t.test('a phone (390 x 844, touch): the gauges first, 300 pixels wide or more, no sideways scrolling', async () => {
    const phone = await screenOf({ width: 390, height: 844, scale: 3, touch: true });
    const page = await open(server.url, phone);
    const fit = await fitOf(page);
    assert.ok(fit.widest >= 300, `the widest gauge is ${fit.widest} pixels wide`);
    assert.equal(fit.sideways, false);
    // Sharp at three device pixels to each: the pictures at twice their own size.
    const adf = await page.$eval('.gauge[data-gauge="RadioAdf"] canvas.picture', (canvas) => canvas.width);
    assert.equal(adf, 1200);
    // The controls wait in a drawer, a tap away.
    const side = () => page.$eval('#side', (element) => element.getBoundingClientRect().left);
    assert.ok((await side()) >= 390, 'the drawer is closed');
    await page.tap('#drawer');
    await until('the drawer open', async () => (await side()) < 390);
    await page.tap('[data-control="SW_ADF_ON"] button:text-is("off")');
    await until('the ADF off', async () => (await value(page, 'SW_ADF_ON')) === 0);
    await page.tap('[data-control="SW_ADF_ON"] button:text-is("on")');
    await page.tap('#drawer');
    await until('the drawer closed', async () => (await side()) >= 390);
    await page.waitForTimeout(300);
    await shoot(page, 'phone', { scale: 'css' }); // one pixel to each CSS pixel: the README's size
    assert.deepEqual(page.problems, []);
    await phone.close();
  });

  await t.test('a tablet (820 x 1180, touch) and a desktop (1400 x 950): no sideways scrolling', async () => {
    for (const [name, screen] of [['tablet', { width: 820, height: 1180, scale: 2, touch: true }],
                                  ['desktop', { width: 1400, height: 950 }]]) {
      const where = await screenOf(screen);
      const page = await open(server.url, where);
      const fit = await fitOf(page);
      assert.equal(fit.sideways, false, name);
      assert.ok(fit.widest >= 400, `${name}: the widest gauge is ${fit.widest} pixels wide`);
      await shoot(page, name);
      await where.close();
    }
  });

  await t.test('a kiosk view of one gauge fills the screen, is remembered on that display, and ?kiosk=0 forgets it',
    async () => {
      const display = await screenOf({ width: 1280, height: 400 });
      let page = await open(`${server.url}?kiosk=1&gauge=RadioAdf`, display);
      assert.equal(await page.isVisible('#bar'), false);
      const box = await page.locator('.gauge[data-gauge="RadioAdf"]').boundingBox();
      assert.ok(Math.abs(box.height - 400) < 1 || Math.abs(box.width - 1280) < 1, `${box.width} x ${box.height}`);
      await shoot(page, 'kiosk');
      await page.close();
      page = await open(server.url, display); // no view asked for: the one this display showed
      assert.equal(await page.locator('.gauge').count(), 1);
      assert.equal(await page.evaluate(() => document.body.classList.contains('kiosk')), true);
      await page.close();
      page = await open(`${server.url}?kiosk=0`, display);
      assert.equal(await page.locator('.gauge').count(), 8);
      await page.close();
      page = await open(server.url, display);
      assert.equal(await page.locator('.gauge').count(), 8);
      await display.close();
    });

  await t.test('the full-screen button', async () => {
    const page = await open(server.url);
    await page.click('#fullscreen');
    await until('full screen', () => page.evaluate(() => document.fullscreenElement !== null));
    await page.click('#fullscreen');
    await until('a window again', () => page.evaluate(() => document.fullscreenElement === null));
    await page.close();
  });
});

// How far the page stretches each gauge's picture: the device pixels its box
// shows over the picture's own, across and down.
async function stretchesOf(page) {
  return page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.gauge[data-gauge]:not(.foreign)')]
    .map((box) => {
      const canvas = box.querySelector('canvas.picture'), rect = canvas.getBoundingClientRect();
      const dpr = window.devicePixelRatio;
      return [box.dataset.gauge, canvas.width === 0 ? Infinity
        : Math.max((rect.width * dpr) / canvas.width, (rect.height * dpr) / canvas.height)];
    })));
}

test('pictures are drawn at the screen\'s own device pixels: none is stretched more than 1.25 times', async (t) => {
  const server = await serve();
  t.after(() => server.stop());
  for (const [name, screen] of [['4k-200', { width: 1920, height: 1080, scale: 2 }],
                                ['4k-100', { width: 3840, height: 2160, scale: 1 }],
                                ['phone-dpr3', { width: 390, height: 844, scale: 3, touch: true }]]) {
    await t.test(name, async () => {
      const where = await screenOf(screen);
      const page = await open(server.url, where);
      let stretches;
      try {
        await until('every picture at its sharp scale', async () => {
          stretches = await stretchesOf(page);
          return Object.values(stretches).every((stretch) => stretch <= 1.25);
        });
      } catch (error) {
        throw new Error(`${error.message}: ${JSON.stringify(stretches)}`);
      }
      // Sharp, not larger than it needs: no picture has twice the pixels its box shows.
      assert.ok(Object.values(stretches).every((stretch) => stretch > 0.5), JSON.stringify(stretches));
      if (name !== 'phone-dpr3') await shoot(page, `sharp-${name}`);
      assert.deepEqual(page.problems, []);
      await where.close();
    });
  }
});

test('true size: a panel.cfg window in millimetres on a screen calibrated against a card, sharp', async () => {
  const server = await serve(['--panel', path.join(sourceDir, 'tests', 'panels', 'true_size.cfg')]);
  const screen = await screenOf({ width: 1000, height: 700, scale: 2 });
  try {
    const page = await open(`${server.url}?truesize=1&controls=0`, screen);
    const width = () => page.locator('.gauge[data-gauge="RadioAdf"]').boundingBox().then((box) => box.width);
    const millimetre = 96 / 25.4; // CSS's, until calibrated
    assert.ok(Math.abs((await width()) - 159 * millimetre) < 1, `${await width()} pixels for 159 mm`);
    const natural = await page.$eval('.gauge[data-gauge="RadioAdf"] canvas.picture', (canvas) => canvas.width);
    assert.equal(natural, 1200, 'twice the picture for two device pixels to each');
    await shoot(page, 'true-size');
    await page.close();
    // Calibrated: the card's box made 10 % larger, the gauges with it.
    const controlled = await open(`${server.url}?truesize=1`, screen);
    await controlled.click('#calibrate-open');
    for (let i = 0; i < 10; ++i) await controlled.click('#card-larger');
    await controlled.click('#card-done');
    const box = await controlled.locator('.gauge[data-gauge="RadioAdf"]').boundingBox();
    assert.ok(Math.abs(box.width - 159 * millimetre * 1.01 ** 10) < 1, `${box.width} pixels after calibrating`);
    await controlled.close();
  } finally {
    await screen.close();
    await server.stop();
  }
});

// ------------------------------------------------------------------ knobs and hands

test('knobs and hands: wheel, drag, touch, holding and keys over the ADF frequency knob, recorded as clicks',
  async (t) => {
    const server = await serve(['--paused']);
    t.after(() => server.stop());
    const adf = async (page) => value(page, 'adf');

    await t.test('with the mouse and the keys', async () => {
      const page = await open(server.url);
      await page.click('#record');
      await until('recording', () => page.evaluate(() => window.__live.state.recording));
      // The outer frequency knob (one of the bench's knobs that turns the module's tens areas) and the tens digit.
      const outer = await pointOf(page, 'RadioAdf', 462, 82);
      await page.mouse.move(outer.x, outer.y);
      for (let i = 0; i < 5; ++i) await page.mouse.wheel(0, -100);
      await until('five notches up: 1395.5 kHz', async () => (await adf(page)) === 1395.5);
      // Dragged down five steps: 14 pixels each, from where the press began.
      await page.mouse.down();
      for (let i = 1; i <= 8; ++i) await page.mouse.move(outer.x, outer.y + (i * 76) / 8);
      await page.mouse.up();
      await until('five steps down: 1345.5 kHz', async () => (await adf(page)) === 1345.5);
      // The keys: the gauge focused, → to the hundreds, → to the tens, ↑ five times.
      await page.focus('.gauge[data-gauge="RadioAdf"]');
      assert.equal(await page.isVisible('.gauge[data-gauge="RadioAdf"] .focus-ring'), true);
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowUp');
      await until('five keys up: 1395.5 kHz', async () => (await adf(page)) === 1395.5);
      // Held: a click at once, then repeats.
      const down = await pointOf(page, 'RadioAdf', 172, 50);
      await page.mouse.move(down.x, down.y);
      await page.mouse.down();
      await until('held down past three steps', async () => (await adf(page)) <= 1365.5);
      await page.mouse.up();
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#stop')]);
      const file = path.join(outputDir, 'hands.scn');
      await download.saveAs(file);
      const text = readFileSync(file, 'utf8');
      // Each step is a click of the tens areas, as the module's own clicks are.
      assert.ok((text.match(/^click RadioAdf 172 24 /gm) || []).length >= 10, text);
      assert.ok((text.match(/^click RadioAdf 172 54 /gm) || []).length >= 8, text);
      const replay = runBench(['run', '--module', moduleFile, file], { encoding: 'utf8' });
      assert.equal(replay.status, 0, replay.stdout + replay.stderr);
      assert.deepEqual(page.problems, []);
      await page.close();
    });

    await t.test('with a finger (390 x 844, touch): a tap, and dragging five steps up and back', async () => {
      const phone = await screenOf({ width: 390, height: 844, scale: 3, touch: true });
      const page = await open(server.url, phone);
      const before = await adf(page);
      await page.locator('.gauge[data-gauge="RadioAdf"]').scrollIntoViewIfNeeded();
      const tens = await pointOf(page, 'RadioAdf', 172, 20);
      await page.touchscreen.tap(tens.x, tens.y);
      await until('a tap: ten kHz up', async () => (await adf(page)) === before + 10);
      const outer = await pointOf(page, 'RadioAdf', 462, 82);
      const scroll = await page.evaluate(() => window.scrollY);
      await touchDrag(page, outer, { x: outer.x + 76, y: outer.y });
      await until('five steps up by touch', async () => (await adf(page)) === before + 60);
      assert.equal(await page.evaluate(() => window.scrollY), scroll, 'the page did not scroll under the finger');
      await touchDrag(page, outer, { x: outer.x, y: outer.y + 76 });
      await until('five steps down by touch', async () => (await adf(page)) === before + 10);
      await phone.close();
    });
  });

test('the LCD radio\'s STBY knobs turn where they are drawn, and no pixel between a pair\'s two areas is dead',
  async () => {
    const server = await serve(['--paused']);
    const page = await open(server.url);
    try {
      const standby = () => value(page, 'com1_standby');
      const wheel = async (x, y, notches) => {
        const point = await pointOf(page, 'RadioCom1Nav1', x, y);
        await page.mouse.move(point.x, point.y);
        for (let i = 0; i < Math.abs(notches); ++i) await page.mouse.wheel(0, notches > 0 ? -100 : 100);
      };
      const start = await standby();
      // The knob's body, below the strip of the module's tuning areas: its
      // outer ring turns the megahertz, its inner knob the kilohertz.
      await wheel(133, 112, 3);
      await until('three megahertz up', async () => (await standby()) === start + 3);
      await wheel(150, 97, 3);
      await until('three channels up', async () => (await standby()) > start + 3 && (await standby()) < start + 4);
      const tuned = await standby();
      await wheel(150, 97, -3);
      await until('and back', async () => (await standby()) === start + 3);
      // The column between the megahertz areas (110 and 130, 19 wide each)
      // turns them too, and a click there is a click of the nearer one.
      await wheel(129, 70, -1);
      await until('a megahertz down from the gap', async () => (await standby()) === start + 2);
      await clickGauge(page, 'RadioCom1Nav1', 129, 70);
      await until('a megahertz up by a click in the gap', async () => (await standby()) === start + 3);
      // The strip's own areas click as the module defines them.
      await clickGauge(page, 'RadioCom1Nav1', 115, 70);
      await until('a megahertz down by the module\'s own area', async () => (await standby()) === start + 2);
      assert.ok(tuned > start + 3);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

test('the cockpit\'s own knobs: marked as the bench\'s, working the variables, TST held while pressed', async (t) => {
  const server = await serve();
  const page = await open(server.url);
  t.after(async () => { await page.close(); await server.stop(); });
  const knobPicture = async () => (await shown(page, 'RadioTrans')).elements.find((e) => e.pictures === 5).value;

  await t.test('hovering shows its outline, its own cursor and the variable it writes', async () => {
    const mode = await pointOf(page, 'RadioTrans', 50, 80);
    await page.mouse.move(mode.x, mode.y);
    const hot = page.locator('.gauge[data-gauge="RadioTrans"] .hot.knob[data-knob="mode"]');
    assert.equal(await hot.evaluate((element) => getComputedStyle(element).outlineStyle), 'dashed');
    assert.match(await hot.evaluate((element) => getComputedStyle(element).cursor), /knob-cursor\.svg/);
    assert.match(await page.$eval('#tooltip', (tip) => tip.textContent), /transponder mode knob: writes L:SW_TRANS_POS, now 3 \(ALT\)/);
  });

  await t.test('the mode knob: the left half turns down, the right half up, and TST is held only while pressed', async () => {
    await clickGauge(page, 'RadioTrans', 40, 80);
    await until('ON', async () => (await value(page, 'SW_TRANS_POS')) === 2);
    await clickGauge(page, 'RadioTrans', 90, 80);
    await until('ALT', async () => (await value(page, 'SW_TRANS_POS')) === 3);
    const right = await pointOf(page, 'RadioTrans', 90, 80);
    await page.mouse.move(right.x, right.y);
    await page.mouse.down();
    await until('TST while pressed', async () => (await knobPicture()) === 4);
    await page.mouse.up();
    await until('ALT once let go', async () => (await value(page, 'SW_TRANS_POS')) === 3 && (await knobPicture()) === 3);
  });

  await t.test('the code knobs, the DME\'s switches, a drum radio\'s power and tuning knobs', async () => {
    const thousands = await pointOf(page, 'RadioTrans', 349, 156);
    await page.mouse.move(thousands.x, thousands.y);
    await page.mouse.wheel(0, -100);
    await until('squawk 2200', async () => (await value(page, 'squawk')) === 2200);
    await clickGauge(page, 'RadioDME', 396, 92); // the power switch
    await until('the DME off and blank', async () => (await value(page, 'SW_DME_ON')) === 0 &&
      texts(await shown(page, 'RadioDME')).every((text) => text === ''));
    await clickGauge(page, 'RadioDME', 420, 50); // the source knob's right half
    await until('NAV 2', async () => (await value(page, 'SW_DME_SWAP')) === 1);
    await clickGauge(page, 'RadioCom1Nav1_1', 96, 252); // COM1's VOL knob
    await until('COM1 off', async () => (await value(page, 'SW_COM1_ON')) === 0);
    const inner = await pointOf(page, 'RadioCom1Nav1_1', 300, 246);
    await page.mouse.move(inner.x, inner.y);
    await page.mouse.wheel(0, -100);
    await until('COM1 a channel up', async () => (await value(page, 'com1_active')) === 118.525);
    assert.deepEqual(page.problems, []);
  });
});

test('show areas draws every area with what a click does, overlaps visible; night dims the panel', async () => {
  const server = await serve();
  try {
    const page = await open(server.url);
    await page.click('#areas');
    assert.equal(await page.locator('.gauge[data-gauge="RadioCom1Nav1"] canvas.areas').isVisible(), true);
    // The NAV transfer button, partly covered by the NAV tuning group's first area.
    const transfer = await pointOf(page, 'RadioCom1Nav1', 283, 85);
    await page.mouse.move(transfer.x, transfer.y);
    const tip = await page.$eval('#tooltip', (element) => element.textContent);
    assert.match(tip, /^area 15: area, in area 0, 275, 75, 30 × 20, hand\. A click: a handler of the module runs\./);
    assert.match(tip, /Part of it is covered by area 10, which takes the clicks there/);
    const tens = await pointOf(page, 'RadioAdf', 172, 20);
    await page.mouse.move(tens.x, tens.y);
    assert.match(await page.$eval('#tooltip', (element) => element.textContent), /A click: the host sends 0x10071/);
    await page.mouse.move(0, 0);
    await shoot(page, 'areas');
    await page.click('#areas');

    await page.locator('#night').fill('30');
    assert.equal(await page.$eval('#night-shade', (shade) => getComputedStyle(shade).opacity), '0.7');
    await shoot(page, 'night');
    await page.reload();
    await page.waitForFunction(() => window.__live?.ready);
    assert.equal(await page.$eval('#night', (slider) => slider.value), '30', 'remembered on this display');
    await page.locator('#night').fill('100');
    assert.equal(await page.isHidden('#night-shade'), true);
    await page.close();
  } finally {
    await server.stop();
  }
});

// ------------------------------------------------------------------ the flight, at once, only what changed

test('the flight: the radios kept, progress and time left, pause, restart and the reset', async () => {
  const server = await serve();
  try {
    const page = await open(server.url);
    await page.fill('[data-control="com1_standby"] input', '121.5');
    await page.press('[data-control="com1_standby"] input', 'Enter');
    await until('121.5', async () => (await value(page, 'com1_standby')) === 121.5);
    await page.click('#flight'); // "keep my radios" is ticked
    await until('the flight', () => page.evaluate(() => window.__live.state.flight.running));
    assert.equal(await value(page, 'com1_standby'), 121.5, 'the tuned radio is kept');
    assert.equal(await page.isVisible('#flight-progress'), true);
    assert.match(await page.innerText('#flight-left'), /^[67]:\d\d left$/); // seven minutes
    await page.click('#run');
    await until('paused', async () => /paused$/.test(await page.innerText('#flight-left')));
    await page.uncheck('#keep-radios');
    await page.click('#flight-restart');
    await until('the flight\'s own COM1 standby', async () => (await value(page, 'com1_standby')) === 119.7);
    assert.ok(await page.evaluate(() => window.__live.state.flight.played) <= 2);
    await page.click('#reset');
    await until('the start again', async () => (await value(page, 'com1_standby')) === 120 &&
      !(await page.evaluate(() => window.__live.state.flight.running)));
    assert.equal(await page.isVisible('#flight-progress'), false);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
  }
});

test('a click is drawn at once, without waiting for a tick', async () => {
  const server = await serve(['--paused']);
  try {
    const page = await open(server.url);
    const before = await page.evaluate(() => ({ tick: window.__live.state.tick, version: window.__live.shown.RadioAdf.version }));
    await clickGauge(page, 'RadioAdf', 172, 20);
    await until('the new picture in the page', () =>
      page.evaluate((version) => window.__live.painted.RadioAdf?.version > version, before.version));
    assert.equal(await page.evaluate(() => window.__live.state.tick), before.tick, 'the clock is paused: no tick ran');
    assert.equal(texts(await shown(page, 'RadioAdf'))[0], '1355.5');
    await page.close();
  } finally {
    await server.stop();
  }
});

test('12 s of the built-in flight fetch no picture whose bytes equal that gauge\'s picture before', async () => {
  const server = await serve(['--flight']);
  try {
    const page = await open(server.url);
    const last = new Map();
    const fetched = { all: 0, same: [] };
    // Passed through by the test, which so sees every picture's bytes (the
    // browser keeps no copy of a body the page read as a blob).
    await page.route(/\/api\/pictures\//, async (route) => {
      const response = await route.fetch();
      const bytes = await response.body();
      const name = new URL(route.request().url()).pathname.match(/^\/api\/pictures\/(.+)\.png$/)?.[1];
      ++fetched.all;
      if (last.has(name) && last.get(name).equals(bytes)) fetched.same.push(name);
      last.set(name, bytes);
      await route.fulfill({ response, body: bytes });
    });
    await page.waitForTimeout(12000);
    assert.ok(fetched.all > 0, 'the flight changes some pictures');
    assert.deepEqual(fetched.same, [], `${fetched.same.length} of ${fetched.all} pictures were the picture before`);
    await page.close();
  } finally {
    await server.stop();
  }
});

// ------------------------------------------------------------------ small faults

test('?gauge=NAME takes the width and height asked for (it used to ignore them)', async () => {
  const server = await serve();
  try {
    const page = await open(`${server.url}?gauge=RadioAdf&width=300&height=200`);
    const box = await page.locator('.gauge[data-gauge="RadioAdf"]').boundingBox();
    assert.ok(Math.abs(box.width - 300) <= 0.5 && Math.abs(box.height - 300 * 149 / 600) <= 0.5,
              `${box.width} x ${box.height}`);
    await page.close();
  } finally {
    await server.stop();
  }
});

test('a bench restarted with another panel.cfg: the page takes its layout, and the outage\'s messages go', async () => {
  const first = await serve();
  const page = await open(first.url);
  try {
    assert.equal(await page.locator('.gauge').count(), 8);
    await first.stop();
    await until('the outage told', async () => /does not answer/.test(await page.innerText('#status')));
    await clickGauge(page, 'RadioCom1Nav1', 100, 85); // reaches nothing
    await until('the failed click told', async () => /fetch/i.test(await page.innerText('#status')));
    const second = await serve(['--port', String(first.port), '--panel',
                                path.join(sourceDir, 'tests', 'panels', 'sizes_and_foreign_gauges.cfg')]);
    try {
      // A new start has new tokens: the page says its own is no longer good, and the new address opens the new window.
      await until('the old token refused', async () => /not the live panel's token/.test(await page.innerText('#status')),
                  15000);
      await page.goto(`${second.url}?token=${second.control}`);
      await until('the new window\'s layout', async () => (await page.locator('.gauge').count()) === 6, 15000);
      await until('the status clear', async () => (await page.innerText('#status')) === '', 10000);
      assert.deepEqual(await page.$$eval('.gauge:not(.foreign)', (boxes) => boxes.map((box) => box.dataset.gauge)),
                       ['RadioAdf', 'RadioDME', 'FuelFlow']);
      await until('its pictures', () => page.evaluate(() => ['RadioAdf', 'RadioDME', 'FuelFlow']
        .every((name) => window.__live.shown[name])));
      const posts = watchPosts(page, '/api/click');
      await clickGauge(page, 'RadioAdf', 172, 20);
      await until('the click answered', () => posts.answers.length === 1);
      assert.equal(posts.answers[0].hit, true);
      await until('the ADF stepped on the new bench', async () => (await value(page, 'adf')) === 1355.5);
    } finally {
      await second.stop();
    }
  } finally {
    await page.close();
  }
});

test('serve --watch takes a rebuilt module in place and refuses a file that is no module', async () => {
  const directory = mkdtempSync(path.join(tmpdir(), 'avstack-watch-'));
  const copy = path.join(directory, path.basename(moduleFile));
  copyFileSync(moduleFile, copy);
  const server = await serve(['--watch'], copy);
  try {
    const page = await open(server.url);
    await page.fill('[data-control="com1_standby"] input', '121.5');
    await page.press('[data-control="com1_standby"] input', 'Enter');
    await until('COM1 standby 121.5', () => page.evaluate(() => window.__live.state.values.com1_standby === 121.5));

    copyFileSync(moduleFile, copy); // a build writes the module anew
    await until('the reload in the page', async () =>
      /^reloaded .* \(\d+ ms\)$/.test(await page.locator('#reload').innerText()), 15000);
    assert.match(server.output(), /live panel: reloaded .*\(\d+ ms\)\r?\n/); // a Windows bench ends its lines with CR LF
    assert.equal(await page.evaluate(() => window.__live.state.values.com1_standby), 121.5);

    writeFileSync(copy, 'not a module\n');
    await until('the refusal in the page', async () =>
      /^refused .*: cannot load .*; the old module runs on$/.test(await page.locator('#reload').innerText()), 15000);
    assert.equal(await page.$eval('#reload', (note) => note.classList.contains('refused')), true);
    assert.match(server.output(), /live panel: refused /);
    // The old module runs on: a click on the ADF still tunes it.
    await clickGauge(page, 'RadioAdf', 170, 20);
    await until('1355.5 kHz', () => page.evaluate(() => window.__live.state.values.adf === 1355.5));
    assert.equal(await page.evaluate(() => window.__live.state.values.com1_standby), 121.5);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
    rmSync(directory, { recursive: true, force: true });
  }
});

// diff's own fixture (tests/fixtures/diff_module): its Speed gauge reading "KT" and the same reading "KN".
const diffModules = required('AVSTACK_DIFF_MODULE_DIR');

test('the diff report shows both pictures and their difference side by side', async () => {
  const directory = mkdtempSync(path.join(tmpdir(), 'avstack-diff-'));
  try {
    const report = path.join(directory, 'report');
    const [kt, kn] = ['diff-kt', 'diff-kn'].map((name) => `${name}${path.extname(moduleFile)}`);
    for (const file of [kt, kn, 'speed.scn']) {
      const from = file === 'speed.scn' ? path.join(sourceDir, 'tests/fixtures/diff_module') : diffModules;
      copyFileSync(path.join(from, file), path.join(directory, file));
    }
    const run = runBench(['diff', kt, kn, 'speed.scn', '--html', 'report'], { cwd: directory, encoding: 'utf8' });
    assert.equal(run.status, 1, run.stdout + run.stderr);
    assert.match(run.stdout, /^Speed, tick 1 of speed\.scn: string 0 \(element 1\) text/m);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewportSize({ width: 1400, height: 760 });
    await page.goto(`file://${report}/index.html`);
    const figures = await page.$$eval('.pictures', (shown) => shown.map((figure) =>
      [...figure.querySelectorAll('img')].map((image) =>
        ({ alt: image.alt, width: image.naturalWidth, top: image.getBoundingClientRect().top }))));
    assert.equal(figures.length, 1); // the one gauge in the one file
    for (const images of figures) {
      assert.deepEqual(images.map((image) => image.alt), ['Speed, old', 'Speed, new', 'Speed, difference']);
      for (const image of images) assert.equal(image.width, 600, `${image.alt} is drawn`);
      assert.ok(images.every((image) => image.top === images[0].top), 'side by side');
    }
    assert.deepEqual(problems, []);
    await page.screenshot({ path: path.join(outputDir, 'diff-report.png') });
    await page.close();
  } finally {
    rmSync(directory, { recursive: true, force: true });
  }
});

// A click's pictures come in three forms (a PNG part over the hands socket,
// the changed pixels as RGBA, base64 in a posted answer) and a version the
// feed names is fetched: each must leave the page showing the bench's picture.
test('a click\'s picture in each form the bench sends it, and a fetched one, shows the bench\'s picture', async () => {
  const server = await serve(['--paused']);
  try {
    const page = await open(server.url);
    await until('the hands socket open', () => page.evaluate(() => window.__live.hands.ready));
    const clicks = watchPosts(page, '/api/click');
    // The page's ADF against the bench's PNG of the version it shows: the pixels that differ.
    const differingPixels = () => page.evaluate(async () => {
      const version = window.__live.shown.RadioAdf.version;
      const response = await window.__live.fetch('/api/pictures/RadioAdf.png');
      const bitmap = await createImageBitmap(await response.blob());
      const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      reference.drawImage(bitmap, 0, 0);
      const canvas = document.querySelector('.gauge[data-gauge="RadioAdf"] canvas.picture');
      if (Number(response.headers.get('X-Version')) !== version) return `version ${version}, the bench's ${response.headers.get('X-Version')}`;
      if (canvas.width !== bitmap.width || canvas.height !== bitmap.height)
        return `${canvas.width} x ${canvas.height}, the bench's ${bitmap.width} x ${bitmap.height}`;
      const bench = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let differing = 0;
      for (let i = 0; i < bench.length; i += 4)
        if ([0, 1, 2, 3].some((c) => bench[i + c] !== shown[i + c])) ++differing;
      return differing;
    });
    const newPicture = async (what, act) => {
      const before = await page.evaluate(() => window.__live.shown.RadioAdf.version);
      await act();
      await until(what, () => page.evaluate((version) => window.__live.shown.RadioAdf.version > version, before));
    };
    const formOf = (answer) => {
      const picture = answer.pictures.RadioAdf;
      if (picture.format) return picture.format;
      return picture.png !== undefined ? 'base64' : Number.isInteger(picture.part) ? 'png part' : 'none';
    };
    const cases = [
      ['png part', 20, 'the first click over the socket: the whole PNG'],
      ['rgba', 50, 'the next: the pixels changed since the version shown'],
      ['base64', 20, 'posted, the socket closed'],
    ];
    for (const [form, y, what] of cases) {
      if (form === 'base64') {
        await page.evaluate(() => window.__live.hands.close());
        await until('the hands socket closed', async () => !(await page.evaluate(() => window.__live.hands.ready)));
      }
      const answered = clicks.answers.length;
      await newPicture(what, () => clickGauge(page, 'RadioAdf', 172, y));
      await until('the click\'s answer', () => clicks.answers.length > answered);
      assert.equal(formOf(clicks.answers.at(-1)), form, what);
      assert.equal(await differingPixels(), 0, what);
    }
    // A value set aside from clicks: the feed names the new version, the page fetches it.
    await newPicture('the fetched picture', () => page.evaluate(async () => {
      const post = (path, body) => window.__live.fetch(path, {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
      await post('/api/controls/adf', { value: 1200 });
      await post('/api/clock', { step: 1 });
    }));
    assert.equal(await differingPixels(), 0, 'fetched');
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await server.stop();
  }
});

// Kept out: the page knowing TST's spring only from the transponder's knob,
// so that a window without the transponder left TST held in the side panel.
test('the side panel\'s TST springs back to ALT in a panel.cfg window without the transponder', async () => {
  const server = await serve(['--panel', path.join(sourceDir, 'tests', 'panels', 'sizes_and_foreign_gauges.cfg')]);
  try {
    const page = await open(server.url);
    assert.ok(!(await page.evaluate(() => window.__live.layout.gauges.some((slot) => slot.name === 'RadioTrans'))));
    const tst = page.locator('[data-control="SW_TRANS_POS"] button:text-is("TST")');
    assert.equal(await tst.getAttribute('title'), 'held while pressed, then back to ALT');
    const box = await tst.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await until('SW_TRANS_POS at TST', async () => (await value(page, 'SW_TRANS_POS')) === 4);
    await page.mouse.up();
    await until('SW_TRANS_POS back at ALT', async () => (await value(page, 'SW_TRANS_POS')) === 3);
    await page.close();
  } finally {
    await server.stop();
  }
});

// ------------------------------------------------------------------ fingers, tooltips and number keys

const TabletScreen = { width: 820, height: 1180, scale: 2, touch: true };
const PhoneScreen = { width: 390, height: 844, scale: 3, touch: true };
const CssMillimetre = 96 / 25.4;

// Opens the page as open() does, keeping the body of every click it sends, over the hands socket or posted.
async function openKeepingClicks(url, where) {
  const clicks = [];
  const page = await open(url, {
    async newPage() {
      const page = await where.newPage();
      page.on('websocket', (socket) => socket.on('framesent', ({ payload }) => {
        const message = JSON.parse(String(payload));
        if (message.post === '/api/click') clicks.push(message.body);
      }));
      page.on('request', (request) => {
        if (request.method() === 'POST' && new URL(request.url()).pathname === '/api/click')
          clicks.push(request.postDataJSON());
      });
      return page;
    },
  });
  page.clicks = clicks;
  return page;
}

// For each of the module's areas of `gauges`, the page point `offset` CSS
// pixels from its middle in the direction farthest from every other area and
// knob of the gauges in `among` (32 directions tried; off the area where it
// has a free side there): { gauge, area, x, y, room, outside } where `room`
// is how much nearer that point is to the area than to any other.
function pointsOffAreas(page, gauges, among, offset) {
  return page.evaluate(({ gauges, among, offset }) => {
    const distance = (rect, x, y) => Math.hypot(Math.max(rect.left - x, 0, x - rect.right),
                                                Math.max(rect.top - y, 0, y - rect.bottom));
    const targets = [];
    for (const name of among) {
      const slot = window.__live.layout.gauges.find((candidate) => candidate.name === name);
      const shown = document.querySelector(`.gauge[data-gauge="${name}"]`).getBoundingClientRect();
      const across = shown.width / slot.pixel_width, down = shown.height / slot.pixel_height;
      const rectOf = (box) => ({ left: shown.left + box.x * across, top: shown.top + box.y * down,
                                 right: shown.left + (box.x + box.width) * across,
                                 bottom: shown.top + (box.y + box.height) * down });
      for (const area of slot.areas.filter((candidate) => candidate.child && !candidate.whole))
        targets.push({ gauge: name, area: area.number, rect: rectOf(area) });
      for (const knob of slot.knobs) targets.push({ gauge: name, knob: knob.id, rect: rectOf(knob) });
    }
    return targets.filter((target) => target.area !== undefined && gauges.includes(target.gauge)).map((target) => {
      const { rect } = target;
      const middle = { x: (rect.left + rect.right) / 2, y: (rect.top + rect.bottom) / 2 };
      let best = null;
      for (let i = 0; i < 32; ++i) {
        const x = middle.x + offset * Math.cos((i * Math.PI) / 16), y = middle.y + offset * Math.sin((i * Math.PI) / 16);
        if (x < 0 || y < 0 || x >= window.innerWidth || y >= window.innerHeight) continue;
        const others = Math.min(...targets.filter((other) => other !== target).map((other) => distance(other.rect, x, y)));
        const room = others - distance(rect, x, y), outside = distance(rect, x, y) > 0;
        // Off the area where it has a free side there, else on it.
        const better = !best || (outside && room > 0) !== (best.outside && best.room > 0)
          ? outside && room > 0 : room > best.room;
        if (better) best = { x, y, room, outside };
      }
      return { gauge: target.gauge, area: target.area, size: [rect.right - rect.left, rect.bottom - rect.top], ...best };
    });
  }, { gauges, among, offset });
}

// The area of a layout's gauge that takes a click at a gauge pixel, as the bench finds it.
function areaTaking(layout, gauge, x, y) {
  const slot = layout.gauges.find((candidate) => candidate.name === gauge);
  let best = null;
  for (const area of slot.areas)
    if (area.child && (area.whole || (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height)) &&
        (best === null || area.depth > best.depth)) best = area;
  return best?.number;
}

// Taps each point and checks that exactly one click went out for it, at a
// pixel where its area takes the click. Answers the points tapped.
async function tapEach(page, points) {
  const layout = await page.evaluate(() => window.__live.layout);
  const tapped = points.filter((point) => point.room > 0);
  for (const point of tapped) {
    const before = page.clicks.length;
    await page.touchscreen.tap(point.x, point.y);
    const what = `${point.gauge} area ${point.area} tapped ${point.outside ? 'off it' : 'on it'} ` +
      `at ${point.x.toFixed(1)}, ${point.y.toFixed(1)}`;
    await until(`a click for ${what}`, () => page.clicks.length > before);
    await page.waitForTimeout(30);
    assert.equal(page.clicks.length, before + 1, `one click for ${what}`);
    const click = page.clicks.at(-1);
    assert.equal(click.gauge, point.gauge, what);
    assert.equal(areaTaking(layout, click.gauge, click.x, click.y), point.area,
                 `${what}: the click at ${click.x}, ${click.y} is the area's own`);
  }
  return tapped;
}

test('fingers: on a touch tablet a tap 4 mm off any area of the module, away from its neighbours, works that area',
  async () => {
    const server = await serve(['--paused']);
    const tablet = await screenOf(TabletScreen);
    try {
      const page = await openKeepingClicks(server.url, tablet);
      const names = await page.$$eval('.gauge[data-gauge]:not(.foreign)', (boxes) => boxes.map((box) => box.dataset.gauge));
      const points = await pointsOffAreas(page, names, names, 4 * CssMillimetre);
      // Every tuning area (and every button) has a side free of neighbours, and 4 mm is off it on this screen.
      assert.ok(points.length >= 20, `${points.length} areas`);
      assert.deepEqual(points.filter((point) => !(point.room > 0) || !point.outside), [], 'each tap lands off its area');
      await tapEach(page, points);
      // The mouse is as exact as the module's areas: the same point off an area clicks nothing.
      const before = page.clicks.length;
      await page.mouse.click(points[0].x, points[0].y);
      await page.waitForTimeout(300);
      assert.equal(page.clicks.length, before, 'a mouse click off every area sends none');
      // Beyond a finger's reach (the ADF's face between its display and its knob) a tap works nothing.
      const face = await pointOf(page, 'RadioAdf', 330, 40);
      await page.touchscreen.tap(face.x, face.y);
      await page.waitForTimeout(300);
      assert.equal(page.clicks.length, before, 'a tap beyond a finger\'s reach sends none');
      assert.deepEqual(page.problems, []);
    } finally {
      await tablet.close();
      await server.stop();
    }
  });

// A finger resting on the screen for `milliseconds`, through the browser's own touch input.
async function touchHold(page, point, milliseconds) {
  const session = await page.context().newCDPSession(page);
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await page.waitForTimeout(milliseconds);
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
}

test('a touch held on a gauge enlarges it to the screen, sharp, its areas worked there by a finger; its button and Escape close it',
  async (t) => {
    const server = await serve(['--paused']);
    t.after(() => server.stop());
    // Each screen with a gauge it enlarges and a point of that gauge's face with no area within reach.
    const cases = [
      ['tablet', TabletScreen, 'RadioCom1Nav1', { x: 200, y: 20 }],
      ['phone', PhoneScreen, 'FuelFlow', { x: 60, y: 60 }],
      ['phone-turned', { ...PhoneScreen, width: PhoneScreen.height, height: PhoneScreen.width }, 'RadioAdf', { x: 330, y: 40 }],
    ];
    for (const [name, screen, gauge, face] of cases) {
      await t.test(`${name} (${screen.width} x ${screen.height}): ${gauge}`, async () => {
        const where = await screenOf(screen);
        const page = await openKeepingClicks(server.url, where);
        const box = page.locator(`.gauge[data-gauge="${gauge}"]`);
        await box.scrollIntoViewIfNeeded();
        const before = await box.boundingBox();
        const enlarged = () => box.evaluate((element) => element.classList.contains('enlarged'));
        // A tap is not a hold.
        await page.touchscreen.tap(...Object.values(await pointOf(page, gauge, face.x, face.y)));
        await page.waitForTimeout(700);
        assert.equal(await enlarged(), false, 'a tap enlarges nothing');
        await touchHold(page, await pointOf(page, gauge, face.x, face.y), 700);
        await until('the gauge enlarged', enlarged);
        const big = await box.boundingBox();
        const fills = Math.abs(big.width - (screen.width - 16)) < 1 || Math.abs(big.height - (screen.height - 52)) < 1;
        assert.ok(fills, `${big.width} x ${big.height} fills the screen below the view's bar`);
        assert.ok(big.width > before.width * 1.3, `${big.width} pixels wide, from ${before.width}`);
        await until('its picture at the sharper scale', async () => (await stretchesOf(page))[gauge] <= 1.25);
        // Every area there is 9 mm on its smaller side, or a finger 4 mm off its middle works it.
        const points = await pointsOffAreas(page, [gauge], [gauge], 4 * CssMillimetre);
        const uncovered = points.filter((point) => Math.min(...point.size) < 9 * CssMillimetre && !(point.room > 0));
        assert.deepEqual(uncovered, [], 'areas under 9 mm that a finger off them cannot reach');
        await tapEach(page, points);
        assert.equal(page.clicks.at(-1)?.gauge, gauge);
        await shoot(page, `${name}-enlarged`);
        if (name === 'tablet') await page.tap('#enlarged-close');
        else await page.keyboard.press('Escape');
        await until('the panel again', async () => !(await enlarged()));
        assert.deepEqual(await box.boundingBox(), before);
        assert.equal(await page.isHidden('#enlarged'), true);
        assert.deepEqual(page.problems, []);
        await where.close();
      });
    }
  });

test('knob tooltips follow the state under a still pointer, TST while it is held, and stand off the knobs they name',
  async () => {
    const server = await serve();
    const page = await open(server.url);
    try {
      const tip = () => page.$eval('#tooltip', (element) => element.textContent.match(/now \d \(\w+\)/)?.[0]);
      const mode = await pointOf(page, 'RadioTrans', 90, 80);
      await page.mouse.move(mode.x, mode.y);
      assert.equal(await tip(), 'now 3 (ALT)');
      // Nothing the transponder's knobs offer is under the tooltip: not the mode knob, not the squawk knobs.
      const covered = await page.evaluate(() => {
        const tooltip = document.querySelector('#tooltip').getBoundingClientRect();
        const slot = window.__live.layout.gauges.find((candidate) => candidate.name === 'RadioTrans');
        const shown = document.querySelector('.gauge[data-gauge="RadioTrans"]').getBoundingClientRect();
        const across = shown.width / slot.pixel_width, down = shown.height / slot.pixel_height;
        return slot.knobs.filter((knob) => shown.left + knob.x * across < tooltip.right &&
          shown.left + (knob.x + knob.width) * across > tooltip.left && shown.top + knob.y * down < tooltip.bottom &&
          shown.top + (knob.y + knob.height) * down > tooltip.top).map((knob) => knob.id);
      });
      assert.deepEqual(covered, []);
      // A wheel notch down: ON, said without moving the pointer.
      await page.mouse.wheel(0, 100);
      await until('the tooltip at ON', async () => (await tip()) === 'now 2 (ON)');
      await page.mouse.wheel(0, -100);
      await until('the tooltip at ALT', async () => (await tip()) === 'now 3 (ALT)');
      // Held past 25 ticks (the gauge's own spring shows ALT for a tick then), the tooltip says TST throughout.
      await page.mouse.down();
      const said = new Set();
      for (const end = Date.now() + 1800; Date.now() < end;) {
        said.add(await tip());
        await page.waitForTimeout(20);
      }
      await page.mouse.up();
      assert.deepEqual([...said], ['now 4 (TST)']);
      await until('ALT once let go', async () => (await tip()) === 'now 3 (ALT)');
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

test('number keys 1 to 8 jump to a gauge with its first area chosen: the COM1 task in eight keys', async () => {
  const server = await serve(['--paused']);
  const page = await open(server.url);
  try {
    const order = await page.$$eval('.gauge[data-gauge]:not(.foreign)', (boxes) => boxes.map((box) => box.dataset.gauge));
    assert.equal(order.length, 8);
    const focused = () => page.evaluate(() => document.activeElement?.dataset.gauge);
    const worked = await page.evaluate(() => Object.fromEntries(window.__live.layout.gauges.map((slot) =>
      [slot.name, slot.knobs.length > 0 || slot.areas.some((area) => area.child)])));
    await page.mouse.click(5, 5);
    for (const [index, gauge] of order.entries()) {
      await page.keyboard.press(String(index + 1));
      assert.equal(await focused(), gauge, `key ${index + 1}`);
      // Its first area or knob chosen, where it has one (the audio panel's areas only name its lamps).
      assert.equal(await page.isVisible(`.gauge[data-gauge="${gauge}"] .focus-ring`), worked[gauge], gauge);
    }
    const radio = String(order.indexOf('RadioCom1Nav1') + 1);
    // The choice moved away, then the key again: back at the first area.
    await page.keyboard.press(radio);
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowRight');
    await page.keyboard.press('1');
    // COM1 standby three megahertz up, then made active: the radio, → → to its megahertz, ↑ ↑ ↑, ← to the
    // transfer button, Enter.
    const standby = await value(page, 'com1_standby');
    for (const key of [radio, 'ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowLeft', 'Enter'])
      await page.keyboard.press(key);
    await until('COM1 active three megahertz up', async () => (await value(page, 'com1_active')) === standby + 3);
    // A digit typed into a field stays there.
    await page.click('[data-control="squawk"] input');
    await page.keyboard.press('End');
    await page.keyboard.press('7');
    assert.equal(await page.evaluate(() => document.activeElement.name), 'squawk');
    assert.match(await page.inputValue('[data-control="squawk"] input'), /7$/);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
    await server.stop();
  }
});

// ------------------------------------------------------------------ honest controls, true size, the LCD, displays

test('a drawn control nothing works says so on hover and on a tap', async (t) => {
  const server = await serve(['--paused']);
  t.after(() => server.stop());
  const tooltip = (page) => page.$eval('#tooltip', (tip) => (tip.hidden ? '' : tip.textContent));
  const cases = [
    ['RadioAudio', 109, 100, /^marker switch HI \/ LO \/ TEST: not worked in this gauge; .*token 0x162/],
    ['RadioAudio', 263, 42, /^SPKR buttons .*: not worked in this gauge$/],
    ['RadioAudio', 300, 132, /^MIC selector: not worked/],
    ['RadioAudio', 580, 132, /^intercom VOL knob: not worked/],
    ['RadioAdf', 142, 111, /^ADF button: not worked/],
    ['RadioAdf', 374, 111, /^TIMER button: not worked/],
    ['RadioCom1Nav1', 194, 94, /^CHAN button: not worked/],
    ['RadioCom1Nav1', 224, 94, /^MODE button: not worked/],
    ['RadioTrans', 232, 140, /^IDENT button: not worked/],
  ];
  await t.test('hovering with the mouse', async () => {
    const page = await open(server.url);
    const clicks = watchPosts(page, '/api/click');
    for (const [gauge, x, y, expected] of cases) {
      const point = await pointOf(page, gauge, x, y);
      await page.mouse.move(point.x, point.y);
      assert.match(await tooltip(page), expected, `${gauge} at ${x}, ${y}`);
      await page.mouse.click(point.x, point.y);
    }
    // What the module works says nothing of the kind: the LCD radio's IDENT knob is its area 14.
    const ident = await pointOf(page, 'RadioCom1Nav1', 257, 99);
    await page.mouse.move(ident.x, ident.y);
    assert.doesNotMatch(await tooltip(page), /not worked/);
    await page.waitForTimeout(100);
    assert.equal(clicks.count, 0, 'a click on a control nothing works sends nothing');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
  await t.test('a tap on a touch screen', async () => {
    const tablet = await screenOf({ width: 820, height: 1180, scale: 2, touch: true });
    const page = await open(server.url, tablet);
    await page.locator('.gauge[data-gauge="RadioAdf"]').scrollIntoViewIfNeeded();
    const point = await pointOf(page, 'RadioAdf', 258, 111);
    await page.touchscreen.tap(point.x, point.y);
    await until('the note', async () => /^BFO button: not worked in this gauge$/.test(await tooltip(page)));
    await until('the note gone', async () => (await tooltip(page)) === '', 5000);
    await tablet.close();
  });
});

test('true size says why it needs a panel.cfg, and whether it is nominal or calibrated', async (t) => {
  await t.test('without --panel: a press tells why nothing changes', async () => {
    const server = await serve();
    try {
      const page = await open(server.url);
      const before = await page.locator('.gauge[data-gauge="RadioAdf"]').boundingBox();
      const button = await page.locator('#true-size').boundingBox();
      await page.mouse.click(button.x + button.width / 2, button.y + button.height / 2);
      assert.match(await page.locator('#true-size-note').innerText(), /needs a panel\.cfg: .*serve --panel FILE/);
      assert.deepEqual(await page.locator('.gauge[data-gauge="RadioAdf"]').boundingBox(), before);
      assert.equal(await page.getAttribute('#true-size', 'aria-disabled'), 'true');
      await page.close();
    } finally {
      await server.stop();
    }
  });
  await t.test('with --panel: nominal until calibrated', async () => {
    const server = await serve(['--panel', path.join(sourceDir, 'tests', 'panels', 'true_size.cfg')]);
    const screen = await screenOf({ width: 1200, height: 800 });
    try {
      const page = await open(server.url, screen);
      const note = page.locator('#true-size-note');
      assert.equal(await note.isHidden(), true, 'no note while off');
      await page.click('#true-size');
      assert.match(await note.innerText(), /^nominal: 96\.0 px an inch, not measured on this screen; Calibrate/);
      await page.click('#calibrate-open');
      for (let i = 0; i < 5; ++i) await page.click('#card-larger');
      await page.click('#card-done');
      assert.match(await note.innerText(), /^calibrated: 100\.9 px an inch$/);
      await shoot(page, 'true-size-note');
      await page.click('#true-size');
      assert.equal(await note.isHidden(), true);
      await page.close();
    } finally {
      await screen.close();
      await server.stop();
    }
  });
});

test('the 800 x 480 cockpit LCD: the page fits without scrolling, kiosk fills it and has a way out', async (t) => {
  const server = await serve(['--panel', path.join(sourceDir, 'tests', 'panels', 'true_size.cfg')]);
  const stack = await serve();
  t.after(async () => { await server.stop(); await stack.stop(); });
  const lcd = await screenOf({ width: 800, height: 480 });
  t.after(() => lcd.close());
  await t.test('the default page shows every gauge, nothing below the screen', async () => {
    const page = await open(stack.url, lcd);
    const fit = await page.evaluate(() => ({
      scrolls: document.documentElement.scrollHeight > innerHeight || document.querySelector('#panel').scrollHeight >
        document.querySelector('#panel').clientHeight,
      lowest: Math.max(...[...document.querySelectorAll('.gauge')].map((box) => box.getBoundingClientRect().bottom)),
    }));
    assert.equal(fit.scrolls, false);
    assert.ok(fit.lowest <= 480, `the lowest gauge ends at ${fit.lowest}`);
    await shoot(page, 'lcd-800x480');
    await page.close();
  });
  await t.test('a kiosk panel.cfg window fills the screen, and the way out leaves the kiosk for good', async () => {
    let page = await open(`${server.url}?kiosk=1`, lcd);
    const stage = await page.locator('.stage').boundingBox();
    assert.ok(Math.abs(stage.width - 800) < 1 || Math.abs(stage.height - 480) < 1, `${stage.width} x ${stage.height}`);
    await shoot(page, 'lcd-kiosk');
    await page.click('#kiosk-exit');
    await page.waitForURL(/kiosk=0/);
    await page.waitForFunction(() => window.__live?.ready);
    assert.equal(await page.isVisible('#bar'), true);
    await page.close();
    page = await open(server.url, lcd); // the display remembers no kiosk
    assert.equal(await page.isVisible('#bar'), true);
    assert.equal(await page.locator('#kiosk-exit').count(), 0);
    await page.close();
  });
});

test('display brightness: the displays keep theirs when the panel is dimmed, and dim by their own control', async () => {
  const server = await serve(['--paused']);
  const screen = await screenOf({ width: 1400, height: 950 });
  try {
    const page = await open(server.url, screen);
    // A screen pixel's brightness, from the page's own screenshot.
    const brightness = async (gauge, x, y) => {
      const point = await pointOf(page, gauge, x, y);
      const png = await page.screenshot({ clip: { x: point.x - 3, y: point.y - 3, width: 6, height: 6 } });
      return page.evaluate(async (bytes) => {
        const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        let most = 0;
        for (let i = 0; i < pixels.length; i += 4) most = Math.max(most, pixels[i] + pixels[i + 1] + pixels[i + 2]);
        return most;
      }, [...png]);
    };
    // The COM1 drum's figure and the DME's text, against the fuel computer's face beside no display.
    const spots = [['RadioCom1Nav1_1', 305, 90], ['RadioDME', 260, 42]];
    const bright = await Promise.all(spots.map(([gauge, x, y]) => brightness(gauge, x, y)));
    const face = await brightness('RadioAdf', 56, 40); // the ADF's label, on its face
    await page.locator('#night').fill('30');
    await page.waitForTimeout(100);
    for (const [index, [gauge, x, y]] of spots.entries())
      assert.ok(Math.abs((await brightness(gauge, x, y)) - bright[index]) <= 6, `${gauge} keeps its brightness`);
    assert.ok((await brightness('RadioAdf', 56, 40)) < face * 0.4, 'the face dims');
    await shoot(page, 'night-displays');
    await page.locator('#display-lights').fill('50');
    await page.waitForTimeout(100);
    for (const [index, [gauge, x, y]] of spots.entries()) {
      const now = await brightness(gauge, x, y);
      assert.ok(Math.abs(now - bright[index] * 0.5) <= bright[index] * 0.1, `${gauge} at half: ${now} of ${bright[index]}`);
    }
    await page.close();
    const again = await open(server.url, screen);
    assert.equal(await again.$eval('#display-lights', (slider) => slider.value), '50', 'remembered on this display');
    await again.locator('#night').fill('100');
    await again.locator('#display-lights').fill('100');
    await again.close();
  } finally {
    await screen.close();
    await server.stop();
  }
});

// ------------------------------------------------------------------ the plan view

// serve --navaids --track, NAV1 on AVS with the localizer's 110.30 standby.
async function servePlan() {
  const start = path.join(outputDir, 'plan-start.scn');
  writeFileSync(start, 'token 0x18 0x1340\ntoken 0x368 0x1030\nplace RadioDME\nplace RadioCom1Nav1\n');
  return serve(['--navaids', path.join(sourceDir, 'bench/scenario/flights/navaids.dat'),
                '--track', path.join(sourceDir, 'tests/navigation/north_over_the_markers.csv'), start]);
}

const aircraftOf = (page) => page.evaluate(() => {
  const aircraft = document.querySelector('#plan-aircraft');
  return aircraft?.dataset.lat ? { lat: Number(aircraft.dataset.lat), lon: Number(aircraft.dataset.lon),
                                   transform: aircraft.getAttribute('transform') } : null;
});

const dmeCircleOf = (page) => page.evaluate(() => {
  const circle = document.querySelector('#plan-dme-circle');
  return { station: circle?.dataset.station, radius: Number(circle?.getAttribute('r')),
           shown: circle?.style.display !== 'none', label: document.querySelector('#plan-dme-label')?.textContent };
});

test('the plan view shows the track, its stations and the aircraft moving north along it', async () => {
  const server = await servePlan();
  try {
    const page = await open(server.url);
    await page.locator('#plan-view').waitFor({ state: 'visible' });
    const idents = await page.locator('#plan .plan-ident').allTextContents();
    for (const ident of ['AVS', 'IAVS', 'AV', 'OM', 'MM', 'IM']) assert.ok(idents.includes(ident), `${ident} in ${idents}`);
    const trackPoints = await page.locator('#plan-track').getAttribute('points');
    assert.ok(trackPoints.split(' ').length > 100, 'the track is drawn');
    const first = await until('the aircraft', () => aircraftOf(page));
    const later = await until('the aircraft moving', async () => {
      const now = await aircraftOf(page);
      return now && now.lat > first.lat + 0.0005 ? now : null; // 0.03 NM: a second at 120 knots
    }, 8000);
    assert.equal(later.lon, 8, 'along the track, due north on 8° E');
    assert.notEqual(later.transform, first.transform, 'drawn where it is now');
    await page.screenshot({ path: path.join(outputDir, 'plan-view.png') }); // the README's
    await page.close();
  } finally {
    await server.stop();
  }
});

test('a click on NAV1\'s transfer button moves the plan\'s DME circle to the station now tuned', async () => {
  const server = await servePlan();
  try {
    const page = await open(server.url);
    await page.locator('#plan-view').waitFor({ state: 'visible' });
    const avs = await until('the circle round AVS', async () => {
      const circle = await dmeCircleOf(page);
      return circle.station === 'AVS' && circle.shown ? circle : null;
    });
    assert.ok(avs.radius > 9 && avs.radius < 10.1, `AVS is ${avs.radius} NM away`);
    assert.match(avs.label, /^AVS \d+\.\d NM$/);
    await clickGauge(page, 'RadioCom1Nav1', 285, 85); // the NAV transfer: 110.30 active
    const ils = await until('the circle round IAVS', async () => {
      const circle = await dmeCircleOf(page);
      return circle.station === 'IAVS' && circle.shown ? circle : null;
    });
    assert.ok(ils.radius > 7.5 && ils.radius < 8.6, `IAVS is ${ils.radius} NM away`);
    assert.match(ils.label, /^IAVS \d+\.\d NM$/);
    await page.close();
  } finally {
    await server.stop();
  }
});

test('the built-in flight flies its track in the plan view, its DME circle round AVS until NAV1 goes over to the ILS', async () => {
  const server = await serve(['--flight']);
  try {
    const page = await open(server.url);
    await page.locator('#plan-view').waitFor({ state: 'visible' });
    const idents = await page.locator('#plan .plan-ident').allTextContents();
    assert.ok(idents.includes('AVS') && idents.includes('IAVS'), `${idents}`);
    const first = await until('the aircraft', () => aircraftOf(page));
    const circle = await dmeCircleOf(page);
    assert.equal(circle.station, 'AVS', 'the flight starts with NAV1 on AVS');
    await page.click('#speeds button[data-speed="16"]');
    await until('NAV1 over to the localizer, 35 s in', async () => (await dmeCircleOf(page)).station === 'IAVS', 8000);
    const later = await aircraftOf(page);
    assert.ok(later.lat > first.lat, `${later.lat} north of ${first.lat}`);
    await page.close();
  } finally {
    await server.stop();
  }
});
