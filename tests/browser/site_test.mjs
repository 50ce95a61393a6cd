// Loads the site that vortel --site writes in headless Chromium and checks
// what a visitor meets: the index and an area page each weigh under 1 MB
// with the stylesheet and script, the links between pages and to the
// files, the page picker, sorting within a page, a 360 px phone without
// sideways scrolling, the feed, and hostile board texts that stay text.
// How fast pages load is the benchmark's to measure, not a test's.
//
//   VORTEL_SITE_SAMPLE   the sample board's site (required)
//   VORTEL_SITE_BIG      the site of a board of 1,000,000 files in one area (optional)
//   VORTEL_SITE_HOSTILE  the site of a board of hostile texts (optional)
//   VORTEL_SITE_SHOTS    a folder for screenshots of the sample site (optional)
//   VORTEL_LINK_BASE     the --link-base the sample site was made with
//   CHROMIUM             the browser (default: chromium or chromium-browser on PATH)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium, openFilePage } from './chromium.mjs';

const sample = process.env.VORTEL_SITE_SAMPLE;
const big = process.env.VORTEL_SITE_BIG;
const hostile = process.env.VORTEL_SITE_HOSTILE;
const shots = process.env.VORTEL_SITE_SHOTS;
const linkBase = process.env.VORTEL_LINK_BASE || '';
const desktop = { width: 1366, height: 900 };
const phone = { width: 360, height: 740 };
let browser;

before(async () => {
  assert.ok(sample, 'set VORTEL_SITE_SAMPLE');
  browser = await launchChromium();
});

after(async () => { if (browser) await browser.close(); });

// A page that may fetch nothing but files; what it fetched and how long the
// load took are kept.
const open = (file, viewport = desktop) => openFilePage(browser, file, viewport);

// The bytes of the page and of everything it fetched from the folder.
function weight(fetched) {
  return fetched.reduce((sum, url) => sum + fs.statSync(new URL(url)).size, 0);
}

async function noSidewaysScroll(page) {
  return page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
}

// The first page of an area, which stays at the same address build after build.
const areaPage = (folder) => `${folder}/${folder}.html`;

const names = (page) => page.$$eval('table.files tbody td.c-name', (c) => c.map((e) => e.textContent));

test('the sample index lists every area with its count, and every link leads to its page', async () => {
  const { page, outside, errors, fetched } = await open(path.join(sample, 'index.html'));
  assert.deepEqual(outside, []);
  assert.deepEqual(errors, []);
  assert.ok(weight(fetched) < 1e6, `index weighs ${weight(fetched)} bytes`);
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.equal(await page.$$eval('h1', (h) => h.length), 1);
  assert.ok(await page.$('main'), 'a main landmark');
  assert.ok(await page.$('nav[aria-label="File areas"]'), 'a navigation landmark');
  assert.ok(await page.isVisible('pre.board-header'));
  const entries = await page.$$eval('nav.toc > ol > li', (li) => li.map((e) => ({
    href: e.querySelector('a').getAttribute('href'), count: e.querySelector('.toc-count').textContent })));
  assert.ok(entries.length >= 2, 'several areas');
  let total = 0;
  for (const entry of entries) {
    const m = entry.count.match(/^\(([\d,]+) files?, [\d,.]+ (bytes|KB|MB|GB|TB)/);
    assert.ok(m, entry.count);
    total += Number(m[1].replace(/,/g, ''));
    assert.ok(fs.existsSync(path.join(sample, entry.href)), entry.href);
  }
  const grand = await page.textContent('p.grand-total');
  assert.equal(Number(grand.match(/Listing contains ([\d,]+) file/)[1].replace(/,/g, '')), total);

  await page.click('nav.toc > ol > li:nth-child(2) > a');
  assert.equal(path.basename(new URL(page.url()).pathname), path.basename(entries[1].href));
  assert.equal(await page.$$eval('table.files tbody tr', (r) => r.length),
    Number(entries[1].count.match(/^\(([\d,]+)/)[1].replace(/,/g, '')));
  await page.click('header nav.pager a[rel=index]');
  assert.equal(path.basename(new URL(page.url()).pathname), 'index.html');
  await page.close();
});

test('an area page: sizes right-aligned, files on disk are links below the base', async () => {
  const { page, errors, fetched } = await open(path.join(sample, areaPage('comms')));
  assert.deepEqual(errors, []);
  assert.ok(weight(fetched) < 1e6);
  assert.equal(await page.$eval('table.files tbody td.c-size', (c) => getComputedStyle(c).textAlign), 'right');
  assert.equal(await page.$eval('table.files th.c-size', (c) => getComputedStyle(c).textAlign), 'right');
  const links = await page.$$eval('td.c-name a', (a) => a.map((e) => e.getAttribute('href')));
  assert.ok(links.length > 0, 'files on disk are links');
  for (const href of links) assert.ok(linkBase && href.startsWith(linkBase), href);
  const missing = await page.$$eval('tr.missing td.c-name', (c) => c.map((e) => e.children.length));
  assert.equal(missing.length, 1, 'the one file taken off the disk is marked missing');
  assert.ok(missing.every((n) => n === 0), 'a file not on disk is no link');
  assert.equal(await page.$$eval('h1', (h) => h.length), 1);
  assert.ok(await page.getAttribute('table.files', 'aria-labelledby'));
  await page.close();
});

test('a click on a column header sorts the page, a second click reverses it', async () => {
  const { page } = await open(path.join(sample, areaPage('games')));
  const sizeKeys = () => page.$$eval('table.files tbody td.c-size', (c) => c.map((e) => Number(e.dataset.key)));
  const before = await sizeKeys();
  const ascending = [...before].sort((a, b) => a - b);
  assert.notDeepEqual(before, ascending, 'the fixture lists sizes out of order');
  await page.click('table.files th.c-size button');
  assert.deepEqual(await sizeKeys(), ascending);
  assert.equal(await page.getAttribute('table.files th.c-size', 'aria-sort'), 'ascending');
  await page.click('table.files th.c-size button');
  assert.deepEqual(await sizeKeys(), [...ascending].reverse());
  const byName = [...(await names(page))].sort((a, b) => a.localeCompare(b));
  await page.click('table.files th.c-name button');
  assert.deepEqual(await names(page), byName);
  await page.close();
});

test('on a 360 px phone nothing scrolls sideways and the header art stays readable', async () => {
  for (const file of ['index.html', areaPage('comms'), areaPage('games')]) {
    const { page } = await open(path.join(sample, file), phone);
    assert.ok(await noSidewaysScroll(page) <= 0, `${file} scrolls sideways`);
    if (file === 'index.html') {
      const size = await page.$eval('pre.board-header', (p) => parseFloat(getComputedStyle(p).fontSize));
      assert.ok(size >= 10, `header art drawn at ${size} px`);
    }
    await page.close();
  }
  // Still crisp on a desktop: the art at its full size there.
  const { page } = await open(path.join(sample, 'index.html'));
  assert.equal(await page.$eval('pre.board-header', (p) => getComputedStyle(p).fontSize), '13px');
  await page.close();
});

test('screenshots of the sample site are kept', { skip: !shots }, async () => {
  for (const [name, file] of [['index', 'index.html'], ['area', areaPage('comms')]]) {
    for (const [width, viewport] of [['1366', desktop], ['360', phone]]) {
      const { page } = await open(path.join(sample, file), viewport);
      await page.screenshot({ path: path.join(shots, `site-${name}-${width}.png`), fullPage: true });
      await page.close();
    }
  }
});

test('the site of 1,000,000 files: index and pages are light, link in order, and the picker reaches the last page', { skip: !big }, async () => {
  const index = await open(path.join(big, 'index.html'));
  assert.ok(weight(index.fetched) < 1e6);
  const first = await index.page.$eval('nav.toc li a', (a) => a.getAttribute('href'));
  const count = await index.page.textContent('nav.toc li .toc-count');
  assert.match(count, /^\(1,000,000 files, [\d.]+ (MB|GB|TB); 1,000 pages\)$/);
  // Every page is listed on the index with the names it holds.
  assert.equal(await index.page.$$eval('ol.pages li', (li) => li.length), 1000);
  assert.match(await index.page.textContent('ol.pages li:nth-child(50)'), /^\S+ – \S+$/);
  await index.page.close();

  const middle = first.replace(/\.html$/, '-p500.html');
  const { page, fetched, errors } = await open(path.join(big, middle));
  assert.deepEqual(errors, []);
  assert.ok(weight(fetched) < 1e6, `page 500 weighs ${weight(fetched)} bytes`);
  assert.equal(await page.$$eval('table.files tbody tr', (r) => r.length), 1000);
  assert.match(await page.textContent('header nav.pager .here'), /^Page 500 of 1,000$/);
  if (shots) {
    await page.screenshot({ path: path.join(shots, 'site-big-page500-1366.png') });
    await page.setViewportSize(phone);
    await page.screenshot({ path: path.join(shots, 'site-big-page500-360.png') });
    await page.setViewportSize(desktop);
  }
  const firstName = (await names(page))[0];
  assert.equal(await page.getAttribute('header nav.pager a[rel=next]', 'href'),
    path.basename(first).replace(/\.html$/, '-p501.html'));
  assert.equal(await page.getAttribute('header nav.pager a[rel=last]', 'href'),
    path.basename(first).replace(/\.html$/, '-p1000.html'));
  const lastPage = await open(path.join(big, first.replace(/\.html$/, '-p1000.html')));
  assert.equal(await lastPage.page.$('nav.pager a[rel=next]'), null, 'the last page has no next');
  await lastPage.page.close();
  await page.click('nav.pager:last-of-type a[rel=next]');
  assert.equal(path.basename(new URL(page.url()).pathname), path.basename(first).replace(/\.html$/, '-p501.html'));
  assert.ok((await names(page))[0] > firstName, 'the next page goes on in order');
  await page.click('header nav.pager a[rel=prev]');
  assert.equal(path.basename(new URL(page.url()).pathname), path.basename(middle));
  // The picker reaches the last page.
  await page.fill('form.picker input', '1000');
  await Promise.all([page.waitForNavigation(), page.click('form.picker button')]);
  assert.equal(path.basename(new URL(page.url()).pathname), path.basename(first).replace(/\.html$/, '-p1000.html'));
  await page.setViewportSize(phone);
  assert.ok(await noSidewaysScroll(page) <= 0);
  await page.close();
});

test('the feed parses as Atom and its entries lead to their rows', async () => {
  const xml = fs.readFileSync(path.join(sample, 'new.xml'), 'utf8');
  const { page } = await open(path.join(sample, 'index.html'));
  assert.equal(await page.getAttribute('a[type="application/atom+xml"]', 'href'), 'new.xml');
  const feed = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    if (doc.querySelector('parsererror')) return { error: doc.querySelector('parsererror').textContent };
    const root = doc.documentElement;
    return { ns: root.namespaceURI, name: root.localName,
      entries: [...root.getElementsByTagName('entry')].map((e) => e.getElementsByTagName('link')[0].getAttribute('href')) };
  }, xml);
  assert.equal(feed.error, undefined);
  assert.equal(feed.ns, 'http://www.w3.org/2005/Atom');
  assert.equal(feed.name, 'feed');
  assert.ok(feed.entries.length > 0);
  await page.close();
  // An entry links a permalink, which finds the file's page and row.
  const [file, at] = feed.entries[0].split('#');
  assert.equal(file, 'file.html');
  const target = await open(path.join(sample, file));
  await target.page.goto(new URL(`#${at}`, target.page.url()).href);
  await target.page.reload();
  await target.page.waitForURL((url) => !url.pathname.endsWith('/file.html'));
  const row = at.slice(at.indexOf('/') + 1);
  assert.ok(await target.page.$(`tr[id="${row}"]`), `row ${row} from ${at}`);
  await target.page.close();
});

test('hostile board texts in the site are shown as text and run nothing', { skip: !hostile }, async () => {
  const areas = fs.readdirSync(hostile).filter((f) => fs.statSync(path.join(hostile, f)).isDirectory() && !f.startsWith('search-'));
  const files = ['index.html', ...areas.flatMap((a) => fs.readdirSync(path.join(hostile, a)).filter((f) => f.endsWith('.html')).map((f) => `${a}/${f}`))];
  for (const file of files) {
    const { page, outside, errors } = await open(path.join(hostile, file));
    assert.deepEqual(outside, [], file);
    assert.deepEqual(errors, [], file);
    assert.equal(await page.evaluate(() => window.hostileRan), undefined, file);
    assert.ok(await page.$$eval('script', (s) => s.every((e) => /^(\.\.\/)?vortel-[0-9a-f]{16}\.js$/.test(e.getAttribute('src')))), file);
    await page.close();
  }
});
