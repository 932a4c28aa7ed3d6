// Put first into every page that the preview serves: gives the page's window its page
// object (window.external) from the console simulator of the shell page, before any of the
// page's own scripts run. A page shown outside the shell keeps the browser's own object.
(function () {
  'use strict';
  let host = null;
  try {
    host = window.top !== window ? window.top.__kestrixHost : null;
  } catch {
    host = null;
  }
  if (!host) return;
  // The faces the pages' style sheets name, as the gallery draws them (fonts.css); linked
  // ahead of the page's own sheets, which the parser adds after this script.
  if (document.head && !document.getElementById('kestrix-fonts')) {
    const fonts = document.createElement('link');
    fonts.id = 'kestrix-fonts';
    fonts.rel = 'stylesheet';
    fonts.href = '/_host/fonts.css';
    document.head.appendChild(fonts);
  }
  const external = host.attach(window);
  if (!external) return;
  try {
    window.external = external;
  } catch {
    // fall through to defineProperty
  }
  if (window.external !== external) {
    Object.defineProperty(window, 'external', { value: external, configurable: true, writable: true });
  }
  // A click into the page brings its window to the front; the page's own title bar (the
  // element of class "titlebar", outside its links and images) moves the window.
  window.addEventListener('pointerdown', (ev) => {
    host.activate(window);
    const t = ev.target;
    if (ev.button !== 0 || !t || !t.closest || !t.closest('.titlebar') || t.closest('a, img, input, select')) return;
    const drag = host.beginDrag(window, ev.screenX, ev.screenY);
    if (!drag) return;
    t.setPointerCapture(ev.pointerId);
    const move = (e) => drag.to(e.screenX, e.screenY);
    const end = () => {
      t.removeEventListener('pointermove', move);
      t.removeEventListener('pointerup', end);
      t.removeEventListener('pointercancel', end);
    };
    t.addEventListener('pointermove', move);
    t.addEventListener('pointerup', end);
    t.addEventListener('pointercancel', end);
  }, true);
  window.addEventListener('error', function (ev) {
    host.noteScriptError(window, ev.message || String(ev.error));
  });
})();
