// The kiosk's way out on the screen itself: a cockpit LCD has no address bar
// and often no keyboard. It opens the ordinary page, which forgets the kiosk
// this display remembered (?kiosk=0).
export function addKioskExit(body = document.body) {
  const button = document.createElement('button');
  button.id = 'kiosk-exit';
  button.type = 'button';
  button.textContent = '✕ Leave kiosk';
  button.title = 'Back to the whole page, with its controls; this display no longer opens as a kiosk';
  button.addEventListener('click', () => {
    const address = new URL(location.href);
    for (const name of ['kiosk', 'gauge', 'truesize', 'width', 'height', 'controls', 'stack']) address.searchParams.delete(name);
    address.searchParams.set('kiosk', '0');
    location.assign(address.pathname + address.search);
  });
  body.append(button);
  return button;
}
