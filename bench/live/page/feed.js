// The bench's feed of the state (Server-Sent Events on /api/events), opened
// with a ticket bought just before, as an EventSource cannot send the token.
// A browser would try a lost feed again with the same ticket, which is
// spent: this opens it again with a new one, a second later.
const RetryDelay = 1000; // ms

export class StateFeed {
  // `address()` resolves to the feed's address with a fresh ticket;
  // `message(state)` takes each state; `opened()` and `lost(why)` say when
  // the bench answers again and when it does not; `again()` is how the page
  // opens it again after a loss.
  constructor({ address, message, opened, lost, again }) {
    Object.assign(this, { address, message, opened, lost, again });
    this.source = null; // the EventSource, 'opening' until its ticket comes, or null
    this.retry = null;
    this.wanted = false;
    this.opening = 0; // which opening is the latest: one overtaken by a close opens nothing
    this.connected = true;
  }

  async open() {
    this.wanted = true;
    if (this.source) return;
    this.source = 'opening';
    const opening = ++this.opening;
    let address;
    try {
      address = await this.address();
    } catch (error) {
      address = null;
      this.connected = false;
      this.lost(`the bench does not answer; trying again (${error.message})`);
    }
    if (opening !== this.opening) return;
    if (!this.wanted || !address) {
      this.source = null;
      if (this.wanted) this.later();
      return;
    }
    const source = new EventSource(address);
    this.source = source;
    source.onmessage = (message) => this.message(JSON.parse(message.data));
    source.onopen = () => {
      this.connected = true;
      this.opened();
    };
    source.onerror = () => {
      this.connected = false;
      this.lost('the bench does not answer; trying again');
      source.close();
      if (this.source === source) this.source = null;
      this.later();
    };
  }

  close() {
    this.wanted = false;
    ++this.opening;
    clearTimeout(this.retry);
    if (this.source instanceof EventSource) this.source.close();
    this.source = null;
  }

  later() {
    clearTimeout(this.retry);
    this.retry = setTimeout(() => { if (this.wanted) this.again(); }, RetryDelay);
  }
}
