// The site's search on the 1,000,000-file board, measured in headless
// Chromium over HTTP from a local server: for each query, the bytes and
// files fetched from the press of the search button to the first results
// shown, and the time that took, on loopback and under Chromium's network
// emulation of a 100 ms round trip at 10 Mbit/s each way. Each query runs
// in a fresh page with an empty cache; the page itself is loaded before
// the clock starts. Prints a Markdown table; fails only when it cannot run.
//
//   node bench/search_bench.mjs SITE [RUNS]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const site = path.resolve(process.argv[2]);
const runs = Number(process.argv[3] || 3);
const queries = [
  ['499001', 'a word found in one file'],
  ['f0499001', 'a file\'s name'],
  ['needle 65', 'two words, 111 files'],
  ['needle 4990', 'two words'],
  ['utility 65', 'a common word and a rare one'],
  ['utility archive', 'two common words'],
  ['coll columns reformatting', 'three common words'],
  ['co', 'a prefix of two words in every file'],
  ['f', 'a prefix of 1,000,000 words'],
  ['6', 'a prefix of 111,112 numbers'],
  ['1 2', 'two one-digit prefixes, each in a fifth of the files'],
];

function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((req, res) => {
    const file = path.join(folder, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(folder)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      server.served += data.length;
      server.files += 1;
      res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  server.served = 0;
  server.files = 0;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync'],
});
const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/index.html`;

async function once(query, slow) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  if (slow) {
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 100, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8,
    });
  }
  await page.goto(base, { waitUntil: 'load' });
  await page.fill('#search-words', query);
  const bytes = server.served, files = server.files;
  const start = Date.now();
  await page.click('form.search button');
  await page.waitForSelector('#search-results li, #search-results p', { timeout: 60000 });
  await page.waitForFunction(() => !/Searching/.test(document.getElementById('search-results').textContent));
  const ms = Date.now() - start;
  const head = await page.textContent('#search-results p');
  const got = { ms, bytes: server.served - bytes, files: server.files - files, head };
  await context.close();
  return got;
}

console.log('| Query | What | Answer | Fetched | Files | Loopback | 100 ms, 10 Mbit/s |');
console.log('|---|---|---|---|---|---|---|');
for (const [query, what] of queries) {
  const fast = [], slow = [];
  let last;
  for (let r = 0; r < runs; r++) {
    last = await once(query, false);
    fast.push(last.ms);
    slow.push((await once(query, true)).ms);
  }
  const count = (last.head.match(/^[\d,]+ files? match(es)?|^No file matches/) || [last.head])[0];
  console.log(`| \`${query}\` | ${what} | ${count} | ${last.bytes.toLocaleString('en-US')} bytes | ${last.files} | ${median(fast)} ms | ${median(slow)} ms |`);
}
server.close();
await browser.close();
