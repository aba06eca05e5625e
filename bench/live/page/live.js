// The live panel's page: the gauges as the bench draws them, clickable at
// gauge pixels and worked by wheel, drag, touch and keys (hands.js), the
// bench's own knobs on the drawing, and a side panel of the switches and the
// simulation's state. The state comes from the bench's feed (Server-Sent
// Events); a gauge's picture is fetched again only when the version of what
// it shows changes. Where the gauges go on this screen is layout.js's; the
// screen's own settings (kiosk, true size, lighting) are view.js's.
import { MarkerTones } from '/page/markers.js';
import { arrange, pictureScale, foreignLabel, fitLabel } from '/page/layout.js';
import { Hands, innermost, knobAt, pairBetween, CursorKinds, ShortestHold } from '/page/hands.js';
import { drawAreas, describeArea, describeKnob } from '/page/areas.js';
import { viewOf, millimetre, lighting, setLighting, calibrate, rememberTrueSize, displayKey } from '/page/view.js';
import { DisplayLighting } from '/page/displays.js';
import { unworkedAt, describeUnworked, TapNote } from '/page/unworked.js';
import { showTrueSize, tellNeedsPanel } from '/page/true-size.js';
import { addKioskExit } from '/page/kiosk-exit.js';
import { wireFlight, showFlight } from '/page/flight.js';
import { HandsSocket } from '/page/hands-socket.js';

const view = viewOf(location.search);
const onlyGauge = view.gauge; // one gauge alone: at its own pixel size, the size asked for, or the screen's (kiosk)

// What the tests and the benchmarks read: `input` is the time of the last
// input that sent a click, `answered` when its answer arrived, `painted` when
// each gauge's new picture was first in a frame.
const live = (window.__live = {
  layout: null, state: null, shown: {}, announced: {}, painted: {}, input: null, answered: null, ready: false, errors: [], view,
});

const $ = (selector) => document.querySelector(selector);
// Written only when they change: even the same text written again costs the page a layout.
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}
function setHidden(element, hidden) {
  if (element.hidden !== hidden) element.hidden = hidden;
}
function setStyle(element, property, value) {
  if (element.style[property] !== value) element.style[property] = value;
}
const narrow = window.matchMedia('(max-width: 899px)');
const tones = new MarkerTones();
live.tones = tones;
const displayLighting = new DisplayLighting($('#night-shade'), displayKey());
const tapNote = new TapNote($('#tooltip'));

// ---------------------------------------------------------------- the token

// The token the printed address carried stays with this origin alone, in
// this tab's sessionStorage, and goes as a header: a cookie would go to every
// port of this host. The feed and the hands socket, which cannot send a
// header, are opened with a ticket bought just before (it is good once).
const TokenKey = 'avstack-token';

function request(path, init = {}) {
  const token = sessionStorage.getItem(TokenKey);
  const headers = new Headers(init.headers);
  if (token) headers.set('Authorization', `Bearer ${token}`);
  return fetch(path, { ...init, headers });
}
live.fetch = request;

async function getJson(path) {
  const response = await request(path);
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) throw new Error(answer.error || `${response.status}`);
  return answer;
}

const roleOf = (token) => fetch('/api/ticket', { headers: { Authorization: `Bearer ${token}` } })
  .then((response) => (response.ok ? response.json() : {})).then((answer) => answer.role, () => undefined);

// The address's token, taken off the address bar. The bench sends the page
// one only when the user opened the address (not a page of another site), and
// a control token held is never given up for a view-only one.
async function takeToken() {
  const address = new URL(location.href);
  const offered = address.searchParams.get('token');
  if (offered === null) return;
  address.searchParams.delete('token');
  history.replaceState(history.state, '', address.pathname + address.search + address.hash);
  const held = sessionStorage.getItem(TokenKey);
  if (held && held !== offered && (await roleOf(held)) === 'control' && (await roleOf(offered)) !== 'control') return;
  sessionStorage.setItem(TokenKey, offered);
}

// `path` with a fresh ticket, for a connection that cannot carry the token itself.
async function ticketed(path) {
  const { ticket } = await getJson('/api/ticket');
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  const base = path === '/api/hands' ? `${scheme}://${location.host}` : '';
  return `${base}${path}?ticket=${encodeURIComponent(ticket)}`;
}

// ---------------------------------------------------------------- requests

// Clicks and knobs go over the hands socket when it is open.
const hands = new HandsSocket(() => ticketed('/api/hands'));
live.hands = hands;
const handsRoutes = new Set(['/api/click', '/api/knobs']);

async function post(path, body = {}) {
  if (viewOnly()) throw new Error('this address is view-only');
  if (hands.ready && handsRoutes.has(path)) return hands.post(path, body);
  const response = await request(path, {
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

// The status line. A message of the outage (the feed gone, a request that
// could not reach the bench) goes when the feed is back.
let connected = true;
let outageShown = false;
function tell(message, outage = false) {
  $('#status').textContent = message;
  outageShown = Boolean(message) && (outage || !connected);
  if (message) live.errors.push(message);
}

async function act(work) {
  try {
    tell('');
    return await work();
  } catch (error) {
    tell(error.message, error instanceof TypeError); // a fetch that reached nothing
    return undefined;
  }
}

// ---------------------------------------------------------------- the gauges

// Placement name -> its boxes (a panel.cfg may show one gauge twice), each
// { slot, box, picture, canvas, ring }, and the versions shown and wanted.
const gauges = new Map();
let trueSize = view.trueSize;
let backgroundAddress = ''; // the panel's background picture, as a blob: address

function buildPanel(layout) {
  const panel = $('#panel');
  gauges.clear();
  displayLighting.clear();
  const stage = document.createElement('div');
  stage.className = layout.panel && !onlyGauge ? 'stage window' : 'stage';
  let slots = layout.gauges;
  if (onlyGauge) {
    slots = slots.filter((slot) => slot.name === onlyGauge && !slot.foreign);
    if (slots.length === 0) tell(`no gauge is placed as "${onlyGauge}"`);
  }
  // A panel.cfg window's own background (bitmap or colour), as the bench draws it.
  if (layout.background && !onlyGauge) {
    // Fetched with the token, then shown from memory: a picture's address carries no token.
    const picture = `/api/pictures/${encodeURIComponent(layout.background.picture)}.png`;
    request(picture).then((response) => (response.ok ? response.blob() : null)).then((png) => {
      if (!png || !stage.isConnected) return;
      URL.revokeObjectURL(backgroundAddress);
      backgroundAddress = URL.createObjectURL(png);
      stage.style.background = `center / 100% 100% no-repeat url("${backgroundAddress}")`;
    }, () => {});
  }
  for (const slot of slots) {
    const box = document.createElement('div');
    box.className = slot.foreign ? 'gauge foreign' : 'gauge';
    box.dataset.gauge = slot.name;
    if (slot.foreign) {
      foreignLabel(box, slot.name);
      stage.append(box);
      continue;
    }
    // A canvas, not an img: a decoded picture is drawn into it in the frame it
    // arrives, without the layout and the decode an img's new source costs.
    const picture = document.createElement('canvas');
    picture.className = 'picture';
    picture.setAttribute('role', 'img');
    picture.setAttribute('aria-label', slot.name);
    picture.width = picture.height = 0; // nothing drawn yet
    const canvas = document.createElement('canvas');
    canvas.className = 'areas';
    const ring = document.createElement('div');
    ring.className = 'focus-ring';
    ring.hidden = true;
    box.append(picture, canvas, ring);
    displayLighting.add(box, slot);
    stage.append(box);
    if (!gauges.has(slot.name)) gauges.set(slot.name, { boxes: [], version: 0, wanted: 0, loading: false, scale: 1 });
    const entry = { slot, box, picture, canvas, ring, drawn: false };
    gauges.get(slot.name).boxes.push(entry);
    box.addEventListener('pointermove', (event) => hover(entry, event));
    box.addEventListener('pointerleave', () => { $('#tooltip').hidden = true; });
    box.addEventListener('pointerup', (event) => tapped(entry, event));
    box.addEventListener('contextmenu', (event) => event.preventDefault());
    if (!viewOnly()) handsOf(entry);
  }
  panel.replaceChildren(stage);
  fitPanel = () => place(stage, layout);
  fitPanel();
  if (!resizing) {
    resizing = new ResizeObserver(() => fitPanel());
    resizing.observe(panel);
  }
}

let fitPanel = () => {};
let resizing = null;

// Gauge pixels, in % of the box: the hot spots (which take touch without
// scrolling the page) and the keys' ring.
function percentBox(element, slot, box) {
  Object.assign(element.style, {
    left: `${(box.x / slot.pixel_width) * 100}%`, top: `${(box.y / slot.pixel_height) * 100}%`,
    width: `${(box.width / slot.pixel_width) * 100}%`, height: `${(box.height / slot.pixel_height) * 100}%`,
  });
}

function handsOf(entry) {
  const { slot, box } = entry;
  box.tabIndex = 0;
  const hands = new Hands(slot, box, {
    click: (x, y, button, at) => {
      live.input = { gauge: slot.name, at };
      // The answer carries the pictures the click changed: shown without asking for them.
      ++clicking;
      // With the versions shown: what changed since may come back as pixels,
      // drawn without decoding. The pictures come at the clicked gauge's
      // scale: a gauge shown at another is fetched at its own.
      const scale = gauges.get(slot.name).scale;
      const shown = Object.fromEntries([...gauges].filter(([, entry]) => entry.scale === scale)
        .map(([name, entry]) => [name, entry.version]));
      return post('/api/click', { gauge: slot.name, x, y, button, pictures: true, scale, shown })
        .then((answer) => {
          live.answered = { at: performance.now() };
          for (const [name, picture] of Object.entries(answer.pictures || {}))
            if (gauges.get(name)?.scale === scale) given(name, picture.version, pictureOf(picture));
        })
        .catch((error) => tell(error.message))
        .finally(() => {
          --clicking;
          for (const [name, entry] of gauges) if (!entry.loading) load(name, entry);
        });
    },
    knob: (knob, action, at) => {
      live.input = { gauge: slot.name, at };
      return post('/api/knobs', { gauge: slot.name, knob, action }).catch((error) => tell(error.message));
    },
    value: (control) => live.state?.values[control],
    pixelOf: (event) => pixelOf(entry, event),
    enabled: () => !viewOnly(),
    selected: (target) => {
      entry.ring.hidden = !target;
      if (target) percentBox(entry.ring, slot, target.box);
    },
  });
  for (const target of hands.model.targets) {
    const hot = document.createElement('div');
    hot.className = target.kind === 'knob' ? 'hot knob' : 'hot';
    if (target.kind === 'knob') hot.dataset.knob = target.knob.id;
    percentBox(hot, slot, target.box);
    box.insertBefore(hot, entry.ring);
  }
  entry.hands = hands;
}

function place(stage, layout) {
  const panel = $('#panel');
  const dpr = window.devicePixelRatio || 1;
  const room = {
    width: panel.clientWidth,
    height: narrow.matches && !view.bare ? window.innerHeight - $('#bar').offsetHeight : panel.clientHeight,
  };
  const plan = arrange(layout, room, {
    ...view, dpr, fit: view.kiosk, millimetre: trueSize && layout.panel ? millimetre() : 0,
  });
  if (plan.missing) return;
  document.body.classList.toggle('scrolling', plan.scroll);
  document.body.classList.toggle('true-size', trueSize && Boolean(layout.panel));
  stage.style.left = `${plan.left}px`;
  stage.style.width = `${plan.width}px`;
  stage.style.height = `${plan.height}px`;
  if (narrow.matches && !view.bare) panel.style.height = `${Math.max(plan.height, 1)}px`;
  else panel.style.height = '';
  const boxes = stage.children;
  const placed = new Map(plan.slots.map((spot) => [spot.slot, spot]));
  const order = onlyGauge ? layout.gauges.filter((slot) => slot.name === onlyGauge && !slot.foreign) : layout.gauges;
  order.forEach((slot, index) => {
    const box = boxes[index];
    const spot = placed.get(slot);
    if (!box || !spot) {
      if (box) box.hidden = true;
      return;
    }
    box.hidden = false;
    Object.assign(box.style, {
      left: `${spot.left}px`, top: `${spot.top}px`, width: `${spot.width}px`, height: `${spot.height}px`,
    });
    if (slot.foreign) fitLabel(box, plan.scale);
  });
  displayLighting.cut();
  for (const [name, entry] of gauges) {
    const scale = Math.max(...entry.boxes.map((box) =>
      pictureScale(placed.get(box.slot)?.width || 0, box.slot.pixel_width, dpr, layout.largest_picture_scale || 1)));
    if (scale !== entry.scale) {
      entry.scale = scale;
      entry.version = 0; // fetched again at the sharper scale
      if (entry.wanted && !entry.loading) load(name, entry);
    }
  }
}

function pixelOf(entry, event) {
  const rect = entry.box.getBoundingClientRect();
  const clamp = (value, size) => Math.min(size - 1, Math.max(0, Math.floor(value)));
  return {
    x: clamp(((event.clientX - rect.left) / rect.width) * entry.slot.pixel_width, entry.slot.pixel_width),
    y: clamp(((event.clientY - rect.top) / rect.height) * entry.slot.pixel_height, entry.slot.pixel_height),
  };
}

const showingAreas = () => document.body.classList.contains('areas');

function hover(entry, event) {
  const { x, y } = pixelOf(entry, event);
  const { slot, box } = entry;
  const areas = slot.areas;
  const knob = knobAt(slot.knobs, x, y);
  const unworked = unworkedAt(slot, x, y);
  // Between a pair's two areas, the nearer one's cursor: the hands take it there.
  const between = entry.hands && !innermost(areas, x, y, (area) => area.child) && pairBetween(entry.hands.model, x, y);
  const cursor = between ? between.area : innermost(areas, x, y, (area) => area.cursor !== null);
  box.classList.toggle('over-knob', Boolean(knob) && !viewOnly());
  setStyle(box, 'cursor', knob || viewOnly() ? '' : cursor ? (CursorKinds[cursor.cursor] || 'default') : 'default');
  let text = '';
  if (knob) {
    const control = live.layout.controls.find((candidate) => candidate.id === knob.control);
    text = describeKnob(knob, live.state?.values[knob.control], control?.choices);
  } else if (unworked) {
    text = describeUnworked(unworked);
  } else if (showingAreas()) {
    const area = innermost(areas, x, y, (candidate) => !candidate.whole);
    if (area) text = describeArea(area, areas, entry.covering || new Map());
  } else {
    const tip = innermost(areas, x, y, (area) => area.tooltip !== null);
    if (tip) text = tip.tooltip_text || `tooltip 0x${tip.tooltip.toString(16)}`;
  }
  const tooltip = $('#tooltip');
  setHidden(tooltip, !text);
  if (text) {
    setText(tooltip, text);
    // Moved, not placed: a move costs the page no layout.
    const left = Math.min(event.clientX + 14, window.innerWidth - 260), top = event.clientY + 16;
    setStyle(tooltip, 'transform', `translate(${left}px, ${top}px)`);
  }
}

// A finger has no hover: a tap on a control nothing works says so a while.
function tapped(entry, event) {
  if (event.pointerType === 'mouse') return;
  const { x, y } = pixelOf(entry, event);
  const control = unworkedAt(entry.slot, x, y);
  if (control) tapNote.show(describeUnworked(control), event.clientX, event.clientY);
}

function showAreas(on) {
  document.body.classList.toggle('areas', on);
  $('#areas').setAttribute('aria-pressed', String(on));
  if (!on) return;
  for (const entry of gauges.values())
    for (const box of entry.boxes)
      if (!box.drawn) {
        box.covering = drawAreas(box.canvas, box.slot);
        box.drawn = true;
      }
}

// While a click of this page is on its way, the pictures it changes come with
// its answer: the versions announced meanwhile wait for it.
let clicking = 0;

function showVersion(name, version) {
  const entry = gauges.get(name);
  if (!entry || version === entry.wanted) return;
  entry.wanted = version;
  live.announced[name] = { version, at: performance.now() };
  if (!entry.loading) load(name, entry);
}

function given(name, version, picture) {
  const entry = gauges.get(name);
  if (!entry || version <= entry.version) return;
  // A patch of pixels is drawn over the version it was taken from, at once.
  if (!(picture instanceof Blob)) {
    if (entry.version !== picture.base) return; // the picture is then fetched whole
    patch(name, entry, version, picture);
    return;
  }
  entry.given = { version, png: picture };
  if (version > entry.wanted) entry.wanted = version;
  if (!entry.loading) load(name, entry);
}

// A picture in a click's answer: the pixels that changed since a version
// (over the hands socket on this machine), or a PNG's bytes or base64.
function pictureOf(picture) {
  if (picture.format === 'rgba') {
    const { bytes, width, height } = picture;
    const pixels = width * height === 0 ? null
      : new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.byteLength), width, height);
    return { base: picture.base, x: picture.x, y: picture.y, pixels };
  }
  return new Blob([picture.bytes ?? bytesOf(picture.png)], { type: 'image/png' });
}

function bytesOf(base64) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function patch(name, entry, version, picture) {
  if (picture.pixels)
    for (const box of entry.boxes) box.picture.getContext('2d').putImageData(picture.pixels, picture.x, picture.y);
  entry.version = version;
  if (entry.given && entry.given.version <= version) entry.given = null;
  shownNow(name, version);
}

// What the tests and benchmarks read: the version drawn, and the first frame it was in.
function shownNow(name, version) {
  live.shown[name] = { version, at: performance.now() };
  requestAnimationFrame(() => { live.painted[name] = { version, at: performance.now() }; });
}

async function load(name, entry) {
  entry.loading = true;
  for (;;) {
    if (gauges.get(name) !== entry) break;
    const version = entry.wanted;
    const scale = entry.scale;
    let bitmap;
    try {
      let png;
      if (entry.given && entry.given.version === entry.wanted) {
        png = entry.given.png;
      } else if (entry.wanted !== entry.version && clicking === 0) {
        const address = `/api/pictures/${encodeURIComponent(name)}.png?v=${version}${scale > 1 ? `&scale=${scale}` : ''}`;
        const response = await request(address);
        if (!response.ok) throw new Error(`${response.status}`);
        png = await response.blob();
      } else {
        break;
      }
      entry.given = null;
      // Decoded away from the page's thread, then drawn at once.
      bitmap = await createImageBitmap(png);
    } catch {
      entry.given = null;
      await new Promise((resolve) => setTimeout(resolve, 250));
      continue;
    }
    if (gauges.get(name) !== entry) { bitmap.close(); break; }
    if (entry.version >= version) { bitmap.close(); continue; } // a click's pixels came first
    for (const box of entry.boxes) {
      const canvas = box.picture;
      if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
      }
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
    }
    bitmap.close();
    entry.version = version;
    shownNow(name, version);
  }
  entry.loading = false;
}

// ---------------------------------------------------------------- controls

const controls = new Map(); // control id -> { control, value, update(value) }

// As the server writes the value in the log: its layout gives each control's digits or decimals.
function formatValue(control, value) {
  if (control.digits !== undefined) return String(value).padStart(control.digits, '0');
  if (control.decimals !== undefined) return value.toFixed(control.decimals);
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
      if (control.id === 'SW_TRANS_POS' && option.label === 'TST') {
        // A spring position: held while pressed, then back to ALT.
        button.title = 'held while pressed, then back to ALT';
        let pressed = 0;
        const release = () => {
          if (!button.classList.contains('held')) return;
          button.classList.remove('held');
          const left = ShortestHold - (performance.now() - pressed);
          setTimeout(() => send(option.value - 1), Math.max(0, left));
        };
        button.addEventListener('pointerdown', (event) => {
          if (event.button !== 0) return;
          pressed = performance.now();
          button.classList.add('held');
          button.setPointerCapture?.(event.pointerId);
          send(option.value);
        });
        button.addEventListener('pointerup', release);
        button.addEventListener('pointercancel', release);
        button.addEventListener('lostpointercapture', release);
      } else {
        button.addEventListener('click', () => send(option.value));
      }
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
  let sending = null; // the text on its way: Enter and the change it makes send it once
  const clearError = () => {
    error.textContent = '';
    input.classList.remove('bad');
  };
  const commit = async () => {
    const text = input.value;
    if (text === shown) return clearError();
    if (text === sending) return undefined;
    sending = text;
    const value = text.trim() === '' ? NaN : Number(text);
    const good = await send(Number.isFinite(value) ? value : text);
    sending = null;
    input.classList.toggle('bad', !good);
    return undefined;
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
      clearError();
    },
  });
  return row;
}

function buildControls(layout) {
  controls.clear();
  $('#switches').replaceChildren();
  $('#simulation').replaceChildren();
  for (const control of layout.controls)
    $(control.group === 'switch' ? '#switches' : '#simulation').append(buildControl(control));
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
let layoutInstance = '';
async function relayout(revision, instance) {
  const restarted = instance !== layoutInstance;
  layoutRevision = revision;
  layoutInstance = instance;
  const layout = await getJson('/api/layout');
  live.layout = layout;
  live.shown = {};
  live.painted = {};
  buildPanel(layout);
  if (restarted) {
    buildControls(layout);
    shownValues.clear();
    shownState = {};
  }
  if (showingAreas()) showAreas(true);
  showTrueSize($('#true-size'), $('#true-size-note'), Boolean(layout.panel), trueSize);
  if (live.state) for (const [name, version] of Object.entries(live.state.versions)) showVersion(name, version);
}

// What apply() last put on the page, so that a state that changes one value
// (most do, in a flight) changes one thing on the page.
const shownValues = new Map();
let shownState = {};

// The side panel's values at most every ValuePeriod ms: a flight moves some
// of them every tick, faster than anyone reads them.
const ValuePeriod = 200;
let valuesDue = null, valuesShownAt = -Infinity;
function showValues() {
  const show = () => {
    valuesDue = null;
    valuesShownAt = performance.now();
    for (const [id, value] of Object.entries(live.state.values)) {
      if (shownValues.get(id) === value) continue;
      shownValues.set(id, value);
      controls.get(id)?.update(value);
    }
  };
  if (valuesDue !== null) return;
  const wait = valuesShownAt + ValuePeriod - performance.now();
  if (wait <= 0) show();
  else valuesDue = setTimeout(show, wait);
}

function apply(state) {
  live.state = state;
  // Another start of the bench (another panel.cfg, say): its layout, from scratch.
  if (state.layout !== layoutRevision || state.instance !== layoutInstance) {
    lastEvent = -1;
    relayout(state.layout, state.instance);
  }
  const changed = (key, value) => {
    const text = JSON.stringify(value);
    if (shownState[key] === text) return false;
    shownState[key] = text;
    return true;
  };
  if (changed('clock', [state.clock, state.seconds, state.tick])) {
    setText($('#tick'), state.clock.running ? `${state.seconds} s` : `tick ${state.tick}`);
    setText($('#run'), state.clock.running ? 'Pause' : 'Run');
    for (const button of document.querySelectorAll('#speeds button'))
      button.classList.toggle('on', Number(button.dataset.speed) === state.clock.speed);
  }
  for (const [name, version] of Object.entries(state.versions)) showVersion(name, version);
  showValues();
  const selection = $('#selection');
  if (document.activeElement !== selection && changed('selection', state.selection)) selection.value = state.selection;
  if (changed('failures', [state.codes, state.failing])) showFailures(state);
  if (changed('recording', state.recording)) {
    $('#record').classList.toggle('on', state.recording);
    $('#record').disabled = state.recording;
    $('#stop').disabled = !state.recording;
  }
  if (changed('flight', [state.flight, state.clock])) showFlight($, state);
  tones.follow(state.values.marker);
  showReload(state.reload);
  if (state.last_event !== lastEvent) laterLog();
}

// What serve --watch last took or refused: a rebuilt module, a panel.cfg, the start file.
function showReload(note) {
  const shown = $('#reload');
  setHidden(shown, !note);
  if (!note || Number(shown.dataset.sequence) === note.sequence) return;
  shown.dataset.sequence = note.sequence;
  shown.textContent = note.text;
  shown.classList.toggle('refused', !note.accepted);
  shown.classList.toggle('warned', Boolean(note.warned));
}

// ---------------------------------------------------------------- logs

let lastEvent = -1;
let logBusy = false;
let logDue = null;

// The logs a moment after a key event: a click's new picture goes first.
const LogDelay = 100;
function laterLog() {
  if (logDue === null) logDue = setTimeout(() => { logDue = null; refreshLog(); }, LogDelay);
}
// The key events, newest first; rebuilt only when they changed.
let shownEvents = '';
function showEvents(events) {
  const key = JSON.stringify(events);
  if (key === shownEvents) return;
  shownEvents = key;
  const rows = events.reverse().map((event) => {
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
}

async function refreshLog() {
  if (logBusy) return;
  logBusy = true;
  try {
    const log = await getJson('/api/log');
    lastEvent = live.state?.last_event ?? lastEvent;
    showEvents(log.events.slice(-100));
    // A closed list is built when it is opened.
    if (!$('#calls-section').open) return;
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
    if (connected) tell(`the log could not be read: ${error.message}`, error instanceof TypeError);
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
  wireFlight($, act, post, () => live.state);
  $('#sound').addEventListener('click', () => {
    const on = tones.toggle();
    $('#sound').setAttribute('aria-pressed', String(on));
    $('#sound').textContent = on ? 'Sound on' : 'Sound off';
  });
  $('#calls-filter').addEventListener('input', refreshLog);
  $('#calls-section').addEventListener('toggle', () => { if ($('#calls-section').open) refreshLog(); });
  setInterval(() => { if ($('#calls-section').open && connected) refreshLog(); }, 1000);
  const selection = $('#selection');
  selection.addEventListener('change', () =>
    act(() => post('/api/selection', { code: Number(selection.value) })));

  // The screen.
  $('#areas').addEventListener('click', () => showAreas(!showingAreas()));
  const night = $('#night');
  night.value = String(Math.round(setLighting(lighting(), $('#night-shade')) * 100));
  displayLighting.cut();
  night.addEventListener('input', () => {
    setLighting(Number(night.value) / 100, $('#night-shade'));
    displayLighting.cut();
  });
  const displays = $('#display-lights');
  displays.value = String(Math.round(displayLighting.level * 100));
  displays.addEventListener('input', () => displayLighting.set(Number(displays.value) / 100));
  // The displays' openings in the shade follow the page as it scrolls.
  let cutDue = false;
  const cutLater = () => {
    if (cutDue) return;
    cutDue = true;
    requestAnimationFrame(() => { cutDue = false; displayLighting.cut(); });
  };
  window.addEventListener('scroll', cutLater, { capture: true, passive: true });
  const showTrueSizeNow = () => showTrueSize($('#true-size'), $('#true-size-note'), Boolean(live.layout?.panel), trueSize);
  $('#true-size').addEventListener('click', () => {
    if (!live.layout?.panel) return tellNeedsPanel($('#true-size-note'));
    trueSize = !trueSize;
    $('#true-size').setAttribute('aria-pressed', String(trueSize));
    rememberTrueSize(trueSize);
    showTrueSizeNow();
    fitPanel();
    return undefined;
  });
  $('#true-size').setAttribute('aria-pressed', String(trueSize));
  const openCalibration = calibrate($('#calibration'), $('#card'), $('#card-scale'),
    { smaller: $('#card-smaller'), larger: $('#card-larger'), done: $('#card-done') }, () => {
      showTrueSizeNow();
      fitPanel();
    });
  $('#calibrate-open').addEventListener('click', openCalibration);
  $('#fullscreen').addEventListener('click', () => act(() =>
    (document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen())));
  // A narrow screen: the controls in a drawer, with the bar's less used groups.
  const drawer = $('#drawer');
  drawer.addEventListener('click', () => {
    const open = !document.body.classList.contains('drawer-open');
    document.body.classList.toggle('drawer-open', open);
    drawer.setAttribute('aria-expanded', String(open));
    displayLighting.cut();
  });
  const moveGroups = () => {
    const into = narrow.matches ? $('#drawer-bar') : $('#bar');
    for (const group of document.querySelectorAll('.group.movable'))
      if (group.parentElement !== into) into.insertBefore(group, narrow.matches ? null : $('#status'));
    fitPanel();
  };
  narrow.addEventListener('change', moveGroups);
  window.addEventListener('resize', () => fitPanel());
  moveGroups();
}

// ---------------------------------------------------------------- start

async function start() {
  if (view.bare) document.body.classList.add('bare');
  if (view.kiosk) {
    document.body.classList.add('kiosk');
    addKioskExit();
  }
  await takeToken();
  const layout = await getJson('/api/layout');
  live.layout = layout;
  layoutRevision = layout.revision;
  layoutInstance = layout.instance;
  buildPanel(layout);
  buildControls(layout);
  wireBar();
  showTrueSize($('#true-size'), $('#true-size-note'), Boolean(layout.panel), trueSize);
  if (viewOnly()) {
    document.body.classList.add('view-only');
    $('#mode').hidden = false;
  }
  if (view.areas) showAreas(true);
  connect();
  // A browser holds only a few connections to one address: a tab out of
  // sight gives its feed back, so that other tabs of the panel can have one.
  document.addEventListener('visibilitychange', () => (document.hidden ? disconnect() : connect()));
  live.ready = true;
}

let feed = null;
let retry = null;
let feedWanted = false;
let feedOpening = 0; // which opening is the latest: one overtaken by a disconnect opens nothing
async function connect() {
  if (!viewOnly()) hands.open();
  feedWanted = true;
  if (feed) return;
  feed = 'opening'; // until its ticket comes
  const opening = ++feedOpening;
  let address;
  try {
    address = await ticketed('/api/events');
  } catch (error) {
    address = null;
    connected = false;
    tell(`the bench does not answer; trying again (${error.message})`, true);
  }
  if (opening !== feedOpening) return;
  if (!feedWanted || !address) {
    feed = null;
    if (feedWanted) retryFeed();
    return;
  }
  const source = new EventSource(address);
  feed = source;
  source.onmessage = (message) => apply(JSON.parse(message.data));
  source.onopen = () => {
    connected = true;
    if (outageShown) tell('');
  };
  source.onerror = () => {
    connected = false;
    tell('the bench does not answer; trying again', true);
    // The browser would try again with the same ticket, which is spent: the page does, with a new one.
    source.close();
    if (feed === source) feed = null;
    retryFeed();
  };
}
function retryFeed() {
  clearTimeout(retry);
  retry = setTimeout(() => { if (feedWanted) connect(); }, 1000);
}
function disconnect() {
  feedWanted = false;
  ++feedOpening;
  clearTimeout(retry);
  hands.close();
  if (feed instanceof EventSource) feed.close();
  feed = null;
}

start().catch((error) => tell(`the panel could not start: ${error.message}`));
