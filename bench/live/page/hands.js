// Knobs and hands: what the mouse, a finger and the keys do over a gauge.
//
// Over a tuning area (one of the module's areas with an up or a down arrow,
// paired with its nearest opposite in the same group) and over one of the
// bench's own knobs: a wheel notch is one click, holding repeats with
// acceleration, dragging up or right turns up a step every DragStep pixels,
// and a finger does the same. Each step is sent as exactly what one click
// sends (a click of the up or down area, at a pixel where that area takes
// it), so a recording holds clicks. A button (any other area) is clicked at
// once when pressed, as before.
//
// With a gauge focused (Tab): ← and → choose among its areas and knobs,
// ↑ and ↓ (or + and −) turn, Enter or Space presses.

export const CursorKinds = { 1: 'zoom-in', 2: 'zoom-out', 5: 'pointer' };
const CursorUp = 1, CursorDown = 2;
export const HoldDelay = 400;     // ms before holding starts to repeat
const FirstRepeat = 200;          // ms between the first repeats, shrinking to
const FastestRepeat = 40;
const Acceleration = 0.8;
export const DragStart = 6;       // CSS pixels a press moves before it is a drag
export const DragStep = 14;       // CSS pixels of dragging per step
const WheelNotch = { 0: 100, 1: 3, 2: 1 }; // a notch in the wheel event's delta mode (pixels, lines, pages)
const MostQueued = 6;             // steps waiting to be sent; more are dropped, so a spun wheel does not run on
// A spring position is held at least this long, so that a tap still reaches
// the gauge, which reads its switch once a tick (55.6 ms).
export const ShortestHold = 120;

// The innermost area holding the point that `accept` takes, as the bench's hit test finds it.
export function innermost(areas, x, y, accept) {
  let best = null;
  for (const area of areas) {
    const inside = area.whole ||
      (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height);
    if (accept(area) && inside && (best === null || area.depth > best.depth)) best = area;
  }
  return best;
}

const isChild = (area) => area.child;
const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

// A gauge pixel where a click reaches `area`: its middle, or the first
// pixel (on a grid of 2) that no deeper area covers; null where none is left.
export function clickPoint(areas, area) {
  const middle = centre(area);
  const reaches = (x, y) => innermost(areas, x, y, isChild) === area;
  if (reaches(Math.floor(middle.x), Math.floor(middle.y))) return { x: Math.floor(middle.x), y: Math.floor(middle.y) };
  for (let y = area.y; y < area.y + area.height; y += 2)
    for (let x = area.x; x < area.x + area.width; x += 2) if (reaches(x, y)) return { x, y };
  return null;
}

// Each up-arrow area with the nearest down-arrow area of the same group: a knob
// the module draws as two areas (the ADF's digits above and below, the LCD
// radio's MHz and kHz side by side).
export function tuningPairs(areas) {
  const children = areas.filter(isChild);
  const downs = children.filter((area) => area.cursor === CursorDown);
  const taken = new Set();
  const pairs = [];
  for (const up of children.filter((area) => area.cursor === CursorUp)) {
    let nearest = null, distance = Infinity;
    for (const down of downs) {
      if (taken.has(down) || down.parent !== up.parent) continue;
      const a = centre(up), b = centre(down);
      const apart = Math.hypot(a.x - b.x, a.y - b.y);
      if (apart < distance) { nearest = down; distance = apart; }
    }
    if (!nearest) continue;
    taken.add(nearest);
    const upPoint = clickPoint(areas, up), downPoint = clickPoint(areas, nearest);
    if (!upPoint || !downPoint) continue;
    const x = Math.min(up.x, nearest.x), y = Math.min(up.y, nearest.y);
    pairs.push({ up, down: nearest, upPoint, downPoint, x, y,
                 width: Math.max(up.x + up.width, nearest.x + nearest.width) - x,
                 height: Math.max(up.y + up.height, nearest.y + nearest.height) - y });
  }
  return pairs;
}

// The smallest of the bench's knobs holding the point (a tuning knob's inner
// knob lies within its outer one).
export function knobAt(knobs, x, y) {
  let best = null;
  for (const knob of knobs)
    if (x >= knob.x && x < knob.x + knob.width && y >= knob.y && y < knob.y + knob.height &&
        (best === null || knob.width * knob.height < best.width * best.height)) best = knob;
  return best;
}

// What one gauge offers the hands: its pairs, its other areas, its knobs.
export function handsModel(slot) {
  const pairs = tuningPairs(slot.areas);
  const pairOf = new Map();
  for (const pair of pairs) { pairOf.set(pair.up, pair); pairOf.set(pair.down, pair); }
  const buttons = slot.areas.filter((area) => isChild(area) && !pairOf.has(area) && clickPoint(slot.areas, area));
  // A knob of the bench's that turns by the module's own areas clicks them.
  const points = new Map();
  for (const knob of slot.knobs.filter((candidate) => candidate.kind === 'areas')) {
    const area = (number) => slot.areas.find((candidate) => candidate.number === number);
    points.set(knob, { up: clickPoint(slot.areas, area(knob.up)), down: clickPoint(slot.areas, area(knob.down)),
                       upArea: area(knob.up), downArea: area(knob.down) });
  }
  // The keys' order: left to right, then top to bottom.
  const targets = [
    ...pairs.map((pair) => ({ kind: 'pair', pair, box: pair })),
    ...buttons.map((area) => ({ kind: 'area', area, box: area })),
    ...slot.knobs.map((knob) => ({ kind: 'knob', knob, box: knob })),
  ].sort((a, b) => centre(a.box).x - centre(b.box).x || centre(a.box).y - centre(b.box).y);
  return { pairs, pairOf, targets, points };
}

// How far a point lies outside an area's rectangle (0: inside).
const distanceTo = (area, x, y) => Math.hypot(Math.max(area.x - x, 0, x - (area.x + area.width - 1)),
                                              Math.max(area.y - y, 0, y - (area.y + area.height - 1)));

// The pair whose two areas the point lies between, in the gap the module
// leaves between them (a pixel no area takes), with the nearer area of the two.
export function pairBetween(model, x, y) {
  for (const pair of model.pairs)
    if (x >= pair.x && x < pair.x + pair.width && y >= pair.y && y < pair.y + pair.height)
      return { pair, area: distanceTo(pair.down, x, y) < distanceTo(pair.up, x, y) ? pair.down : pair.up };
  return null;
}

// What the point of the gauge is for the hands: a knob with the half it is
// in, a pair with the area pressed, a button, or nothing.
export function targetAt(slot, model, x, y) {
  const knob = knobAt(slot.knobs, x, y);
  if (knob) return { kind: 'knob', knob, direction: x < knob.x + knob.width / 2 ? 'down' : 'up', box: knob };
  const area = innermost(slot.areas, x, y, isChild);
  if (!area) {
    const between = pairBetween(model, x, y);
    if (!between) return null;
    const { pair } = between;
    return { kind: 'pair', pair, area: between.area, direction: between.area === pair.up ? 'up' : 'down', box: pair };
  }
  const pair = model.pairOf.get(area);
  if (pair) return { kind: 'pair', pair, area, direction: area === pair.up ? 'up' : 'down', box: pair };
  return { kind: 'area', area, box: area };
}

// The hands of one gauge box. `actions`:
//   click(x, y, button, at)  a click at a gauge pixel; `at` the input's time
//   knob(id, action, at)     one of the bench's knobs
//   value(control)           a control's value now
//   pixelOf(event)           the gauge pixel under a pointer event
//   enabled()                false for a view-only address
//   selected(target)         the keys' choice changed (null: none)
export class Hands {
  constructor(slot, box, actions) {
    this.slot = slot;
    this.box = box;
    this.actions = actions;
    this.model = handsModel(slot);
    this.gesture = null;
    this.wheel = 0;
    this.wheelAt = 0;
    this.choice = -1;
    this.queue = Promise.resolve();
    this.queued = 0;
    this.keyHeld = null;
    box.addEventListener('pointerdown', (event) => this.down(event));
    box.addEventListener('pointermove', (event) => this.move(event));
    box.addEventListener('pointerup', (event) => this.up(event));
    box.addEventListener('pointercancel', () => this.cancel());
    box.addEventListener('lostpointercapture', () => this.cancel());
    box.addEventListener('wheel', (event) => this.turnWheel(event), { passive: false });
    box.addEventListener('keydown', (event) => this.key(event));
    box.addEventListener('keyup', (event) => this.keyUp(event));
    box.addEventListener('focus', () => { if (this.choice < 0) this.choose(0); else this.actions.selected(this.current()); });
    box.addEventListener('blur', () => { this.releaseKey(); this.actions.selected(null); });
  }

  // Steps go out one after another, in order; a long run of them is cut short.
  send(work) {
    if (this.queued >= MostQueued) return;
    ++this.queued;
    this.queue = this.queue.then(work).catch(() => {}).finally(() => { --this.queued; });
  }

  // One step of a target up or down, as clicks or knob turns.
  step(target, direction, at) {
    if (target.kind === 'pair') {
      const point = direction === 'up' ? target.pair.upPoint : target.pair.downPoint;
      this.send(() => this.actions.click(point.x, point.y, buttonOf(target.pair[direction]), at));
    } else if (target.kind === 'knob' && target.knob.kind === 'areas') {
      const forward = this.model.points.get(target.knob);
      const point = forward[direction];
      this.send(() => this.actions.click(point.x, point.y, buttonOf(forward[`${direction}Area`]), at));
    } else if (target.kind === 'knob') {
      this.send(() => this.actions.knob(target.knob.id, direction, at));
    }
  }

  // Whether this page holds the knob at its spring position now, by a press or a key.
  holding(knob) {
    return (this.gesture?.held && this.gesture.target.knob === knob) || this.keyHeld?.knob === knob;
  }

  // A press that holds a spring position (the transponder's TST): from the
  // last position that stays, pressing the knob's upper side.
  holds(target) {
    const knob = target.knob;
    return target.kind === 'knob' && knob.spring !== undefined && target.direction === 'up' &&
      this.actions.value(knob.control) === knob.spring - 1;
  }

  // `near`: a finger's tap that landed off every target, given the nearest
  // within reach with a point inside it (fingers.js).
  down(event, near = null) {
    if (!this.actions.enabled() || (event.button !== 0 && event.button !== 2)) return;
    const { x, y } = near ? near.point : this.actions.pixelOf(event);
    const target = near ? near.target : targetAt(this.slot, this.model, x, y);
    if (!target) return;
    event.preventDefault();
    if (target.kind === 'area' || event.button === 2) {
      if (target.kind !== 'knob')
        this.send(() => this.actions.click(x, y, event.button === 0 ? 'left' : 'right', event.timeStamp));
      return;
    }
    this.box.setPointerCapture?.(event.pointerId);
    const gesture = { target, x: event.clientX, y: event.clientY, pixel: { x, y }, dragging: false, repeated: false,
                      held: false };
    this.gesture = gesture;
    if (this.holds(target)) {
      gesture.held = true;
      gesture.since = performance.now();
      this.send(() => this.actions.knob(target.knob.id, 'hold', event.timeStamp));
      return;
    }
    const repeat = (interval) => {
      if (this.gesture !== gesture) return;
      gesture.repeated = true;
      this.step(target, target.direction, performance.now());
      gesture.timer = setTimeout(() => repeat(Math.max(FastestRepeat, interval * Acceleration)), interval);
    };
    gesture.timer = setTimeout(() => repeat(FirstRepeat), HoldDelay);
  }

  move(event) {
    const gesture = this.gesture;
    if (!gesture || gesture.held) return;
    const dx = event.clientX - gesture.x, dy = gesture.y - event.clientY; // up and right are up
    if (!gesture.dragging) {
      if (Math.hypot(dx, dy) < DragStart) return;
      gesture.dragging = true;
      clearTimeout(gesture.timer);
    }
    const along = Math.abs(dx) >= Math.abs(dy) ? dx : dy;
    const steps = Math.trunc(along / DragStep);
    if (steps === 0) return;
    for (let i = 0; i < Math.abs(steps); ++i) this.step(gesture.target, steps > 0 ? 'up' : 'down', event.timeStamp);
    // The next step is counted from here, along the axis that moved.
    if (Math.abs(dx) >= Math.abs(dy)) gesture.x += steps * DragStep;
    else gesture.y -= steps * DragStep;
  }

  up(event) {
    const gesture = this.gesture;
    if (!gesture) return;
    this.gesture = null;
    clearTimeout(gesture.timer);
    const target = gesture.target;
    if (gesture.held) {
      this.release(target.knob, gesture.since);
    } else if (!gesture.dragging && !gesture.repeated) {
      if (target.kind === 'knob' && target.knob.kind === 'switch') {
        this.send(() => this.actions.knob(target.knob.id, 'flip', event.timeStamp));
      } else if (target.kind === 'pair') {
        // A click where it was pressed, as any other area's; between the
        // pair's areas, a click of the nearer one.
        let { x, y } = gesture.pixel;
        if (innermost(this.slot.areas, x, y, isChild) !== target.area)
          ({ x, y } = target.direction === 'up' ? target.pair.upPoint : target.pair.downPoint);
        this.send(() => this.actions.click(x, y, buttonOf(target.pair[target.direction]), event.timeStamp));
      } else {
        this.step(target, target.direction, event.timeStamp);
      }
    }
  }

  cancel() {
    const gesture = this.gesture;
    if (!gesture) return;
    this.gesture = null;
    clearTimeout(gesture.timer);
    if (gesture.held) this.release(gesture.target.knob, gesture.since);
  }

  // The spring position let go, once it has been held long enough to be seen.
  release(knob, since) {
    const left = ShortestHold - (performance.now() - since);
    setTimeout(() => this.send(() => this.actions.knob(knob.id, 'release', performance.now())), Math.max(0, left));
  }

  turnWheel(event) {
    if (!this.actions.enabled()) return;
    const { x, y } = this.actions.pixelOf(event);
    const target = targetAt(this.slot, this.model, x, y);
    if (!target || target.kind === 'area') return; // the page scrolls as it would
    event.preventDefault();
    // Notches add up; a trackpad's small deltas make a step once they do.
    if (event.timeStamp - this.wheelAt > 400) this.wheel = 0;
    this.wheelAt = event.timeStamp;
    this.wheel += -event.deltaY / (WheelNotch[event.deltaMode] || 100);
    const steps = Math.trunc(this.wheel);
    this.wheel -= steps;
    for (let i = 0; i < Math.abs(steps); ++i) this.step(target, steps > 0 ? 'up' : 'down', event.timeStamp);
  }

  current() {
    return this.model.targets[this.choice] || null;
  }

  choose(index) {
    const count = this.model.targets.length;
    if (count === 0) return;
    this.choice = ((index % count) + count) % count;
    this.actions.selected(this.current());
  }

  key(event) {
    if (!this.actions.enabled() || event.altKey || event.ctrlKey || event.metaKey) return;
    const target = this.current();
    const handled = () => event.preventDefault();
    switch (event.key) {
      case 'ArrowLeft': handled(); this.choose(this.choice - 1); return;
      case 'ArrowRight': handled(); this.choose(this.choice + 1); return;
      case 'ArrowUp': case '+': case '=':
        handled();
        if (target) this.step(target, 'up', event.timeStamp);
        return;
      case 'ArrowDown': case '-':
        handled();
        if (target) this.step(target, 'down', event.timeStamp);
        return;
      case 'Enter': case ' ':
        handled();
        if (!target || event.repeat) return;
        this.press(target, event.timeStamp);
        return;
      default:
    }
  }

  press(target, at) {
    if (target.kind === 'area') {
      const point = clickPoint(this.slot.areas, target.area);
      this.send(() => this.actions.click(point.x, point.y, buttonOf(target.area), at));
    } else if (target.kind === 'knob' && target.knob.kind === 'switch') {
      this.send(() => this.actions.knob(target.knob.id, 'flip', at));
    } else if (target.kind === 'knob' && this.holds({ ...target, direction: 'up' })) {
      this.keyHeld = { knob: target.knob, since: performance.now() };
      this.send(() => this.actions.knob(target.knob.id, 'hold', at));
    }
  }

  keyUp(event) {
    if (event.key === 'Enter' || event.key === ' ') this.releaseKey();
  }

  releaseKey() {
    if (!this.keyHeld) return;
    const { knob, since } = this.keyHeld;
    this.keyHeld = null;
    this.release(knob, since);
  }
}

function buttonOf(area) {
  return area.buttons.includes('left') ? 'left' : 'right';
}
