// Where each gauge goes on this screen, in CSS pixels. The bench lays the
// gauges out in panel units (the stack's columns, or a panel.cfg window);
// the page scales that to the screen, or, for the stack, flows the gauges
// into as many columns as make them largest: one on a phone (scrolling
// down), two on a laptop, three on a wide cockpit display. Another file's
// gauge in a window is a box whose label is fitted to it (foreignLabel,
// fitLabel).
//
// arrange(layout, room, view) -> { left, width, height, scroll, slots: [{ slot, left, top, width, height }] }
//   the stage (a panel.cfg window's own rectangle) stands `left` pixels into the room; each slot within it
//   room: { width, height } CSS pixels the panel may fill
//   view: { gauge, fixedWidth, fixedHeight, fit, millimetre, stack, dpr }
//     gauge: one placement alone; fit: that one filling the room (kiosk);
//     millimetre: CSS pixels per panel unit for true size (0: none); stack:
//     keep the bench's own stack arrangement; dpr: device pixels per CSS pixel.

export const Margin = 8; // CSS pixels around the gauges
export const Gap = 8;    // between gauges in a column, and between columns
// Below this width of the stack's centre column the gauges scroll instead of
// shrinking further: a gauge 300 pixels wide is still read and worked.
export const ReadableWidth = 300;
// A short landscape screen (a cockpit's 800 x 480 LCD) has no room to scroll
// through: its gauges fit down to this width, read at arm's length.
export const ShortReadableWidth = 280;
const ShortScreen = { highest: 560, aspect: 1.4 };
const MostColumns = 3;

export function arrange(layout, room, view = {}) {
  const snap = snapper(view.dpr || 1);
  if (view.gauge) return single(layout, room, view, snap);
  if (layout.panel || view.stack || view.fixedWidth || view.fixedHeight || view.millimetre)
    return scaled(layout.gauges, layout.width, layout.height, room, view, snap);
  return flow(layout.gauges, room, snap);
}

function snapper(dpr) {
  return (value) => Math.round(value * dpr) / dpr;
}

// Edges on device pixels, so that a picture is not smeared across one and
// gauges side by side leave no seam.
function placed(slot, left, top, width, height, snap) {
  const x = snap(left), y = snap(top);
  return { slot, left: x, top: y, width: snap(left + width) - x, height: snap(top + height) - y };
}

// One gauge: at its own pixel size, in a box of the given size, at true size,
// or fitting the screen (kiosk).
function single(layout, room, view, snap) {
  const slot = layout.gauges.find((candidate) => candidate.name === view.gauge && !candidate.foreign);
  if (!slot) return { width: 1, height: 1, scroll: false, slots: [], missing: view.gauge };
  let width = slot.pixel_width, height = slot.pixel_height;
  if (view.millimetre && layout.panel) {
    width = slot.width * view.millimetre;
    height = slot.height * view.millimetre;
  } else if (view.fixedWidth || view.fixedHeight || view.fit) {
    const boxWidth = view.fixedWidth || room.width, boxHeight = view.fixedHeight || room.height;
    const scale = Math.min(boxWidth / slot.pixel_width, boxHeight / slot.pixel_height);
    width = slot.pixel_width * scale;
    height = slot.pixel_height * scale;
  }
  const left = view.fit ? Math.max(0, (room.width - width) / 2) : 0;
  const top = view.fit ? Math.max(0, (room.height - height) / 2) : 0;
  return { left: 0, width: snap(left + width), height: snap(top + height), scroll: !view.fit,
           slots: [placed(slot, left, top, width, height, snap)] };
}

// The bench's own arrangement at one scale: fitted to the room or a fixed
// screen size, or at true size.
function scaled(slots, unitsWide, unitsHigh, room, view, snap) {
  let scale;
  if (view.millimetre) {
    scale = view.millimetre;
  } else {
    scale = Math.min((view.fixedWidth || room.width) / unitsWide, (view.fixedHeight || room.height) / unitsHigh);
  }
  const left = view.millimetre ? 0 : Math.max(0, ((view.fixedWidth || room.width) - unitsWide * scale) / 2);
  return {
    left: snap(left), width: snap(unitsWide * scale), height: snap(unitsHigh * scale), scroll: Boolean(view.millimetre),
    scale,
    slots: slots.map((slot) => placed(slot, slot.x * scale, slot.y * scale, slot.width * scale, slot.height * scale,
                                      snap)),
  };
}

// The gauges in the stack's order, split into `columns` runs of about equal
// height: each split point tried, as there are only a few gauges.
export function splitColumns(heights, columns) {
  const count = heights.length;
  if (columns <= 1 || count <= 1) return [heights.map((_, index) => index)];
  let best = null;
  const tryFrom = (start, left, runs) => {
    if (left === 1) {
      const all = [...runs, range(start, count)];
      const tallest = Math.max(...all.map((run) => run.reduce((sum, index) => sum + heights[index], 0)));
      if (best === null || tallest < best.tallest) best = { tallest, runs: all };
      return;
    }
    for (let end = start + 1; end <= count - left + 1; ++end) tryFrom(end, left - 1, [...runs, range(start, end)]);
  };
  tryFrom(0, Math.min(columns, count), []);
  return best.runs;
}

function range(start, end) {
  return Array.from({ length: end - start }, (_, index) => start + index);
}

// Columns of the stack's gauges. Each keeps its stack width (the radios 600
// units, the fuel computer 300), centred in a column as wide as its widest.
function flow(allSlots, room, snap) {
  const slots = allSlots.filter((slot) => !slot.foreign);
  const widest = Math.max(...slots.map((slot) => slot.width));
  const heights = slots.map((slot) => slot.height);
  const plan = (columns) => {
    const runs = splitColumns(heights, columns);
    const across = (room.width - 2 * Margin - (runs.length - 1) * Gap) / (runs.length * widest);
    const down = Math.min(...runs.map((run) =>
      (room.height - 2 * Margin - (run.length - 1) * Gap) / run.reduce((sum, index) => sum + heights[index], 0)));
    return { runs, across, fitted: Math.min(across, down) };
  };
  let best = null;
  for (let columns = 1; columns <= Math.min(MostColumns, slots.length); ++columns) {
    const candidate = plan(columns);
    if (best === null || candidate.fitted > best.fitted) best = candidate;
  }
  let scroll = false;
  const short = room.height <= ShortScreen.highest && room.width >= room.height * ShortScreen.aspect;
  if (best.fitted * widest < (short ? ShortReadableWidth : ReadableWidth)) {
    // Too small to fit: as many columns as stay readable, scrolling down.
    scroll = true;
    const columns = Math.max(1, Math.min(MostColumns, slots.length,
      Math.floor((room.width - 2 * Margin + Gap) / (ReadableWidth + Gap))));
    best = plan(columns);
    best.fitted = best.across;
  }
  const scale = best.fitted;
  const columnWidth = widest * scale;
  const totalWidth = best.runs.length * columnWidth + (best.runs.length - 1) * Gap;
  const start = Math.max(Margin, (room.width - totalWidth) / 2);
  const placedSlots = [];
  let height = 0;
  best.runs.forEach((run, column) => {
    let top = Margin;
    const left = start + column * (columnWidth + Gap);
    for (const index of run) {
      const slot = slots[index];
      const width = slot.width * scale, tall = slot.height * scale;
      placedSlots.push(placed(slot, left + (columnWidth - width) / 2, top, width, tall, snap));
      top += tall + Gap;
    }
    height = Math.max(height, top - Gap + Margin);
  });
  return { left: 0, width: snap(start + totalWidth + Margin), height: snap(height), scroll, slots: placedSlots, scale };
}

// The picture scale to ask for: the whole number of times the pictures' own
// that gives a box at least as many device pixels as it shows (a picture
// stretched by up to 5 % is taken as sharp), up to the largest the bench
// draws at.
export const SharpStretch = 1.05;
export function pictureScale(boxWidth, pixelWidth, dpr, largest = 1) {
  if (!(boxWidth > 0 && pixelWidth > 0)) return 1;
  const wanted = Math.ceil((boxWidth * dpr) / (pixelWidth * SharpStretch));
  return Math.max(1, Math.min(largest, wanted));
}

// A gauge of another file is an outlined box with its FILE!GAUGE name, as
// render draws it: on one line, or the file above the gauge's name, both
// wrapped at their spaces, never inside a word; at the larger size that fits
// the box. What still cannot be read is in the tooltip.
const LabelUnits = 14;    // the label's size in panel units, render's own
const SmallestLabel = 12; // CSS pixels: a label starts no smaller, and shrinks only to fit

export function foreignLabel(box, name) {
  const bang = name.indexOf('!');
  const file = document.createElement('span');
  file.className = 'file';
  file.textContent = name.slice(0, bang + 1);
  const gauge = document.createElement('span');
  gauge.className = 'name';
  gauge.textContent = name.slice(bang + 1);
  const label = document.createElement('span');
  label.className = 'label';
  label.append(file, gauge);
  box.title = name;
  box.replaceChildren(label);
}

// Fits the label of a box laid out at `scale` CSS pixels a panel unit.
export function fitLabel(box, scale) {
  const label = box.firstElementChild;
  const style = getComputedStyle(box);
  const room = {
    width: box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
    height: box.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
  };
  if (!label || room.width <= 0 || room.height <= 0) return;
  const start = Math.max(SmallestLabel, LabelUnits * (scale || 1));
  // Each size tried is a layout of the label: a box fitted at this size is left as it is.
  const fitted = `${room.width} ${room.height} ${start}`;
  if (box.dataset.fitted === fitted) return;
  box.dataset.fitted = fitted;
  const fits = (size) => {
    label.style.fontSize = `${size}px`;
    return Math.max(label.scrollWidth, label.offsetWidth) <= room.width &&
           Math.max(label.scrollHeight, label.offsetHeight) <= room.height;
  };
  // One line scales as its text: measured once.
  label.classList.remove('split');
  label.style.fontSize = `${start}px`;
  const oneLine = start * Math.min(1, room.width / label.offsetWidth, room.height / label.offsetHeight);
  // Wrapped, the words break anew at each size: the largest that fits, found by halving.
  let wrapped = 0;
  if (oneLine < start) {
    label.classList.add('split');
    let over = start;
    if (fits(start)) wrapped = start;
    for (let step = 0; step < 7 && wrapped < over; ++step) {
      const size = (wrapped + over) / 2;
      if (fits(size)) wrapped = size;
      else over = size;
    }
  }
  label.classList.toggle('split', wrapped > oneLine);
  label.style.fontSize = `${Math.max(1, Math.floor(Math.max(oneLine, wrapped) * 10) / 10)}px`;
}
