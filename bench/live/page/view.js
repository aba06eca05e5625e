// How this screen shows the panel, remembered per display: the kiosk view
// (one panel.cfg window or one gauge, nothing else), true size and its
// calibration, and the panel lighting. A display is told from another by
// where it stands in the desktop and its size, so that each screen of a
// home cockpit keeps its own view of the same panel.

// CSS pixels per millimetre as CSS defines them (96 per inch); a screen
// calibrated against a card knows its own.
export const CssMillimetre = 96 / 25.4;
export const CardMillimetres = 85.6; // ID-1, a bank card's width

export function displayKey(screen = window.screen) {
  const left = screen.availLeft ?? 0, top = screen.availTop ?? 0;
  return `${left},${top},${screen.width}x${screen.height}`;
}

const storageName = (what) => `avstack-${what}@${displayKey()}`;

function read(what) {
  try {
    return JSON.parse(localStorage.getItem(storageName(what)) || 'null');
  } catch {
    return null;
  }
}

function write(what, value) {
  try {
    if (value === null) localStorage.removeItem(storageName(what));
    else localStorage.setItem(storageName(what), JSON.stringify(value));
  } catch {
    // A browser that keeps nothing still shows the view asked for.
  }
}

// The view an address asks for, or for an address that asks for none the one
// this display last showed. `?kiosk=0` forgets it.
//   kiosk: no chrome; gauge: one placement; trueSize: at panel.cfg size;
//   the address's size (width, height), controls=0 and areas=1 (the areas shown) are the address's alone.
export function viewOf(search) {
  const params = new URLSearchParams(search);
  const asked = ['kiosk', 'gauge', 'truesize', 'width', 'height', 'controls', 'stack'].some((name) => params.has(name));
  if (params.get('kiosk') === '0') write('view', null);
  const remembered = asked ? null : read('view');
  const get = (name) => (remembered ? remembered[name] : params.get(name));
  const view = {
    kiosk: get('kiosk') === '1',
    gauge: get('gauge') || null,
    trueSize: get('truesize') === '1',
    stack: get('stack') === '1',
    fixedWidth: Number(params.get('width')) || 0,
    fixedHeight: Number(params.get('height')) || 0,
    bare: params.get('controls') === '0',
    areas: params.get('areas') === '1',
    remembered: Boolean(remembered),
  };
  view.bare = view.bare || view.kiosk || Boolean(view.gauge);
  if (view.kiosk) write('view', { kiosk: '1', gauge: view.gauge, truesize: view.trueSize ? '1' : null });
  return view;
}

export function rememberTrueSize(on) {
  const view = read('view');
  if (view) write('view', { ...view, truesize: on ? '1' : null });
}

export function millimetre() {
  return read('millimetre') || CssMillimetre;
}

// Whether this display's millimetre was measured against a card, not CSS's nominal one.
export function calibrated() {
  return read('millimetre') !== null;
}

export function setMillimetre(value) {
  write('millimetre', value);
}

export function lighting() {
  return read('lighting') ?? 1;
}

// Panel lighting: a shade over the page and the pictures alike.
export function setLighting(level, shade) {
  const clamped = Math.min(1, Math.max(0.15, level));
  write('lighting', clamped);
  shade.hidden = clamped >= 1;
  shade.style.opacity = String(1 - clamped);
  document.body.classList.toggle('night', clamped < 0.7);
  return clamped;
}

// The calibration dialog: a box of a card's width in this display's
// millimetres, made larger or smaller until it matches a real card.
export function calibrate(dialog, card, scaleText, buttons, changed) {
  let value = millimetre();
  const show = () => {
    card.style.width = `${CardMillimetres * value}px`;
    card.style.height = `${53.98 * value}px`;
    scaleText.textContent = `${(value * 25.4).toFixed(1)} CSS pixels an inch`;
  };
  const change = (factor) => {
    value = Math.min(CssMillimetre * 4, Math.max(CssMillimetre / 4, value * factor));
    setMillimetre(value);
    show();
    changed(value);
  };
  buttons.smaller.addEventListener('click', () => change(1 / 1.01));
  buttons.larger.addEventListener('click', () => change(1.01));
  buttons.done.addEventListener('click', () => dialog.close());
  return () => {
    value = millimetre();
    show();
    dialog.showModal();
  };
}
