// Measures the live panel (figures for the README; nothing is asserted, the
// goals are printed beside the figures):
//   1. change-to-picture latency in the page, p50 and p95 over 200 changes:
//      from the request that changes a value to the new picture in the page;
//   2. CPU of `serve` with one page open and nothing changing on the panel;
//   3. ticks per second with 20 pages open at once;
//   4. a picture's request right after a change, the clock paused (drawing,
//      encoding and HTTP, without the wait for a tick), p50 and p95 over 200;
//   5. click to painted picture in the page, 200 real clicks on the ADF's tens
//      (the mouse's press to the first frame with the new picture), and the
//      server alone (POST /api/click to the new version in /api/state), both
//      with the clock running, beside the tick period;
//   6. the browser's CPU during 12 s of the built-in flight, and the pictures
//      it fetched (none should repeat the one before).
// Run from the build:
//   cd build/native/tests/browser && AVSTACK_BENCH=../../avstack-bench \
//     AVSTACK_MODULE=../../avstack.so node live_benchmark.mjs
// (after ctest has run the browser test there once, which installs playwright-core);
// AVSTACK_BENCHMARK_PARTS=5 runs only the fifth.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const bench = process.env.AVSTACK_BENCH;
const moduleFile = process.env.AVSTACK_MODULE;
if (!bench || !moduleFile) throw new Error('set AVSTACK_BENCH and AVSTACK_MODULE');

function serve(args = []) {
  const child = spawn(bench, ['serve', '--module', moduleFile, '--port', '0', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = output.match(/live panel: (http:\/\/[^/]+\/)\?token=([0-9a-f]+)/);
      // `page` opens the panel with its token; `headers` shows it as a script does.
      if (found) resolve({ url: found[1], page: `${found[1]}?token=${found[2]}`,
                           headers: { Authorization: `Bearer ${found[2]}` }, pid: child.pid, stop: () => new Promise((done) => { child.on('exit', done); child.kill('SIGINT'); }) });
    });
  });
}

// CPU seconds (user + system) the process has used so far.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100; // clock ticks of 1/100 s
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `p50 ${percentile(sorted, 50).toFixed(1)} ms, p95 ${percentile(sorted, 95).toFixed(1)} ms, ` +
         `max ${sorted.at(-1).toFixed(1)} ms`;
};
const TickPeriod = 1000 / 18;
// AVSTACK_BENCHMARK_PARTS=5,6 runs only those parts.
const parts = process.env.AVSTACK_BENCHMARK_PARTS?.split(',').map(Number);
const wanted = (part) => !parts || parts.includes(part);

// CPU seconds of the browser: every process this one started whose name is
// chromium's, and every process below those (renderers, GPU, network).
function browserCpuSeconds() {
  const processes = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.split(') ')[1].split(' ');
      processes.set(Number(entry), { name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
                                     parent: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / 100 });
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const below = (pid) => {
    total += processes.get(pid).cpu;
    for (const [child, entry] of processes) if (entry.parent === pid) below(child);
  };
  for (const [pid, entry] of processes) if (entry.parent === process.pid && /chrom/i.test(entry.name)) below(pid);
  return total;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const chromiumPath = process.env.AVSTACK_CHROMIUM ||
  (process.env.PATH || '').split(':').map((d) => path.join(d, 'chromium')).find(existsSync);
const browser = await chromium.launch({
  executablePath: chromiumPath, headless: true, chromiumSandbox: process.getuid?.() !== 0,
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
const scratch = mkdtempSync(path.join(tmpdir(), 'avstack-benchmark-'));

// Each page in a context of its own, as in browsers of their own: one
// browser holds only six connections to an address, and each page's feed keeps one.
async function open(url) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 950 } });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.__live?.ready && window.__live.state &&
    Object.keys(window.__live.state.versions).every((name) => window.__live.shown[name]));
  return page;
}

// 1. Latency.
if (wanted(1)) {
  const server = await serve();
  const page = await open(server.page);
  const latencies = await page.evaluate(async () => {
    const result = [], announced = [];
    for (let i = 0; i < 200; ++i) {
      const before = window.__live.shown.RadioAdf.version;
      const start = performance.now();
      await window.__live.fetch('/api/controls/adf', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                          body: JSON.stringify({ value: i % 2 ? 1345.5 : 400 + i }) });
      while (window.__live.shown.RadioAdf.version === before) await new Promise((r) => setTimeout(r, 1));
      result.push(window.__live.shown.RadioAdf.at - start);
      announced.push(window.__live.announced.RadioAdf.at - start);
      await new Promise((r) => setTimeout(r, 20 + Math.random() * 40)); // not in step with the ticks
    }
    return { result, announced };
  }).then(({ result, announced }) => {
    announced.sort((a, b) => a - b);
    console.log(`  of which until the feed announced the new version: p50 ${percentile(announced, 50).toFixed(1)} ms, ` +
                `p95 ${percentile(announced, 95).toFixed(1)} ms`);
    return result;
  });
  latencies.sort((a, b) => a - b);
  console.log(`change-to-picture latency over ${latencies.length} changes: p50 ${percentile(latencies, 50).toFixed(1)} ms, ` +
              `p95 ${percentile(latencies, 95).toFixed(1)} ms, max ${latencies.at(-1).toFixed(1)} ms`);
  await page.context().close();
  await server.stop();
}

// 2. CPU with one page open and nothing changing (the transponder at SBY: its lamp stays dark).
if (wanted(2)) {
  const still = path.join(scratch, 'still.scn');
  writeFileSync(still, 'token 0x26 0x1200\nlvar SW_TRANS_POS 1\ntoken 0x17 0x1850\ntoken 0x269 0x2000\n' +
    'place RadioTrans\nplace RadioDME\nplace RadioAudio\nplace RadioCom1Nav1_1\nplace RadioCom2Nav2\n' +
    'place RadioAdf\nplace RadioCom1Nav1\nplace FuelFlow\ntick 10\n');
  for (const [what, args] of [['nothing changing', [still]], ['the built-in scenario (reply lamp blinking)', []]]) {
    const server = await serve(args);
    const page = await open(server.page);
    await sleep(2000);
    const cpu = cpuSeconds(server.pid), start = Date.now();
    await sleep(20000);
    const share = (cpuSeconds(server.pid) - cpu) / ((Date.now() - start) / 1000);
    console.log(`CPU of serve, one page open, ${what}: ${(share * 100).toFixed(2)} % of one core`);
    await page.context().close();
    await server.stop();
  }
}

// 3. Ticks per second with 20 pages open.
if (wanted(3)) {
  const server = await serve();
  const pages = [];
  for (let i = 0; i < 20; ++i) pages.push(await open(server.page));
  const tick = async () => (await (await fetch(`${server.url}api/log`, { headers: server.headers })).json()).tick;
  const first = await tick(), start = Date.now();
  await sleep(10000);
  const rate = ((await tick()) - first) / ((Date.now() - start) / 1000);
  console.log(`ticks per second with 20 pages open: ${rate.toFixed(2)}`);
  for (const page of pages) await page.context().close();
  await server.stop();
}

// 4. A picture's request after a change.
if (wanted(4)) {
  const server = await serve(['--paused']);
  const post = (what, body) => fetch(`${server.url}api/${what}`, {
    method: 'POST', headers: { ...server.headers, 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  for (const name of ['RadioAdf', 'RadioCom1Nav1', 'RadioCom1Nav1_1']) {
    const times = [];
    let bytes = 0;
    for (let i = 0; i < 200; ++i) {
      await post('controls/adf', { value: i % 2 ? 1345.5 : 400 + i });
      await post('controls/com1_active', { value: i % 2 ? 118.5 : 121.0 });
      await post('clock', { step: 1 });
      const start = performance.now();
      bytes = (await (await fetch(`${server.url}api/pictures/${name}.png`, { headers: server.headers })).arrayBuffer()).byteLength;
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    console.log(`a picture's request after a change, ${name}: p50 ${percentile(times, 50).toFixed(2)} ms, ` +
                `p95 ${percentile(times, 95).toFixed(2)} ms, ${(bytes / 1024).toFixed(1)} KB`);
  }
  await server.stop();
}

// 5. Click to painted picture, and the server alone.
if (wanted(5)) {
  const server = await serve();
  const page = await open(server.page);
  const point = (y) => page.evaluate((y) => {
    const box = document.querySelector('.gauge[data-gauge="RadioAdf"]').getBoundingClientRect();
    return { x: box.left + (172.5 / 600) * box.width, y: box.top + ((y + 0.5) / 149) * box.height };
  }, y);
  const up = await point(20), down = await point(50);
  const painted = [], answered = [], drawn = [];
  for (let i = 0; i < 200; ++i) {
    const before = await page.evaluate(() => window.__live.painted.RadioAdf?.version ?? window.__live.shown.RadioAdf.version);
    const where = i % 2 ? down : up;
    await page.mouse.click(where.x, where.y);
    await page.waitForFunction((before) => window.__live.painted.RadioAdf?.version > before, before, { polling: 'raf' }); // once a frame: a 1 ms poll would take the page's thread from the click
    const times = await page.evaluate(() => ({ input: window.__live.input.at, answered: window.__live.answered.at,
                                                shown: window.__live.shown.RadioAdf.at,
                                                painted: window.__live.painted.RadioAdf.at }));
    painted.push(times.painted - times.input);
    answered.push(times.answered - times.input);
    drawn.push(times.shown - times.answered);
    await sleep(20 + Math.random() * 40); // not in step with the ticks
  }
  console.log(`click to painted picture in the page, 200 clicks: ${spread(painted)} ` +
              `(goal: p95 at most 30 ms; the tick period is ${TickPeriod.toFixed(1)} ms)`);
  // The rest of it is the wait for the browser's next frame (up to 16.7 ms at 60 Hz).
  console.log(`  of it, the click's answer in the page: ${spread(answered)}`);
  console.log(`  then its picture decoded and drawn into the page: ${spread(drawn)}`);
  await page.context().close();

  const state = async () => (await fetch(`${server.url}api/state`, { headers: server.headers })).json();
  const alone = [];
  for (let i = 0; i < 200; ++i) {
    const before = (await state()).versions.RadioAdf;
    const start = performance.now();
    await fetch(`${server.url}api/click`, { method: 'POST', headers: { ...server.headers, 'Content-Type': 'application/json' },
                                            body: JSON.stringify({ gauge: 'RadioAdf', x: 172, y: i % 2 ? 50 : 20 }) });
    while ((await state()).versions.RadioAdf === before) { /* until the new version is there */ }
    alone.push(performance.now() - start);
    await sleep(20 + Math.random() * 40);
  }
  console.log(`server alone, POST /api/click to the new version in /api/state, 200 clicks: ${spread(alone)} ` +
              `(goal: p95 at most 5 ms; the tick period is ${TickPeriod.toFixed(1)} ms)`);
  await server.stop();
}

// 6. The browser during the flight.
if (wanted(6)) {
  const server = await serve(['--flight']);
  const page = await open(server.page);
  const last = new Map();
  let fetched = 0, repeated = 0;
  // Passed through by the benchmark, which so sees every picture's bytes (the
  // browser keeps no copy of a body the page read as a blob).
  await page.route(/\/api\/pictures\//, async (route) => {
    const response = await route.fetch();
    const bytes = await response.body();
    const name = new URL(route.request().url()).pathname.match(/^\/api\/pictures\/(.+)\.png$/)?.[1];
    ++fetched;
    if (last.get(name)?.equals(bytes)) ++repeated;
    last.set(name, bytes);
    await route.fulfill({ response, body: bytes });
  });
  const cpu = browserCpuSeconds(), start = Date.now();
  await sleep(12000);
  const share = (browserCpuSeconds() - cpu) / ((Date.now() - start) / 1000);
  console.log(`the browser during 12 s of the flight: ${(share * 100).toFixed(1)} % of one core (every process of it), ` +
              `${fetched} pictures fetched, ${repeated} of them the gauge's picture before (goal: none)`);
  await page.context().close();
  await server.stop();
}

await browser.close();
rmSync(scratch, { recursive: true, force: true });
