// What the true-size button says: why it does nothing without a panel.cfg,
// and, while on, whether this screen's millimetres are measured (calibrated
// against a card) or CSS's nominal 96 pixels an inch.
import { calibrated, millimetre } from '/page/view.js';

export const NeedsPanel = 'True size needs a panel.cfg: start the bench with serve --panel FILE';

// note(hasPanel, on): the note's text for the button's state ('' for none).
export function trueSizeNote(hasPanel, on) {
  if (!hasPanel) return '';
  if (!on) return '';
  const inch = (millimetre() * 25.4).toFixed(1);
  return calibrated() ? `calibrated: ${inch} px an inch`
    : `nominal: ${inch} px an inch, not measured on this screen; Calibrate to match a card`;
}

// Shows the button's state and note; a press without a panel.cfg tells why it does nothing.
export function showTrueSize(button, note, hasPanel, on) {
  button.setAttribute('aria-disabled', String(!hasPanel));
  button.classList.toggle('unavailable', !hasPanel);
  button.title = hasPanel ? 'Each gauge at its panel.cfg size in millimetres' : NeedsPanel;
  const text = trueSizeNote(hasPanel, on);
  if (note.textContent !== text) note.textContent = text;
  note.hidden = !text;
}

export function tellNeedsPanel(note) {
  note.textContent = NeedsPanel;
  note.hidden = false;
}
