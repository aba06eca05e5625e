// The gauges' pictures on the page: for each gauge the version it shows, its
// pixels on each of its canvases (a panel.cfg may show one gauge twice) and
// the scale they are drawn at. The bench sends a picture in one of four
// forms, and this is the only part of the page that reads them:
//   - a PNG fetched from /api/pictures/NAME.png when the feed announces a
//     version the page does not show;
//   - a PNG in a click's answer, as base64 (`"png"`) in a posted click's,
//   - or as a raw part of the hands socket's answer (`"part": N`);
//   - the pixels that changed since the version the page showed, as a
//     rectangle of straight RGBA (`"format": "rgba"`), drawn over it at once.
// A click says which version of each picture the page shows (click()); while
// it is on its way the pictures it changes come with its answer, so the
// versions announced meanwhile wait for it rather than being fetched.
const RetryDelay = 250; // ms after a picture that could not be fetched or decoded

export class GaugePictures {
  // `request(path)` fetches with the page's token; `seen` is told
  // `announced(name, version)` of a version the feed names and
  // `shown(name, version)` the moment one is drawn.
  constructor(request, seen) {
    this.request = request;
    this.seen = seen;
    this.gauges = new Map(); // name -> { canvases, version, wanted, loading, scale, given }
    this.clicking = 0;
    this.backgroundAddress = ''; // the panel's background picture, as a blob: address
  }

  // A new layout: every gauge from scratch.
  clear() {
    this.gauges.clear();
  }

  // One more canvas that shows the gauge `name`.
  add(name, canvas) {
    if (!this.gauges.has(name))
      this.gauges.set(name, { canvases: [], version: 0, wanted: 0, loading: false, scale: 1, given: null });
    this.gauges.get(name).canvases.push(canvas);
  }

  // The scale its largest box needs; a new one fetches the picture again, sharper or smaller.
  rescale(name, scale) {
    const entry = this.gauges.get(name);
    if (!entry || scale === entry.scale) return;
    entry.scale = scale;
    entry.version = 0;
    if (entry.wanted && !entry.loading) this.load(name, entry);
  }

  // The version of what the gauge shows now, as the feed says it.
  announce(name, version) {
    const entry = this.gauges.get(name);
    if (!entry || version === entry.wanted) return;
    entry.wanted = version;
    this.seen.announced(name, version);
    if (!entry.loading) this.load(name, entry);
  }

  // A click on the gauge `name` on its way: `scale` and `shown` are what its
  // request says of the pictures (the versions shown of the gauges at the
  // clicked one's scale; a gauge shown at another is fetched at its own),
  // `answered` takes the pictures of its answer, and `done` is called when
  // it is over, answered or not.
  click(name) {
    ++this.clicking;
    const scale = this.gauges.get(name)?.scale ?? 1;
    const shown = Object.fromEntries([...this.gauges].filter(([, entry]) => entry.scale === scale)
      .map(([gauge, entry]) => [gauge, entry.version]));
    let over = false;
    return {
      scale,
      shown,
      // `parts`: the hands socket's raw parts the pictures name.
      answered: (pictures = {}, parts = []) => {
        for (const [gauge, picture] of Object.entries(pictures))
          if (this.gauges.get(gauge)?.scale === scale) this.given(gauge, picture.version, pictureOf(picture, parts));
      },
      done: () => {
        if (over) return;
        over = true;
        --this.clicking;
        for (const [gauge, entry] of this.gauges) if (!entry.loading) this.load(gauge, entry);
      },
    };
  }

  // A panel.cfg window's own background, as the bench draws it, behind `stage`:
  // fetched with the token, then shown from memory (a picture's address carries no token).
  background(stage, name) {
    const address = `/api/pictures/${encodeURIComponent(name)}.png`;
    this.request(address).then((response) => (response.ok ? response.blob() : null)).then((png) => {
      if (!png || !stage.isConnected) return;
      URL.revokeObjectURL(this.backgroundAddress);
      this.backgroundAddress = URL.createObjectURL(png);
      stage.style.background = `center / 100% 100% no-repeat url("${this.backgroundAddress}")`;
    }, () => {});
  }

  given(name, version, picture) {
    const entry = this.gauges.get(name);
    if (!entry || version <= entry.version) return;
    // A patch of pixels is drawn over the version it was taken from, at once.
    if (!(picture instanceof Blob)) {
      if (entry.version !== picture.base) return; // the picture is then fetched whole
      this.patch(name, entry, version, picture);
      return;
    }
    entry.given = { version, png: picture };
    if (version > entry.wanted) entry.wanted = version;
    if (!entry.loading) this.load(name, entry);
  }

  patch(name, entry, version, picture) {
    if (picture.pixels)
      for (const canvas of entry.canvases) canvas.getContext('2d').putImageData(picture.pixels, picture.x, picture.y);
    entry.version = version;
    if (entry.given && entry.given.version <= version) entry.given = null;
    this.seen.shown(name, version);
  }

  // Until the gauge shows the version wanted: the PNG a click gave, or else
  // one fetched (none while a click is on its way), decoded and drawn.
  async load(name, entry) {
    entry.loading = true;
    for (;;) {
      if (this.gauges.get(name) !== entry) break;
      const version = entry.wanted;
      const scale = entry.scale;
      let bitmap;
      try {
        let png;
        if (entry.given && entry.given.version === entry.wanted) {
          png = entry.given.png;
        } else if (entry.wanted !== entry.version && this.clicking === 0) {
          const address = `/api/pictures/${encodeURIComponent(name)}.png?v=${version}${scale > 1 ? `&scale=${scale}` : ''}`;
          const response = await this.request(address);
          if (!response.ok) throw new Error(`${response.status}`);
          png = await response.blob();
        } else {
          break;
        }
        entry.given = null;
        // Decoded away from the page's thread, then drawn at once.
        bitmap = await createImageBitmap(png);
      } catch {
        entry.given = null;
        await new Promise((resolve) => setTimeout(resolve, RetryDelay));
        continue;
      }
      if (this.gauges.get(name) !== entry) { bitmap.close(); break; }
      if (entry.version >= version) { bitmap.close(); continue; } // a click's pixels came first
      for (const canvas of entry.canvases) {
        if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
          canvas.width = bitmap.width;
          canvas.height = bitmap.height;
        }
        canvas.getContext('2d').drawImage(bitmap, 0, 0);
      }
      bitmap.close();
      entry.version = version;
      this.seen.shown(name, version);
    }
    entry.loading = false;
  }
}

// A picture of a click's answer: a patch { base, x, y, pixels } of the pixels
// that changed (pixels null when none did), or the whole PNG as a Blob.
function pictureOf(picture, parts) {
  const bytes = Number.isInteger(picture.part) ? parts[picture.part] : undefined;
  if (picture.format === 'rgba') {
    const { width, height } = picture;
    const pixels = width * height === 0 ? null
      : new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.byteLength), width, height);
    return { base: picture.base, x: picture.x, y: picture.y, pixels };
  }
  return new Blob([bytes ?? bytesOf(picture.png)], { type: 'image/png' });
}

function bytesOf(base64) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}
