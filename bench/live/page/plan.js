// The plan view, atop the side panel: the track the panel flies, the
// stations near it with their idents, the aircraft, and the circle of the
// distance NAV1's DME reads round the station it reads. Drawn north up, in
// nautical miles, from /api/plan twice a second; hidden without a track.

const PeriodMs = 500;
const MilesPerDegree = 60;
const MarginMiles = 1;
const Svg = 'http://www.w3.org/2000/svg';

function element(name, attributes, text) {
  const made = document.createElementNS(Svg, name);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, String(value));
  if (text !== undefined) made.textContent = text;
  return made;
}

// As the DME shows a distance: its tenths cut, not rounded.
const tenths = (miles) => (Math.floor(miles * 10 + 1e-9) / 10).toFixed(1);

// A marker's row has no ident ("----"): its name ends in OM, MM or IM.
const labelOf = (station) => (/^-+$/.test(station.ident) ? station.name.split(' ').pop() : station.ident);

export class PlanView {
  constructor(box, getJson) {
    this.box = box;
    this.getJson = getJson;
    this.svg = box.querySelector('svg');
    this.dmeLabel = box.querySelector('figcaption');
    this.shape = '';
  }

  start() {
    const poll = async () => {
      try {
        this.show(await this.getJson('/api/plan'));
      } catch {
        // the status line tells of a lost bench; the plan keeps its last picture
      }
      setTimeout(poll, PeriodMs);
    };
    poll();
  }

  // North-up miles from the middle of what there is to see.
  project(lat, lon) {
    return [(lon - this.middle[1]) * MilesPerDegree * this.cosine, -(lat - this.middle[0]) * MilesPerDegree];
  }

  show(plan) {
    const points = [...plan.track, ...plan.stations.map((station) => [station.lat, station.lon])];
    this.box.hidden = plan.track.length === 0;
    if (this.box.hidden) return;
    const shape = JSON.stringify([plan.track.length, plan.track[0], plan.track.at(-1), plan.stations]);
    if (shape !== this.shape) this.drawStill(plan, points, shape);
    this.drawMoving(plan);
  }

  drawStill(plan, points, shape) {
    this.shape = shape;
    const lats = points.map((point) => point[0]), lons = points.map((point) => point[1]);
    this.middle = [(Math.min(...lats) + Math.max(...lats)) / 2, (Math.min(...lons) + Math.max(...lons)) / 2];
    this.cosine = Math.cos((this.middle[0] * Math.PI) / 180);
    const projected = points.map(([lat, lon]) => this.project(lat, lon));
    const xs = projected.map((point) => point[0]), ys = projected.map((point) => point[1]);
    const west = Math.min(...xs) - MarginMiles, north = Math.min(...ys) - MarginMiles;
    const width = Math.max(...xs) - west + MarginMiles, height = Math.max(...ys) - north + MarginMiles;
    this.svg.setAttribute('viewBox', `${west} ${north} ${width} ${height}`);
    this.unit = Math.max(width, height) / 100; // strokes and labels keep their size on the page
    this.svg.replaceChildren();
    const track = plan.track.map(([lat, lon]) => this.project(lat, lon).join(',')).join(' ');
    this.svg.append(element('polyline', { id: 'plan-track', points: track, 'stroke-width': this.unit * 0.8 }));
    const labels = []; // where each label went: a near one goes to the other side
    for (const station of plan.stations) {
      const [x, y] = this.project(station.lat, station.lon);
      const label = labelOf(station);
      this.svg.append(element('circle', { class: `plan-station ${station.kind}`, cx: x, cy: y, r: this.unit * 1.5 }));
      if (labels.some((placed) => placed.label === label)) continue; // a VOR and its DME, an ILS's parts: one name
      const crowded = labels.some((placed) => !placed.left && Math.abs(placed.y - y) < this.unit * 5 &&
                                              Math.abs(placed.x - x) < this.unit * 20);
      labels.push({ label, x, y, left: crowded });
      this.svg.append(element('text', { class: 'plan-ident', x: x + (crowded ? -2.5 : 2.5) * this.unit,
                                        y: y + this.unit * 1.5, 'font-size': this.unit * 5,
                                        'text-anchor': crowded ? 'end' : 'start' }, label));
    }
    this.circle = element('circle', { id: 'plan-dme-circle', 'stroke-width': this.unit * 0.6 });
    this.aircraft = element('path', { id: 'plan-aircraft', d: this.aircraftShape() });
    this.svg.append(this.circle, this.aircraft);
  }

  aircraftShape() {
    const u = this.unit * 2.5;
    return `M0,${-1.6 * u} L${u},${u} L0,${0.4 * u} L${-u},${u} Z`;
  }

  drawMoving(plan) {
    const aircraft = plan.aircraft;
    this.aircraft.hidden = !aircraft;
    if (aircraft) {
      const [x, y] = this.project(aircraft.lat, aircraft.lon);
      this.aircraft.setAttribute('transform', `translate(${x} ${y})`);
      this.aircraft.dataset.lat = aircraft.lat;
      this.aircraft.dataset.lon = aircraft.lon;
    }
    const dme = plan.dme;
    const reading = dme && dme.distance_nm !== null;
    this.circle.style.display = reading ? '' : 'none';
    this.dmeLabel.textContent = !dme ? 'NAV1: no DME received' : reading
      ? `${dme.ident} ${tenths(dme.distance_nm)} NM` : `${dme.ident}: no reading`;
    this.dmeLabel.dataset.station = dme ? dme.ident : '';
    if (!reading) return;
    const [x, y] = this.project(dme.lat, dme.lon);
    this.circle.setAttribute('cx', x);
    this.circle.setAttribute('cy', y);
    this.circle.setAttribute('r', dme.distance_nm);
    this.circle.dataset.station = dme.ident;
  }
}
