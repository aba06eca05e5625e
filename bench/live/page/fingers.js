// What a finger gets that a mouse does not need. The module's areas are
// often smaller than a fingertip on a tablet or a phone, so a tap that lands
// where no area takes it (between areas, or just off a gauge's edge) acts on
// the nearest area or knob within a finger's reach, as a press of that area
// at a point inside it: the click sent is the area's own, and the areas stay
// exactly as the module defines them. A tap and hold where nothing is within
// reach enlarges the gauge to the screen (enlarged.js).
import { targetAt, clickPoint, DragStart } from '/page/hands.js';
import { millimetre } from '/page/view.js';

// Half of a 9 mm target: a fingertip's press lands this far from where it was meant.
export const ReachMillimetres = 4.5;
export const HoldToEnlarge = 500; // ms a finger rests before its gauge is enlarged

// The box of gauge pixels `box` in CSS pixels of the page, on a gauge shown at `rect`.
function screenBox(box, slot, rect) {
  const across = rect.width / slot.pixel_width, down = rect.height / slot.pixel_height;
  return { left: rect.left + box.x * across, top: rect.top + box.y * down,
           right: rect.left + (box.x + box.width) * across, bottom: rect.top + (box.y + box.height) * down };
}

const distanceTo = (box, x, y) => Math.hypot(Math.max(box.left - x, 0, x - box.right),
                                             Math.max(box.top - y, 0, y - box.bottom));
const centreDistance = (box, x, y) => Math.hypot((box.left + box.right) / 2 - x, (box.top + box.bottom) / 2 - y);

// The gauge pixel under a page point, or null off the gauge.
function pixelAt(slot, rect, x, y) {
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return null;
  return { x: Math.floor(((x - rect.left) / rect.width) * slot.pixel_width),
           y: Math.floor(((y - rect.top) / rect.height) * slot.pixel_height) };
}

// What a gauge's hands can be given, each with the gauge box it covers and
// the pixel a press of it goes to (`pixel` the gauge pixel nearest the finger).
function reachable(slot, model, pixel) {
  const targets = [];
  for (const pair of model.pairs)
    for (const direction of ['up', 'down'])
      targets.push({ box: pair[direction], point: direction === 'up' ? pair.upPoint : pair.downPoint,
                     target: { kind: 'pair', pair, area: pair[direction], direction, box: pair } });
  for (const target of model.targets.filter((candidate) => candidate.kind === 'area'))
    targets.push({ box: target.area, point: clickPoint(slot.areas, target.area), target });
  for (const knob of slot.knobs) {
    // The knob's half nearer the finger, as if pressed at its edge there.
    const x = Math.min(knob.x + knob.width - 1, Math.max(knob.x, pixel.x));
    const y = Math.min(knob.y + knob.height - 1, Math.max(knob.y, pixel.y));
    const direction = x < knob.x + knob.width / 2 ? 'down' : 'up';
    targets.push({ box: knob, point: { x, y }, target: { kind: 'knob', knob, direction, box: knob } });
  }
  return targets;
}

// The rectangles of every area and knob the hands work, in CSS pixels of the
// page, over the gauges given: what a tooltip should leave uncovered.
export function targetRectangles(entries) {
  const rectangles = [];
  for (const entry of entries) {
    if (entry.box.hidden) continue;
    const rect = entry.box.getBoundingClientRect();
    for (const box of [...entry.slot.areas.filter((area) => area.child && !area.whole), ...entry.slot.knobs])
      rectangles.push(screenBox(box, entry.slot, rect));
  }
  return rectangles;
}

// The target nearest a page point within `reach` CSS pixels, over every
// gauge given ({ slot, box, hands }): { entry, target, point } or null.
export function nearestWithinReach(entries, x, y, reach) {
  let best = null;
  for (const entry of entries) {
    if (!entry.hands || entry.box.hidden) continue;
    const rect = entry.box.getBoundingClientRect();
    if (rect.width === 0 || rect.height === 0) continue;
    if (x < rect.left - reach || x > rect.right + reach || y < rect.top - reach || y > rect.bottom + reach) continue;
    const clamped = (value, low, high) => Math.min(high - 0.01, Math.max(low, value));
    const nearestPixel = pixelAt(entry.slot, rect, clamped(x, rect.left, rect.right), clamped(y, rect.top, rect.bottom));
    for (const candidate of reachable(entry.slot, entry.hands.model, nearestPixel)) {
      if (!candidate.point) continue;
      const box = screenBox(candidate.box, entry.slot, rect);
      const distance = distanceTo(box, x, y), centre = centreDistance(box, x, y);
      if (distance > reach) continue;
      // Equally near (two areas the finger is on the edge of): the one whose middle is nearer.
      if (!best || distance < best.distance || (distance === best.distance && centre < best.centre))
        best = { entry, target: candidate.target, point: candidate.point, distance, centre };
    }
  }
  return best;
}

// Taps between areas and holds to enlarge, for every gauge on the page.
// `entries()` lists the gauges' boxes ({ slot, box, hands }); `enlarged` is
// the enlarged view.
export class Fingers {
  constructor(entries, enlarged) {
    this.entries = entries;
    this.enlarged = enlarged;
    this.resting = null;
    // Before the gauge's own hands: a tap they would not take is given to the gauge within reach.
    document.addEventListener('pointerdown', (event) => this.down(event), { capture: true });
    document.addEventListener('pointermove', (event) => this.move(event), { capture: true });
    for (const name of ['pointerup', 'pointercancel']) document.addEventListener(name, () => this.stopResting(), true);
  }

  // The gauges a finger can reach now: only the enlarged one while a gauge is.
  shown() {
    const entries = this.entries();
    return this.enlarged.slot ? entries.filter((entry) => entry.slot === this.enlarged.slot) : entries;
  }

  down(event) {
    this.stopResting();
    // A mouse or a pen is as exact as the areas: its presses are the hands' alone.
    if (event.pointerType !== 'touch' || !event.isPrimary || event.button !== 0) return;
    // Only over the gauges: the page's own buttons and fields are left alone.
    if (!event.target.closest?.('#panel, #enlarged') || event.target.closest('button, input, select, a')) return;
    const entries = this.shown();
    const x = event.clientX, y = event.clientY;
    let under = null;
    for (const entry of entries) {
      const pixel = entry.box.hidden ? null : pixelAt(entry.slot, entry.box.getBoundingClientRect(), x, y);
      if (pixel) under = { entry, pixel };
    }
    if (under?.entry.hands && targetAt(under.entry.slot, under.entry.hands.model, under.pixel.x, under.pixel.y)) return;
    const near = nearestWithinReach(entries, x, y, ReachMillimetres * millimetre());
    if (near && near.entry.hands.actions.enabled()) {
      event.stopPropagation();
      near.entry.hands.down(event, near);
      return;
    }
    if (under && !this.enlarged.slot) {
      const slot = under.entry.slot;
      const enlarge = () => {
        this.resting = null;
        this.enlarged.open(slot);
      };
      this.resting = { x, y, timer: setTimeout(enlarge, HoldToEnlarge) };
    }
  }

  move(event) {
    if (this.resting && Math.hypot(event.clientX - this.resting.x, event.clientY - this.resting.y) >= DragStart)
      this.stopResting();
  }

  stopResting() {
    if (!this.resting) return;
    clearTimeout(this.resting.timer);
    this.resting = null;
  }
}
