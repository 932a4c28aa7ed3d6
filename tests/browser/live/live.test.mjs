// Live reload in the preview: an edit of a source reloads the open windows and keeps the
// shell's state; an edit that does not build is shown in the shell with file and line while
// the last good module stays served; a burst of saves builds once.

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { context } from '../lib/harness.mjs';
import { mainFrame, startWatching, until } from './watch.mjs';

let srv;
let page;

before(async () => {
  // A quiet time that a loaded machine cannot outrun between two saves of a burst (the
  // saves are 15 ms apart, but a busy scheduler can hold the test back for longer).
  srv = await startWatching({ quietMs: 1000 });
});
after(async () => {
  if (srv) await srv.stop();
});

async function openShell() {
  const ctx = await context();
  const p = await ctx.newPage();
  await p.goto(`${srv.base}/?locale=EN_US`);
  await p.waitForFunction(() => window.__kestrixHost && window.__kestrixLive?.generation);
  await until('the main window', () => mainFrame(p));
  await mainFrame(p).waitForLoadState('load');
  return p;
}

// '' while the console reopens (no main window for a moment).
const mainHtml = async () => (await mainFrame(page)?.evaluate(() => document.documentElement.outerHTML).catch(() => '')) || '';
// The page with a comment put at the end of its body, where the document keeps it.
const marked = (text, mark) => text.replace(/<\/body>/i, `<!-- ${mark} -->\n</body>`);

describe('live reload', { concurrency: false }, () => {
  const mainSource = () => srv.file('EN_US/MAIN.HTM');
  let original;

  before(async () => {
    original = fs.readFileSync(mainSource(), 'utf8');
    page = await openShell();
  });
  after(async () => {
    await srv.saveAndBuild(mainSource(), original);
    await page?.close();
  });

  test('an edit reloads the open window and keeps the shell', async () => {
    const { generation } = await srv.status();
    await page.evaluate(() => {
      window.__shellMark = 'kept';
    });
    await mainFrame(page).evaluate(() => {
      window.__pageMark = 'old document';
    });
    srv.save(mainSource(), marked(original, 'live edit one'));
    await until('the edit in the window', async () => (await mainHtml()).includes('live edit one'));
    assert.equal(await mainFrame(page).evaluate(() => window.__pageMark), undefined);
    assert.equal(await page.evaluate(() => window.__shellMark), 'kept');
    const live = await page.evaluate(() => ({ ...window.__kestrixLive }));
    assert.equal(live.generation, generation + 1);
    assert.equal(live.ok, true);
    // the console opened again as it stood, its page given its object through the bridge
    assert.ok(await mainFrame(page).evaluate(() => typeof window.external.GetSecCtrl === 'function'));
  });

  test('an edit that does not stage is shown with file and line; the old module stays', async () => {
    const before = await srv.status();
    const builds = srv.builds;
    const lines = original.split('\n');
    const at = lines.findIndex((l) => /<title>/i.test(l));
    assert.ok(at >= 0, 'the main page has a title line');
    const broken = [...lines];
    broken[at] = `${lines[at]} caf\u00e9 \u2603`; // not in the folder's character set
    srv.save(mainSource(), broken.join('\n'));
    await srv.buildsDone(builds + 1);
    const status = await srv.status();
    assert.equal(status.ok, false);
    assert.equal(status.generation, before.generation);
    assert.ok(
      status.problems.some((p) => p.file === 'EN_US/MAIN.HTM' && p.line === at + 1),
      JSON.stringify(status.problems),
    );
    const banner = page.locator('#live-banner');
    await banner.waitFor({ state: 'visible' });
    assert.match(await banner.innerText(), new RegExp(`EN_US/MAIN\\.HTM:${at + 1}\\b`));
    // what is served is the last module that built
    const served = await (await fetch(`${srv.base}/23/EN_US/MAIN.HTM`)).text();
    assert.ok(served.includes('live edit one'));
    assert.ok(!served.includes('caf'));

    // fixed: the banner goes, the window shows the fix
    srv.save(mainSource(), marked(original, 'live edit two'));
    await until('the fix in the window', async () => (await mainHtml()).includes('live edit two'));
    await banner.waitFor({ state: 'hidden' });
    assert.equal((await srv.status()).ok, true);
  });

  test('an edit that staging takes but verify refuses is shown too', async () => {
    const builds = srv.builds;
    const before = await srv.status();
    // a reference to an image the module does not hold
    srv.save(mainSource(), original.replace(/<\/body>/i, '<img src="img/NO_SUCH_IMAGE.GIF">\n</body>'));
    await srv.buildsDone(builds + 1);
    const status = await srv.status();
    assert.equal(status.ok, false, JSON.stringify(status));
    assert.equal(status.generation, before.generation);
    assert.ok(
      status.problems.some((p) => p.file === 'EN_US/MAIN.HTM' && /NO_SUCH_IMAGE/i.test(p.message)),
      JSON.stringify(status.problems),
    );
    await page.locator('#live-banner').waitFor({ state: 'visible' });
    assert.match(await page.locator('#live-banner').innerText(), /NO_SUCH_IMAGE/i);
    await srv.saveAndBuild(mainSource(), original);
    assert.equal((await srv.status()).ok, true);
  });

  test('a burst of saves builds once', async () => {
    await srv.buildsDone(srv.builds); // nothing running
    const builds = srv.builds;
    const { generation } = await srv.status();
    // the page has taken in the last build (its reload counted) before counting from it
    await until('the page at the served generation', () =>
      page.evaluate((g) => window.__kestrixLive.generation === g && window.__kestrixLive.ok, generation),
    );
    const reloads = await page.evaluate(() => window.__kestrixLive.reloads);
    for (let i = 0; i < 6; i++) {
      srv.save(mainSource(), marked(original, `burst ${i}`));
      await new Promise((r) => setTimeout(r, 15));
    }
    await until('the last save in the window', async () => (await mainHtml()).includes('burst 5'));
    // One save more, after the burst's build: a second build of the burst, were there one,
    // would come before this one's.
    srv.save(mainSource(), marked(original, 'after the burst'));
    await until('the save after the burst in the window', async () => (await mainHtml()).includes('after the burst'));
    assert.equal(srv.builds, builds + 2, srv.stderr);
    assert.equal((await srv.status()).generation, generation + 2);
    assert.equal(await page.evaluate(() => window.__kestrixLive.reloads), reloads + 2);
  });
});

describe('live reload: state kept, and errors at the edit', { concurrency: false }, () => {
  test('a reload keeps the tab shown', async () => {
    const p = await openShell();
    const file = srv.file('EN_US/MAIN.HTM');
    const original = fs.readFileSync(file, 'utf8');
    try {
      // the start tab shown, as a person sees it before choosing another
      await p.waitForFunction(() => {
        const h = window.__kestrixHost;
        return h.mainWindow && h.mainWindow.innerLoads >= 1 && !h._opening;
      });
      await mainFrame(p).evaluate(() => document.all.a_menu[1].click());
      await until('Network Rules', () => p.evaluate(() => window.__kestrixHost.view.page === 'NETVIEW.HTM'));
      const reloads = await p.evaluate(() => window.__kestrixLive.reloads);
      srv.save(file, marked(original, 'keeps the tab'));
      await until('the reload', () => p.evaluate((n) => window.__kestrixLive.reloads > n, reloads));
      await until('the edit shown on the same tab', async () => {
        const main = mainFrame(p);
        const inner = main && main.childFrames()[0];
        if (!inner || !/\/netview\.htm$/i.test(inner.url())) return false;
        return (await main.evaluate(() => document.documentElement.outerHTML).catch(() => '')).includes('keeps the tab');
      });
      assert.match(await p.evaluate(() => location.search), /page=NETVIEW\b/);
    } finally {
      await srv.saveAndBuild(file, original);
      assert.equal((await srv.status()).ok, true);
      await p.close();
    }
  });

  // Each kind of error, made in one file: the banner names that file and line first.
  const KINDS = [
    { kind: 'an unclosed quote', file: 'EN_US/APPVIEW.HTM', edit: (t) => t.replace(/<\/body>/i, '<a href="x>broken</a>\n</body>'), found: /markup/ },
    { kind: 'a tag that never closes', file: 'EN_US/APPVIEW.HTM', edit: (t) => t.replace(/<\/body>/i, '<div class="x"\n<p>text</p>\n</body>'), found: /markup/ },
    { kind: 'a script that does not parse', file: 'SHARED/JS/NETVIEW.JS', edit: (t) => `${t}\nfunction broken( {\n`, found: /script/ },
    { kind: 'what the lint refuses (ES5)', file: 'SHARED/JS/NETVIEW.JS', edit: (t) => `${t}\nvar g_lint_probe = [1, 2].map(function (x) { return x; });\n`, found: /lint/ },
  ];
  for (const k of KINDS) {
    test(`${k.kind}: in the banner with its file and line as it is saved`, async () => {
      const p = await openShell();
      const file = srv.file(k.file);
      const original = fs.readFileSync(file, 'utf8');
      try {
        const edited = k.edit(original);
        assert.notEqual(edited, original);
        // the first line that differs is where the finding must point
        const a = original.split('\n');
        const b = edited.split('\n');
        let line = 0;
        while (line < a.length && a[line] === b[line]) line++;
        const builds = srv.builds;
        srv.save(file, edited);
        await srv.buildsDone(builds + 1);
        const status = await until('the finding', async () => {
          const s = await srv.status();
          return !s.ok ? s : null;
        });
        const first = status.problems[0];
        assert.equal(first.file, k.file, JSON.stringify(status.problems));
        assert.ok(first.line >= line + 1 && first.line <= b.length, `line ${first.line}, edit from line ${line + 1}: ${JSON.stringify(first)}`);
        assert.match(first.message, k.found);
        const banner = p.locator('#live-banner');
        await banner.waitFor({ state: 'visible' });
        const where = await banner.locator('li').first().locator('.live-where').innerText();
        assert.match(where, new RegExp(`^${k.file.replace(/[./]/g, '\\$&')}:${first.line}:\\d+$`));
        // findings elsewhere that follow from it come after, marked
        for (const later of status.problems.slice(1)) {
          if (later.file !== k.file && !later.file.endsWith(k.file.split('/').pop())) assert.match(later.message, /^follows from the edit of /);
        }
      } finally {
        await srv.saveAndBuild(file, original);
        assert.equal((await srv.status()).ok, true);
        await p.close();
      }
    });
  }
});
