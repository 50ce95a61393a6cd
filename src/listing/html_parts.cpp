#include "listing/html_parts.h"

#include <charconv>
#include <cstring>

#include "listing/document_text.h"
#include "support/settings.h"
#include "support/text.h"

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
form.search{display:flex;flex-wrap:wrap;gap:.4rem;align-items:center;margin:.3rem 0 .8rem}
form.search input{flex:1 1 12rem;max-width:28rem;font:inherit;padding:.25rem .4rem}
.search-results{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:.6rem 1rem;margin:0 0 1rem}
.search-results ol{margin:.3rem 0;padding-left:1.4rem}
.search-results li{padding:.2rem 0}
.search-results .r-meta{color:var(--muted);font-size:.9em}
.search-results .r-name{font-family:"DejaVu Sans Mono",Menlo,Consolas,monospace}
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
  // The site's search: its index files are scripts, loaded when a query
  // needs them, so that it works from file:// as over HTTP.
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
        s.src = base + (kind === 'm' ? 'search.js' : 'search-' + kind + n + '.js');
        s.onerror = function () {
          (waiting[k] || []).forEach(function (w) { w[1](new Error('The search index cannot be read.')); });
          delete waiting[k];
        };
        document.head.appendChild(s);
      });
    };
    var words = function (text) { return text.toLowerCase().split(/[^0-9a-z]+/).filter(Boolean); };
    var starts = function (word, prefix) { return word.lastIndexOf(prefix, 0) === 0; };
    // The files that hold a word beginning with prefix: from the shards
    // whose words may begin so, four at most.
    var lookup = function (m, prefix) {
      var s = m.shards, lo = 0, hi = s.length - 1, at = 0;
      if (!s.length) return Promise.resolve({ ids: [], count: 0, some: false });
      while (lo <= hi) { var mid = (lo + hi) >> 1; if (s[mid] <= prefix) { at = mid; lo = mid + 1; } else { hi = mid - 1; } }
      var list = [at];
      for (var i = at + 1; i < s.length && starts(s[i], prefix); i++) list.push(i);
      return Promise.all(list.slice(0, 4).map(function (n) { return load('w', n); })).then(function (shards) {
        var ids = {}, count = 0, some = list.length > 4;
        shards.forEach(function (shard) {
          shard.forEach(function (w) {
            if (!starts(w[0], prefix)) return;
            count += w[1];
            if (w[1] > w[2].length) some = true;
            w[2].forEach(function (id) { ids[id] = true; });
          });
        });
        return { ids: Object.keys(ids).map(Number).sort(function (a, b) { return a - b; }), count: count, some: some };
      });
    };
    var record = function (m, id) {
      return load('r', Math.floor(id / m.chunk)).then(function (chunk) { return chunk[id % m.chunk]; });
    };
    var holdsAll = function (r, query) {
      var own = words(r[2] + ' ' + r[6] + ' ' + r[7]);
      return query.every(function (q) { return own.some(function (w) { return starts(w, q); }); });
    };
    var show = function (m, r) {
      var area = m.areas[r[0]], li = document.createElement('li'), a = document.createElement('a');
      a.className = 'r-name';
      a.href = base + area[2] + (r[1] > 1 ? '-p' + r[1] : '') + '.html#' + encodeURIComponent(r[2]);
      a.textContent = r[2];
      var meta = document.createElement('span');
      meta.className = 'r-meta';
      meta.textContent = ' ' + area[0] + ' \u00b7 ' + r[4] + ' \u00b7 ' + r[5];
      meta.title = r[3].toLocaleString('en-US') + ' bytes';
      var desc = document.createElement('div');
      desc.textContent = r[6] + (r[7] ? ' ' + r[7] : '');
      li.appendChild(a); li.appendChild(meta); li.appendChild(desc);
      return li;
    };
    var run = function (text) {
      var query = words(text);
      out.hidden = false;
      out.textContent = query.length ? 'Searching\u2026' : 'Type a word of a file\'s name or description.';
      if (!query.length) return;
      load('m', 0).then(function (m) {
        return Promise.all(query.map(function (q) { return lookup(m, q); })).then(function (found) {
          // The word held by the fewest files leads; each of its files is
          // checked for the others.
          var lead = found.reduce(function (a, b) { return b.count < a.count ? b : a; });
          var list = document.createElement('ol'), shown = 0, next = 0;
          var head = document.createElement('p'), more = document.createElement('button');
          more.type = 'button';
          more.textContent = 'More results';
          out.textContent = '';
          out.appendChild(head); out.appendChild(list);
          var tell = function () {
            var done = next >= lead.ids.length, n = function (x) { return x.toLocaleString('en-US'); };
            var files = function (x) { return n(x) + (x === 1 ? ' file' : ' files'); };
            if (done && shown === 0) head.textContent = 'No file matches "' + text + '".';
            else if (done && !lead.some) head.textContent = files(shown) + (shown === 1 ? ' matches "' : ' match "') + text + '".';
            else if (query.length === 1) head.textContent = files(lead.count) + ' match "' + text + '"; the first ' + n(shown) + ' are shown.';
            else head.textContent = 'The first ' + files(shown) + ' that match "' + text + '" are shown.';
          };
          var page = function () {
            var want = shown + 20;
            var step = function () {
              if (shown >= want || next >= lead.ids.length) {
                tell();
                if (next < lead.ids.length) out.appendChild(more); else if (more.parentNode) out.removeChild(more);
                return;
              }
              return record(m, lead.ids[next++]).then(function (r) {
                if (r && holdsAll(r, query)) { list.appendChild(show(m, r)); shown++; }
                return step();
              });
            };
            return step();
          };
          more.addEventListener('click', page);
          return page();
        });
      }).catch(function (e) { out.textContent = e.message; });
    };
    form.addEventListener('submit', function (e) {
      e.preventDefault();
      run(form.elements.q.value);
    });
    var asked = /[?&]q=([^&#]*)/.exec(location.search);
    if (asked) {
      form.elements.q.value = decodeURIComponent(asked[1].replace(/\+/g, ' '));
      run(form.elements.q.value);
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

std::string PageStart(std::string_view title, std::string_view stylesheet) {
  std::string page =
      "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"";
  page += settings::kProgramName;
  page += " ";
  page += settings::kVersion;
  page += "\">\n<title>";
  page += title;
  page += "</title>\n";
  if (stylesheet.empty()) {
    page += "<style>";
    page += kStyle;
    page += "</style>\n";
  } else {
    page += "<link rel=\"stylesheet\" href=\"";
    page += stylesheet;
    page += "\">\n";
  }
  page += "</head>\n<body>\n";
  return page;
}

std::string HeadingNotes(std::string_view compiled, std::string_view narrowing) {
  std::string notes = "<p class=\"compiled\">";
  notes += compiled;
  notes += "</p>\n";
  if (!narrowing.empty()) {
    notes += "<p class=\"narrowed\">";
    notes += narrowing;
    notes += "</p>\n";
  }
  return notes;
}

std::string TableStart(std::string_view headingId, bool checkDisk) {
  std::string table = "<div class=\"table-wrap\">\n<table class=\"files\" aria-labelledby=\"";
  table += headingId;
  table +=
      "\">\n<thead><tr><th scope=\"col\" class=\"c-name\" data-sort=\"text\">File name</th>"
      "<th scope=\"col\" class=\"c-mark\" data-sort=\"text\" title=\"Status mark\">St</th>"
      "<th scope=\"col\" class=\"c-size\" data-sort=\"number\">Size</th>"
      "<th scope=\"col\" class=\"c-date\" data-sort=\"text\">Date</th>"
      "<th scope=\"col\" class=\"c-desc\" data-sort=\"text\">Description</th>";
  if (checkDisk) table += "<th scope=\"col\" class=\"c-disk\" data-sort=\"text\">On disk</th>";
  table += "</tr></thead>\n<tbody>\n";
  return table;
}

std::string MarksNote() {
  return "<p class=\"marks\">In the St column, + and * are the board's two status marks for a file "
         "(its plus and its star); the board's header says what each means here.</p>\n";
}

std::string SearchBox(std::string_view base) {
  std::string box = "<form class=\"search\" role=\"search\" hidden data-base=\"";
  box += base;
  box +=
      "\"><label for=\"search-words\">Search the files</label> <input id=\"search-words\" type=\"search\" "
      "name=\"q\" autocomplete=\"off\"> <button type=\"submit\">Search</button></form>\n"
      "<section id=\"search-results\" class=\"search-results\" aria-live=\"polite\" aria-label=\"Search results\" "
      "hidden></section>\n";
  return box;
}

bool AreaUrlPath(std::string_view dosFolder, std::string& path) {
  path.clear();
  if (dosFolder.size() >= 2 && dosFolder[1] == ':') dosFolder.remove_prefix(2);
  for (const char ch : dosFolder) {
    const char c = ch == '\\' ? '/' : ch;
    if (c == '/' && (path.empty() || path.back() == '/')) continue;
    path += c;
  }
  if (!path.empty() && path.back() != '/') path += '/';
  return path != "../" && path.rfind("../", 0) != 0 && path.find("/../") == std::string::npos;
}

std::size_t FileRowRoom(const DiskFile* disk, const RowLinks& links) {
  namespace field = searchlight::file_field;
  constexpr std::size_t kTexts =
      field::kNameCapacity + field::kDescriptionCapacity + field::kExtended1Capacity + field::kExtended2Capacity;
  // The tags and numbers are well under 512 bytes, the size column 255 at
  // most; the name may be written three times (id, link and text).
  std::size_t room = 512 + 255 + kTexts * kMaxEscapedByte + 2 * field::kNameCapacity * kMaxEscapedByte;
  room += 8 * links.linkBase.size() + 3 * links.areaPath.size();
  if (disk != nullptr) room += 3 * disk->boardPath.size();
  return room;
}

char* PutFileRow(char* at, const searchlight::FileRecord& file, double /*sizeKb*/, const DiskFile* disk,
                 const RowLinks& links) {
  // A file the host could not look for is not marked missing: it may be there.
  at = PutText(at, disk != nullptr && !disk->found && !disk->unknown ? "<tr class=\"missing\"" : "<tr");
  if (links.rowIds) {
    at = PutText(at, " id=\"");
    at = PutHtmlCp437(at, file.fileName());
    *at++ = '"';
  }
  at = PutText(at, "><td class=\"c-name\">");
  const bool onDisk = disk != nullptr && disk->found && !disk->boardPath.empty();
  if (!links.linkBase.empty() && (onDisk || (disk == nullptr && links.areaHasPath))) {
    at = PutText(at, "<a href=\"");
    at = PutHtmlText(at, links.linkBase);
    if (onDisk) {
      at = PutPercentEncodedPath(at, disk->boardPath);
    } else {
      at = PutPercentEncodedPath(at, links.areaPath);
      at = PutPercentEncodedPath(at, DecodeCp437(file.fileName()));
    }
    at = PutText(at, "\">");
    at = PutHtmlCp437(at, file.fileName());
    at = PutText(at, "</a>");
  } else {
    at = PutHtmlCp437(at, file.fileName());
  }
  at = PutText(at, "</td><td class=\"c-mark\">");
  at = PutText(at, StatusMark(file));
  // The exact bytes for sorting and in the title, the size for people.
  const std::int64_t bytes = static_cast<std::int64_t>(file.fileSize()) * 128;
  char digits[24];
  const std::string_view exact(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, bytes).ptr - digits));
  at = PutText(at, "</td><td class=\"c-size\" data-key=\"");
  at = PutText(at, exact);
  at = PutText(at, "\" title=\"");
  at = PutGroupedDigits(at, exact);
  at = PutText(at, " bytes\">");
  at = PutHumanSize(at, static_cast<double>(bytes));
  at = PutText(at, "</td><td class=\"c-date\">");
  at = PutIsoDate(at, file.fileDate());
  at = PutText(at, "</td><td class=\"c-desc\">");
  at = PutHtmlCp437(at, file.description());
  // The stored extended lines, blanks trimmed, the non-empty ones joined
  // with one blank, as the reformatted listing joins them.
  bool first = true;
  for (const std::string_view stored : {file.extendedLine1(), file.extendedLine2()}) {
    const std::string_view line = TrimView(stored);
    if (line.empty()) continue;
    at = PutText(at, first ? "<div class=\"ext\">" : " ");
    at = PutHtmlCp437(at, line);
    first = false;
  }
  if (!first) at = PutText(at, "</div>");
  at = PutText(at, "</td>");
  if (disk != nullptr) {
    at = PutText(at, disk->found     ? "<td class=\"c-disk\">yes</td>"
                     : disk->unknown ? "<td class=\"c-disk\">?</td>"
                                     : "<td class=\"c-disk\">no</td>");
  }
  return PutText(at, "</tr>\n");
}

std::string TableEnd(std::string_view footLine, bool checkDisk) {
  std::string end = "</tbody>\n<tfoot><tr><td colspan=\"";
  end += checkDisk ? "6" : "5";
  end += "\">";
  end += footLine;
  end += "</td></tr></tfoot>\n</table>\n</div>\n";
  return end;
}

std::string TotalSentence(std::int64_t fileCount, double totalKb) {
  const std::string bytes = ByteNumber(totalKb);
  return GroupedNumber(static_cast<std::int32_t>(fileCount)) + (fileCount == 1 ? " file, " : " files, ") +
         "<span class=\"bytes\" data-bytes=\"" + bytes + "\" title=\"" + GroupedDigits(bytes) + " bytes\">" +
         HumanSize(totalKb * 1024.0) + "</span>";
}

std::string ContentsItem(std::string_view href, std::string_view name, std::string_view description,
                         std::string_view count, std::string_view within) {
  std::string item = "<li><a href=\"";
  item += href;
  item += "\">";
  item += name;
  item += "</a> <span class=\"toc-desc\">";
  item += description;
  item += "</span> <span class=\"toc-count\">(";
  item += count;
  item += ")</span>";
  item += within;
  item += "</li>\n";
  return item;
}

std::string IncompleteNotice(const RunStop& stop) {
  return "<div class=\"incomplete\" role=\"alert\"><strong>This listing is incomplete.</strong> "
         "It stopped with error " +
         std::to_string(stop.exitCode) + ": " + HtmlText(Describe(stop)) + "</div>\n";
}

std::string PassedOverNotice(const std::vector<PassedOverArea>& passedOver) {
  if (passedOver.empty()) return {};
  std::string notice = "<div class=\"incomplete\" role=\"alert\"><strong>This listing is incomplete: " +
                       std::to_string(passedOver.size()) +
                       (passedOver.size() == 1 ? " area" : " areas") + " could not be read.</strong>\n<ul>\n";
  for (const PassedOverArea& area : passedOver) {
    notice += "<li>" + HtmlText(area.name) + ": " + HtmlText(area.message) + "</li>\n";
  }
  return notice + "</ul></div>\n";
}

std::string PageEnd(std::string_view scriptFile, bool withScript) {
  std::string page = "<footer>\n<p>";
  page += HtmlText(settings::kCreatedUsingLine);
  page += "</p>\n<p>";
  page += HtmlText(settings::kClosingNotice);
  page += "</p>\n</footer>\n";
  if (withScript) {
    if (scriptFile.empty()) {
      page += "<script>";
      page += kScript;
      page += "</script>\n";
    } else {
      page += "<script src=\"";
      page += scriptFile;
      page += "\"></script>\n";
    }
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace vortel::listing::html
