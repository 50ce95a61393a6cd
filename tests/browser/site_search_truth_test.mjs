// The site's search tells the truth: the page's own search code, run in
// Node on the index files of a built site, answers every query with the
// very files, in listing order (and so the count), that a plain scan of the same board's
// --json-lines listing finds under the documented word rule. The queries
// are drawn with a fixed seed, a thousand and more a board.
//
//   VORTEL_TRUTH  a folder with, for each of the boards doom, common and
//                 cp437, its site (BOARD-site) and listing (BOARD.jsonl),
//                 and the same for the collection of the three (all-site,
//                 all.jsonl), whose search asks each board in turn
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const truth = process.env.VORTEL_TRUTH;
const perBoard = 1200;

// The page's script in a context of its own, with just enough of a page
// for its start: no search form, no tables. Its vortelFind is the search.
function pageSearch(site) {
  const index = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  // The script and the search index carry their content's hash in their names.
  const script = path.join(site, index.match(/<script src="(vortel-[0-9a-f]{16}\.js)"/)[1]);
  const build = path.join(site, index.match(/data-base="(search-[0-9a-f]{16})\//)[1]);
  const none = () => null;
  const context = {
    document: { documentElement: { className: '' }, querySelector: none, querySelectorAll: () => [] },
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(script, 'utf8'), context);
  // The index files, each a script that calls vortelSearch(kind, n, data).
  const files = new Map();
  const read = (kind, n) => {
    // The manifest is always read first: it says where the others are.
    const name = context.window.vortelFind.file(kind, n, files.get('search.js'));
    if (!files.has(name)) {
      let data;
      const reader = { vortelSearch: (k, m, d) => { data = d; } };
      vm.runInNewContext(fs.readFileSync(path.join(build, name), 'utf8'), reader);
      files.set(name, data);
    }
    return files.get(name);
  };
  const load = (kind, n) => Promise.resolve(read(kind, n));
  const find = context.window.vortelFind;
  return { find: (text, plain) => find.find(load, text, plain), words: find.words, load, read };
}

// The documented word rule, written again plainly: runs of letters and
// digits in NFC, each character folded by Unicode simple case folding
// (the small letter, and CaseFolding.txt's own for the small letters
// that fold further; a character whose small form is longer stays).
const further = { '\u00b5': '\u03bc', 'ς': 'σ', 'ϐ': 'β', 'ϑ': 'θ', 'ϕ': 'φ', 'ϖ': 'π', 'ϰ': 'κ', 'ϱ': 'ρ',
  'ϵ': 'ε', 'ſ': 's', '\u1fbe': 'ι', 'ẛ': 'ṡ' };
function scanFold(c) {
  const l = c.toLowerCase();
  const small = Array.from(l).length === 1 ? l : c;
  return further[small] || small;
}
function scanWords(text) {
  return (text.normalize('NFC').match(/[\p{L}\p{Nd}]+/gu) || [])
    .map((w) => Array.from(w).map(scanFold).join('').normalize('NFC'));
}

function readListing(file) {
  const files = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!line) continue;
    const r = JSON.parse(line);
    if (r.type !== 'file') continue;
    // A collection's records carry their board.
    const key = r.board === undefined ? `${r.area}\t${r.name}` : `${r.board}\t${r.area}\t${r.name}`;
    files.push({ key, text: [r.name, r.description, ...r.extended] });
  }
  // Each distinct word with the files that hold it.
  const byWord = new Map();
  files.forEach((f, i) => {
    for (const t of f.text) {
      for (const w of scanWords(t)) {
        let list = byWord.get(w);
        if (!list) byWord.set(w, (list = []));
        if (list[list.length - 1] !== i) list.push(i);
      }
    }
  });
  return { files, byWord, words: [...byWord.keys()] };
}

// The files a scan finds: for each query word, every file with a word
// that begins with it.
function scan(listing, text) {
  const query = scanWords(text);
  if (!query.length) return [];
  const count = new Uint8Array(listing.files.length);
  for (const q of query) {
    const has = new Uint8Array(listing.files.length);
    for (const [w, list] of listing.byWord) if (w.startsWith(q)) for (const i of list) has[i] = 1;
    for (let i = 0; i < has.length; i++) count[i] += has[i];
  }
  const keys = [];
  count.forEach((c, i) => { if (c === query.length) keys.push(listing.files[i].key); });
  return keys;
}

function keysOf(page, found) {
  const m = found.manifest;
  return Array.from(found.ids, (id) => {
    const r = page.read('r', Math.floor(id / m.chunk))[id % m.chunk];
    return `${m.areas[r[0]][0]}\t${r[2]}`;
  });
}

// A small generator of its own, so that every run asks the same.
function random(seed) {
  let s = seed >>> 0;
  return (n) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return Math.floor((s / 4294967296) * n);
  };
}

function queries(listing, seed, fixed) {
  const below = random(seed);
  const words = listing.words;
  const pick = (list) => list[below(list.length)];
  const byCount = [...words].sort((a, b) => listing.byWord.get(a).length - listing.byWord.get(b).length);
  const rare = byCount.slice(0, Math.max(1, Math.floor(byCount.length / 3)));
  const common = byCount.slice(-20);
  const foreign = words.filter((w) => /[^\0-\x7f]/.test(w));
  const typed = () => {
    const f = listing.files[below(listing.files.length)];
    const raw = (f.text[below(f.text.length)].match(/[\p{L}\p{Nd}]+/gu) || ['nothing']);
    return pick(raw);
  };
  const variant = (w) => {
    switch (below(5)) {
      case 0: return w.toUpperCase();
      case 1: return Array.from(w).map((c) => (below(2) ? c.toUpperCase() : c)).join('');
      case 2: return w.normalize('NFD');
      case 3: return w.replace(/ß/g, '\u1e9e').replace(/σ/g, 'Σ').replace(/μ/g, '\u00b5');
      default: return w.replace(/σ$/, 'ς').replace(/[a-z]/, (c) => c.toUpperCase());
    }
  };
  const prefix = (w) => Array.from(w).slice(0, 1 + below(4)).join('');
  const kinds = [
    () => pick(words),
    () => prefix(pick(words)),
    () => `${pick(words)} ${pick(words)}`,
    () => `${prefix(pick(words))} ${pick(words)} ${prefix(pick(words))}`,
    () => `${pick(rare)} ${pick(common)}`,
    () => `${prefix(pick(common))}, ${pick(rare)}!`,
    () => variant(typed()),
    () => (foreign.length ? variant(pick(foreign)) : pick(words)),
    () => (foreign.length ? prefix(pick(foreign)) : prefix(pick(words))),
    () => `${pick(words)}qzx`,
    () => `zq${below(1000)}x ${pick(common)}`,
    () => `${typed()} ${typed()}`,
  ];
  const out = [...fixed];
  while (out.length < perBoard) out.push(kinds[out.length % kinds.length]());
  return out;
}

const boards = [
  ['doom', 1, ['doom wad', 'doom', 'DOOM WAD', 'co', 'f', 'col', 'd', 'wad doom level']],
  ['common', 2, ['f', 'co', 'g', 'ga', 'game', 'games', 'red green blue', 'd da dat']],
  ['cp437', 3, ['straße', 'STRASSE', 'stra', 'CAFÉ', 'café', 'cafe\u0301', 'Σω', 'µ', 'Μ', 'ß', '\u1e9e']],
];

for (const [name, seed, fixed] of boards) {
  test(`the site's search on the ${name} board finds what a scan of --json-lines finds`,
    { skip: !truth }, async () => {
      const page = pageSearch(path.join(truth, `${name}-site`));
      const listing = readListing(path.join(truth, `${name}.jsonl`));
      const asked = queries(listing, seed, fixed);
      assert.ok(asked.length >= 1000);
      let wrong = 0, some = 0, unions = 0;
      const faults = [];
      const same = (got, want) => got.length === want.length && got.every((k, i) => k === want[i]);
      for (const q of asked) {
        const want = scan(listing, q);
        // Both ways: with the prefixes' unions, and from each word's own files.
        const found = await page.find(q);
        const got = keysOf(page, found);
        const plain = keysOf(page, await page.find(q, true));
        unions += found.unions;
        if (want.length) some++;
        if (!same(got, want) || !same(plain, want)) {
          wrong++;
          if (faults.length < 5) {
            faults.push(`${JSON.stringify(q)}: ${got.length} files (${plain.length} without the unions), a scan finds ${want.length}`);
          }
        }
      }
      console.log(`${name}: ${asked.length} queries, ${some} with files, ${unions} prefix unions taken, ${wrong} answered wrongly`);
      assert.equal(wrong, 0, faults.join('\n'));
      // The prefixes' unions were taken, so that they were put to the test.
      assert.ok(unions > 0, 'no query took a prefix union');
      // Most queries find something, so that agreeing is no accident.
      assert.ok(some > asked.length / 2, `only ${some} queries found a file`);
    });
}

// A collection's index page: the pages' script and the search across
// boards, both in the page, in a context of their own. get(path) reads an
// index file below the collection's folder.
function collectionSearch(site) {
  const index = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const scripts = [...index.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  assert.equal(scripts.length, 2, 'the pages\' script and the collection\'s');
  const none = () => null;
  const context = {
    document: { documentElement: { className: '' }, querySelector: none, querySelectorAll: () => [] },
  };
  context.window = context;
  vm.createContext(context);
  for (const script of scripts) vm.runInContext(script, context);
  const files = new Map();
  const read = (name) => {
    if (!files.has(name)) {
      let data;
      vm.runInNewContext(fs.readFileSync(path.join(site, name), 'utf8'), { vortelSearch: (k, m, d) => { data = d; } });
      files.set(name, data);
    }
    return files.get(name);
  };
  const get = (name) => Promise.resolve(read(name));
  // The same without the boards' manifests in search.js, as for a board
  // whose manifest is too large to be held there: the script loads each.
  const getLoading = (name) => {
    if (name !== 'search.js') return get(name);
    const c = read(name);
    return Promise.resolve({ ...c, boards: c.boards.map((b) => [b[0], b[1], b[2], null]) });
  };
  const find = context.window.vortelFind;
  // A file's key as the scan makes it: its board, area and name.
  const keysOf = (found) => found.found.flatMap((f) => Array.from(f.ids, (id) => {
    const m = f.manifest;
    const r = read(`${f.board[0]}/${f.board[2]}/${find.file('r', Math.floor(id / m.chunk), m)}`)[id % m.chunk];
    return `${f.board[0].replace(/^boards\//, '')}\t${m.areas[r[0]][0]}\t${r[2]}`;
  }));
  // plain: each word's own files, and every board's manifest loaded.
  return { across: (text, plain) => find.across(plain ? getLoading : get, text, plain), keysOf };
}

test('the search across a collection\'s boards finds what a scan of its --json-lines finds',
  { skip: !truth }, async () => {
    const page = collectionSearch(path.join(truth, 'all-site'));
    const listing = readListing(path.join(truth, 'all.jsonl'));
    // "f" and "co" begin words of every board; "doom common" of none.
    const asked = queries(listing, 4, ['f', 'co', 'zip', 'doom', 'straße', 'doom common', 'CAFÉ', 'd']);
    assert.ok(asked.length >= 1000);
    let wrong = 0, some = 0, several = 0;
    const faults = [];
    const same = (got, want) => got.length === want.length && got.every((k, i) => k === want[i]);
    for (const q of asked) {
      const want = scan(listing, q);
      const found = await page.across(q);
      const got = page.keysOf(found);
      const plain = page.keysOf(await page.across(q, true));
      if (want.length) some++;
      if (found.where >= 2) several++;
      if (found.count !== got.length || !same(got, want) || !same(plain, want)) {
        wrong++;
        if (faults.length < 5) faults.push(`${JSON.stringify(q)}: ${got.length} files, a scan finds ${want.length}`);
      }
    }
    console.log(`collection: ${asked.length} queries, ${some} with files, ${several} found in two boards or more, ${wrong} answered wrongly`);
    assert.equal(wrong, 0, faults.join('\n'));
    assert.ok(some > asked.length / 2, `only ${some} queries found a file`);
    // One search finds files of two boards, each named by its board.
    const f = await page.across('f');
    assert.deepEqual(Array.from(f.found.filter((b) => b.ids.length), (b) => b.board[0]),
      ['boards/doom', 'boards/common', 'boards/cp437']);
    assert.ok(several > 10, `only ${several} queries found files in two boards`);
  });

// No folder of a site holds more than the index's subfolders do: the
// common board's 3,125 record files in one folder was the fault.
test('no folder of a site holds more files than the manifest\'s folder',
  { skip: !truth }, () => {
    for (const [name] of boards) {
      const site = path.join(truth, `${name}-site`);
      const index = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
      const build = path.join(site, index.match(/data-base="(search-[0-9a-f]{16})\//)[1]);
      let limit = 0;
      vm.runInNewContext(fs.readFileSync(path.join(build, 'search.js'), 'utf8'),
        { vortelSearch: (k, n, m) => { limit = m.folder; } });
      assert.ok(limit > 0 && limit <= 10000);
      let subfolders = 0;
      // Every folder of the site, one after another.
      const left = [site];
      while (left.length) {
        const folder = left.pop();
        const entries = fs.readdirSync(folder, { withFileTypes: true });
        assert.ok(entries.length <= limit, `${folder} holds ${entries.length}`);
        for (const e of entries) if (e.isDirectory()) left.push(path.join(folder, e.name));
        if (path.dirname(folder) === build) subfolders++;
      }
      if (name === 'common') assert.ok(subfolders >= 5, `${subfolders} subfolders`);
    }
  });

// The page folds as the index maker does, for every letter code page 437
// holds and for what a user may type instead: each row is what is typed
// and the word it must become.
const folds = [
  ['Ç', 'ç'], ['ü', 'ü'], ['é', 'é'], ['â', 'â'], ['ä', 'ä'], ['à', 'à'], ['å', 'å'], ['ç', 'ç'],
  ['ê', 'ê'], ['ë', 'ë'], ['è', 'è'], ['ï', 'ï'], ['î', 'î'], ['ì', 'ì'], ['Ä', 'ä'], ['Å', 'å'],
  ['É', 'é'], ['æ', 'æ'], ['Æ', 'æ'], ['ô', 'ô'], ['ö', 'ö'], ['ò', 'ò'], ['û', 'û'], ['ù', 'ù'],
  ['ÿ', 'ÿ'], ['Ö', 'ö'], ['Ü', 'ü'], ['ƒ', 'ƒ'], ['á', 'á'], ['í', 'í'], ['ó', 'ó'], ['ú', 'ú'],
  ['ñ', 'ñ'], ['Ñ', 'ñ'], ['ª', 'ª'], ['º', 'º'], ['α', 'α'], ['ß', 'ß'], ['Γ', 'γ'], ['π', 'π'],
  ['Σ', 'σ'], ['σ', 'σ'], ['µ', 'μ'], ['τ', 'τ'], ['Φ', 'φ'], ['Θ', 'θ'], ['Ω', 'ω'], ['δ', 'δ'],
  ['φ', 'φ'], ['ε', 'ε'], ['ⁿ', 'ⁿ'],
  // Typed otherwise: capital sharp s, final sigma, capital mu, the Ohm,
  // Angstrom and Kelvin signs, letters with a combining mark.
  ['\u1e9e', 'ß'], ['ς', 'σ'], ['Μ', 'μ'], ['μ', 'μ'], ['\u2126', 'ω'], ['\u212b', 'å'], ['\u212a', 'k'],
  ['E\u0301', 'é'], ['U\u0308', 'ü'], ['A', 'a'], ['z', 'z'], ['7', '7'],
];

test('the page folds every letter of code page 437 and what a user types for it as the index does',
  { skip: !truth }, async () => {
    const page = pageSearch(path.join(truth, 'cp437-site'));
    // The board has a file "x<c>y <c>" for each byte c of the upper half.
    const listing = readListing(path.join(truth, 'cp437.jsonl'));
    const indexed = new Set();
    const m = await page.load('m', 0);
    for (let n = 0; n < m.shards.length; n++) for (const w of await page.load('w', n)) indexed.add(w[0]);
    const letters = new Set();
    for (const f of listing.files) {
      const one = /^x(.)y .$/u.exec(f.text[1]);
      if (!one || !f.key.includes('\tB0')) continue;
      const c = one[1];
      const row = folds.find(([typed]) => typed === c);
      if (row) {
        letters.add(c);
        assert.ok(indexed.has(`x${row[1]}y`), `the index has x${row[1]}y for ${c}`);
      } else {
        assert.ok(!indexed.has(`x${c}y`) && !indexed.has(`x${c.toLowerCase()}y`), `${c} parts words`);
      }
    }
    assert.equal(letters.size, 51, 'every letter of the upper half is in the table');
    for (const [typed, word] of folds) {
      assert.deepEqual(Array.from(page.words(typed)), [word], `the page folds ${typed} to ${word}`);
      assert.deepEqual(scanWords(typed), [word], `the scan folds ${typed} to ${word}`);
    }
  });
