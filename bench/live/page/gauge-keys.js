// Number keys 1 to 8 jump to the gauges in their order on the page (the
// layout's, top to bottom and column by column): the gauge takes the focus
// with its first area or knob chosen, so that ← → ↑ ↓ and Enter work it at
// once. While a gauge is enlarged, the key enlarges the gauge it names. Keys
// typed into the page's fields stay theirs.

export const MostGauges = 8;

// The boxes that keys can reach ({ slot, box, hands }), in the page's order.
function reachable(entries) {
  return entries.filter((entry) => entry.hands && !entry.box.hidden)
    .sort((a, b) => (a.box.compareDocumentPosition(b.box) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
}

// Names each box's key for assistive technology.
export function labelGaugeKeys(entries) {
  reachable(entries).forEach((entry, index) => {
    if (index < MostGauges) entry.box.setAttribute('aria-keyshortcuts', String(index + 1));
  });
}

export function wireGaugeKeys(entries, enlarged) {
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.repeat) return;
    const number = /^[1-8]$/.test(event.key) ? Number(event.key) : 0;
    if (!number || event.target.closest?.('input, textarea, select, [contenteditable]')) return;
    const entry = reachable(entries())[number - 1];
    if (!entry) return;
    event.preventDefault();
    if (enlarged.slot && enlarged.slot !== entry.slot) enlarged.open(entry.slot);
    entry.box.focus();
    entry.hands.choose(0);
  });
}
