// Controls a gauge's face draws that neither the module's areas nor the
// bench's knobs work (the layout's `unworked` of each gauge): hovering or
// tapping one says so, so that a panel maker does not take it for a fault.
export function unworkedAt(slot, x, y) {
  for (const control of slot.unworked || [])
    if (x >= control.x && x < control.x + control.width && y >= control.y && y < control.y + control.height)
      return control;
  return null;
}

export const describeUnworked = (control) =>
  `${control.label}: not worked in this gauge${control.why ? `; ${control.why}` : ''}`;

// How long a tap's note stays, in ms.
export const TapNoteTime = 2500;

// A note in the tooltip at a tap, shown once the finger's leaving has hidden
// the tooltip, for TapNoteTime.
export class TapNote {
  constructor(tooltip) {
    this.tooltip = tooltip;
    this.due = null;
  }

  show(text, x, y) {
    clearTimeout(this.due);
    this.due = setTimeout(() => {
      this.tooltip.textContent = text;
      this.tooltip.style.transform = `translate(${Math.min(x + 14, window.innerWidth - 260)}px, ${y + 16}px)`;
      this.tooltip.hidden = false;
      this.due = setTimeout(() => { this.tooltip.hidden = true; }, TapNoteTime);
    });
  }
}
