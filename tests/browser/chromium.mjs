// What both browser tests share: Debian's Chromium, started headless with
// nothing that reaches the network, and pages opened so that they may fetch
// nothing but files.
//
//   CHROMIUM   the browser (default: chromium or chromium-browser on PATH)
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import path from 'node:path';
import { chromium } from 'playwright-core';

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* try the next name */ }
  }
  throw new Error('no chromium on PATH; set CHROMIUM');
}

export function launchChromium() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// Opens file in a new page of browser; requests for anything but a file are
// refused and kept in outside. What it fetched, its script errors and how
// long the load took are kept too.
export async function openFilePage(browser, file, viewport) {
  const page = await browser.newPage({ viewport });
  const outside = [];
  const errors = [];
  const fetched = [];
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('file:')) { fetched.push(url); return route.continue(); }
    outside.push(url);
    return route.abort();
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const start = Date.now();
  await page.goto(pathToFileURL(path.resolve(file)).href, { waitUntil: 'load' });
  const loadMs = Date.now() - start;
  return { page, outside, errors, fetched, loadMs };
}
