// The built-in flight in the bar: start it keeping the radios tuned now or
// with its own settings, its progress and time left at the clock's speed,
// restart it; and the reset to the state the panel started from. Pausing
// is the clock's.

const TicksPerSecond = 18;

export function timeLeft(played, ticks, speed) {
  const seconds = Math.max(0, Math.ceil((ticks - played) / (TicksPerSecond * (speed || 1))));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')} left`;
}

export function wireFlight($, act, post, state) {
  const start = (restart) => post('/api/flight', { running: true, restart, keep_radios: $('#keep-radios').checked });
  $('#flight').addEventListener('click', () =>
    act(() => (state().flight.running ? post('/api/flight', { running: false }) : start(false))));
  $('#flight-restart').addEventListener('click', () => act(() => start(true)));
  $('#reset').addEventListener('click', () => act(() => post('/api/reset')));
}

export function showFlight($, state) {
  const flight = state.flight;
  const button = $('#flight');
  button.disabled = !flight.available;
  button.textContent = flight.running ? 'Stop the flight' : 'Fly the approach';
  button.classList.toggle('on', flight.running);
  $('#flight-progress').hidden = !flight.running;
  if (!flight.running) return;
  const bar = $('#flight-bar');
  bar.max = flight.ticks;
  bar.value = flight.played;
  $('#flight-left').textContent = state.clock.running
    ? timeLeft(flight.played, flight.ticks, state.clock.speed)
    : `${timeLeft(flight.played, flight.ticks, state.clock.speed)}, paused`;
}
