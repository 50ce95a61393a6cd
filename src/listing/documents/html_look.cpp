// The pages' look and the sorting of a files table by a click on a column,
// as one stylesheet and one script that the single page holds and a site
// writes once beside its pages.
#include "listing/documents/html_parts.h"

namespace vortel::listing::html {

const std::string_view kStyle = R"css(
:root{color-scheme:light dark;--bg:#f4f6f9;--fg:#1c2230;--card:#fff;--muted:#5b6474;--line:#dde1e8;--accent:#1f5fa8;--head:#edf1f7;--warn:#8f1d1d;--warnbg:#fdeaea;--term:#0c1018;--termfg:#d8dee9}
@media (prefers-color-scheme:dark){:root{--bg:#12151b;--fg:#e3e7ee;--card:#1b1f27;--muted:#9aa4b4;--line:#303745;--accent:#86b9f2;--head:#232a36;--warn:#ffb8b8;--warnbg:#3b1d20}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:76rem;padding:1rem 1.25rem 2rem;background:var(--bg);color:var(--fg);font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","DejaVu Sans",sans-serif}
a{color:var(--accent)}
h1{margin:.3rem 0 .1rem;font-size:1.75rem;overflow-wrap:anywhere}
h2{margin:0 0 .5rem;font-size:1.2rem;overflow-wrap:anywhere}
.compiled,.narrowed{margin:0 0 .6rem;color:var(--muted)}
.narrowed{color:var(--fg)}
.jump{margin:0 0 1rem}
pre.board-header{margin:0 0 1rem;padding:.9rem 1rem;max-width:100%;overflow-x:auto;background:var(--term);color:var(--termfg);border-radius:8px;font:13px/1.2 "DejaVu Sans Mono","Cascadia Mono",Menlo,Consolas,monospace;font-size:clamp(10px,calc((100vw - 4.6rem) / 48.6),13px)}
nav.toc,section.area,.incomplete,.sheet{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:.8rem 1rem;margin:0 0 1rem}
nav.toc ol{margin:.2rem 0 .4rem;padding-left:1.6rem;columns:20rem}
nav.toc li{break-inside:avoid;padding:.1rem 0}
.toc-desc,.area-desc{color:var(--muted)}
.toc-count{display:block;color:var(--muted);font-size:.9em}
.summary{margin:.3rem 0 0;font-weight:600}
.area-name{font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace;margin-right:.5rem}
nav.pager{display:flex;flex-wrap:wrap;gap:.4rem 1rem;margin:.4rem 0 .8rem}
nav.pager .here{color:var(--muted)}
.site-title{margin:0;color:var(--muted)}
.marks{margin:0 0 .5rem;color:var(--muted);font-size:.92em}
form.picker{display:inline-flex;gap:.3rem;align-items:center;margin:0}
form.picker input{width:5.5rem}
ol.pages{margin:.2rem 0 .3rem;padding-left:1.2rem;columns:16rem;font-size:.9em}
.feed{margin:0 0 1rem}
.r-meta,.c-date{white-space:nowrap}
form.search{display:flex;flex-wrap:wrap;gap:.4rem;align-items:center;margin:.3rem 0 .8rem}
form.search input{flex:1 1 12rem;max-width:28rem;font:inherit;padding:.25rem .4rem}
.search-results{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:.6rem 1rem;margin:0 0 1rem}
.search-results ol{margin:.3rem 0;padding-left:1.4rem}
.search-results li{padding:.2rem 0;overflow-wrap:anywhere}
.search-results .r-meta{color:var(--muted);font-size:.9em;display:inline-block;margin-left:.5em}
.search-results .r-name{font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace}
.search-results .ext{margin-top:0}
table.files tbody tr:target{background:var(--head);outline:2px solid var(--accent);outline-offset:-2px;scroll-margin-top:5rem}
.table-wrap:has(tr:target){overflow:visible}
table.files:has(tbody tr:target) thead{position:sticky;top:0;z-index:1;background:var(--card)}
table.files th button{font:inherit;color:inherit;background:none;border:0;padding:0;margin:0;text-align:inherit;cursor:pointer}
table.files th button:focus-visible{outline:2px solid var(--accent);outline-offset:2px}
.table-wrap{overflow-x:auto}
table.files{width:100%;border-collapse:collapse;table-layout:fixed}
th.c-name{width:9.5rem}th.c-mark{width:3.2rem}th.c-size{width:6.8rem}th.c-date{width:7.2rem}th.c-disk{width:5.8rem}
.c-desc{overflow-wrap:anywhere}
table.files th,table.files td{padding:.3rem .5rem;text-align:left;vertical-align:top;border-bottom:1px solid var(--line)}
table.files thead th{background:var(--head);white-space:nowrap;font-weight:600}
.c-name,.c-size,.c-date,.c-mark{white-space:nowrap;font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace;font-size:.93em}
.c-name{overflow:hidden;text-overflow:ellipsis}
table.files .c-size{text-align:right}
table.files .c-mark{text-align:center}
.ext{margin-top:.15rem;color:var(--muted);font-size:.92em}
.c-disk{white-space:nowrap}
tr.missing .c-disk{color:var(--warn);font-weight:600}
table.files tfoot td{border-bottom:0;font-weight:600;padding-top:.5rem}
.incomplete{border:2px solid var(--warn);background:var(--warnbg);color:var(--warn)}
.grand-total{font-weight:600;font-size:1.05rem}
footer{margin-top:1.5rem;text-align:center;color:var(--muted);font-size:.9em}
footer p{margin:.15rem 0}
.sortable table.files th[data-sort]{user-select:none}
.sortable table.files th[data-sort] button::after{content:" \2195";color:var(--muted);font-size:.85em}
.sortable table.files th[aria-sort=ascending] button::after{content:" \25B2";color:var(--fg)}
.sortable table.files th[aria-sort=descending] button::after{content:" \25BC";color:var(--fg)}
@media (max-width:40rem){
body{padding:.6rem .6rem 1.5rem;font-size:14px}
h1{font-size:1.35rem}
pre.board-header{padding:.5rem .45rem;font-size:clamp(10px,calc((100vw - 2.3rem) / 48.6),13px)}
nav.toc,section.area,.sheet{padding:.6rem .7rem}
table.files,table.files tbody,table.files tfoot,table.files tr,table.files td{display:block}
table.files thead tr{display:flex;flex-wrap:wrap;gap:.25rem;margin-bottom:.3rem}
table.files thead th{border:0;border-radius:4px;padding:.15rem .45rem;width:auto}
table.files tbody tr{display:grid;grid-template-columns:minmax(0,1fr) auto auto auto;column-gap:.6rem;padding:.4rem 0;border-bottom:1px solid var(--line)}
table.files tbody td{border:0;padding:0}
.c-name{grid-column:1;grid-row:1;font-weight:600}
.c-mark{grid-column:2;grid-row:1}
.c-size{grid-column:3;grid-row:1}
.c-date{grid-column:4;grid-row:1}
.c-desc{grid-column:1/-1;grid-row:2}
td.c-disk{grid-column:1/-1;grid-row:3;font-size:.85em;color:var(--muted)}
td.c-disk::before{content:"On disk: "}
}
@media print{
:root{--bg:#fff;--fg:#000;--card:#fff;--muted:#333;--line:#aaa;--head:#eee;--accent:#000;--term:#fff;--termfg:#000;--warn:#000;--warnbg:#fff}
body{max-width:none;padding:0;font-size:10pt}
nav.toc,section.area,.sheet{border:0;padding:0;margin:0 0 .8rem}
pre.board-header{border:1px solid #999;white-space:pre-wrap}
nav.pager,.jump{display:none}
h2{break-after:avoid}
tr{break-inside:avoid}
thead{display:table-header-group}
a{text-decoration:none}
.sortable table.files th[data-sort] button::after{content:none}
}
)css";

// The word functions are published before the search form is looked for, so they work on a page
// without one. The manifest (kind m) must load first, since the paths of the other index files use
// its folder size. Each index script hands its data to window.vortelSearch, which wakes all
// callers waiting for that file, so concurrent requests share one script element. Postings hold
// numbers in five-bit groups, highest first, with 32 marking continuation: "+hBC" reads h as 33
// (1, go on) and B as 1, giving record 33, then gap 2, record 35. Answers to a superseded query
// are dropped by comparing ask with asked.
const std::string_view kScript = R"js(
(function () {
  document.documentElement.className += ' sortable';
  // The page picker: page N of an area is its first page's name with -pN.
  Array.prototype.forEach.call(document.querySelectorAll('form.picker'), function (form) {
    form.addEventListener('submit', function (e) {
      e.preventDefault();
      var n = parseInt(form.elements.page.value, 10), last = parseInt(form.getAttribute('data-pages'), 10);
      if (!(n >= 1)) n = 1;
      if (n > last) n = last;
      var stem = form.getAttribute('data-stem');
      location.href = stem + (n > 1 ? '-p' + n : '') + '.html';
    });
  });
  // The site's search. Its index files are scripts, loaded when a query
  // needs them, so that it works from file:// as over HTTP; every file a
  // step needs is asked for at once. The words and the matching are
  // window.vortelFind, which needs no page, so a test can run the page's
  // own code on a site's index files.
  var letters = /[\p{L}\p{Nd}]+/gu;
  var one = function (s) { return s.length === 1 || (s.length === 2 && s.codePointAt(0) > 0xffff); };
  // Simple case folding of one character: the small letter of its capital
  // (so that final sigma, sigma and capital sigma fold alike, as do the
  // micro sign and mu, long s and s), unless a side of that is more than
  // one character (sharp s and capital I with a dot stay themselves);
  // dotless i has none.
  var fold = function (c) {
    if (c === '\u0131') return c;
    var u = c.toUpperCase();
    if (!one(u)) u = c;
    var l = u.toLowerCase();
    return one(l) ? l : c;
  };
  // The words of a text: runs of letters and digits, in NFC, folded.
  var searchWords = function (text) {
    var seen = {}, out = [];
    (String(text).normalize('NFC').match(letters) || []).forEach(function (w) {
      var f = Array.from(w).map(fold).join('').normalize('NFC');
      if (!seen[f]) { seen[f] = true; out.push(f); }
    });
    return out;
  };
  var starts = function (word, prefix) { return word.lastIndexOf(prefix, 0) === 0; };
  var digit = [];
  'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'.split('').forEach(function (c, i) { digit[c.charCodeAt(0)] = i; });
  // Marks in has the files of one word's postings: "+" the files as rising
  // gaps, "-" the files without the word so, "*" a bitmap from a start.
  var mark = function (p, has) {
    var i = 1, n = p.length, r = -1, k;
    var next = function () { var v = 0, c; do { c = digit[p.charCodeAt(i++)]; v = v * 32 + (c & 31); } while (c & 32); return v; };
    if (p.charAt(0) === '+') {
      while (i < n) { r = r < 0 ? next() : r + next(); has[r] = 1; }
    } else if (p.charAt(0) === '-') {
      var from = 0;
      while (i < n) { r = r < 0 ? next() : r + next(); for (k = from; k < r; k++) has[k] = 1; from = r + 1; }
      for (k = from; k < has.length; k++) has[k] = 1;
    } else {
      var start = next();
      for (var at = start; i < n; at += 6) {
        var bits = digit[p.charCodeAt(i++)];
        for (k = 0; k < 6; k++) if (bits & (1 << k)) has[at + k] = 1;
      }
    }
  };
  var last = function (list, word) {
    var lo = 0, hi = list.length - 1, at = -1;
    while (lo <= hi) { var mid = (lo + hi) >> 1; if (list[mid] <= word) { at = mid; lo = mid + 1; } else { hi = mid - 1; } }
    return at;
  };
  // The files that hold a word beginning with prefix, one byte a record:
  // the prefix's own union when it has one (unless plain), else every word
  // of the shards that may hold words beginning so.
  var lookup = function (load, m, prefix, plain, used) {
    var has = new Uint8Array(m.records), p = last(m.prefixes, prefix), s = m.shards;
    if (!plain && p >= 0 && m.prefixes[p] === prefix) {
      used.unions++;
      return load('p', p).then(function (u) { mark(u[2], has); return has; });
    }
    var at = last(s, prefix), list = [];
    for (var i = Math.max(at, 0); i < s.length && (i === at || starts(s[i], prefix)); i++) list.push(i);
    return Promise.all(list.map(function (n) { return load('w', n); })).then(function (shards) {
      shards.forEach(function (shard) {
        shard.forEach(function (w) { if (starts(w[0], prefix)) mark(w[2], has); });
      });
      return has;
    });
  };
  // A query's files: those that match every word of it, in record order.
  // plain reads every word's own files even where a prefix has its union,
  // so a test can hold the two ways to each other; unions counts the
  // prefix files taken.
  var find = function (load, text, plain) {
    var query = searchWords(text), used = { unions: 0 };
    return load('m', 0).then(function (m) {
      return Promise.all(query.map(function (q) { return lookup(load, m, q, plain, used); })).then(function (sets) {
        var ids = [];
        if (sets.length) {
          for (var r = 0; r < m.records; r++) {
            var k = 0;
            while (k < sets.length && sets[k][r]) k++;
            if (k === sets.length) ids.push(r);
          }
        }
        return { manifest: m, query: query, ids: ids, unions: used.unions };
      });
    });
  };
  // Where index file n of a kind is, from the manifest m.
  var file = function (kind, n, m) {
    return kind === 'm' ? 'search.js' : kind + Math.floor(n / m.folder) + '/search-' + kind + n + '.js';
  };
  window.vortelFind = { words: searchWords, find: find, file: file };
  var form = document.querySelector('form.search');
  if (form) {
    form.hidden = false;
    var base = form.getAttribute('data-base'), out = document.getElementById('search-results');
    var loaded = {}, waiting = {};
    window.vortelSearch = function (kind, n, data) {
      var k = kind + n;
      loaded[k] = data;
      (waiting[k] || []).forEach(function (w) { w[0](data); });
      delete waiting[k];
    };
    var load = function (kind, n) {
      var k = kind + n;
      if (loaded[k]) return Promise.resolve(loaded[k]);
      return new Promise(function (resolve, reject) {
        if (waiting[k]) { waiting[k].push([resolve, reject]); return; }
        waiting[k] = [[resolve, reject]];
        var s = document.createElement('script');
        s.src = base + file(kind, n, loaded.m0);
        s.onerror = function () {
          (waiting[k] || []).forEach(function (w) { w[1](new Error('The search index cannot be read.')); });
          delete waiting[k];
        };
        document.head.appendChild(s);
      });
    };
    var record = function (m, id) {
      return load('r', Math.floor(id / m.chunk)).then(function (chunk) { return chunk[id % m.chunk]; });
    };
    var show = function (m, r) {
      var area = m.areas[r[0]], li = document.createElement('li'), a = document.createElement('a');
      a.className = 'r-name';
      // Through the permalink, which finds the row's page as the site is
      // when it is followed.
      a.href = base + area[3] + (r.length > 8 ? r[8] : encodeURIComponent(r[2]));
      a.textContent = r[2];
      var meta = document.createElement('span');
      meta.className = 'r-meta';
      meta.textContent = ' ' + area[0] + ' \u00b7 ' + r[4] + ' \u00b7 ' + r[5];
      meta.title = r[3].toLocaleString('en-US') + ' bytes';
      var desc = document.createElement('div');
      desc.textContent = r[6];
      li.appendChild(a); li.appendChild(meta); li.appendChild(desc);
      r[7].forEach(function (line) {
        var ext = document.createElement('div');
        ext.className = 'ext';
        ext.textContent = line;
        li.appendChild(ext);
      });
      return li;
    };
    var asked = 0;
    var run = function (text) {
      var ask = ++asked;
      // In the address, so that Back and a shared link bring it again.
      try {
        history.replaceState(history.state, '', location.pathname + (text ? '?q=' + encodeURIComponent(text) : '') + location.hash);
      } catch (e) { /* a browser that keeps file:// addresses as they are */ }
      out.hidden = false;
      if (!searchWords(text).length) { out.textContent = 'Type a word of a file\'s name or description.'; return; }
      out.textContent = 'Searching\u2026';
      find(load, text).then(function (found) {
        if (ask !== asked) return;
        var m = found.manifest, ids = found.ids, shown = 0;
        var list = document.createElement('ol'), head = document.createElement('p'), more = document.createElement('button');
        var n = function (x) { return x.toLocaleString('en-US'); };
        more.type = 'button';
        more.textContent = 'More results';
        head.textContent = ids.length === 0 ? 'No file matches "' + text + '".'
          : n(ids.length) + (ids.length === 1 ? ' file matches "' : ' files match "') + text + '".';
        out.textContent = '';
        out.appendChild(head); out.appendChild(list);
        // Twenty at a time, their record files asked for together.
        var page = function () {
          more.disabled = true;
          var want = ids.slice(shown, shown + 20);
          return Promise.all(want.map(function (id) { return record(m, id); })).then(function (records) {
            if (ask !== asked) return;
            records.forEach(function (r) { list.appendChild(show(m, r)); });
            shown += records.length;
            more.disabled = false;
            if (shown < ids.length) out.appendChild(more); else if (more.parentNode) out.removeChild(more);
          });
        };
        more.addEventListener('click', function () { page().catch(function (e) { out.textContent = e.message; }); });
        return page();
      }).catch(function (e) { if (ask === asked) out.textContent = e.message; });
    };
    form.addEventListener('submit', function (e) {
      e.preventDefault();
      run(form.elements.q.value);
    });
    // The query of the address (a shared link, or Back): one that is not
    // well-formed is passed over.
    var given = /[?&]q=([^&#]*)/.exec(location.search), q = null;
    if (given) {
      try { q = decodeURIComponent(given[1].replace(/\+/g, ' ')); } catch (e) { q = null; }
    }
    if (q) {
      form.elements.q.value = q;
      run(q);
    }
  }
  function key(row, i, numeric) {
    var cell = row.cells[i], k = cell.getAttribute('data-key');
    if (k === null) k = cell.textContent;
    return numeric ? parseFloat(k) : k;
  }
  Array.prototype.forEach.call(document.querySelectorAll('table.files th[data-sort]'), function (th) {
    // A button in the header cell, which keyboards and readers know.
    var button = document.createElement('button');
    button.type = 'button';
    while (th.firstChild) button.appendChild(th.firstChild);
    th.appendChild(button);
    function sort() {
      var table = th.closest('table'), body = table.tBodies[0], i = th.cellIndex;
      var numeric = th.getAttribute('data-sort') === 'number';
      var up = th.getAttribute('aria-sort') !== 'ascending';
      Array.prototype.forEach.call(table.querySelectorAll('th[aria-sort]'), function (o) { o.removeAttribute('aria-sort'); });
      th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a, i, numeric), y = key(b, i, numeric);
        var c = numeric ? x - y : x.localeCompare(y);
        return up ? c : -c;
      });
      var sorted = document.createDocumentFragment();
      rows.forEach(function (r) { sorted.appendChild(r); });
      body.appendChild(sorted);
    }
    button.addEventListener('click', sort);
  });
})();
)js";

}  // namespace vortel::listing::html
