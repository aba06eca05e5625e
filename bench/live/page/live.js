// The live panel's page: the gauges as the bench draws them, clickable at
// gauge pixels, and a side panel of the switches and the simulation's state.
// The state comes from the bench's feed (Server-Sent Events); a gauge's
// picture is fetched again only when the version of what it shows changes.
import { MarkerTones } from '/page/markers.js';

const params = new URLSearchParams(location.search);
const onlyGauge = params.get('gauge');            // one gauge alone, at its own pixel size
const fixedWidth = Number(params.get('width')) || 0;   // the panel's size on a real screen, CSS pixels
const fixedHeight = Number(params.get('height')) || 0;
const bare = Boolean(onlyGauge) || params.get('controls') === '0';

// What the tests and the benchmarks read.
const live = (window.__live = { layout: null, state: null, shown: {}, announced: {}, ready: false, errors: [] });

const $ = (selector) => document.querySelector(selector);
const CursorKinds = { 1: 'zoom-in', 2: 'zoom-out', 5: 'pointer' };
const tones = new MarkerTones();
live.tones = tones;

// ---------------------------------------------------------------- requests

async function post(path, body = {}) {
  if (viewOnly()) throw new Error('this address is view-only');
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const type = response.headers.get('Content-Type') || '';
  const answer = type.startsWith('application/json') ? await response.json() : await response.text();
  if (!response.ok) throw new Error(answer.error || `${response.status}`);
  return answer;
}

// Opened by the view-only address: the panel is shown, nothing is sent.
const viewOnly = () => live.layout?.role === 'view';

function tell(message) {
  $('#status').textContent = message;
  if (message) live.errors.push(message);
}

async function act(work) {
  try {
    tell('');
    return await work();
  } catch (error) {
    tell(error.message);
    return undefined;
  }
}

// ---------------------------------------------------------------- the gauges

// Placement name -> its boxes (a panel.cfg may show one gauge twice), each
// { slot, box, picture }, and the versions shown and wanted.
const gauges = new Map();

function buildPanel(layout) {
  const panel = $('#panel');
  gauges.clear();
  const stage = document.createElement('div');
  stage.className = layout.panel && !onlyGauge ? 'stage window' : 'stage';
  let slots = layout.gauges;
  let width = layout.width, height = layout.height;
  if (onlyGauge) {
    slots = slots.filter((slot) => slot.name === onlyGauge)
                 .map((slot) => ({ ...slot, x: 0, y: 0, width: slot.pixel_width, height: slot.pixel_height }));
    if (slots.length === 0) tell(`no gauge is placed as "${onlyGauge}"`);
    width = slots[0]?.width || 1;
    height = slots[0]?.height || 1;
  }
  stage.style.width = `${width}px`;
  stage.style.height = `${height}px`;
  // A panel.cfg window's own background (bitmap or colour), as the bench draws it.
  if (layout.background && !onlyGauge) {
    const picture = `/api/pictures/${encodeURIComponent(layout.background.picture)}.png`;
    stage.style.background = `center / 100% 100% no-repeat url("${picture}")`;
  }
  for (const slot of slots) {
    const box = document.createElement('div');
    box.className = slot.foreign ? 'gauge foreign' : 'gauge';
    box.dataset.gauge = slot.name;
    Object.assign(box.style, {
      left: `${slot.x}px`, top: `${slot.y}px`, width: `${slot.width}px`, height: `${slot.height}px`,
    });
    if (slot.foreign) {
      box.textContent = slot.name;
      stage.append(box);
      continue;
    }
    const picture = document.createElement('img');
    picture.alt = slot.name;
    picture.draggable = false;
    box.append(picture);
    stage.append(box);
    if (!gauges.has(slot.name)) gauges.set(slot.name, { boxes: [], version: 0, wanted: 0, loading: false });
    const entry = { slot, box, picture };
    gauges.get(slot.name).boxes.push(entry);
    box.addEventListener('pointermove', (event) => hover(entry, event));
    box.addEventListener('pointerleave', () => { $('#tooltip').hidden = true; });
    box.addEventListener('pointerdown', (event) => press(entry, event));
    box.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  panel.replaceChildren(stage);
  const fit = () => {
    const scale = onlyGauge ? 1 : Math.min((fixedWidth || panel.clientWidth) / width,
                                           (fixedHeight || panel.clientHeight) / height);
    const left = onlyGauge ? 0 : Math.max(0, ((fixedWidth || panel.clientWidth) - width * scale) / 2);
    stage.style.transform = `translate(${left}px, 0) scale(${scale})`;
  };
  fit();
  fitPanel = fit;
  if (!resizing) {
    resizing = new ResizeObserver(() => fitPanel());
    resizing.observe(panel);
  }
}

let fitPanel = () => {};
let resizing = null;

function pixelOf(entry, event) {
  const rect = entry.box.getBoundingClientRect();
  const clamp = (value, size) => Math.min(size - 1, Math.max(0, Math.floor(value)));
  return {
    x: clamp(((event.clientX - rect.left) / rect.width) * entry.slot.pixel_width, entry.slot.pixel_width),
    y: clamp(((event.clientY - rect.top) / rect.height) * entry.slot.pixel_height, entry.slot.pixel_height),
  };
}

// The innermost area holding the point that `accept` takes, as the bench's hit test finds it.
function innermost(areas, x, y, accept) {
  let best = null;
  for (const area of areas) {
    const inside = area.whole ||
      (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height);
    if (accept(area) && inside && (best === null || area.depth > best.depth)) best = area;
  }
  return best;
}

function hover(entry, event) {
  const { x, y } = pixelOf(entry, event);
  const areas = entry.slot.areas;
  const cursor = innermost(areas, x, y, (area) => area.cursor !== null);
  entry.box.style.cursor = cursor ? (CursorKinds[cursor.cursor] || 'default') : 'default';
  const tip = innermost(areas, x, y, (area) => area.tooltip !== null);
  const tooltip = $('#tooltip');
  tooltip.hidden = !tip;
  if (tip) {
    tooltip.textContent = tip.tooltip_text || `tooltip 0x${tip.tooltip.toString(16)}`;
    tooltip.style.left = `${event.clientX + 14}px`;
    tooltip.style.top = `${event.clientY + 16}px`;
  }
}

function press(entry, event) {
  if (viewOnly()) return;
  if (event.button !== 0 && event.button !== 2) return;
  event.preventDefault();
  const { x, y } = pixelOf(entry, event);
  const button = event.button === 0 ? 'left' : 'right';
  act(() => post('/api/click', { gauge: entry.slot.name, x, y, button }));
}

function showVersion(name, version) {
  const entry = gauges.get(name);
  if (!entry || version === entry.wanted) return;
  entry.wanted = version;
  live.announced[name] = { version, at: performance.now() };
  if (!entry.loading) load(name, entry);
}

async function load(name, entry) {
  entry.loading = true;
  while (entry.wanted !== entry.version && gauges.get(name) === entry) {
    const version = entry.wanted;
    const next = new Image();
    next.src = `/api/pictures/${encodeURIComponent(name)}.png?v=${version}`;
    try {
      await next.decode();
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 250));
      continue;
    }
    for (const box of entry.boxes) {
      const shown = next.cloneNode();
      shown.alt = name;
      shown.draggable = false;
      box.picture.replaceWith(shown);
      box.picture = shown;
    }
    entry.version = version;
    live.shown[name] = { version, at: performance.now() };
  }
  entry.loading = false;
}

// ---------------------------------------------------------------- controls

const controls = new Map(); // control id -> { control, update(value) }

function formatValue(control, value) {
  if (control.id === 'squawk') return String(value).padStart(4, '0');
  if (control.unit === 'MHz') return value.toFixed(control.step < 0.05 ? 3 : 2);
  if (control.unit === 'kHz') return value.toFixed(1);
  return String(Math.round(value * 1000) / 1000);
}

function buildControl(control) {
  const row = document.createElement('div');
  row.className = 'row';
  row.dataset.control = control.id;
  const label = document.createElement('span');
  label.textContent = control.label;
  label.title = control.id;
  row.append(label);
  const error = document.createElement('div');
  error.className = 'error';
  const send = async (value) => {
    error.textContent = '';
    try {
      await post(`/api/controls/${encodeURIComponent(control.id)}`, { value });
      return true;
    } catch (failure) {
      error.textContent = failure.message;
      return false;
    }
  };

  if (control.choices.length > 0) {
    const choice = document.createElement('span');
    choice.className = 'choice';
    for (const option of control.choices) {
      const button = document.createElement('button');
      button.textContent = option.label;
      button.dataset.value = option.value;
      button.addEventListener('click', () => send(option.value));
      choice.append(button);
    }
    row.append(choice, document.createElement('span'), error);
    controls.set(control.id, {
      control,
      update(value) {
        for (const button of choice.children) button.classList.toggle('on', Number(button.dataset.value) === value);
      },
    });
    return row;
  }

  const input = document.createElement('input');
  input.type = 'number';
  input.min = control.lowest;
  input.max = control.highest;
  input.step = control.step || 'any';
  input.name = control.id;
  const unit = document.createElement('span');
  unit.className = 'unit';
  unit.textContent = control.unit;
  let shown = '';
  const commit = async () => {
    if (input.value === shown) return;
    const value = input.value.trim() === '' ? NaN : Number(input.value);
    input.classList.toggle('bad', !(await send(Number.isFinite(value) ? value : input.value)));
  };
  input.addEventListener('change', commit);
  input.addEventListener('keydown', (event) => { if (event.key === 'Enter') commit(); });
  row.append(input, unit);
  let noReading = null;
  if (control.special !== undefined) {
    // The DME's "no reading" is a value of its own, not a distance.
    const box = document.createElement('label');
    box.className = 'unit';
    noReading = document.createElement('input');
    noReading.type = 'checkbox';
    noReading.addEventListener('change', () => send(noReading.checked ? control.special : 0));
    box.append(noReading, ' no reading');
    unit.append(' ', box);
  }
  row.append(error);
  controls.set(control.id, {
    control,
    update(value) {
      const special = control.special !== undefined && value === control.special;
      if (noReading) noReading.checked = special;
      input.disabled = special;
      if (document.activeElement === input) return;
      shown = special ? '' : formatValue(control, value);
      input.value = shown;
      input.classList.remove('bad');
    },
  });
  return row;
}

function buildControls(layout) {
  for (const control of layout.controls)
    $(control.group === 'switch' ? '#switches' : '#simulation').append(buildControl(control));
  const selection = $('#selection');
  selection.addEventListener('change', () =>
    act(() => post('/api/selection', { code: Number(selection.value) })));
}

let knownCodes = '';
function showFailures(state) {
  const list = $('#failures');
  const codes = JSON.stringify(state.codes);
  if (codes !== knownCodes) {
    knownCodes = codes;
    list.replaceChildren(...state.codes.map((code) => {
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.dataset.code = code;
      box.addEventListener('change', () => act(() => post('/api/failures', { code, fail: box.checked })));
      label.append(box, ' ', code);
      return label;
    }));
  }
  for (const box of list.querySelectorAll('input')) box.checked = state.failing.includes(box.dataset.code);
}

// ---------------------------------------------------------------- state

let layoutRevision = 0;
async function relayout(revision) {
  layoutRevision = revision;
  const layout = await (await fetch('/api/layout')).json();
  live.layout = layout;
  live.shown = {};
  buildPanel(layout);
  if (live.state) for (const [name, version] of Object.entries(live.state.versions)) showVersion(name, version);
}

function apply(state) {
  live.state = state;
  if (state.layout !== layoutRevision) relayout(state.layout);
  $('#tick').textContent = state.clock.running ? `${state.seconds} s` : `tick ${state.tick}`;
  $('#run').textContent = state.clock.running ? 'Pause' : 'Run';
  for (const button of document.querySelectorAll('#speeds button'))
    button.classList.toggle('on', Number(button.dataset.speed) === state.clock.speed);
  for (const [name, version] of Object.entries(state.versions)) showVersion(name, version);
  for (const [id, value] of Object.entries(state.values)) controls.get(id)?.update(value);
  const selection = $('#selection');
  if (document.activeElement !== selection) selection.value = state.selection;
  showFailures(state);
  $('#record').classList.toggle('on', state.recording);
  $('#record').disabled = state.recording;
  $('#stop').disabled = !state.recording;
  const flight = $('#flight');
  flight.disabled = !state.flight.available;
  flight.textContent = state.flight.running ? 'Stop the flight' : 'Fly the approach';
  flight.classList.toggle('on', state.flight.running);
  tones.follow(state.values.marker);
  showReload(state.reload);
  if (state.last_event !== lastEvent) refreshLog();
}

// What serve --watch last took or refused: a rebuilt module, a panel.cfg, the start file.
function showReload(note) {
  const shown = $('#reload');
  shown.hidden = !note;
  if (!note || Number(shown.dataset.sequence) === note.sequence) return;
  shown.dataset.sequence = note.sequence;
  shown.textContent = note.text;
  shown.classList.toggle('refused', !note.accepted);
}

// ---------------------------------------------------------------- logs

let lastEvent = -1;
let logBusy = false;
async function refreshLog() {
  if (logBusy) return;
  logBusy = true;
  try {
    const log = await (await fetch('/api/log')).json();
    lastEvent = live.state?.last_event ?? lastEvent;
    const rows = log.events.slice(-100).reverse().map((event) => {
      const row = document.createElement('tr');
      const name = event.name ? `${event.name} (${event.event})` : event.event;
      for (const text of [event.tick, name, event.value, event.source, event.change || '—']) {
        const cell = document.createElement('td');
        cell.textContent = text;
        row.append(cell);
      }
      return row;
    });
    $('#events tbody').replaceChildren(...rows);
    const filter = $('#calls-filter').value.trim().toLowerCase();
    const calls = log.calls.filter((call) => !filter || call.toLowerCase().includes(filter));
    $('#calls-span').textContent =
      `${calls.length} of ${log.calls.length} calls of the last ${log.log_ticks} ticks (to tick ${log.tick})` +
      (log.complete ? '' : ', the oldest of them no longer kept');
    const notes = log.notes.map((note) => {
      const item = document.createElement('li');
      item.className = 'note';
      item.textContent = `tick ${note.tick}: ${note.text}`;
      return item;
    });
    $('#calls').replaceChildren(...notes, ...calls.slice(-400).map((call) => {
      const item = document.createElement('li');
      item.textContent = call;
      return item;
    }));
  } catch (error) {
    tell(`the log could not be read: ${error.message}`);
  } finally {
    logBusy = false;
  }
}

// ---------------------------------------------------------------- the bar

function wireBar() {
  $('#run').addEventListener('click', () => act(() => post('/api/clock', { running: !live.state.clock.running })));
  $('#step').addEventListener('click', () => act(() => post('/api/clock', { step: 1 })));
  for (const button of document.querySelectorAll('#speeds button'))
    button.addEventListener('click', () => act(() => post('/api/clock', { speed: Number(button.dataset.speed) })));
  $('#record').addEventListener('click', () => act(() => post('/api/recording/start')));
  $('#stop').addEventListener('click', () => act(async () => {
    const text = await post('/api/recording/stop');
    live.recording = text;
    const link = $('#download');
    URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.hidden = false;
    link.click();
  }));
  $('#flight').addEventListener('click', () =>
    act(() => post('/api/flight', { running: !live.state.flight.running })));
  $('#sound').addEventListener('click', () => {
    const on = tones.toggle();
    $('#sound').setAttribute('aria-pressed', String(on));
    $('#sound').textContent = on ? 'Sound on' : 'Sound off';
  });
  $('#calls-filter').addEventListener('input', refreshLog);
  setInterval(() => { if ($('#calls-section').open) refreshLog(); }, 1000);
}

// ---------------------------------------------------------------- start

async function start() {
  if (bare) document.body.classList.add('bare');
  const layout = await (await fetch('/api/layout')).json();
  live.layout = layout;
  layoutRevision = layout.revision;
  buildPanel(layout);
  buildControls(layout);
  wireBar();
  if (viewOnly()) {
    document.body.classList.add('view-only');
    $('#mode').hidden = false;
  }
  connect();
  // A browser holds only a few connections to one address: a tab out of
  // sight gives its feed back, so that other tabs of the panel can have one.
  document.addEventListener('visibilitychange', () => (document.hidden ? disconnect() : connect()));
  live.ready = true;
}

let feed = null;
function connect() {
  if (feed) return;
  feed = new EventSource('/api/events');
  feed.onmessage = (message) => apply(JSON.parse(message.data));
  feed.onopen = () => tell('');
  feed.onerror = () => tell('the bench does not answer; trying again');
}
function disconnect() {
  feed?.close();
  feed = null;
}

start().catch((error) => tell(`the panel could not start: ${error.message}`));
