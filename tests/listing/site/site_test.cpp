// The site rendering: its index and pages byte for byte on a small board,
// safe and unique page names, pages of at most --page-size files with their
// links, the same files and totals as the text listing, an index that says
// when the run stopped, files in the folder that are not the site's left as
// they are, rebuilds that never show a reader half a site, and the feed of
// the newest files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sanitized.h"
#include "fixtures/sl2_writer.h"
#include "run/in_process_run.h"

namespace vortel::weblisting {
namespace {

using fixtures::FileSpec;
using test::Area;
using test::RunInProcess;
using test::WriteBoard;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The page without the blanks a pager keeps for what the area's end tells.
std::string WithoutPadding(const std::string& page) {
  return std::regex_replace(page, std::regex(" +</nav>"), "</nav>");
}

// A total as the pages show it: the count, the size for people, the bytes.
std::string Total(const std::string& files, const std::string& bytes, const std::string& grouped,
                  const std::string& human) {
  return files + ", <span class=\"bytes\" data-bytes=\"" + bytes + "\" title=\"" + grouped +
         " bytes\">" + human + "</span>";
}

// The search box, hidden until the script shows it.
std::string SearchBox(const std::string& base) {
  return "<form class=\"search\" role=\"search\" hidden data-base=\"" + base +
         "\"><label for=\"search-words\">Search the files</label> <input id=\"search-words\" "
         "type=\"search\" "
         "name=\"q\" autocomplete=\"off\"> <button type=\"submit\">Search</button></form>\n"
         "<section id=\"search-results\" class=\"search-results\" aria-live=\"polite\" "
         "aria-label=\"Search "
         "results\" hidden></section>\n";
}

// The names of a site's files that carry their content's hash.
struct HashedNames {
  std::string css, js, xsl, search;
};
HashedNames HashedIn(const std::string& site) {
  HashedNames names;
  const std::regex css("vortel-[0-9a-f]{16}\\.css"), js("vortel-[0-9a-f]{16}\\.js"),
      xsl("vortel-feed-[0-9a-f]{16}\\.xsl"), search("search-[0-9a-f]{16}");
  for (const std::string& name : fixtures::NamesIn(site)) {
    if (std::regex_match(name, css)) names.css = name;
    if (std::regex_match(name, js)) names.js = name;
    if (std::regex_match(name, xsl)) names.xsl = name;
    if (std::regex_match(name, search)) names.search = name;
  }
  return names;
}

// The search index the site's index uses.
std::string SearchOfIndex(const std::string& site) {
  const std::string index = fixtures::ReadFileBytes(site + "/index.html");
  const std::size_t at = index.find("data-base=\"") + 11;
  return index.substr(at, index.find('/', at) - at);
}

// The names in folder, without those that carry a hash.
std::vector<std::string> PlainNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  const std::regex hashed(".*-[0-9a-f]{16}(\\..*)?");
  for (const std::string& name : fixtures::NamesIn(folder)) {
    if (!std::regex_match(name, hashed)) names.push_back(name);
  }
  return names;
}

std::vector<Area> TwoAreas() {
  FileSpec doom{.fileName = "DOOM19S.ZIP",
                .description = "DOOM <shareware>",
                .fileSize = 18708,
                .year = 95,
                .month = 2,
                .day = 1};
  FileSpec keen{.fileName = "KEEN4.ZIP", .description = "Commander Keen 4", .fileSize = 2704};
  keen.plus = true;
  FileSpec note{.fileName = "READ.ME",
                .description = "\"Quoted\" \x10",
                .fileSize = 9,
                .year = 126,
                .month = 12,
                .day = 18};
  note.extendedLine1 = "  first ";
  note.extendedLine2 = "second";
  return {{{"GAMES", "games/", "Games", 10}, {doom, keen}},
          {{"TEXTS", "texts/", "Texts \xCD", 20}, {note}}};
}

const std::string kPageTop =
    "<!DOCTYPE html>\n"
    "<!-- Made by vortel with its site option, which replaces it when it makes the site again. "
    "-->\n"
    "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"vortel 3.1\">\n";
const std::string kFooter =
    "<footer>\n<p>This listing was created using VORTEL 3.1</p>\n"
    "<p>Quobba Software - free to copy, use and share</p>\n</footer>\n";
const std::string kCompiled =
    "<p class=\"compiled\">Compiled on Tuesday, December 22, 2026 at 9:05 pm.</p>\n";
const std::string kMarks =
    "<p class=\"marks\">In the St column, + and * are the board's two status marks for a file "
    "(its plus and its star); the board's header says what each means here.</p>\n";
const std::string kTableHead =
    "<thead><tr><th scope=\"col\" class=\"c-name\" data-sort=\"text\">File name</th>"
    "<th scope=\"col\" class=\"c-mark\" data-sort=\"text\" title=\"Status mark\">St</th>"
    "<th scope=\"col\" class=\"c-size\" data-sort=\"number\">Size</th>"
    "<th scope=\"col\" class=\"c-date\" data-sort=\"text\">Date</th>"
    "<th scope=\"col\" class=\"c-desc\" data-sort=\"text\">Description</th>"
    "<th scope=\"col\" class=\"c-disk\" data-sort=\"text\">On disk</th></tr></thead>\n";

TEST(Site, SmallBoardIndexAndPageAsWritten) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  board.Write("VORTEL.HDR", "Hi <b>\r\n");
  const test::InProcessRun run = RunInProcess(board, {"--site=public"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const HashedNames hashed = HashedIn(board / "public");
  EXPECT_EQ(PlainNamesIn(board / "public"),
            (std::vector<std::string>{"file.html", "games", "index.html", "new.xml", "texts",
                                      "vortel.lock"}));
  ASSERT_NE(hashed.css, "");
  ASSERT_NE(hashed.js, "");
  ASSERT_NE(hashed.xsl, "");
  ASSERT_NE(hashed.search, "");
  EXPECT_EQ(fixtures::NamesIn(board / "public/games"),
            (std::vector<std::string>{"games.html", "names.js"}));
  EXPECT_EQ(fixtures::NamesIn(board / ("public/" + hashed.search)),
            (std::vector<std::string>{"r0", "search.js", "w0"}));
  EXPECT_EQ(fixtures::NamesIn(board / ("public/" + hashed.search + "/r0")),
            (std::vector<std::string>{"search-r0.js"}));
  EXPECT_EQ(fixtures::ReadFileBytes(board / "public/index.html"),
            kPageTop +
                "<title>File listing, Tuesday, December 22, 2026</title>\n"
                "<link rel=\"stylesheet\" href=\"" +
                hashed.css +
                "\">\n"
                "<meta name=\"vortel-files\" content=\"" +
                hashed.css + " " + hashed.js + " " + hashed.xsl + " " + hashed.search +
                "\">\n"
                "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new.xml\" "
                "title=\"File listing: new files\">\n</head>\n<body>\n"
                "<header>\n<h1>File listing</h1>\n" +
                kCompiled +
                "<p class=\"feed\"><a href=\"new.xml\" type=\"application/atom+xml\">New files "
                "(Atom feed)</a></p>\n" +
                SearchBox(hashed.search + "/") +
                "<pre class=\"board-header\" tabindex=\"0\">Hi &lt;b&gt;</pre>\n"
                "</header>\n"
                "<main id=\"files\">\n"
                "<nav class=\"toc\" aria-label=\"File areas\">\n<h2>File areas</h2>\n<ol>\n"
                "<li><a href=\"games/games.html\">GAMES</a> <span "
                "class=\"toc-desc\">Games</span> "
                "<span class=\"toc-count\">(" +
                Total("2 files", "2740736", "2,740,736", "2.6 MB") +
                ")</span></li>\n"
                "<li><a href=\"texts/texts.html\">TEXTS</a> <span "
                "class=\"toc-desc\">Texts ═</span> "
                "<span class=\"toc-count\">(" +
                Total("1 file", "1152", "1,152", "1.1 KB") +
                ")</span></li>\n"
                "</ol>\n</nav>\n"
                "<p class=\"grand-total\">Listing contains " +
                Total("3 files", "2741888", "2,741,888", "2.6 MB") +
                ".</p>\n"
                "</main>\n" +
                kFooter + "<script src=\"" + hashed.js + "\"></script>\n</body>\n</html>\n");
  EXPECT_EQ(
      WithoutPadding(fixtures::ReadFileBytes(board / "public/texts/texts.html")),
      kPageTop +
          "<title>TEXTS Texts ═ - File listing</title>\n"
          "<link rel=\"stylesheet\" href=\"../" +
          hashed.css +
          "\">\n</head>\n<body>\n"
          "<header>\n"
          "<nav class=\"pager\" aria-label=\"Pages, top\"><a href=\"../index.html\" "
          "rel=\"index\">Index of "
          "areas</a> <span class=\"here\">Page 1 of 1</span></nav>\n"
          "<p class=\"site-title\">File listing</p>\n"
          "<h1 id=\"area-name\"><span class=\"area-name\">TEXTS</span> <span "
          "class=\"area-desc\">Texts ═</span></h1>\n" +
          kCompiled + SearchBox("../" + hashed.search + "/") +
          "</header>\n<main id=\"files\">\n<section class=\"sheet\">\n" + kMarks +
          "<div class=\"table-wrap\">\n<table class=\"files\" aria-labelledby=\"area-name\">\n" +
          kTableHead +
          "<tbody>\n"
          "<tr class=\"missing\" id=\"READ.ME\"><td class=\"c-name\">READ.ME</td><td "
          "class=\"c-mark\"></td>"
          "<td class=\"c-size\" data-key=\"1152\" title=\"1,152 bytes\">1.1 KB</td>"
          "<td class=\"c-date\">2026-12-18</td>"
          "<td class=\"c-desc\">&quot;Quoted&quot; ►<div class=\"ext\">first second</div></td>"
          "<td class=\"c-disk\">no</td></tr>\n"
          "</tbody>\n<tfoot><tr><td colspan=\"6\">" +
          Total("1 file", "1152", "1,152", "1.1 KB") +
          "</td></tr></tfoot>\n"
          "</table>\n</div>\n</section>\n</main>\n"
          "<nav class=\"pager\" aria-label=\"Pages, bottom\"><a href=\"../index.html\" "
          "rel=\"index\">Index of "
          "areas</a> <span class=\"here\">Page 1 of 1</span></nav>\n" +
          kFooter + "<script src=\"../" + hashed.js + "\"></script>\n</body>\n</html>\n");
  // One stylesheet and one script for every page, marked as the site's own.
  EXPECT_EQ(fixtures::ReadFileBytes(board / ("public/" + hashed.css))
                .rfind("/* Made by vortel --site, which replaces it when it makes the site again. "
                       "*/\n:root{",
                       0),
            0u);
  EXPECT_EQ(fixtures::ReadFileBytes(board / ("public/" + hashed.js))
                .rfind("// Made by vortel --site, which replaces it when it makes the site "
                       "again.\n(function",
                       0),
            0u);
}

TEST(Site, PageNamesAreSafeAndUniqueWhateverTheAreasAreCalled) {
  FileSpec one{.fileName = "ONE.ZIP", .description = "One", .fileSize = 8};
  fixtures::TempDir board;
  WriteBoard(board, {{{"CON", "a/", "Reserved on DOS", 0}, {one}},
                     {{"../X", "b/", "Climbs out", 0}, {one}},
                     {{"A/B", "c/", "Has a slash", 0}, {one}},
                     {{"***", "d/", "No letters", 0}, {one}},
                     {{".HIDDEN", "e/", "Starts with a dot", 0}, {one}}});
  // An area listed twice gets two pages of its own.
  const test::InProcessRun run =
      RunInProcess(board, {"--site=out", "+CON", "+../X", "+A/B", "+***", "+.HIDDEN", "+CON"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(PlainNamesIn(board / "out"),
            (std::vector<std::string>{"a-b", "area", "con", "con-2", "file.html", "hidden",
                                      "index.html", "new.xml", "vortel.lock", "x"}));
  for (const std::string folder : {"a-b", "area", "con", "con-2", "hidden", "x"}) {
    std::vector<std::string> names{folder + ".html", "names.js"};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(fixtures::NamesIn(board / ("out/" + folder)), names);
  }
  EXPECT_FALSE(fixtures::PathExists(board / "X.html"));
  EXPECT_FALSE(fixtures::PathExists(board / "out/A"));
}

// Files of an area, n of them, named F001.ZIP and on.
std::vector<FileSpec> ManyFiles(int n) {
  std::vector<FileSpec> files;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ZIP", i);
    files.push_back(FileSpec{.fileName = name, .description = "File", .fileSize = 8 * i});
  }
  return files;
}

TEST(Site, AreaSplitIntoPagesOfAtMostThePageSize) {
  fixtures::TempDir board;
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)},
                     {{"EXACT", "exact/", "Two files", 0}, ManyFiles(2)}});
  const test::InProcessRun run = RunInProcess(board, {"--site=out", "--page-size=2"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(fixtures::NamesIn(board / "out/big"),
            (std::vector<std::string>{"big-p2.html", "big-p3.html", "big.html", "names.js"}));
  EXPECT_EQ(fixtures::NamesIn(board / "out/exact"),
            (std::vector<std::string>{"exact.html", "names.js"}));
  struct PageCase {
    std::string file;
    std::vector<std::string> names;
    std::string links;  // the pager at the top of the page, and the same at its foot
    std::string foot;
  };
  const std::string index = "<a href=\"../index.html\" rel=\"index\">Index of areas</a>";
  const std::string first = " <a href=\"big.html\" rel=\"first\">First page</a>";
  const std::string last = " <a href=\"big-p3.html\" rel=\"last\">Last page</a>";
  auto picker = [](const std::string& page) {
    return " <form class=\"picker\" data-stem=\"big\" data-pages=\"3\"><label>Go to page "
           "<input "
           "type=\"number\" name=\"page\" min=\"1\" max=\"3\" value=\"" +
           page + "\"></label> <button type=\"submit\">Go</button></form>";
  };
  const std::vector<PageCase> pages = {
      {"big/big.html",
       {"F001.ZIP", "F002.ZIP"},
       index + " <a href=\"big-p2.html\" rel=\"next\">Next page</a>" + last +
           " <span class=\"here\">Page 1 of 3</span>" + picker("1"),
       "Files 1 to 2 of this area; more on the next page."},
      {"big/big-p2.html",
       {"F003.ZIP", "F004.ZIP"},
       index + first +
           " <a href=\"big.html\" rel=\"prev\">Previous page</a> <a href=\"big-p3.html\" "
           "rel=\"next\">Next page</a>" +
           last + " <span class=\"here\">Page 2 of 3</span>" + picker("2"),
       "Files 3 to 4 of this area; more on the next page."},
      {"big/big-p3.html",
       {"F005.ZIP"},
       index + first +
           " <a href=\"big-p2.html\" rel=\"prev\">Previous page</a> <span "
           "class=\"here\">Page 3 of 3</span>" +
           picker("3"),
       Total("5 files", "15360", "15,360", "15.0 KB")},
      // Exactly a page's worth: no empty page after it.
      {"exact/exact.html",
       {"F001.ZIP", "F002.ZIP"},
       index + " <span class=\"here\">Page 1 of 1</span>",
       Total("2 files", "3072", "3,072", "3.0 KB")},
  };
  for (const PageCase& c : pages) {
    SCOPED_TRACE(c.file);
    const std::string page = WithoutPadding(fixtures::ReadFileBytes(board / ("out/" + c.file)));
    std::string rows;
    for (const std::string& name : c.names) rows += "<td class=\"c-name\">" + name + "</td>";
    std::string found;
    for (std::size_t p = page.find("<td class=\"c-name\">"); p != std::string::npos;
         p = page.find("<td class=\"c-name\">", p + 1)) {
      found += page.substr(p, page.find("</td>", p) + 5 - p);
    }
    EXPECT_EQ(found, rows);
    EXPECT_NE(page.find("<header>\n<nav class=\"pager\" aria-label=\"Pages, top\">" + c.links +
                        "</nav>\n"),
              std::string::npos);
    // Regression: the bottom pager had no last page, no "of M" and no picker.
    EXPECT_NE(page.find("</main>\n<nav class=\"pager\" aria-label=\"Pages, bottom\">" + c.links +
                        "</nav>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<td colspan=\"6\">" + c.foot + "</td>"), std::string::npos);
  }
  // The index reaches every page, and says which names each holds.
  const std::string indexPage = fixtures::ReadFileBytes(board / "out/index.html");
  EXPECT_NE(indexPage.find("(" + Total("5 files", "15360", "15,360", "15.0 KB") +
                           "; 3 pages)</span>\n"
                           "<ol class=\"pages\">\n"
                           "<li><a href=\"big/big.html\">F001.ZIP – F002.ZIP</a></li>\n"
                           "<li><a href=\"big/big-p2.html\">F003.ZIP – F004.ZIP</a></li>\n"
                           "<li><a href=\"big/big-p3.html\">F005.ZIP – F005.ZIP</a></li>\n"
                           "</ol>\n</li>\n"),
            std::string::npos);
  EXPECT_NE(indexPage.find("(" + Total("2 files", "3072", "3,072", "3.0 KB") + ")</span></li>\n"),
            std::string::npos);
}

TEST(Site, SameFilesAndTotalsAsTheTextListing) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {{"everything", {}},       {"search", {"=F00"}},
                                   {"window", {"/DW"}},      {"access", {"0"}},
                                   {"one area", {"+EXACT"}}, {"left out", {"-BIG"}}};
  fixtures::TempDir board;
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)},
                     {{"EXACT", "exact/", "Two files", 10}, ManyFiles(12)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> text = c.args, site = c.args;
    text.push_back("*LIST.TXT");
    site.insert(site.begin(),
                {"--site=site-" + std::to_string(&c - cases.data()), "--page-size=3"});
    const test::InProcessRun textRun = RunInProcess(board, text);
    const test::InProcessRun siteRun = RunInProcess(board, site);
    EXPECT_EQ(siteRun.exitCode, textRun.exitCode);
    const std::string listing = fixtures::ReadFileBytes(board / "LIST.TXT");
    const std::string folder = board / ("site-" + std::to_string(&c - cases.data()));
    std::size_t rows = 0;
    for (const std::string area : {"big", "exact"}) {
      if (!fixtures::PathExists(folder + "/" + area)) continue;
      for (const std::string& name : fixtures::NamesIn(folder + "/" + area)) {
        rows += Count(fixtures::ReadFileBytes(folder + "/" + area + "/" + name),
                      "<td class=\"c-name\">");
      }
    }
    const std::string grand = test::GrandTotalLine(listing);
    const std::string words = grand.substr(grand.find("Listing contains "));
    const std::string count = words.substr(17, words.find(" file(s)") - 17);
    EXPECT_NE(fixtures::ReadFileBytes(folder + "/index.html")
                  .find("<p class=\"grand-total\">Listing contains " + count +
                        (count == "1" ? " file, " : " files, ")),
              std::string::npos)
        << words;
    EXPECT_EQ(std::to_string(rows), count);
  }
}

// Every file of a site, by its path below the site's folder, for
// comparing a site before and after a run.
std::map<std::string, std::string> SiteFiles(const std::string& site,
                                             const std::string& below = "") {
  std::map<std::string, std::string> files;
  for (const std::string& name : fixtures::NamesIn(site + below)) {
    const std::string path = below + "/" + name;
    struct stat st;
    if (::lstat((site + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      files.merge(SiteFiles(site, path));
    } else {
      files[path] = fixtures::ReadFileBytes(site + path);
    }
  }
  return files;
}

// A damaged catalogue stops the run, and the site the readers had stays:
// the last whole listing serves them better than the part before the stop.
TEST(Site, StoppedRunLeavesThePublishedSiteAsItWas) {
  struct Case {
    std::string name;
    std::function<void(fixtures::TempDir&)> damage;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"a catalogue missing",
       [](fixtures::TempDir& b) { ASSERT_EQ(std::remove((b / "texts/TEXTS.SL2").c_str()), 0); },
       "Error opening texts/TEXTS.SL2....."},
      {"a catalogue cut short inside an area",
       [](fixtures::TempDir& b) {
         std::string bytes = fixtures::ReadFileBytes(b / "games/GAMES.SL2");
         bytes.resize(141 + 256 + 100);
         b.Write("games/GAMES.SL2", bytes);
       },
       "Runtime error "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TempDir board;
    WriteBoard(board, TwoAreas());
    ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
    const auto before = SiteFiles(board / "out");
    c.damage(board);
    const test::InProcessRun run = RunInProcess(board, {"--site=out"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.console.find(c.told), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("vortel: the site in out was left as it was\r\n"), std::string::npos)
        << run.console;
    EXPECT_EQ(SiteFiles(board / "out"), before);
  }
}

// Regression: when the first page could not be made, the area's end read
// a page it had never counted and the run died of a segmentation fault;
// and an index whose stylesheet failed began at </header>, and every
// later run refused it.
TEST(Site, FailedFirstRunLeavesNoPageBehind) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  board.Write("out/games/games.html", "the operator's own");
  const test::InProcessRun run = RunInProcess(board, {"--site=out"});
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(PlainNamesIn(board / "out"), (std::vector<std::string>{"games", "vortel.lock"}));
  EXPECT_EQ(fixtures::NamesIn(board / "out/games"), (std::vector<std::string>{"games.html"}));
  std::remove((board / "out/games/games.html").c_str());
  EXPECT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
}

// Regression: a page written over a file that is not one of the site's would
// destroy whatever the folder held there (an area's own index.html, say).
TEST(Site, NeverReplacesAFileItDidNotWrite) {
  struct Case {
    std::string name;
    std::string file;
    int exitCode;
  };
  for (const Case& c : std::vector<Case>{{"an index of the board's own", "index.html", 5},
                                         {"a feed of the board's own", "new.xml", 5},
                                         {"a page name taken", "games/games.html", 5},
                                         {"the permalink page's name taken", "file.html", 5},
                                         {"an old stylesheet of the board's own", "vortel.css", 0},
                                         {"an old build's name taken", "build-1/vortel.css", 0}}) {
    SCOPED_TRACE(c.name);
    fixtures::TempDir board;
    WriteBoard(board, TwoAreas());
    board.Write("out/" + c.file, "the board's own file");
    const test::InProcessRun run = RunInProcess(board, {"--site=out"});
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.exitCode != 0) {
      EXPECT_NE(run.console.find("Runtime error 5 "), std::string::npos) << run.console;
      EXPECT_NE(run.console.find(" the site "), std::string::npos) << run.console;
    }
    EXPECT_EQ(fixtures::ReadFileBytes(board / ("out/" + c.file)), "the board's own file");
  }
}

TEST(Site, NeverWritesThroughALinkInTheFolder) {
  for (const std::string name : {"index.html", "new.xml"}) {
    SCOPED_TRACE(name);
    fixtures::TempDir board;
    WriteBoard(board, TwoAreas());
    board.Write("outside.txt", "kept");
    board.Write("out/.keep", "");
    ASSERT_EQ(::symlink("../outside.txt", (board / ("out/" + name)).c_str()), 0);
    const test::InProcessRun run = RunInProcess(board, {"--site=out"});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(fixtures::ReadFileBytes(board / "outside.txt"), "kept");
  }
}

// Every page and file the index links to, for a reader that follows them.
std::vector<std::string> LinksOf(const std::string& page) {
  std::vector<std::string> links;
  const std::regex href("(?:href|src)=\"([^\"#]+)");
  for (std::sregex_iterator it(page.begin(), page.end(), href), end; it != end; ++it)
    links.push_back((*it)[1]);
  return links;
}

TEST(Site, MadeAgainOverItself) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  const std::string first = fixtures::ReadFileBytes(board / "out/games/games.html");
  const std::string before = SearchOfIndex(board / "out");
  ASSERT_EQ(RunInProcess(board, {"--site=out", "=KEEN"}).exitCode, 0);
  // The same address, the new build's rows.
  const std::string second = fixtures::ReadFileBytes(board / "out/games/games.html");
  EXPECT_NE(first, second);
  EXPECT_EQ(Count(second, "<td class=\"c-name\">"), 1u);
  // A page of the previous build still finds its own search index.
  EXPECT_TRUE(fixtures::PathExists(board / ("out/" + before + "/search.js")));
  for (const std::string& link : LinksOf(fixtures::ReadFileBytes(board / "out/index.html"))) {
    EXPECT_TRUE(fixtures::PathExists(board / ("out/" + link))) << link;
  }
  // A search index of other files is another.
  const std::string now = SearchOfIndex(board / "out");
  EXPECT_NE(now, before);
  EXPECT_TRUE(fixtures::PathExists(board / ("out/" + now + "/search.js")));
}

// Regression: the pages' comment held "--", which HTML forbids in a
// comment. A site whose pages carry the comment of those versions is still
// the site's own, made again over itself, and its old builds cleared away.
TEST(Site, MadeAgainOverASiteOfTheFormerMark) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  const std::string former =
      "<!DOCTYPE html>\n<!-- Made by vortel --site, which replaces it when it makes the site "
      "again. -->\n";
  board.Write("out/index.html", former + "<link rel=\"stylesheet\" href=\"build-1/vortel.css\">\n");
  board.Write("out/build-1/area-1-games.html", former + "<p>an old page</p>\n");
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  const std::string index = fixtures::ReadFileBytes(board / "out/index.html");
  EXPECT_EQ(index.rfind(kPageTop, 0), 0u) << index.substr(0, 200);
  EXPECT_FALSE(fixtures::PathExists(board / "out/build-1"));
  EXPECT_EQ(index.find("--site"), std::string::npos);
  EXPECT_EQ(fixtures::ReadFileBytes(board / "out/games/games.html").find("--site"),
            std::string::npos);
}

// Regression: an earlier, larger site's pages stayed behind, and its last
// page still linked a next page that was stale too; and every rebuild kept
// a whole build more on the disk. What the previous index linked stays one
// build more, for a reader who took it a moment ago.
TEST(Site, RebuildClearsWhatNoBuildMakesAnyMore) {
  fixtures::TempDir board;
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)},
                     {{"GONE", "gone/", "An area that goes", 0}, ManyFiles(1)}});
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=1"}).exitCode, 0);
  board.Write("out/big/NOTES.TXT", "the operator's own");
  const std::string firstSearch = SearchOfIndex(board / "out");
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=2", "+BIG"}).exitCode, 0);
  EXPECT_EQ(fixtures::NamesIn(board / "out/big"),
            (std::vector<std::string>{"NOTES.TXT", "big-p2.html", "big-p3.html", "big-p4.html",
                                      "big-p5.html", "big.html", "names.js"}));
  EXPECT_TRUE(fixtures::PathExists(board / "out/gone/gone.html"));
  const std::string secondSearch = SearchOfIndex(board / "out");
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=5", "+BIG"}).exitCode, 0);
  EXPECT_EQ(fixtures::NamesIn(board / "out/big"),
            (std::vector<std::string>{"NOTES.TXT", "big-p2.html", "big-p3.html", "big.html",
                                      "names.js"}));
  EXPECT_FALSE(fixtures::PathExists(board / "out/gone"));
  // The index before the previous one is gone, and its search with it.
  const std::string thirdSearch = SearchOfIndex(board / "out");
  EXPECT_FALSE(fixtures::PathExists(board / ("out/" + firstSearch)));
  EXPECT_TRUE(fixtures::PathExists(board / ("out/" + secondSearch)));
  EXPECT_TRUE(fixtures::PathExists(board / ("out/" + thirdSearch)));
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=5", "+BIG"}).exitCode, 0);
  EXPECT_EQ(fixtures::NamesIn(board / "out/big"),
            (std::vector<std::string>{"NOTES.TXT", "big.html", "names.js"}));
}

// A site in the layout of build folders: its marked files go once the new
// index is in place, whatever the folders' numbers; the operator's stay.
TEST(Site, MovesASiteOutOfBuildFolders) {
  const std::string page(
      "<!DOCTYPE html>\n<!-- Made by vortel --site, which replaces it when it makes the site "
      "again. -->\nold page");
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  board.Write("out/index.html", page);
  board.Write("out/build-1/area-1-games.html", page);
  board.Write("out/build-1/area-2-texts.html", "");  // a killed run's, never marked
  board.Write("out/build-999999999999999999/area-1-games.html", page);
  board.Write("out/build-2/NOTES.TXT", "the operator's own");
  for (int n = 1; n <= 3; ++n) board.Write("out/build-" + std::to_string(n + 10), page);
  const test::InProcessRun run = RunInProcess(board, {"--site=out"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(PlainNamesIn(board / "out"),
            (std::vector<std::string>{"build-11", "build-12", "build-13", "build-2", "file.html",
                                      "games", "index.html", "new.xml", "texts", "vortel.lock"}));
  EXPECT_EQ(fixtures::NamesIn(board / "out/build-2"), (std::vector<std::string>{"NOTES.TXT"}));
}

// Regression: a killed run's temporaries stayed for ever, and its empty
// pages with them.
TEST(Site, NextRunClearsWhatAKilledRunLeft) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  board.Write("out/.index.html.vortel-AbC123", "<!DOCTYPE html>\nhalf");
  board.Write("out/games/.games-p2.html.vortel-xY0123", "");
  board.Write("out/games/games-p7.html", "");
  board.Write("out/.search-new/search-r0.js", "");
  board.Write("out/NOTES.TXT", "");
  board.Write("out/games/.profile", "the operator's own");
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  EXPECT_EQ(PlainNamesIn(board / "out"),
            (std::vector<std::string>{"NOTES.TXT", "file.html", "games", "index.html", "new.xml",
                                      "texts", "vortel.lock"}));
  EXPECT_EQ(fixtures::NamesIn(board / "out/games"),
            (std::vector<std::string>{".profile", "games.html", "names.js"}));
}

// A host that dies, as a killed run does, when the build has written some
// of its pages (or, for -1, when it has written them all and comes to the
// feed): nothing after that point runs, no handler cleans up.
class DyingFiles final : public platform::FileSystem {
 public:
  DyingFiles(platform::FileSystem& real, int pages) : real_(real), pages_(pages) {}
  int OpenData(const std::string& n, platform::FileHandle& h) override {
    return real_.OpenData(n, h);
  }
  int OpenText(const std::string& n, platform::FileHandle& h) override {
    return real_.OpenText(n, h);
  }
  platform::HostStatus CreateListing(const std::string& n, platform::FileHandle& h) override {
    return real_.CreateListing(n, h);
  }
  int Seek(platform::FileHandle h, std::uint64_t p) override { return real_.Seek(h, p); }
  int Read(platform::FileHandle h, void* b, std::size_t c, std::size_t& g) override {
    return real_.Read(h, b, c, g);
  }
  platform::HostStatus Write(platform::FileHandle h, const void* d, std::size_t c) override {
    return real_.Write(h, d, c);
  }
  int Close(platform::FileHandle h) override { return real_.Close(h); }
  int Size(platform::FileHandle h, std::uint64_t& s) override { return real_.Size(h, s); }
  bool IsTerminal(platform::FileHandle h) override { return real_.IsTerminal(h); }
  platform::HostStatus StageInFolder(const std::string& f, const std::string& n, std::string_view m,
                                     platform::FileHandle& h) override {
    if (pages_ >= 0 && pages_-- == 0) ::raise(SIGKILL);
    return real_.StageInFolder(f, n, m, h);
  }
  platform::HostStatus PatchStaged(const std::string& f, const std::string& n, std::uint64_t o,
                                   std::string_view b) override {
    return real_.PatchStaged(f, n, o, b);
  }
  platform::HostStatus PublishStaged(const std::string& f, const std::string& n) override {
    if (pages_ < 0) ::raise(SIGKILL);
    return real_.PublishStaged(f, n);
  }
  bool ReplacesAtClose(platform::FileHandle h) override { return real_.ReplacesAtClose(h); }
  void Abandon(platform::FileHandle h) override { real_.Abandon(h); }
  platform::HostStatus LockFolder(const std::string& f, std::string_view m, bool w) override {
    return real_.LockFolder(f, m, w);
  }
  std::string ReadHeadInFolder(const std::string& f, const std::string& n,
                               std::size_t max) override {
    return real_.ReadHeadInFolder(f, n, max);
  }
  platform::HostStatus MakeFreshFolder(const std::string& p) override {
    return real_.MakeFreshFolder(p);
  }
  platform::HostStatus RenameFolder(const std::string& a, const std::string& b) override {
    return real_.RenameFolder(a, b);
  }
  std::vector<Folder> FoldersIn(const std::string& p) override { return real_.FoldersIn(p); }
  std::vector<std::string> FilesIn(const std::string& p) override { return real_.FilesIn(p); }
  bool RemoveMarkedFile(const std::string& f, const std::string& n,
                        const std::vector<std::string_view>& m, bool e) override {
    return real_.RemoveMarkedFile(f, n, m, e);
  }
  void RemoveMarkedFolder(const std::string& p, const std::vector<std::string_view>& m) override {
    real_.RemoveMarkedFolder(p, m);
  }
  void RemoveFreshFolder(const std::string& p) override { real_.RemoveFreshFolder(p); }

 private:
  platform::FileSystem& real_;
  int pages_;
};

TEST(Site, KilledRebuildLeavesThePreviousSiteWhole) {
  fixtures::TempDir board;
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)},
                     {{"EXACT", "exact/", "Two", 0}, ManyFiles(2)}});
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=2"}).exitCode, 0);
  const auto before = SiteFiles(board / "out");
  // Killed after the stylesheet, in the middle of the areas, at the last
  // page, and once every file is written, before any is put in place.
  for (const int kept : {1, 4, 8, -1}) {
    SCOPED_TRACE(kept);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto posix = [&] {
        test::WorkingDirectory in(board.path());
        return platform::MakePosixFileSystem();
      }();
      DyingFiles dying(*posix, kept);
      test::RunInFolder(board.path(), {"--site=out", "--page-size=1"}, &dying);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // What a reader can fetch is as it was; the killed run's temporaries
    // lie beside it, and its search index, under names no page links to.
    auto now = SiteFiles(board / "out");
    for (auto it = now.begin(); it != now.end();) {
      const bool unlinked = it->first.find("/.") != std::string::npos ||
                            (it->first.rfind("/search-", 0) == 0 && before.count(it->first) == 0);
      it = unlinked ? now.erase(it) : std::next(it);
    }
    std::string changed;
    for (const auto& [path, bytes] : now) {
      if (before.count(path) == 0 || before.at(path) != bytes) changed += " " + path;
    }
    EXPECT_EQ(changed, "");
    EXPECT_EQ(now.size(), before.size());
  }
  // The next run clears them away.
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  // The killed runs' search indexes too: this build's and the previous
  // one's stay.
  std::set<std::string> searches;
  for (const auto& [path, bytes] : SiteFiles(board / "out")) {
    EXPECT_EQ(path.find("/."), std::string::npos) << path;
    if (path.rfind("/search-", 0) == 0) searches.insert(path.substr(0, path.find('/', 1)));
  }
  EXPECT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches.count("/" + SearchOfIndex(board / "out")), 1u);
}

// The feed: the newest files of the whole board, newest first, each
// linking to its row; two-digit and later year bytes read as full years.
TEST(Site, FeedHoldsTheNewestFilesOfTheBoard) {
  std::vector<FileSpec> old = ManyFiles(120);
  for (std::size_t i = 0; i < old.size(); ++i) {
    old[i].year = static_cast<std::uint8_t>(93 + i % 5);  // 1993 to 1997, the early year bytes
    old[i].month = 1;
    old[i].day = 1;
  }
  FileSpec latest{.fileName = "NEW.ZIP",
                  .description = "Newest <one>",
                  .fileSize = 16,
                  .year = 126,
                  .month = 12,
                  .day = 20};
  FileSpec earlier{.fileName = "OLDER.ZIP",
                   .description = "Older",
                   .fileSize = 8,
                   .year = 125,
                   .month = 3,
                   .day = 4};
  fixtures::TempDir board;
  WriteBoard(board, {{{"OLD", "old/", "Old files", 0}, old},
                     {{"FRESH", "fresh/", "Fresh", 0}, {earlier, latest}}});
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=50"}).exitCode, 0);
  const std::string feed = fixtures::ReadFileBytes(board / "out/new.xml");
  // Regression: the mark's "--site" made the feed a comment no XML parser takes.
  EXPECT_EQ(
      feed.rfind(
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Made by vortel with its site option",
          0),
      0u);
  EXPECT_EQ(feed.find("--", feed.find("<!--") + 4), feed.find("-->"));
  EXPECT_NE(feed.find("<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"), std::string::npos);
  EXPECT_EQ(Count(feed, "<entry>"), 100u);
  EXPECT_EQ(feed.substr(feed.size() - 8), "</feed>\n");
  const std::size_t newest = feed.find("<title>NEW.ZIP</title>");
  const std::size_t next = feed.find("<title>OLDER.ZIP</title>");
  ASSERT_NE(newest, std::string::npos);
  ASSERT_NE(next, std::string::npos);
  EXPECT_LT(newest, next);
  EXPECT_LT(next, feed.find("<entry>", feed.find("<entry>", feed.find("<entry>") + 1) + 1));
  EXPECT_NE(
      feed.find("<link rel=\"alternate\" type=\"text/html\" href=\"file.html#fresh/NEW.ZIP\"/>"),
      std::string::npos);
  EXPECT_NE(
      feed.find(
          "<summary type=\"text\">NEW.ZIP in FRESH (Fresh), 2.0 KB (2,048 bytes), 2026-12-20: "
          "Newest &lt;one&gt;</summary>"),
      std::string::npos);
  // The 1997 files come before the older ones.
  EXPECT_EQ(Count(feed, "<updated>1997-01-01T00:00:00Z</updated>"), 24u);
  EXPECT_EQ(Count(feed, "<updated>1996-01-01T00:00:00Z</updated>"), 24u);
  EXPECT_EQ(Count(feed, "<updated>1995-01-01T00:00:00Z</updated>"), 24u);
  EXPECT_EQ(Count(feed, "<updated>1994-01-01T00:00:00Z</updated>"), 24u);
  EXPECT_EQ(Count(feed, "<updated>1993-01-01T00:00:00Z</updated>"), 2u);
  EXPECT_NE(fixtures::ReadFileBytes(board / "out/fresh/fresh.html")
                .find("<tr class=\"missing\" id=\"NEW.ZIP\">"),
            std::string::npos);
}

// A feed reader shows the description and each extended line apart.
TEST(Site, FeedSummaryHasTheExtendedLinesOnLinesOfTheirOwn) {
  fixtures::TempDir board;
  WriteBoard(board, {{{"FRESH", "fresh/", "Fresh", 0},
                      {{.fileName = "NEW.ZIP",
                        .description = "Newest",
                        .fileSize = 16,
                        .year = 126,
                        .month = 12,
                        .day = 20,
                        .extendedLine1 = " First line ",
                        .extendedLine2 = "Second"}}}});
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  EXPECT_NE(
      fixtures::ReadFileBytes(board / "out/new.xml").find(": Newest\nFirst line\nSecond</summary>"),
      std::string::npos);
}

// Regression: a single page of 100,000 files took a browser over a minute
// to open, and nothing said that a site splits the listing.
TEST(SinglePage, PastTwentyThousandFilesTheConsoleSuggestsASite) {
  struct Case {
    int files;
    bool told;
  };
  for (const Case& c : std::vector<Case>{{20000, false}, {20001, true}}) {
    SCOPED_TRACE(c.files);
    fixtures::TempDir board;
    WriteBoard(board, {{{"BIG", "big/", "Many", 0}, ManyFiles(c.files)}});
    const test::InProcessRun run = RunInProcess(board, {"--html", "*LIST.HTM"});
    ASSERT_EQ(run.exitCode, 0) << run.console;
    const std::string line =
        "vortel: the page lists " + std::string(c.files == 20000 ? "20,000" : "20,001") +
        " files; browsers grow slow past 20,000 files on one page, and --site=DIR "
        "splits the listing into pages\r\n";
    EXPECT_EQ(run.console.find(line) != std::string::npos, c.told) << run.console;
    // The page itself is whole all the same.
    const std::string page = fixtures::ReadFileBytes(board / "LIST.HTM");
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  }
}

TEST(Site, RefusesAStarListingBesideIt) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  const test::InProcessRun run = RunInProcess(board, {"--site=out", "*LIST.TXT"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.console.find("--site"), std::string::npos);
  EXPECT_FALSE(fixtures::PathExists(board / "LIST.TXT"));
  EXPECT_FALSE(fixtures::PathExists(board / "out"));
}

// Regression: overlapping rebuilds deleted each other's pages. A second
// run waits for the first, told so once; with --no-wait it stops.
TEST(Site, OneRunAtATimeWritesTheSite) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  const auto before = SiteFiles(board / "out");
  const int held = ::open((board / "out/vortel.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const test::InProcessRun refused = RunInProcess(board, {"--site=out", "--no-wait", "=KEEN"});
  EXPECT_EQ(refused.exitCode, 5);
  EXPECT_NE(refused.console.find("vortel: another run is writing the site in out; with --no-wait "
                                 "this one stops and leaves it be\r\n"),
            std::string::npos)
      << refused.console;
  EXPECT_EQ(SiteFiles(board / "out"), before);
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(held);
  });
  const test::InProcessRun waited = RunInProcess(board, {"--site=out", "=KEEN"});
  release.join();
  EXPECT_EQ(waited.exitCode, 0);
  EXPECT_EQ(Count(waited.console,
                  "vortel: another run is writing the site in out; waiting for it "
                  "to end\r\n"),
            1u)
      << waited.console;
  EXPECT_EQ(Count(fixtures::ReadFileBytes(board / "out/games/games.html"), "<td class=\"c-name\">"),
            1u);
}

// Regression: raw title bytes and control bytes made a feed no parser
// took; stored dates went in unchecked; two files of one name had one id;
// a name's "/" or NUL led its link out of its folder or to another id.
TEST(Site, TextIsValidAndIdsAgreeWhateverTheNames) {
  std::vector<FileSpec> files = {
      {.fileName = "A/B%\"",
       .description = "Slash & co",
       .fileSize = 1,
       .year = 126,
       .month = 12,
       .day = 1},
      {.fileName = std::string("\0X", 2),
       .description = "NUL",
       .fileSize = 1,
       .year = 126,
       .month = 13,
       .day = 1},
      {.fileName = "..", .description = "Dots", .fileSize = 1, .year = 100, .month = 0, .day = 0},
      {.fileName = "SAME.ZIP",
       .description = "One",
       .fileSize = 1,
       .year = 126,
       .month = 2,
       .day = 30},
      {.fileName = "SAME.ZIP",
       .description = "Two",
       .fileSize = 1,
       .year = 126,
       .month = 12,
       .day = 2},
  };
  fixtures::TempDir board;
  WriteBoard(board, {{{"ODD", "odd/", "Odd \x01 names", 0}, files}});
  const test::InProcessRun run =
      RunInProcess(board, {"--site=out", "--no-disk", "--link-base=https://bbs.example/f/",
                           std::string("--title=Caf\xE9 \x07 BBS")});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const std::string feed = fixtures::ReadFileBytes(board / "out/new.xml");
  const std::string index = fixtures::ReadFileBytes(board / "out/index.html");
  const std::string page = fixtures::ReadFileBytes(board / "out/odd/odd.html");
  // The title decoded as code page 437, its bell shown as the board shows it.
  EXPECT_NE(feed.find("<title>Caf\xCE\x98 \xE2\x80\xA2 BBS: new files</title>"), std::string::npos)
      << feed;
  EXPECT_NE(index.find("<h1>Caf\xCE\x98 \xE2\x80\xA2 BBS</h1>"), std::string::npos);
  for (const std::string* text : {&feed, &index, &page}) {
    for (const char c : *text) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 || c == '\n' || c == '\t') << static_cast<int>(u);
    }
  }
  // Ids as encodeURIComponent writes the names, the second SAME.ZIP its own.
  const std::vector<std::string> ids = {"A%2FB%25%22", "%00X", "..", "SAME.ZIP", "SAME.ZIP:2"};
  EXPECT_EQ(fixtures::ReadFileBytes(board / "out/odd/names.js"),
            "// Made by vortel --site, which replaces it when it makes the site again.\n"
            "vortelNames(1000,[\"A%2FB%25%22\",\"%00X\",\"..\",\"SAME.ZIP\",\"SAME.ZIP:2\"]);\n");
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_NE(page.find("<tr id=\"" + id + "\">"), std::string::npos);
    EXPECT_NE(feed.find("href=\"file.html#odd/" + id + "\""), std::string::npos);
    EXPECT_NE(feed.find("<id>urn:vortel:file:odd:" + id + "</id>"), std::string::npos);
  }
  // Each name one segment below its area's folder under the base.
  EXPECT_NE(page.find("<a href=\"https://bbs.example/f/odd/A%2FB%25%22\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"https://bbs.example/f/odd/%2E%2E\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"https://bbs.example/f/odd/%00X\">"), std::string::npos);
  EXPECT_NE(feed.find("<link rel=\"enclosure\" href=\"https://bbs.example/f/odd/%2E%2E\""),
            std::string::npos);
  // Only the real dates are the entries' times; the rest the build's.
  EXPECT_EQ(Count(feed, "<updated>2026-12-22T21:05:00+00:00</updated>"), 4u);
  EXPECT_NE(feed.find("<updated>2026-12-02T00:00:00Z</updated>"), std::string::npos);
  EXPECT_NE(feed.find("<updated>2026-12-01T00:00:00Z</updated>"), std::string::npos);
  // The feed links itself and has a style for browsers; the index links it.
  EXPECT_NE(feed.find("<link rel=\"self\" type=\"application/atom+xml\" href=\"new.xml\"/>"),
            std::string::npos);
  EXPECT_NE(feed.find("<?xml-stylesheet type=\"text/xsl\" href=\"vortel-feed-"), std::string::npos);
  EXPECT_NE(index.find("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new.xml\""),
            std::string::npos);
  // For the feed readers' check in CI (.ci/steps/45-feed.sh).
  if (const char* keep = std::getenv("VORTEL_FEEDS"); keep != nullptr && *keep != '\0') {
    fixtures::WriteBytes(std::string(keep) + "/hostile-names.xml", feed);
  }
}

// Regression: a small page size put tens of thousands of pages in one
// folder. An area's folder holds at most 3,000 pages, whatever the size.
TEST(Site, NoFolderHoldsTooManyPages) {
  fixtures::TempDir board;
  WriteBoard(board, {{{"BIG", "big/", "Many", 0}, ManyFiles(3001)}});
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=1"}).exitCode, 0);
  const std::vector<std::string> names = fixtures::NamesIn(board / "out/big");
  EXPECT_EQ(names.size(), 1501u + 1u);  // two files a page, and names.js
  EXPECT_NE(fixtures::ReadFileBytes(board / "out/big/names.js").find("vortelNames(2,["),
            std::string::npos);
}

// Regression: with a file size limit the stop wrote the index's end only,
// an index with no mark that every later run refused; with too few file
// descriptors the run died of a segmentation fault. Either way the site
// the readers had stays, and the next run without the limit makes it.
TEST(Site, HostLimitsLeaveThePublishedSiteAsItWas) {
#ifdef VORTEL_SANITIZED
  GTEST_SKIP() << "the sanitizers' own runtime fails first under these limits";
#endif
  for (const std::string limit : {"ulimit -f 16", "ulimit -n 7"}) {
    SCOPED_TRACE(limit);
    fixtures::TempDir board;
    WriteBoard(board, {{{"BIG", "big/", "Many", 0}, ManyFiles(600)},
                       {{"EXACT", "exact/", "Two", 0}, ManyFiles(2)}});
    ASSERT_EQ(
        fixtures::RunVortel({"--site=out", "--page-size=50"}, {.workDir = board.path()}).exitCode,
        0);
    const auto before = SiteFiles(board / "out");
    const fixtures::ProcessResult r = fixtures::RunProcess(
        "/bin/sh", {"-c", limit + " && exec \"$0\" --site=out --page-size=10 =F", VORTEL_BINARY},
        {.workDir = board.path()});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_NE(r.exitCode, 0) << r.err;
    EXPECT_EQ(SiteFiles(board / "out"), before) << r.err;
    ASSERT_EQ(
        fixtures::RunVortel({"--site=out", "--page-size=10"}, {.workDir = board.path()}).exitCode,
        0);
    EXPECT_TRUE(fixtures::PathExists(board / "out/big/big-p60.html"));
  }
}

}  // namespace
}  // namespace vortel::weblisting
