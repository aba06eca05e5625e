// The hover tooltip of a gauge. Its text is made again whenever the state
// changes, so that a knob's "now ..." follows the knob while it is turned or
// held under a still pointer; and it is put where it covers the least of what
// can be worked (the gauges' areas and knobs, the pointer itself), beside
// the pointer where that is free, else above or below the gauge.

const Offset = { x: 14, y: 16 }; // from the pointer, as a system tooltip stands
const PointerRoom = 12;          // CSS pixels around the pointer kept clear
const Gap = 4;                   // CSS pixels between the tooltip and what it stands beside
const OwnGauge = 4;              // how much worse covering the hovered gauge's own areas is than another's

const overlap = (a, b) => Math.max(0, Math.min(a.right, b.right) - Math.max(a.left, b.left)) *
  Math.max(0, Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));

// Where a tooltip of `size` goes: its left and top, in CSS pixels of the
// screen. `pointer` { x, y }, `about` the rectangle ({ left, top, right,
// bottom }) of what it tells of (a knob, an area, the gauge), `gauge` the
// hovered gauge's, `obstacles` rectangles best left uncovered (those of the
// hovered gauge most), `screen` { width, height }. The first place that
// covers least wins.
export function placeTooltip(size, pointer, about, gauge, obstacles, screen) {
  const { width, height } = size;
  const beside = pointer.y - height / 2, centred = pointer.x - width / 2;
  const places = [
    [pointer.x + Offset.x, pointer.y + Offset.y],
    [pointer.x - Offset.x - width, pointer.y + Offset.y],
    [pointer.x + Offset.x, pointer.y - Offset.y - height],
    [pointer.x - Offset.x - width, pointer.y - Offset.y - height],
    [centred, about.bottom + Gap], [centred, about.top - Gap - height],
    [about.left - Gap - width, beside], [about.right + Gap, beside],
    [centred, gauge.bottom + Gap], [centred, gauge.top - Gap - height],
  ];
  const clear = { left: pointer.x - PointerRoom, right: pointer.x + PointerRoom,
                  top: pointer.y - PointerRoom, bottom: pointer.y + PointerRoom };
  const inGauge = (box) => (box.left + box.right) / 2 >= gauge.left && (box.left + box.right) / 2 <= gauge.right &&
    (box.top + box.bottom) / 2 >= gauge.top && (box.top + box.bottom) / 2 <= gauge.bottom;
  let best = null;
  for (const [x, y] of places) {
    const left = Math.max(0, Math.min(x, screen.width - width));
    const top = Math.max(0, Math.min(y, screen.height - height));
    const box = { left, top, right: left + width, bottom: top + height };
    // Covering the pointer is worse than covering any area.
    let covered = overlap(box, clear) * 1e6;
    for (const obstacle of obstacles) covered += overlap(box, obstacle) * (inGauge(obstacle) ? OwnGauge : 1);
    if (!best || covered < best.covered) best = { left, top, covered };
  }
  return { left: best.left, top: best.top };
}

// The tooltip element. `obstacles()` lists what it should not cover.
export class Tooltip {
  constructor(element, obstacles) {
    this.element = element;
    this.obstacles = obstacles;
    this.textOf = null;
    this.pointer = null;
    this.size = null;
    this.placedAt = null;
  }

  // Shown for `textOf()` (no text: hidden) at `pointer` { x, y, about, gauge } (placeTooltip's).
  show(textOf, pointer) {
    this.textOf = textOf;
    this.pointer = pointer;
    this.refresh();
  }

  hide() {
    this.textOf = null;
    this.element.hidden = true;
  }

  // Made again: the state changed, or a press began or ended.
  refresh() {
    if (!this.textOf) return;
    const text = this.textOf();
    const element = this.element;
    if (element.hidden !== !text) element.hidden = !text;
    if (!text) return;
    if (element.textContent !== text) {
      element.textContent = text;
      this.size = null;
    } else if (this.placedAt === this.pointer) {
      return; // the same text at the same place
    }
    this.placedAt = this.pointer;
    // Measured once for each text: a move alone costs the page no layout.
    this.size ??= { width: element.offsetWidth, height: element.offsetHeight };
    const { x, y, about, gauge } = this.pointer;
    const { left, top } = placeTooltip(this.size, { x, y }, about, gauge, this.obstacles(),
                                       { width: window.innerWidth, height: window.innerHeight });
    const transform = `translate(${left}px, ${top}px)`;
    if (element.style.transform !== transform) element.style.transform = transform;
  }
}
