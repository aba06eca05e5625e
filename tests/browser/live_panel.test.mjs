// The live panel in Debian's chromium, headless, driven by playwright-core:
// the page shows the gauges the bench draws, clicks reach their areas, the
// side panel's switches reach the gauges, each gauge in the page is the
// stored picture, and a session recorded through the page replays.
//
// Settings (environment): AVSTACK_BENCH the avstack-bench to serve with,
// AVSTACK_MODULE the module, AVSTACK_SOURCE_DIR the source tree,
// AVSTACK_OUTPUT_DIR where screenshots go, AVSTACK_CHROMIUM the browser
// (default: `chromium` on PATH). A missing browser fails; nothing is skipped.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const bench = required('AVSTACK_BENCH');
const moduleFile = required('AVSTACK_MODULE');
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
// its address (`url`) and the printed control and view-only addresses.
function serve(args = [], module = moduleFile) {
  const child = spawn(bench, ['serve', '--module', module, '--port', '0', ...args],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const listening = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`serve did not listen within 20 s:\n${output}`)), 20000);
    const read = (chunk) => {
      output += chunk;
      const control = output.match(/live panel: (http:\/\/127\.0\.0\.1:(\d+)\/)\?token=([0-9a-f]{32})\n/);
      const view = output.match(/live panel, view only: http:\/\/127\.0\.0\.1:\d+\/\?token=([0-9a-f]{32})\n/);
      if (control && view) {
        clearTimeout(timer);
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
      child.kill('SIGINT');
      return exited;
    },
  }));
}

function scenarioFile(name, text) {
  const file = path.join(outputDir, `${name}.scn`);
  writeFileSync(file, text);
  return file;
}

// ------------------------------------------------------------------ the browser

let context;
let userData;
const TabletName = 'avstack-panel.test';

before(async () => {
  userData = mkdtempSync(path.join(tmpdir(), 'avstack-chromium-'));
  context = await chromium.launchPersistentContext(userData, {
    executablePath: findChromium(),
    headless: true,
    // Root (as CI runs) has no user namespace sandbox for chromium.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync',
           // A tablet's name for this machine, kept on loopback.
           `--host-resolver-rules=MAP ${TabletName} 127.0.0.1`],
    viewport: { width: 1400, height: 950 },
    deviceScaleFactor: 1,
    acceptDownloads: true,
  });
});

after(async () => {
  await context?.close();
  rmSync(userData, { recursive: true, force: true });
});

async function open(url) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.__live?.ready && window.__live.state &&
    window.__live.layout.gauges.every((slot) => slot.foreign || window.__live.shown[slot.name]));
  page.problems = problems;
  return page;
}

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
  return page.evaluate(async (gauge) => (await fetch(`/api/gauges/${gauge}`)).json(), gauge);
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
    const pictures = await page.$$eval('.gauge img', (images) =>
      images.map((image) => ({ name: image.alt, width: image.naturalWidth })));
    assert.equal(pictures.length, 8);
    assert.deepEqual(pictures.map((picture) => picture.name).sort(),
      ['FuelFlow', 'RadioAdf', 'RadioAudio', 'RadioCom1Nav1', 'RadioCom1Nav1_1', 'RadioCom2Nav2', 'RadioDME',
       'RadioTrans']);
    for (const picture of pictures) assert.ok(picture.width > 100, `${picture.name} is drawn`);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    const stopped = await server.stop();
    assert.equal(stopped.code, 0, server.output());
    assert.match(server.output(), /live panel: stopped/);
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

  await t.test('the transponder knob at the test position springs back to ALT', async () => {
    const knob = async () => (await shown(page, 'RadioTrans')).elements.find((e) => e.pictures === 5).value;
    await page.click('[data-control="SW_TRANS_POS"] button:text-is("TST")');
    await until('the knob at TST', async () => (await knob()) === 4);
    await until('the knob back at ALT', async () => (await knob()) === 3, 5000);
    assert.equal(await page.evaluate(() => window.__live.state.values.SW_TRANS_POS), 4);
  });

  await t.test('a value no host would send is refused with its reason', async () => {
    await page.fill('[data-control="com1_standby"] input', '140');
    await page.press('[data-control="com1_standby"] input', 'Enter');
    await until('the reason', () => page.locator('[data-control="com1_standby"] .error').innerText());
    assert.match(await page.locator('[data-control="com1_standby"] .error').innerText(), /118 to 136\.975 MHz/);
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
    await page.screenshot({ path: path.join(outputDir, 'live-panel.png') });
    await page.click('#switches-section summary');
    await page.click('#simulation-section summary');
  });

  await t.test('the built-in flight starts and stops from the page', async () => {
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
      assert.ok(Math.abs(box.x - x) < 0.5 && Math.abs(box.y - y) < 0.5, `${name} at (${box.x}, ${box.y})`);
      assert.ok(Math.abs(box.width - width) < 0.5, `${name} ${box.width} wide`);
      if (height !== null) assert.ok(Math.abs(box.height - height) < 0.5, `${name} ${box.height} high`);
    });
    assert.equal(boxes[3].text, 'Clocks!Digital Clock');
    assert.equal(await page.$$eval('.gauge img', (images) => images.filter((image) => image.naturalWidth > 0).length), 3);
    await page.screenshot({ path: path.join(outputDir, 'live-panel-cfg.png') });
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
      assert.match(await page.$eval('.stage', (stage) => getComputedStyle(stage).backgroundImage),
                   /\/api\/pictures\/panel\.background\.png/);
      const size = await page.evaluate(async () => {
        const image = new Image();
        image.src = '/api/pictures/panel.background.png';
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

// One case of each gauge from the picture tests, the same scenario text.
const PictureCases = [
  ['transponder.altitude_reply_dark', 'RadioTrans', 'place RadioTrans\nlvar SW_TRANS_POS 3\ntoken 0x26 0x1200\ntick 30\n'],
  ['dme.readings', 'RadioDME', 'place RadioDME\ntoken 0x1F 12.37\ntoken 0x20 140\ntick\n'],
  ['audio.middle_marker', 'RadioAudio', 'place RadioAudio\ntoken 0x162 2\ntick\n'],
  ['drum_radio.com1_nav1', 'RadioCom1Nav1_1', 'place RadioCom1Nav1_1\ntoken 0x17 0x1850\ntoken 0x18 0x0895\ntick\n'],
  ['drum_radio.com2_on_nav2_off', 'RadioCom2Nav2',
   'place RadioCom2Nav2\ntoken 0x366 0x3697\ntoken 0x1B 0x1090\ntick\nlvar SW_NAV2_ON 0\ntick\n'],
  ['adf.on', 'RadioAdf', 'place RadioAdf\ntoken 0x10 0x345\ntoken 0x12 0x105\ntick\n'],
  ['lcd_radio.released', 'RadioCom1Nav1',
   'place RadioCom1Nav1\ntoken 0x17 0x1850\ntoken 0x269 0x2000\ntoken 0x18 0x0895\ntoken 0x368 0x1000\n' +
   'token 0x36d 1\ntick 8\n'],
  ['fuel_flow.used', 'FuelFlow', 'token 0x182 50\nplace FuelFlow\ntoken 0x182 46.5\ntoken 0x89 12\ntoken 0x8a 72\ntick\n'],
];

test('each gauge in the page is the stored picture', async (t) => {
  for (const [name, gauge, text] of PictureCases) {
    await t.test(name, async () => {
      const server = await serve(['--paused', scenarioFile(name, text)]);
      try {
        const page = await open(`${server.url}?gauge=${gauge}`);
        const shot = await page.locator(`.gauge[data-gauge="${gauge}"]`).screenshot();
        const stored = readFileSync(path.join(sourceDir, 'tests', 'pictures', `${name}.png`));
        const comparison = await page.evaluate(compareOverWhite,
          { shot: shot.toString('base64'), stored: stored.toString('base64'), tolerance: PixelTolerance });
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
    // Without the token the machine's LAN name is refused.
    const probe = await context.newPage();
    assert.equal((await probe.goto(`${base}api/state`)).status(), 403);
    await probe.close();

    const page = await open(`${base}?token=${server.control}`);
    assert.equal(new URL(page.url()).search, '', 'the token is dropped from the address bar');
    assert.equal(await page.evaluate(() => document.cookie), '', 'the cookie is out of the page\'s reach');
    assert.equal(await page.evaluate(() => window.__live.layout.role), 'control');
    await page.click('[data-control="SW_DME_ON"] button:text-is("off")');
    await until('the DME switched off', () => page.evaluate(() => window.__live.state.values.SW_DME_ON === 0));
    await page.screenshot({ path: path.join(outputDir, 'tablet.png') });
    await page.close();

    const viewer = await open(`${base}?token=${server.view}`);
    assert.equal(await viewer.evaluate(() => window.__live.layout.role), 'view');
    assert.equal(await viewer.isVisible('#mode'), true);
    const answer = await viewer.evaluate(async () => (await fetch('/api/clock', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"step": 1}' })).status);
    assert.equal(answer, 403);
    await clickGauge(viewer, 'RadioCom1Nav1', 100, 85);
    await viewer.waitForTimeout(200);
    assert.deepEqual(await viewer.evaluate(() => window.__live.errors), []);
    await viewer.screenshot({ path: path.join(outputDir, 'view-only.png') });
    await viewer.close();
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
    const replay = spawnSync(bench, ['run', '--module', moduleFile, file], { encoding: 'utf8' });
    assert.equal(replay.status, 0, replay.stdout + replay.stderr);
    assert.match(replay.stdout, /checks: [1-9]\d* passed, 0 failed$/m);
    await page.close();
  } finally {
    await server.stop();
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
    assert.match(server.output(), /live panel: reloaded .*\(\d+ ms\)\n/);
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

// A byte copy of the module whose DME speed reads "KN" instead of "KT".
function knotsAsKn(directory) {
  const bytes = readFileSync(moduleFile);
  for (const [from, to] of [['%4d KT', '%4d KN'], ['---- KT', '---- KN']]) {
    const at = bytes.indexOf(from);
    assert.ok(at >= 0 && bytes.indexOf(from, at + 1) < 0, `${from} once in the module`);
    bytes.write(to, at, 'latin1');
  }
  const copy = path.join(directory, `avstack-kn${path.extname(moduleFile)}`);
  writeFileSync(copy, bytes);
  return copy;
}

test('the diff report shows both pictures and their difference side by side', async () => {
  const directory = mkdtempSync(path.join(tmpdir(), 'avstack-diff-'));
  try {
    const report = path.join(directory, 'report');
    copyFileSync(moduleFile, path.join(directory, path.basename(moduleFile)));
    knotsAsKn(directory);
    const run = spawnSync(bench, ['diff', path.basename(moduleFile), `avstack-kn${path.extname(moduleFile)}`, '--html',
                                  'report'], { cwd: directory, encoding: 'utf8' });
    assert.equal(run.status, 1, run.stdout + run.stderr);
    assert.match(run.stdout, /^RadioDME, tick 1 of <default scenario>: string 1 \(element 4\) text/m);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewportSize({ width: 1400, height: 760 });
    await page.goto(`file://${report}/index.html`);
    const figures = await page.$$eval('.pictures', (shown) => shown.map((figure) =>
      [...figure.querySelectorAll('img')].map((image) =>
        ({ alt: image.alt, width: image.naturalWidth, top: image.getBoundingClientRect().top }))));
    assert.equal(figures.length, 2); // the DME in each file
    for (const images of figures) {
      assert.deepEqual(images.map((image) => image.alt), ['RadioDME, old', 'RadioDME, new', 'RadioDME, difference']);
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
