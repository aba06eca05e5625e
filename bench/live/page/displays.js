// Display brightness, apart from the panel lighting: the gauges' lit
// displays (their strings' boxes and the drum radios' figures, as the layout
// lists them) keep their own brightness when the panel is dimmed for the
// night, and dim by a control of their own. The panel's shade (view.js) is
// cut open over each display, and each display has a shade of its own.
const storage = (key) => `avstack-display-lighting@${key}`;
export const DimmestDisplay = 0.15;

export class DisplayLighting {
  // `shade`: the panel lighting's shade over the page; `key`: this display's name for what it keeps.
  constructor(shade, key) {
    this.shade = shade;
    this.key = key;
    this.shades = []; // { element, box } of every display shown
    this.level = 1;
    try {
      this.level = clamp(JSON.parse(localStorage.getItem(storage(key)) ?? '1'));
    } catch {
      this.level = 1;
    }
  }

  // A gauge's box and its slot: a shade over each of its displays.
  add(box, slot) {
    for (const display of slot.displays || []) {
      const element = document.createElement('div');
      element.className = 'display-shade';
      Object.assign(element.style, {
        left: `${(display.x / slot.pixel_width) * 100}%`, top: `${(display.y / slot.pixel_height) * 100}%`,
        width: `${(display.width / slot.pixel_width) * 100}%`, height: `${(display.height / slot.pixel_height) * 100}%`,
        opacity: String(1 - this.level),
      });
      element.hidden = this.level >= 1; // at full brightness, nothing over the picture
      box.append(element);
      this.shades.push({ element, box, slot, display });
    }
  }

  clear() {
    this.shades = [];
  }

  set(level) {
    this.level = clamp(level);
    try {
      localStorage.setItem(storage(this.key), JSON.stringify(this.level));
    } catch {
      // A browser that keeps nothing still dims as asked.
    }
    for (const { element } of this.shades) {
      element.style.opacity = String(1 - this.level);
      element.hidden = this.level >= 1;
    }
    this.cut();
    return this.level;
  }

  // The panel's shade cut open over every display in sight: its own shade dims it.
  cut() {
    const open = !this.shade.hidden && !document.body.classList.contains('drawer-open');
    const holes = [];
    if (open)
      for (const { box, slot, display } of this.shades) {
        if (!box.isConnected || box.hidden) continue;
        const gauge = box.getBoundingClientRect();
        const across = gauge.width / slot.pixel_width, down = gauge.height / slot.pixel_height;
        const rect = { left: gauge.left + display.x * across, top: gauge.top + display.y * down };
        rect.right = rect.left + display.width * across;
        rect.bottom = rect.top + display.height * down;
        if (gauge.width <= 0 || rect.bottom < 0 || rect.top > window.innerHeight) continue;
        const [left, top, right, bottom] = [rect.left, rect.top, rect.right, rect.bottom].map((value) => `${value}px`);
        holes.push(`${left} ${top}, ${right} ${top}, ${right} ${bottom}, ${left} ${bottom}, ${left} ${top}, 0 0`);
      }
    this.shade.style.clipPath = holes.length === 0 ? ''
      : `polygon(evenodd, 0 0, 100% 0, 100% 100%, 0 100%, 0 0, ${holes.join(', ')})`;
  }
}

function clamp(level) {
  const number = Number(level);
  return Number.isFinite(number) ? Math.min(1, Math.max(DimmestDisplay, number)) : 1;
}
