import { chromium } from 'playwright-core';
const [,, file, out, width] = process.argv;
const b = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--disable-gpu'] });
const p = await b.newPage({ viewport: { width: Number(width), height: 800 } });
await p.goto('file://' + file);
console.log('overflow', await p.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth));
await p.screenshot({ path: out, fullPage: true });
await b.close();
