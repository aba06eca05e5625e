// The live panel's page, put together: the token and the requests, the
// gauges built where layout.js places them, the side panel of the switches
// and the simulation's values, the key events and service calls, the bar,
// and the bench's feed (Server-Sent Events) of the state. The feed's
// versions and a click's answer go to pictures.js, which alone shows the
// gauges' pictures. What the mouse, a finger and the keys do over a gauge is
// hands.js's, the areas overlay areas.js's, the screen's own settings
// (kiosk, true size, lighting) view.js's.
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
import { PlanView } from '/page/plan.js';
import { HandsSocket } from '/page/hands-socket.js';
import { GaugePictures } from '/page/pictures.js';
import { StateFeed } from '/page/feed.js';
import { Logs } from '/page/logs.js';
import { Fingers, targetRectangles } from '/page/fingers.js';
import { Enlarged } from '/page/enlarged.js';
import { Tooltip } from '/page/tooltip.js';
import { wireGaugeKeys, labelGaugeKeys } from '/page/gauge-keys.js';

const view = viewOf(location.search);
const onlyGauge = view.gauge; // one gauge alone: at its own pixel size, the size asked for, or the screen's (kiosk)

// What the tests and the benchmarks read: `input` is the time of the last
// input that sent a click or a knob's step, `answered` when a click's answer
// arrived, `announced` when the feed named each gauge's new version, `shown`
// when it was drawn and `painted` when it was first in a frame.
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

// { answer, parts }: the route's answer and, over the hands socket, the raw parts after it.
async function send(path, body = {}) {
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
  return { answer, parts: [] };
}

const post = async (path, body) => (await send(path, body)).answer;

// Opened by the view-only address: the panel is shown, nothing is sent.
const viewOnly = () => live.layout?.role === 'view';

// The status line. A message of the outage (the feed gone, a request that
// could not reach the bench) goes when the feed is back.
let outageShown = false;
function tell(message, outage = false) {
  $('#status').textContent = message;
  outageShown = Boolean(message) && (outage || !feed.connected);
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
// { slot, box, picture, canvas, ring }.
const gauges = new Map();
// The gauges' pictures; what the tests and the benchmarks read of them: the version drawn, and the first frame it was in.
const pictures = new GaugePictures(request, {
  announced: (name, version) => { live.announced[name] = { version, at: performance.now() }; },
  shown: (name, version) => {
    live.shown[name] = { version, at: performance.now() };
    requestAnimationFrame(() => { live.painted[name] = { version, at: performance.now() }; });
  },
});
let trueSize = view.trueSize;
// Every gauge box shown, for the fingers, the tooltip's placing and the number keys.
const gaugeBoxes = () => [...gauges.values()].flatMap((entry) => entry.boxes);
const enlarged = new Enlarged(() => fitPanel());
new Fingers(gaugeBoxes, enlarged);
const tooltip = new Tooltip($('#tooltip'), () =>
  targetRectangles(gaugeBoxes().filter((box) => !enlarged.slot || box.slot === enlarged.slot)));
wireGaugeKeys(gaugeBoxes, enlarged);

function buildPanel(layout) {
  const panel = $('#panel');
  gauges.clear();
  pictures.clear();
  displayLighting.clear();
  const stage = document.createElement('div');
  stage.className = layout.panel && !onlyGauge ? 'stage window' : 'stage';
  let slots = layout.gauges;
  if (onlyGauge) {
    slots = slots.filter((slot) => slot.name === onlyGauge && !slot.foreign);
    if (slots.length === 0) tell(`no gauge is placed as "${onlyGauge}"`);
  }
  // A panel.cfg window's own background (bitmap or colour), as the bench draws it.
  if (layout.background && !onlyGauge) pictures.background(stage, layout.background.picture);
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
    if (!gauges.has(slot.name)) gauges.set(slot.name, { boxes: [] });
    const entry = { slot, box, picture, canvas, ring, drawn: false };
    gauges.get(slot.name).boxes.push(entry);
    pictures.add(slot.name, picture);
    box.addEventListener('pointermove', (event) => hover(entry, event));
    box.addEventListener('pointerleave', () => tooltip.hide());
    box.addEventListener('pointerup', (event) => tapped(entry, event));
    box.addEventListener('contextmenu', (event) => event.preventDefault());
    if (!viewOnly()) handsOf(entry);
    // A press may hold a knob before the state says so.
    for (const name of ['pointerdown', 'pointerup']) box.addEventListener(name, () => tooltip.refresh());
  }
  panel.replaceChildren(stage);
  labelGaugeKeys(gaugeBoxes());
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
      const click = pictures.click(slot.name);
      const { scale, shown } = click;
      return send('/api/click', { gauge: slot.name, x, y, button, pictures: true, scale, shown })
        .then(({ answer, parts }) => {
          live.answered = { at: performance.now() };
          click.answered(answer.pictures, parts);
        })
        .catch((error) => tell(error.message))
        .finally(() => click.done());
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
  const big = enlarged.spotOf(layout, dpr);
  if (big) placed.set(big.slot, big);
  const order = onlyGauge ? layout.gauges.filter((slot) => slot.name === onlyGauge && !slot.foreign) : layout.gauges;
  order.forEach((slot, index) => {
    const box = boxes[index];
    const spot = placed.get(slot);
    if (!box || !spot) {
      if (box) box.hidden = true;
      return;
    }
    box.hidden = false;
    box.classList.toggle('enlarged', spot === big);
    Object.assign(box.style, {
      left: `${spot.left}px`, top: `${spot.top}px`, width: `${spot.width}px`, height: `${spot.height}px`,
    });
    if (slot.foreign) fitLabel(box, plan.scale);
  });
  displayLighting.cut();
  for (const [name, entry] of gauges)
    pictures.rescale(name, Math.max(...entry.boxes.map((box) =>
      pictureScale(placed.get(box.slot)?.width || 0, box.slot.pixel_width, dpr, layout.largest_picture_scale || 1))));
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
  // Made again as the state changes: the knob's value follows it while it is turned or held.
  const text = () => {
    if (knob) {
      const control = live.layout.controls.find((candidate) => candidate.id === knob.control);
      const value = entry.hands?.holding(knob) ? knob.spring : live.state?.values[knob.control];
      return describeKnob(knob, value, control?.choices);
    }
    if (unworked) return describeUnworked(unworked);
    if (showingAreas()) {
      const area = innermost(areas, x, y, (candidate) => !candidate.whole);
      return area ? describeArea(area, areas, entry.covering || new Map()) : '';
    }
    const tip = innermost(areas, x, y, (area) => area.tooltip !== null);
    return tip ? tip.tooltip_text || `tooltip 0x${tip.tooltip.toString(16)}` : '';
  };
  // What it tells of, on the page: the knob, the area with the tooltip, or the gauge.
  const gauge = box.getBoundingClientRect();
  const of = knob || (!showingAreas() && innermost(areas, x, y, (area) => area.tooltip !== null && !area.whole));
  const about = of ? { left: gauge.left + (of.x / slot.pixel_width) * gauge.width,
                       top: gauge.top + (of.y / slot.pixel_height) * gauge.height,
                       right: gauge.left + ((of.x + of.width) / slot.pixel_width) * gauge.width,
                       bottom: gauge.top + ((of.y + of.height) / slot.pixel_height) * gauge.height } : gauge;
  tooltip.show(text, { x: event.clientX, y: event.clientY, about, gauge });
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

// ---------------------------------------------------------------- controls

const controls = new Map(); // control id -> { control, update(value) }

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
      if (option.value === control.spring) {
        // A spring position (the transponder's TST): held while pressed, then back to the one below it.
        const below = control.choices.find((other) => other.value === option.value - 1);
        button.title = `held while pressed, then back to ${below?.label ?? option.value - 1}`;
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

function showFailures(state) {
  const list = $('#failures');
  const codes = JSON.stringify(state.codes);
  if (codes !== list.dataset.codes) {
    list.dataset.codes = codes;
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

// The layout's revision and the bench's start the page shows.
const layoutShown = { revision: 0, instance: '' };
async function relayout(revision, instance) {
  const restarted = instance !== layoutShown.instance;
  layoutShown.revision = revision;
  layoutShown.instance = instance;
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
  if (live.state) for (const [name, version] of Object.entries(live.state.versions)) pictures.announce(name, version);
}

// What apply() last put on the page, so that a state that changes one value
// (most do, in a flight) changes one thing on the page.
const shownValues = new Map();
let shownState = {};

// `work` at once, or, within `period` ms of its last run, once when they are over.
function atMostEvery(period, work) {
  let due = null, doneAt = -Infinity;
  const run = () => {
    due = null;
    doneAt = performance.now();
    work();
  };
  return () => {
    if (due !== null) return;
    const wait = doneAt + period - performance.now();
    if (wait <= 0) run();
    else due = setTimeout(run, wait);
  };
}

// The side panel's values at most every ValuePeriod ms: a flight moves some
// of them every tick, faster than anyone reads them.
const ValuePeriod = 200;
const showValues = atMostEvery(ValuePeriod, () => {
  for (const [id, value] of Object.entries(live.state.values)) {
    if (shownValues.get(id) === value) continue;
    shownValues.set(id, value);
    controls.get(id)?.update(value);
  }
});

function apply(state) {
  live.state = state;
  // Another start of the bench (another panel.cfg, say): its layout, from scratch.
  if (state.layout !== layoutShown.revision || state.instance !== layoutShown.instance) {
    logs.forget();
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
  for (const [name, version] of Object.entries(state.versions)) pictures.announce(name, version);
  tooltip.refresh();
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
  logs.follow(state);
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

const logs = new Logs({ $, getJson, state: () => live.state, connected: () => feed.connected, tell });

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
  new PlanView($('#plan-view'), getJson).start();
  $('#sound').addEventListener('click', () => {
    const on = tones.toggle();
    $('#sound').setAttribute('aria-pressed', String(on));
    $('#sound').textContent = on ? 'Sound on' : 'Sound off';
  });
  logs.wire();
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
  layoutShown.revision = layout.revision;
  layoutShown.instance = layout.instance;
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

// The feed and, for the control address, the hands socket.
const feed = new StateFeed({
  address: () => ticketed('/api/events'),
  message: apply,
  opened: () => { if (outageShown) tell(''); },
  lost: (why) => tell(why, true),
  again: connect,
});
function connect() {
  if (!viewOnly()) hands.open();
  feed.open();
}
function disconnect() {
  feed.close();
  hands.close();
}

start().catch((error) => tell(`the panel could not start: ${error.message}`));
