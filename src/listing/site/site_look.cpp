// The site's own files beside its pages: the style that shows the feed as
// a page in a browser, the page that finds a file's row by its permalink,
// and a collection's search across its boards.
#include <string_view>

#include "listing/site/site_parts.h"

namespace vortel::listing::site {

// Holds the texts of the feed's stylesheet, the permalink script and the collection's search. The
// permalink script turns a row's position into its page: at 100 rows a page, position 250 gives
// floor(2.5) + 1 = 3, so "-p3.html", which must match PageFileName. The collection script stops at
// once unless window.vortelFind is already set. It queries up to 32 boards together, loads index
// files as script elements matched by data-file, and drops an overtaken query's answer by
// comparing ask with asked. Results are put in as textContent, so names and descriptions are not
// read as markup.
const std::string_view kFeedStyle = R"xsl(
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:a="http://www.w3.org/2005/Atom">
<xsl:output method="html" encoding="utf-8"/>
<xsl:template match="/a:feed">
<html lang="en">
<head><meta charset="utf-8"/><meta name="viewport" content="width=device-width, initial-scale=1"/>
<title><xsl:value-of select="a:title"/></title>
<style>body{margin:0 auto;max-width:60rem;padding:1rem;font:15px/1.45 system-ui,sans-serif}li{margin:.5rem 0}.meta{color:#5b6474}</style>
</head>
<body>
<h1><xsl:value-of select="a:title"/></h1>
<p>This is a feed: give its address to a feed reader to be told of new files. <a href="{a:link[@rel='alternate']/@href}">The listing</a>.</p>
<ol>
<xsl:for-each select="a:entry">
<li><a href="{a:link[@rel='alternate']/@href}"><xsl:value-of select="a:title"/></a>
<span class="meta"><xsl:text> </xsl:text><xsl:value-of select="a:category/@term"/></span>
<div><xsl:value-of select="a:summary"/></div></li>
</xsl:for-each>
</ol>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
)xsl";

// The fragment is FOLDER/ID; the area's names, in the order of its rows,
// say which page the row is on.
const std::string_view kPermalinkScript = R"js(
(function () {
  var out = document.getElementById('found');
  var at = location.hash.slice(1), slash = at.indexOf('/');
  var folder = slash > 0 ? at.slice(0, slash) : '', id = at.slice(slash + 1);
  if (!/^[a-z0-9-]+$/.test(folder)) { out.textContent = 'This address names no file.'; return; }
  window.vortelNames = function (perPage, names) {
    var i = names.indexOf(id);
    if (i < 0) { out.textContent = 'This file is no longer listed.'; return; }
    var page = Math.floor(i / perPage) + 1;
    location.replace(folder + '/' + folder + (page > 1 ? '-p' + page : '') + '.html#' + id);
  };
  var s = document.createElement('script');
  s.src = folder + '/names.js';
  s.onerror = function () { out.textContent = 'This file is no longer listed.'; };
  document.head.appendChild(s);
})();
)js";

// A collection's search asks each board's own index in turn, so that
// making the collection never holds more than one board's words; a
// board's answer is its own search's, so the whole is exact. It follows
// the pages' script, whose vortelFind it drives.
const std::string_view kCollectionScript = R"js(
(function () {
  var find = window.vortelFind;
  if (!find) return;
  // Boards asked at once: enough to keep the loads going, few enough that
  // only some boards' index files are held at a time.
  var atOnce = 32;
  // The boards' files that hold a query's files, in the boards' order:
  // get(path) gives an index file's data; each(done, boards) is told as
  // boards answer.
  var across = function (get, text, plain, each) {
    return get('search.js').then(function (c) {
      var boards = c.boards, found = new Array(boards.length), next = 0, done = 0, unions = 0;
      var ask = function (b) {
        var board = boards[b], base = board[0] + '/' + board[2] + '/', m = board[3], cache = {};
        // The board's manifest is in search.js, unless it was too large.
        if (m) cache[base + find.file('m', 0, m)] = Promise.resolve(m);
        var load = function (kind, n) {
          var path = base + find.file(kind, n, m);
          if (!cache[path]) {
            cache[path] = get(path).then(function (d) { if (kind === 'm') m = d; return d; });
          }
          return cache[path];
        };
        return find.find(load, text, plain).then(function (f) {
          found[b] = { board: board, manifest: f.manifest, ids: f.ids };
          unions += f.unions;
          done++;
          if (each) each(done, boards.length);
        });
      };
      var worker = function () {
        if (next >= boards.length) return Promise.resolve();
        return ask(next++).then(worker);
      };
      var workers = [];
      for (var w = 0; w < Math.min(atOnce, boards.length); w++) workers.push(worker());
      return Promise.all(workers).then(function () {
        var count = 0, where = 0;
        found.forEach(function (f) { count += f.ids.length; if (f.ids.length) where++; });
        return { boards: boards, found: found, count: count, where: where, unions: unions, query: find.words(text) };
      });
    });
  };
  find.across = across;
  var form = document.querySelector('form.across');
  if (!form) return;
  form.hidden = false;
  var out = document.getElementById('search-results');
  // Every index file is a script that calls vortelSearch; the one running
  // says by its data-file which file it is.
  var waiting = {};
  window.vortelSearch = function (kind, n, data) {
    var s = document.currentScript, k = s && s.getAttribute('data-file');
    (waiting[k] || []).forEach(function (w) { w[0](data); });
    delete waiting[k];
    if (s && s.parentNode) s.parentNode.removeChild(s);
  };
  var get = function (path) {
    return new Promise(function (resolve, reject) {
      if (waiting[path]) { waiting[path].push([resolve, reject]); return; }
      waiting[path] = [[resolve, reject]];
      var s = document.createElement('script');
      s.src = path;
      s.setAttribute('data-file', path);
      s.onerror = function () {
        (waiting[path] || []).forEach(function (w) { w[1](new Error('The search index of ' + path + ' cannot be read.')); });
        delete waiting[path];
      };
      document.head.appendChild(s);
    });
  };
  var n = function (x) { return x.toLocaleString('en-US'); };
  var show = function (f, r) {
    var board = f.board, area = f.manifest.areas[r[0]];
    var li = document.createElement('li'), a = document.createElement('a');
    a.className = 'r-name';
    // The board's permalink, which finds the row's page as the board's
    // site is when it is followed.
    a.href = board[0] + '/' + area[3].replace(/^\.\.\//, '') + (r.length > 8 ? r[8] : encodeURIComponent(r[2]));
    a.textContent = r[2];
    var meta = document.createElement('span');
    meta.className = 'r-meta';
    meta.textContent = ' ' + r[4] + ' \u00b7 ' + r[5];
    meta.title = r[3].toLocaleString('en-US') + ' bytes';
    var where = document.createElement('div');
    where.className = 'r-where';
    where.textContent = board[1] + ' \u203a ' + area[0];
    var desc = document.createElement('div');
    desc.textContent = r[6];
    li.appendChild(a); li.appendChild(meta); li.appendChild(where); li.appendChild(desc);
    r[7].forEach(function (line) {
      var ext = document.createElement('div');
      ext.className = 'ext';
      ext.textContent = line;
      li.appendChild(ext);
    });
    return li;
  };
  var records = {};
  var record = function (f, id) {
    var m = f.manifest, path = f.board[0] + '/' + f.board[2] + '/' + find.file('r', Math.floor(id / m.chunk), m);
    if (!records[path]) records[path] = get(path);
    return records[path].then(function (chunk) { return chunk[id % m.chunk]; });
  };
  var asked = 0;
  var run = function (text) {
    var ask = ++asked;
    try {
      history.replaceState(history.state, '', location.pathname + (text ? '?q=' + encodeURIComponent(text) : '') + location.hash);
    } catch (e) { /* a browser that keeps file:// addresses as they are */ }
    out.hidden = false;
    records = {};
    if (!find.words(text).length) { out.textContent = 'Type a word of a file\'s name or description.'; return; }
    out.textContent = 'Searching\u2026';
    // Told a few times a second: each telling lays out the page again,
    // and an index of 10,000 boards is a long table.
    var told = Date.now();
    across(get, text, false, function (done, all) {
      if (ask !== asked || Date.now() - told < 250) return;
      told = Date.now();
      out.textContent = 'Searching\u2026 ' + n(done) + ' of ' + n(all) + ' boards';
    }).then(function (found) {
      if (ask !== asked) return;
      var list = document.createElement('ol'), head = document.createElement('p'), more = document.createElement('button');
      var at = 0, within = 0, shown = 0;
      more.type = 'button';
      more.textContent = 'More results';
      head.textContent = found.count === 0 ? 'No file matches "' + text + '".'
        : n(found.count) + (found.count === 1 ? ' file matches "' : ' files match "') + text + '" in ' +
          n(found.where) + (found.where === 1 ? ' board.' : ' boards.');
      out.textContent = '';
      out.appendChild(head); out.appendChild(list);
      // Twenty at a time, in the boards' order, their record files asked
      // for together.
      var page = function () {
        more.disabled = true;
        var want = [];
        while (want.length < 20 && at < found.found.length) {
          var f = found.found[at];
          if (within < f.ids.length) { want.push([f, f.ids[within++]]); } else { at++; within = 0; }
        }
        return Promise.all(want.map(function (w) { return record(w[0], w[1]); })).then(function (rs) {
          if (ask !== asked) return;
          rs.forEach(function (r, i) { list.appendChild(show(want[i][0], r)); });
          shown += rs.length;
          more.disabled = false;
          if (shown < found.count) out.appendChild(more); else if (more.parentNode) out.removeChild(more);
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
  var given = /[?&]q=([^&#]*)/.exec(location.search), q = null;
  if (given) {
    try { q = decodeURIComponent(given[1].replace(/\+/g, ' ')); } catch (e) { q = null; }
  }
  if (q) {
    form.elements.q.value = q;
    run(q);
  }
})();
)js";

// The collection's search box and its results, beside the pages' style.
const std::string_view kCollectionStyle = R"css(
form.across{display:flex;flex-wrap:wrap;gap:.4rem;align-items:center;margin:.3rem 0 .8rem}
form.across input{flex:1 1 12rem;max-width:28rem;font:inherit;padding:.25rem .4rem}
.search-results .r-where{color:var(--muted);font-size:.9em}
table.boards{width:100%;border-collapse:collapse}
table.boards th,table.boards td{padding:.3rem .5rem;text-align:left;vertical-align:top;border-bottom:1px solid var(--line)}
table.boards td{overflow-wrap:anywhere}
table.boards td:nth-child(2),table.boards td:nth-child(3),table.boards td:nth-child(4){white-space:nowrap}
@media (max-width:40rem){
table.boards,table.boards tbody,table.boards tr,table.boards td{display:block}
table.boards thead{display:none}
table.boards tr{display:flex;flex-wrap:wrap;column-gap:.8rem;padding:.45rem 0;border-bottom:1px solid var(--line)}
table.boards td{border:0;padding:0}
table.boards td:first-child{flex:1 1 100%;font-weight:600}
table.boards td:nth-child(2)::before{content:"Files: ";color:var(--muted)}
table.boards td:nth-child(3)::before{content:"Areas: ";color:var(--muted)}
table.boards td:nth-child(4)::before{content:"Newest: ";color:var(--muted)}
table.boards td:nth-child(5){flex:1 1 100%;color:var(--muted)}
table.boards td:nth-child(5):empty{display:none}
}
)css";

}  // namespace vortel::listing::site
