// A collection's site as a new user meets it, at 1,366 and at 360 pixels,
// for docs/: its index opened from file://, a query typed into its search
// across the boards, and the board's page the first result leads to.
//
//   node collection_shots.mjs FOLDER SITE QUERY
// writes FOLDER/collection-{index,search,board}-{1366,360}.png and prints
// what each step showed; exits 1 on a script error, a page wider than the
// screen or a result that does not land on its row.
import path from 'node:path';
import { launchChromium, openFilePage } from './chromium.mjs';

const [folder, site, query] = process.argv.slice(2);
const browser = await launchChromium();
let failed = false;
const wider = (page) => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
for (const viewport of [{ width: 1366, height: 900 }, { width: 360, height: 740 }]) {
  const shot = (name) => path.join(folder, `collection-${name}-${viewport.width}.png`);
  const { page, errors } = await openFilePage(browser, path.join(site, 'index.html'), viewport);
  const overflow = [];
  await page.screenshot({ path: shot('index') });
  overflow.push(['index', await wider(page)]);
  let start = Date.now();
  await page.fill('#search-words', query);
  await page.click('form.across button');
  await page.waitForFunction(() => {
    const out = document.getElementById('search-results');
    return out && !out.hidden && !/Searching/.test(out.textContent);
  }, null, { timeout: 600000 });
  const searchMs = Date.now() - start;
  await page.$eval('form.across', (f) => f.scrollIntoView());
  const head = await page.textContent('#search-results p');
  const first = await page.$eval('#search-results li', (li) => li.textContent);
  await page.screenshot({ path: shot('search') });
  overflow.push(['search', await wider(page)]);
  start = Date.now();
  await page.click('#search-results li a');
  await page.waitForFunction(() => /\/boards\/.*#/.test(location.href) && document.querySelector(':target'),
    null, { timeout: 60000 });
  const landed = await page.evaluate(() => location.href.replace(/^.*\/boards\//, 'boards/'));
  await page.screenshot({ path: shot('board') });
  overflow.push(['board', await wider(page)]);
  console.log(`${viewport.width}: ${head} (${searchMs} ms); first: ${first.slice(0, 100)}; landed on ${landed}`);
  for (const [name, by] of overflow) {
    if (by > 0) { failed = true; console.log(`  ${name} is ${by} px wider than the screen`); }
  }
  if (errors.length) { failed = true; console.log(`  errors: ${errors.join('; ')}`); }
  await page.close();
}
await browser.close();
process.exit(failed ? 1 : 0);
