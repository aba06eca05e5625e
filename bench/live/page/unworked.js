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

// How long a tap's note stays, in ms: a finger has no hover.
export const TapNoteTime = 2500;
