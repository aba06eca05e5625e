// "Show areas": every mouse area of a gauge drawn over it with its kind and
// what a click does, the bench's own knobs beside them, and where one area
// covers part of another (the innermost takes the click) the covered part
// hatched, so that an overlap shows before a click lands in the wrong area.
import { innermost } from '/page/hands.js';

const Colours = {
  group: 'rgba(80, 140, 255, 0.9)',
  event: 'rgba(60, 200, 110, 0.95)',
  handler: 'rgba(255, 170, 40, 0.95)',
  none: 'rgba(200, 200, 200, 0.8)',
  knob: 'rgba(25, 195, 230, 0.95)',
  covered: 'rgba(255, 40, 40, 0.85)',
};
const Cursors = { 1: 'up arrow', 2: 'down arrow', 5: 'hand' };

export function kindOf(area) {
  if (area.whole) return 'whole gauge';
  return area.child ? 'area' : 'group';
}

// What a click of the area does, in the words of the gauge reference.
export function clickText(area) {
  if (!area.child) return 'no click of its own';
  if (area.click?.event) return `the host sends ${area.click.event}${area.click.name ? ` (${area.click.name})` : ''}`;
  if (area.click?.handler) return 'a handler of the module runs';
  return 'nothing';
}

// For each child area, the rows of the areas that take the clicks of part of it.
export function coveringOf(areas) {
  const covering = new Map();
  const children = areas.filter((area) => area.child);
  for (const area of children) {
    const over = new Set();
    for (let y = area.y; y < area.y + area.height; y += 1)
      for (let x = area.x; x < area.x + area.width; x += 1) {
        const hit = innermost(areas, x, y, (candidate) => candidate.child);
        if (hit && hit !== area) over.add(hit.number);
      }
    if (over.size > 0) covering.set(area.number, [...over]);
  }
  return covering;
}

export function describeArea(area, areas, covering) {
  const parts = [`area ${area.number}: ${kindOf(area)}`];
  if (area.parent !== null && area.parent !== undefined) parts.push(`in area ${area.parent}`);
  parts.push(`${area.x}, ${area.y}, ${area.width} × ${area.height}`);
  if (area.cursor !== null) parts.push(Cursors[area.cursor] || `cursor ${area.cursor}`);
  if (area.tooltip_text) parts.push(`“${area.tooltip_text}”`);
  let text = `${parts.join(', ')}. A click: ${clickText(area)}.`;
  const over = covering.get(area.number);
  if (over) text += ` Part of it is covered by area ${over.join(', ')}, which takes the clicks there.`;
  return text;
}

export function describeKnob(knob, value, choices) {
  const named = choices?.find((choice) => choice.value === value)?.label;
  const shown = value === undefined || value === null ? '' : `, now ${value}${named ? ` (${named})` : ''}`;
  const how = {
    switch: 'a click flips it',
    selector: knob.spring !== undefined ? 'left half turns down, right half up; hold the right half at the last ' +
      'position for the spring position' : 'left half turns down, right half up',
    digit: 'left half down, right half up, 7 goes round to 0',
    tuner: 'left half down, right half up',
    areas: 'left half down, right half up, each step a click of that area',
  }[knob.kind];
  const writes = knob.kind === 'areas' ? `sends ${knob.variable}` : `writes ${knob.variable}`;
  return `the bench's ${knob.label}: ${writes}${shown}; ${how}; the wheel, dragging and ↑ ↓ turn it`;
}

// Draws the overlay of one gauge into a canvas of its pixel size.
export function drawAreas(canvas, slot) {
  canvas.width = slot.pixel_width;
  canvas.height = slot.pixel_height;
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, canvas.width, canvas.height);
  const areas = slot.areas;
  const covering = coveringOf(areas);
  const line = Math.max(1.5, slot.pixel_width / 300);
  context.font = `${Math.max(10, Math.round(slot.pixel_width / 45))}px system-ui, sans-serif`;
  context.textBaseline = 'top';
  // A label that does not fit its area is cut to its number.
  const label = (text, x, y, colour, room = Infinity) => {
    if (context.measureText(text).width + 6 > room) text = text.replace(/^\D+/, '');
    const width = context.measureText(text).width + 6, height = parseInt(context.font, 10) + 4;
    context.fillStyle = 'rgba(0, 0, 0, 0.7)';
    context.fillRect(x, y, width, height);
    context.fillStyle = colour;
    context.fillText(text, x + 3, y + 2);
  };
  for (const area of areas) {
    if (area.whole) continue;
    const colour = !area.child ? Colours.group : area.click?.event ? Colours.event : area.click?.handler
      ? Colours.handler : Colours.none;
    context.fillStyle = colour.replace(/[\d.]+\)$/, '0.18)');
    if (area.child) context.fillRect(area.x, area.y, area.width, area.height);
    context.strokeStyle = colour;
    context.lineWidth = line;
    context.setLineDash(area.child ? [] : [line * 4, line * 3]);
    context.strokeRect(area.x + line / 2, area.y + line / 2, area.width - line, area.height - line);
  }
  // The covered parts: each pixel whose click goes to another area than the one it lies in.
  for (const area of areas.filter((candidate) => covering.has(candidate.number)))
    for (let y = area.y; y < area.y + area.height; y += 1)
      for (let x = area.x; x < area.x + area.width; x += 1)
        if (innermost(areas, x, y, (candidate) => candidate.child) !== area) {
          context.fillStyle = (x + y) % 4 < 2 ? Colours.covered : 'rgba(255, 40, 40, 0.35)';
          context.fillRect(x, y, 1, 1);
        }
  context.setLineDash([]);
  for (const area of areas) {
    if (area.whole || !area.child) continue;
    label(String(area.number), area.x + line, area.y + line, area.click?.event ? Colours.event : Colours.handler);
  }
  for (const area of areas) {
    if (area.whole || area.child) continue;
    label(`group ${area.number}`, area.x + line, area.y + area.height - parseInt(context.font, 10) - 4 - line,
          Colours.group, area.width);
  }
  const holds = (outer, inner) => inner !== outer && inner.x >= outer.x && inner.y >= outer.y &&
    inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
  for (const knob of slot.knobs) {
    context.strokeStyle = Colours.knob;
    context.lineWidth = line;
    context.setLineDash([line * 3, line * 2]);
    context.strokeRect(knob.x + line / 2, knob.y + line / 2, knob.width - line, knob.height - line);
    context.setLineDash([]);
    // An outer knob's label at its foot, clear of its inner knob's at the top.
    const outer = slot.knobs.some((other) => holds(knob, other));
    const y = outer ? knob.y + knob.height - parseInt(context.font, 10) - 4 : knob.y + line;
    label(knob.kind === 'areas' ? `areas ${knob.up}, ${knob.down}` : knob.variable, knob.x + line, y, Colours.knob);
  }
  return covering;
}
