// The page's hands over one WebSocket (/api/hands): a click or a knob goes as
// a message and its answer comes back as one, followed by raw parts (a
// click's pictures, which pictures.js reads). That spares each click a
// request of the browser's own and the pictures' base64. While the socket is
// not open the page posts them.
export class HandsSocket {
  // `address` resolves to the socket's address, a fresh ticket in it for each opening.
  constructor(address) {
    this.address = address;
    this.opening = false;
    this.socket = null;
    this.waiting = []; // the answers owed, in the order sent
    this.wanted = false;
    this.retry = null;
  }

  get ready() {
    return this.socket?.readyState === WebSocket.OPEN;
  }

  async open() {
    this.wanted = true;
    if (this.socket || this.opening) return;
    this.opening = true;
    const address = await this.address().catch(() => null);
    this.opening = false;
    if (!this.wanted || this.socket) return;
    if (!address) {
      clearTimeout(this.retry);
      this.retry = setTimeout(() => this.open(), 2000);
      return;
    }
    const socket = new WebSocket(address);
    socket.binaryType = 'arraybuffer';
    socket.onmessage = (event) => this.answer(event.data);
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      for (const owed of this.waiting.splice(0)) owed.reject(new Error('the bench closed the connection'));
      // A bench restarted or away: tried again now and then, the posts meanwhile as before.
      clearTimeout(this.retry);
      if (this.wanted) this.retry = setTimeout(() => this.open(), 2000);
    };
    this.socket = socket;
  }

  close() {
    this.wanted = false;
    clearTimeout(this.retry);
    this.socket?.close();
  }

  // { answer, parts }: the route's answer, as a POST's would be, and the raw parts sent after it.
  post(path, body) {
    return new Promise((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      this.socket.send(JSON.stringify({ post: path, body }));
    });
  }

  answer(data) {
    const owed = this.waiting.shift();
    if (!owed) return;
    try {
      const length = new DataView(data).getUint32(0, true);
      const head = JSON.parse(new TextDecoder().decode(new Uint8Array(data, 4, length)));
      let at = 4 + length;
      const parts = head.parts.map((size) => {
        const part = new Uint8Array(data, at, size);
        at += size;
        return part;
      });
      if (head.status >= 400) throw new Error(head.body?.error || `${head.status}`);
      owed.resolve({ answer: head.body, parts });
    } catch (error) {
      owed.reject(error);
    }
  }
}
