// One gauge enlarged to the screen, over the rest of the panel: on a tablet
// or a phone its areas grow with it, most to a fingertip's 9 mm, and a tap
// between them takes the nearest (fingers.js). The gauge's own box is moved
// and sized, so that its hands, its areas and its picture go with it; the
// page's place() asks spotOf() where it goes and fetches the picture at the
// scale that size needs. Closed by its button or Escape.
import { arrange, Margin } from '/page/layout.js';

export const BarHeight = 44; // CSS pixels of the view's own bar, above the gauge

export class Enlarged {
  // `changed()` lays the panel out again.
  constructor(changed) {
    this.slot = null;
    this.changed = changed;
    this.view = document.createElement('div');
    this.view.id = 'enlarged';
    this.view.hidden = true;
    const bar = document.createElement('div');
    bar.className = 'enlarged-bar';
    this.title = document.createElement('span');
    const close = document.createElement('button');
    close.type = 'button';
    close.id = 'enlarged-close';
    close.textContent = 'Back to the panel';
    close.title = 'Show every gauge again (Escape)';
    close.addEventListener('click', () => this.close());
    bar.append(this.title, close);
    this.view.append(bar);
    document.body.prepend(this.view); // before the panel: the gauge's box is drawn over it
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && this.slot) this.close();
    });
  }

  open(slot) {
    this.slot = slot;
    this.title.textContent = slot.name;
    this.view.hidden = false;
    document.body.classList.add('enlarged');
    this.changed();
  }

  close() {
    if (!this.slot) return;
    this.forget();
    this.changed();
  }

  forget() {
    this.slot = null;
    this.view.hidden = true;
    document.body.classList.remove('enlarged');
  }

  // Where the enlarged gauge goes, in the screen's CSS pixels (its box is
  // fixed to the screen): as large as fits below the bar. Null when none is,
  // or the layout no longer holds it.
  spotOf(layout, dpr) {
    if (!this.slot) return null;
    if (!layout.gauges.includes(this.slot)) {
      this.forget(); // another layout: its gauges are shown as it places them
      return null;
    }
    const room = { width: window.innerWidth - 2 * Margin, height: window.innerHeight - BarHeight - Margin };
    const plan = arrange({ ...layout, gauges: [this.slot] }, room, { gauge: this.slot.name, fit: true, dpr });
    const spot = plan.slots[0];
    if (!spot) return null;
    return { ...spot, left: spot.left + Margin, top: spot.top + BarHeight };
  }
}
