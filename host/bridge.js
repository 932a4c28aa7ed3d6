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
  // A click into the page brings its window to the front.
  window.addEventListener('pointerdown', function () {
    host.activate(window);
  }, true);
  window.addEventListener('error', function (ev) {
    host.noteScriptError(window, ev.message || String(ev.error));
  });
})();
