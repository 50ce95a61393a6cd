// How long a collection's search across its boards takes in headless
// Chromium from file://: each query typed into the index of a built
// collection's site, three times, each in a fresh page; prints the answer,
// the files fetched (counted through a route, which slows each load; with
// NOROUTE=1 nothing is counted) and the median time to the answer.
//
//   node collection_query_times.mjs SITE QUERY ...
import path from 'node:path';
import { launchChromium, openFilePage } from './chromium.mjs';
import { pathToFileURL } from 'node:url';
const [site, ...qs] = process.argv.slice(2);
const browser = await launchChromium();
for (const q of qs) {
  const times = [];
  let head = '';
  for (let r = 0; r < 3; r++) {
    let page, fetched = [];
    if (process.env.NOROUTE) { page = await browser.newPage({ viewport: { width: 1366, height: 900 } }); await page.goto(pathToFileURL(path.resolve(path.join(site, 'index.html'))).href); }
    else ({ page, fetched } = await openFilePage(browser, path.join(site, 'index.html'), { width: 1366, height: 900 }));
    const before = fetched.length;
    await page.fill('#search-words', q);
    const start = Date.now();
    await page.click('form.across button');
    await page.waitForFunction(() => { const o = document.getElementById('search-results'); return o && !o.hidden && !/Searching/.test(o.textContent); }, null, { timeout: 600000 });
    times.push(Date.now() - start);
    head = await page.textContent('#search-results p') + ` [${fetched.length - before} files]`;
    await page.close();
  }
  times.sort((a, b) => a - b);
  console.log(`${q}: ${head} median ${times[1]} ms (${times.join(', ')})`);
}
await browser.close();
