// The side panel's logs: the key events (newest first) and the service calls
// of the last ticks with the bench's notes among them, read from /api/log a
// moment after each key event, and every second while the calls are open.
const LogDelay = 100; // ms after a key event: a click's new picture goes first
const RefreshPeriod = 1000; // ms between readings while the calls are open

export class Logs {
  // `$` finds the page's elements; `getJson(path)` reads an answer;
  // `state()` is the last state of the feed; `connected()` whether the feed
  // is; `tell(message, outage)` puts a failure on the status line.
  constructor({ $, getJson, state, connected, tell }) {
    Object.assign(this, { $, getJson, state, connected, tell });
    this.lastEvent = -1; // the state's last key event the logs shown have
    this.busy = false;
    this.due = null;
    this.shownEvents = '';
  }

  wire() {
    const $ = this.$;
    $('#calls-filter').addEventListener('input', () => this.refresh());
    $('#calls-section').addEventListener('toggle', () => { if ($('#calls-section').open) this.refresh(); });
    setInterval(() => { if ($('#calls-section').open && this.connected()) this.refresh(); }, RefreshPeriod);
  }

  // A state of the feed: read again after a new key event.
  follow(state) {
    if (state.last_event !== this.lastEvent) this.later();
  }

  // Another start of the bench: its events from the first.
  forget() {
    this.lastEvent = -1;
  }

  later() {
    if (this.due === null) this.due = setTimeout(() => { this.due = null; this.refresh(); }, LogDelay);
  }

  // The key events, newest first; rebuilt only when they changed.
  showEvents(events) {
    const key = JSON.stringify(events);
    if (key === this.shownEvents) return;
    this.shownEvents = key;
    const rows = events.reverse().map((event) => {
      const row = document.createElement('tr');
      const name = event.name ? `${event.name} (${event.event})` : event.event;
      for (const text of [event.tick, name, event.value, event.source, event.change || '—']) {
        const cell = document.createElement('td');
        cell.textContent = text;
        row.append(cell);
      }
      return row;
    });
    this.$('#events tbody').replaceChildren(...rows);
  }

  async refresh() {
    if (this.busy) return;
    this.busy = true;
    const $ = this.$;
    try {
      const log = await this.getJson('/api/log');
      this.lastEvent = this.state()?.last_event ?? this.lastEvent;
      this.showEvents(log.events.slice(-100));
      // A closed list is built when it is opened.
      if (!$('#calls-section').open) return;
      const filter = $('#calls-filter').value.trim().toLowerCase();
      const calls = log.calls.filter((call) => !filter || call.toLowerCase().includes(filter));
      $('#calls-span').textContent =
        `${calls.length} of ${log.calls.length} calls of the last ${log.log_ticks} ticks (to tick ${log.tick})` +
        (log.complete ? '' : ', the oldest of them no longer kept');
      const notes = log.notes.map((note) => {
        const item = document.createElement('li');
        item.className = 'note';
        item.textContent = `tick ${note.tick}: ${note.text}`;
        return item;
      });
      $('#calls').replaceChildren(...notes, ...calls.slice(-400).map((call) => {
        const item = document.createElement('li');
        item.textContent = call;
        return item;
      }));
    } catch (error) {
      if (this.connected()) this.tell(`the log could not be read: ${error.message}`, error instanceof TypeError);
    } finally {
      this.busy = false;
    }
  }
}
