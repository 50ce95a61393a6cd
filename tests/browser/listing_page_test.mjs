// Loads VORTEL's HTML listing in headless Chromium and checks what a reader
// sees: the tables, sorting by a click, the links, a phone-sized screen,
// print, and that hostile board texts stay text.
//
//   VORTEL_SAMPLE_HTML   the sample board's page (required)
//   VORTEL_HOSTILE_HTML  a page made from hostile descriptions (optional)
//   VORTEL_SCREENSHOT    where to keep a screenshot of the sample page (optional)
//   CHROMIUM             the browser (default: chromium or chromium-browser on PATH)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium, openFilePage } from './chromium.mjs';

const samplePage = process.env.VORTEL_SAMPLE_HTML;
const hostilePage = process.env.VORTEL_HOSTILE_HTML;
let browser;

before(async () => {
  assert.ok(samplePage, 'set VORTEL_SAMPLE_HTML');
  browser = await launchChromium();
});

after(async () => { if (browser) await browser.close(); });

// A page that may fetch nothing but its own file.
const open = (file, viewport = { width: 1100, height: 900 }) => openFilePage(browser, file, viewport);

const columnTexts = (page, table, column) =>
  page.$$eval(`${table} tbody tr td:nth-child(${column})`, (cells) => cells.map((c) => c.textContent));

test('the sample page is whole, self-contained and error-free', async () => {
  const { page, outside, errors } = await open(samplePage);
  assert.deepEqual(outside, []);
  assert.deepEqual(errors, []);
  assert.match(await page.title(), /File listing/);
  assert.ok(await page.$('pre.board-header'), 'header file shown');
  const areas = await page.$$eval('section.area', (s) => s.map((e) => e.id));
  assert.ok(areas.length >= 2, 'several areas');
  const links = await page.$$eval('nav.toc a', (a) => a.map((e) => e.getAttribute('href')));
  assert.deepEqual(links, areas.map((id) => `#${id}`));
  const rows = await page.$$eval('section.area tbody tr', (r) => r.length);
  const summary = await page.textContent('p.grand-total');
  const count = Number(summary.match(/Listing contains ([\d,]+) file/)[1].replace(/,/g, ''));
  assert.equal(rows, count);
  assert.equal(await page.$('.incomplete'), null);
  await page.close();
});

test('a click on a column header sorts that table, a second click reverses it', async () => {
  const { page } = await open(samplePage);
  const table = 'section.area:nth-of-type(2) table.files';
  const sizeKeys = () => page.$$eval(`${table} tbody td.c-size`, (c) => c.map((e) => Number(e.dataset.key)));
  const before = await columnTexts(page, table, 1);
  const keysBefore = await sizeKeys();
  const ascending = [...keysBefore].sort((a, b) => a - b);
  assert.notDeepEqual(keysBefore, ascending, 'the fixture lists sizes out of order');

  await page.click(`${table} th.c-size button`);
  assert.deepEqual(await sizeKeys(), ascending);
  assert.notDeepEqual(await columnTexts(page, table, 1), before);
  assert.equal(await page.getAttribute(`${table} th.c-size`, 'aria-sort'), 'ascending');

  await page.click(`${table} th.c-size button`);
  assert.deepEqual(await sizeKeys(), [...ascending].reverse());

  await page.click(`${table} th.c-name button`);
  assert.deepEqual(await columnTexts(page, table, 1), [...before].sort((a, b) => a.localeCompare(b)));
  await page.close();
});

test('the sample page reads on a phone without sideways scrolling', async () => {
  const { page } = await open(samplePage, { width: 390, height: 844 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.ok(overflow <= 1, `page is ${overflow}px too wide`);
  assert.ok(await page.isVisible('section.area td.c-desc'));
  await page.close();
});

test('at 360 px the page does not scroll sideways, its header art stays readable and sizes stay right-aligned', async () => {
  const { page } = await open(samplePage, { width: 360, height: 740 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.ok(overflow <= 0, `page is ${overflow}px too wide`);
  // Never below 10 px: a narrow screen scrolls the art inside its own box.
  const size = await page.$eval('pre.board-header', (p) => parseFloat(getComputedStyle(p).fontSize));
  assert.ok(size >= 10, `header art drawn at ${size} px`);
  assert.equal(await page.$eval('pre.board-header', (p) => getComputedStyle(p).overflowX), 'auto');
  await page.setViewportSize({ width: 1366, height: 900 });
  assert.equal(await page.$eval('td.c-size', (c) => getComputedStyle(c).textAlign), 'right');
  assert.equal(await page.$eval('pre.board-header', (p) => getComputedStyle(p).fontSize), '13px');
  await page.close();
});

test('the sample page prints in black on white', async () => {
  const { page } = await open(samplePage);
  await page.emulateMedia({ media: 'print' });
  const colours = await page.evaluate(() => {
    const s = getComputedStyle(document.body);
    return [s.backgroundColor, s.color];
  });
  assert.deepEqual(colours, ['rgb(255, 255, 255)', 'rgb(0, 0, 0)']);
  const pdf = await page.pdf({ format: 'A4' });
  assert.ok(pdf.length > 1000);
  await page.close();
});

test('the screenshot of the sample page is kept', { skip: !process.env.VORTEL_SCREENSHOT }, async () => {
  const { page } = await open(samplePage, { width: 1100, height: 900 });
  await page.screenshot({ path: process.env.VORTEL_SCREENSHOT, fullPage: true });
  await page.close();
});

test('hostile board texts are shown as text and run nothing', { skip: !hostilePage }, async () => {
  const { page, outside, errors } = await open(hostilePage);
  assert.deepEqual(outside, []);
  assert.deepEqual(errors, []);
  assert.equal(await page.evaluate(() => window.hostileRan), undefined);
  assert.equal(await page.$$eval('script', (s) => s.length), 1, 'only the page\'s own script');
  const descriptions = await page.$$eval('td.c-desc', (c) => c.map((e) => e.firstChild.textContent));
  assert.ok(descriptions.includes('<script>hostileRan=1</script>'), descriptions.join(' | '));
  assert.ok(descriptions.includes('"quoted" & \'apostrophes\' &amp;'), descriptions.join(' | '));
  await page.close();
});
