// Marker beacon tones (Web Audio), muted until the user unmutes: while a
// lamp's beacon is received its tone keys in that beacon's pattern.
//   outer  400 Hz, dashes, two a second
//   middle 1300 Hz, dot and dash in turn
//   inner  3000 Hz, dots, six a second

// Each pattern: the frequency, then [on, off] pairs in milliseconds, repeated.
export const MarkerPatterns = {
  1: { name: 'outer', frequency: 400, keying: [[375, 125]] },
  2: { name: 'middle', frequency: 1300, keying: [[110, 110], [330, 110]] },
  3: { name: 'inner', frequency: 3000, keying: [[83, 84]] },
};

const Lookahead = 0.25; // seconds of keying scheduled ahead
const Loudness = 0.15;

export class MarkerTones {
  constructor() {
    this.audio = null;
    this.on = false;
    this.marker = 0;
    this.playing = null; // the pattern keying now, or null
    this.timer = null;
  }

  // Unmuted after this call when it was muted; returns whether sound is on.
  toggle() {
    this.on = !this.on;
    if (this.on && this.audio === null) this.audio = new AudioContext();
    if (this.audio) (this.on ? this.audio.resume() : this.audio.suspend());
    this.restart();
    return this.on;
  }

  // The marker the simulation receives: 0 none, 1 outer, 2 middle, 3 inner.
  follow(marker) {
    if (marker === this.marker) return;
    this.marker = marker;
    this.restart();
  }

  restart() {
    this.stop();
    const pattern = MarkerPatterns[this.marker];
    if (!this.on || !pattern) return;
    const audio = this.audio;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.frequency.value = pattern.frequency;
    gain.gain.value = 0;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    this.voice = { oscillator, gain, next: audio.currentTime + 0.02, element: 0 };
    this.playing = pattern;
    const schedule = () => {
      const voice = this.voice;
      while (voice.next < audio.currentTime + Lookahead) {
        const [on, off] = pattern.keying[voice.element];
        // Short ramps: a keyed tone without clicks.
        voice.gain.gain.setTargetAtTime(Loudness, voice.next, 0.004);
        voice.gain.gain.setTargetAtTime(0, voice.next + on / 1000, 0.004);
        voice.next += (on + off) / 1000;
        voice.element = (voice.element + 1) % pattern.keying.length;
      }
    };
    schedule();
    this.timer = setInterval(schedule, 50);
  }

  stop() {
    clearInterval(this.timer);
    this.timer = null;
    if (this.voice) {
      this.voice.oscillator.stop();
      this.voice.oscillator.disconnect();
      this.voice = null;
    }
    this.playing = null;
  }
}
