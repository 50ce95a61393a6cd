// Screenshots of the site's search as a new user meets it, at 1,366 and at
// 360 pixels, for docs/: each query typed into the box of a site's first
// page opened from file://, the results in view.
//
//   node search_shots.mjs FOLDER NAME=SITE:QUERY ...
// writes FOLDER/search-NAME-1366.png and FOLDER/search-NAME-360.png, and
// prints each query's count line.
import path from 'node:path';
import { launchChromium, openFilePage } from './chromium.mjs';

const [folder, ...shots] = process.argv.slice(2);
const browser = await launchChromium();
for (const shot of shots) {
  const [, name, site, query] = /^([^=]+)=([^:]+):(.*)$/.exec(shot);
  for (const viewport of [{ width: 1366, height: 900 }, { width: 360, height: 740 }]) {
    const { page, errors } = await openFilePage(browser, path.join(site, 'index.html'), viewport);
    await page.fill('#search-words', query);
    await page.click('form.search button');
    await page.waitForFunction(() => {
      const out = document.getElementById('search-results');
      return out && !out.hidden && !/Searching/.test(out.textContent);
    });
    await page.$eval('form.search', (f) => f.scrollIntoView());
    const head = await page.textContent('#search-results p');
    await page.screenshot({ path: path.join(folder, `search-${name}-${viewport.width}.png`) });
    console.log(`${name} at ${viewport.width}: ${head}${errors.length ? ` (errors: ${errors.join('; ')})` : ''}`);
    await page.close();
  }
}
await browser.close();
