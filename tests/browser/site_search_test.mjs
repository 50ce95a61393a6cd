// The site as a new user meets it on a big board: a search finds a file by
// a word of its description and its link lands on the row, from file://
// and over HTTP, fetching little; a rebuild under a reader that keeps
// fetching the index and its links never shows a missing or half-written
// file; and axe-core finds nothing to fault at 1,366 and at 360 pixels.
// Times are printed for the benchmark's figures, never asserted.
//
//   VORTEL_SITE_SAMPLE   the sample board's site (required)
//   VORTEL_SITE_BIG      the site of a board of 1,000,000 files in one area (optional)
//   VORTEL_SAMPLE_HTML   the sample board's single page (optional)
//   VORTEL_SAMPLE_BOARD  the sample board's folder, and VORTEL_BIN the program,
//                        for the rebuild under a reader (optional)
//   VORTEL_SITE_SHOTS    a folder for screenshots of the search and the feed (optional)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { launchChromium, openFilePage } from './chromium.mjs';

const require = createRequire(import.meta.url);
const sample = process.env.VORTEL_SITE_SAMPLE;
const big = process.env.VORTEL_SITE_BIG;
const samplePage = process.env.VORTEL_SAMPLE_HTML;
const board = process.env.VORTEL_SAMPLE_BOARD;
const vortel = process.env.VORTEL_BIN;
const shots = process.env.VORTEL_SITE_SHOTS;
const desktop = { width: 1366, height: 900 };
const phone = { width: 360, height: 740 };
let browser;

before(async () => {
  assert.ok(sample, 'set VORTEL_SITE_SAMPLE');
  browser = await launchChromium();
});

after(async () => { if (browser) await browser.close(); });

function buildOf(site) {
  const index = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  return index.match(/<link rel="stylesheet" href="(build-\d+)\//)[1];
}

const size = (url) => fs.statSync(new URL(url)).size;

// Types the words into the page's search box and waits for the first result.
async function search(page, words) {
  await page.fill('#search-words', words);
  const start = Date.now();
  await page.click('form.search button');
  await page.waitForSelector('#search-results li');
  return Date.now() - start;
}

// A static server of a folder, for what a web server does with the site.
function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.xml': 'application/atom+xml' };
  const server = http.createServer((req, res) => {
    const file = path.join(folder, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(folder)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      server.served += data.length;
      res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  server.served = 0;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test('a search on the 1,000,000-file site finds the one file whose description holds a word, and lands on its row',
  { skip: !big }, async () => {
    const { page, errors, fetched } = await openFilePage(browser, path.join(big, 'index.html'), desktop);
    const before = fetched.length;
    const ms = await search(page, '499001');
    const bytes = fetched.slice(before).reduce((sum, url) => sum + size(url), 0);
    console.log(`# search from file://: first results in ${ms} ms, ${bytes} bytes in ${fetched.length - before} files`);
    assert.ok(bytes < 1e6, `the search fetched ${bytes} bytes`);
    assert.deepEqual(errors, []);
    const results = await page.$$eval('#search-results li a', (a) => a.map((e) => e.textContent));
    assert.deepEqual(results, ['F0499001.ZIP']);
    assert.match(await page.textContent('#search-results p'), /^1 file matches "499001"\.$/);
    if (shots) {
      await page.screenshot({ path: path.join(shots, 'site-search-1366.png') });
      await page.setViewportSize(phone);
      await page.screenshot({ path: path.join(shots, 'site-search-360.png') });
      await page.setViewportSize(desktop);
    }
    // The result links to the permalink, which sends the page on to the row.
    assert.match(await page.getAttribute('#search-results li a', 'href'), /\/file\.html#[a-z0-9-]+\/F0499001\.ZIP$/);
    await Promise.all([page.waitForURL(/-p500\.html#/), page.click('#search-results li a')]);
    const url = new URL(page.url());
    assert.equal(url.hash, '#F0499001.ZIP');
    assert.match(url.pathname, /-p500\.html$/);
    // The row is marked, and its table's headings are in view above it.
    const row = await page.$eval(':target', (r) => {
      const top = r.getBoundingClientRect().top, head = r.closest('table').tHead.getBoundingClientRect();
      return [r.tagName, r.querySelector('td.c-name').textContent, top >= 0 && top < innerHeight,
        head.top >= 0 && head.bottom <= top, getComputedStyle(r).outlineStyle];
    });
    assert.deepEqual(row, ['TR', 'F0499001.ZIP', true, true, 'solid']);
    // Back brings the query again, from the address.
    await page.goBack();
    await page.waitForSelector('#search-results li');
    assert.equal(await page.inputValue('#search-words'), '499001');
    assert.equal(new URL(page.url()).search, '?q=499001');

    // A word in every file: its exact count, then twenty at a time.
    await search(page, 'utility');
    assert.match(await page.textContent('#search-results p'), /^990,000 files match "utility"\.$/);
    assert.equal(await page.$$eval('#search-results li', (li) => li.length), 20);
    await page.click('#search-results button');
    await page.waitForFunction(() => document.querySelectorAll('#search-results li').length === 40);
    assert.deepEqual(errors, []);
    await page.close();
  });

test('a query in the address that is not well-formed is passed over', async () => {
  const area = path.join(sample, 'games/games.html');
  const { page, errors } = await openFilePage(browser, area, desktop);
  await page.goto(page.url() + '?q=%', { waitUntil: 'load' });
  assert.deepEqual(errors, []);
  assert.equal(await page.inputValue('#search-words'), '');
  // The rest of the page's script ran: the sort buttons are there.
  assert.ok((await page.$$('table.files th button')).length > 0);
  await page.close();
});

test('the search works over HTTP as from file://', { skip: !big }, async () => {
  const server = await serve(big);
  const page = await browser.newPage({ viewport: desktop });
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  const start = server.served;
  const ms = await search(page, 'needle 4990');
  const bytes = server.served - start;
  console.log(`# search over HTTP: first results in ${ms} ms, ${bytes} bytes`);
  assert.ok(bytes < 1e6, `the search fetched ${bytes} bytes`);
  const first = await page.$$eval('#search-results li', (li) => li.map((e) => e.textContent));
  assert.ok(first.length > 0);
  for (const text of first) assert.match(text, /Needle archive, part 4990\d* of/);
  await page.close();
  server.close();
});

// The files a reader fetches: the index, then what it links to inside the site.
function linksOf(html) {
  return [...html.matchAll(/(?:href|src)="([^"#?]+)/g)].map((m) => m[1])
    .filter((l) => !/^[a-z]+:/.test(l) && !l.startsWith('/'));
}

function whole(name, body) {
  if (name.endsWith('.html')) return body.endsWith('</html>\n');
  if (name.endsWith('.xml')) return body.endsWith('</feed>\n');
  if (name.endsWith('.css')) return body.endsWith('}\n');
  if (name.endsWith('.js')) return body.endsWith(';\n');
  return true;
}

test('a rebuild under a reader that keeps fetching never shows a missing or half-written file',
  { skip: !board || !vortel }, async () => {
    const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vortel-rebuild-'));
    const build = (size) => new Promise((resolve, reject) => {
      const run = spawn(vortel, [`--site=${site}`, `--page-size=${size}`], { cwd: board, stdio: 'ignore' });
      run.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`vortel ended with ${code}`))));
    });
    await build(5);
    const server = await serve(site);
    const base = `http://127.0.0.1:${server.address().port}/`;
    let building = true, reads = 0;
    const faults = [];
    const reader = (async () => {
      while (building) {
        const index = await (await fetch(base + 'index.html')).text();
        if (!whole('index.html', index)) faults.push('index.html half-written');
        for (const link of linksOf(index)) {
          const res = await fetch(base + link);
          const body = await res.text();
          reads++;
          if (res.status !== 200) faults.push(`${link}: ${res.status}`);
          else if (!whole(link, body)) faults.push(`${link} half-written`);
          // And the pages the area pages link to, of the same build.
          if (link.endsWith('.html') && res.status === 200) {
            const folder = link.slice(0, link.lastIndexOf('/') + 1);
            for (const next of linksOf(body).filter((l) => l.endsWith('.html') && !l.startsWith('..'))) {
              const r = await fetch(base + folder + next);
              if (r.status !== 200) faults.push(`${folder}${next}: ${r.status}`);
              else if (!whole(next, await r.text())) faults.push(`${folder}${next} half-written`);
            }
          }
        }
      }
    })();
    // Sites of other shapes, one after another, a moment apart.
    for (let i = 0; i < 12; i++) {
      await build([1, 3, 1000][i % 3]);
      await new Promise((r) => setTimeout(r, 300));
    }
    building = false;
    await reader;
    server.close();
    fs.rmSync(site, { recursive: true, force: true });
    assert.ok(reads > 100, `the reader read ${reads} files`);
    assert.deepEqual(faults, []);
  });

async function axe(page) {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  return page.evaluate(async () => (await window.axe.run(document)).violations.map((v) =>
    `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`));
}

test('axe-core finds no violations on the pages at 1,366 and at 360 pixels', async () => {
  const pages = [path.join(sample, 'index.html'), path.join(sample, 'games/games.html')];
  if (samplePage) pages.push(samplePage);
  if (big) {
    const area = fs.readdirSync(big).find((f) => fs.existsSync(path.join(big, f, `${f}-p500.html`)));
    pages.push(path.join(big, area, `${area}-p500.html`));
  }
  for (const file of pages) {
    for (const viewport of [desktop, phone]) {
      const { page } = await openFilePage(browser, file, viewport);
      assert.deepEqual(await axe(page), [], `${file} at ${viewport.width} px`);
      if (file.endsWith('index.html')) {
        await search(page, 'telnet');
        assert.deepEqual(await axe(page), [], `search results at ${viewport.width} px`);
      }
      await page.close();
    }
  }
});

test('the feed in the browser', { skip: !shots }, async () => {
  for (const [width, viewport] of [['1366', desktop], ['360', phone]]) {
    const { page } = await openFilePage(browser, path.join(sample, 'new.xml'), viewport);
    await page.screenshot({ path: path.join(shots, `site-feed-${width}.png`) });
    await page.close();
  }
});
