// Telling that a click started nothing without waiting for a time. The Navigation API's
// navigate event fires on a window as a navigation of it starts, inside the script that starts
// it (frm.location.replace(...) in a click handler), so a watch kept over the click's handling
// sees every navigation the click started: nothing has to happen later to be seen.
//
//   const started = await clickAndWatch(page, '#a_menu >> nth=0');   // ['/23/EN_US/appview.htm']

// Clicks `selector` in `frame` (a playwright Page or Frame) and resolves, once the click has
// been handled, with the paths of the navigations it started in the frame's window and the
// frames within it. "Handled" is a positive marker: a listener on the window, which the click
// reaches after the page's own handlers, marks it. The click is a person's (mouse), or with
// { element: true } the element's click() as a script calls it.
export async function clickAndWatch(frame, selector, { element = false } = {}) {
  await frame.evaluate(() => {
    const seen = { handled: false, started: [] };
    const stop = new AbortController();
    window.__kxClickWatch = seen;
    const watch = (win) => {
      if (!win.navigation) throw new Error('the browser has no Navigation API: the navigations of a click cannot be seen');
      win.navigation.addEventListener('navigate', (e) => seen.started.push(new URL(e.destination.url).pathname), { signal: stop.signal });
      for (let i = 0; i < win.frames.length; i++) watch(win.frames[i]);
    };
    watch(window);
    window.addEventListener('click', () => {
      seen.handled = true;
      stop.abort();
    }, { once: true, signal: stop.signal });
  });
  if (element) await frame.locator(selector).evaluate((el) => el.click());
  else await frame.click(selector);
  await frame.waitForFunction(() => window.__kxClickWatch.handled);
  return frame.evaluate(() => window.__kxClickWatch.started);
}
