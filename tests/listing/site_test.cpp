// The site rendering: its index and pages byte for byte on a small board,
// safe and unique page names, pages of at most --page-size files with their
// links, the same files and totals as the text listing, an index that says
// when the run stopped, files in the folder that are not the site's left as
// they are, rebuilds that never show a reader half a site, and the feed of
// the newest files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "run/in_process_run.h"

namespace vortel::weblisting {
namespace {

using fixtures::FileSpec;
using test::Area;
using test::RunInProcess;
using test::WriteBoard;

// The search resumes one byte after the start of each match, so overlapping matches count
// separately: "--" is found twice in "---". The tests pass whole opening tags, where this makes no
// difference. An absent text gives 0.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The page without the blanks a pager keeps for what the area's end tells.
std::string WithoutPadding(const std::string& page) {
  // Only a run of blanks directly before a closing nav tag goes; blanks elsewhere stay and still
  // have to match. Expected pages can then be written without knowing how much room a pager kept.
  return std::regex_replace(page, std::regex(" +</nav>"), "</nav>");
}

// A total as the pages show it: the count, the size for people, the bytes.
std::string Total(const std::string& files, const std::string& bytes, const std::string& grouped,
                  const std::string& human) {
  // The caller passes one byte count in three forms, plain, grouped and rounded, and must keep
  // them in step, as nothing here derives one from another. The first argument includes its noun,
  // "1 file" or "2 files", so the singular is checked too.
  return files + ", <span class=\"bytes\" data-bytes=\"" + bytes + "\" title=\"" + grouped +
         " bytes\">" + human + "</span>";
}

// The search box, hidden until the script shows it.
std::string SearchBox(const std::string& base) {
  // The base is the path from the page holding the box to the folder of the search files. The
  // index passes "build-1/", while pages inside the build pass an empty text because search.js
  // lies beside them.
  return "<form class=\"search\" role=\"search\" hidden data-base=\"" + base +
         "\"><label for=\"search-words\">Search the files</label> <input id=\"search-words\" "
         "type=\"search\" "
         "name=\"q\" autocomplete=\"off\"> <button type=\"submit\">Search</button></form>\n"
         "<section id=\"search-results\" class=\"search-results\" aria-live=\"polite\" "
         "aria-label=\"Search "
         "results\" hidden></section>\n";
}

// A file size here counts units of 128 bytes, which is where the expected totals come from: 18708
// + 2704 = 21412 units, or 2,740,736 bytes for GAMES, and 9 units, or 1,152 bytes, for TEXTS. A
// changed size means new totals in the tests that use this board.
std::vector<Area> TwoAreas() {
  // The angle brackets give the listing something to escape, and the year byte counts from 1900,
  // so 95 is 1995.
  FileSpec doom{.fileName = "DOOM19S.ZIP",
                .description = "DOOM <shareware>",
                .fileSize = 18708,
                .year = 95,
                .month = 2,
                .day = 1};
  // No date is given here, and the plus mark is set afterwards, so this file differs from its
  // neighbour in both date and status.
  FileSpec keen{.fileName = "KEEN4.ZIP", .description = "Commander Keen 4", .fileSize = 2704};
  keen.plus = true;
  // Quotes and the byte 0x10 test escaping and character conversion together: the page must show
  // &quot; and the sign ►. The year byte 126 stands for 2026.
  FileSpec note{.fileName = "READ.ME",
                .description = "\"Quoted\" \x10",
                .fileSize = 9,
                .year = 126,
                .month = 12,
                .day = 18};
  // The blanks around this line must not reach the page, where both extended lines are expected as
  // "first second".
  note.extendedLine1 = "  first ";
  note.extendedLine2 = "second";
  // The byte 0xCD in the area's description must come out as ═ in the index, the page title and
  // the heading alike.
  return {{{"GAMES", "games/", "Games", 10}, {doom, keen}},
          {{"TEXTS", "texts/", "Texts \xCD", 20}, {note}}};
}

// The index and the area pages share these opening bytes. The comment in them is also how a later
// test tells a newly made index from one with the former mark, so a changed wording must be
// carried over there.
const std::string kPageTop =
    "<!DOCTYPE html>\n"
    "<!-- Made by vortel with its site option, which replaces it when it makes the site again. "
    "-->\n"
    "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"vortel 3.1\">\n";
// Index and area pages end their body with the same footer, followed by the script tag, whose path
// differs between them.
const std::string kFooter =
    "<footer>\n<p>This listing was created using VORTEL 3.1</p>\n"
    "<p>Quobba Software - free to copy, use and share</p>\n</footer>\n";
// The moment is a constant, so the byte-for-byte comparison holds only while the in-process run
// works with this same date and time.
const std::string kCompiled =
    "<p class=\"compiled\">Compiled on Tuesday, December 22, 2026 at 9:05 pm.</p>\n";
// Area pages carry this note above the table; the index has no St column and goes without it.
const std::string kMarks =
    "<p class=\"marks\">In the St column, + and * are the board's two status marks for a file "
    "(its plus and its star); the board's header says what each means here.</p>\n";
// Six columns, which the foot row must span with its colspan of 6. Size sorts as a number, by the
// plain byte count its cells hold in data-key, since "1.1 KB" would not sort. Dates can sort as
// text because they are written year first.
const std::string kTableHead =
    "<thead><tr><th scope=\"col\" class=\"c-name\" data-sort=\"text\">File name</th>"
    "<th scope=\"col\" class=\"c-mark\" data-sort=\"text\" title=\"Status mark\">St</th>"
    "<th scope=\"col\" class=\"c-size\" data-sort=\"number\">Size</th>"
    "<th scope=\"col\" class=\"c-date\" data-sort=\"text\">Date</th>"
    "<th scope=\"col\" class=\"c-desc\" data-sort=\"text\">Description</th>"
    "<th scope=\"col\" class=\"c-disk\" data-sort=\"text\">On disk</th></tr></thead>\n";

TEST(Site, SmallBoardIndexAndPageAsWritten) {
  // The board has listing data but none of the listed files themselves, which is why the row
  // expected below has the class "missing" and "no" in the last column.
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  board.Write("VORTEL.HDR", "Hi <b>\r\n");
  const test::InProcessRun run = RunInProcess(board, {"--site=public"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  // Only the two files with lasting addresses, the index and the feed, lie at the top of the
  // folder. The rest of a build has a numbered folder to itself, which lets a new build be made
  // beside the old one.
  EXPECT_EQ(fixtures::NamesIn(board / "public"),
            (std::vector<std::string>{"build-1", "index.html", "new.xml"}));
  EXPECT_EQ(fixtures::NamesIn(board / "public/build-1"),
            (std::vector<std::string>{"area-1-games.html", "area-2-texts.html", "search-r0.js",
                                      "search-w0.js", "search.js", "vortel.css", "vortel.js"}));
  // The whole file is compared, so any change to the markup shows up here. Links carry the prefix
  // "build-1/", the board's header is escaped and loses its final line break, and the grand total
  // is the sum of both areas: 2,740,736 + 1,152 = 2,741,888 bytes.
  EXPECT_EQ(fixtures::ReadFileBytes(board / "public/index.html"),
            kPageTop +
                "<title>File listing, Tuesday, December 22, 2026</title>\n"
                "<link rel=\"stylesheet\" href=\"build-1/vortel.css\">\n</head>\n<body>\n"
                "<header>\n<h1>File listing</h1>\n" +
                kCompiled +
                "<p class=\"feed\"><a href=\"new.xml\" type=\"application/atom+xml\">New files "
                "(Atom feed)</a></p>\n" +
                SearchBox("build-1/") +
                "<pre class=\"board-header\" tabindex=\"0\">Hi &lt;b&gt;</pre>\n"
                "</header>\n"
                "<main id=\"files\">\n"
                "<nav class=\"toc\" aria-label=\"File areas\">\n<h2>File areas</h2>\n<ol>\n"
                "<li><a href=\"build-1/area-1-games.html\">GAMES</a> <span "
                "class=\"toc-desc\">Games</span> "
                "<span class=\"toc-count\">(" +
                Total("2 files", "2740736", "2,740,736", "2.6 MB") +
                ")</span></li>\n"
                "<li><a href=\"build-1/area-2-texts.html\">TEXTS</a> <span "
                "class=\"toc-desc\">Texts ═</span> "
                "<span class=\"toc-count\">(" +
                Total("1 file", "1152", "1,152", "1.1 KB") +
                ")</span></li>\n"
                "</ol>\n</nav>\n"
                "<p class=\"grand-total\">Listing contains " +
                Total("3 files", "2741888", "2,741,888", "2.6 MB") +
                ".</p>\n"
                "</main>\n" +
                kFooter + "<script src=\"build-1/vortel.js\"></script>\n</body>\n</html>\n");
  // The page lies inside the build folder, so its stylesheet and script have bare names and the
  // index is one folder up. The upper pager says "Page 1 of 1" and the lower one just "Page 1".
  EXPECT_EQ(
      WithoutPadding(fixtures::ReadFileBytes(board / "public/build-1/area-2-texts.html")),
      kPageTop +
          "<title>TEXTS Texts ═ - File listing</title>\n"
          "<link rel=\"stylesheet\" href=\"vortel.css\">\n</head>\n<body>\n"
          "<header>\n"
          "<nav class=\"pager\" aria-label=\"Pages, top\"><a href=\"../index.html\" "
          "rel=\"index\">Index of "
          "areas</a> <span class=\"here\">Page 1 of 1</span></nav>\n"
          "<p class=\"site-title\">File listing</p>\n"
          "<h1 id=\"area-name\"><span class=\"area-name\">TEXTS</span> <span "
          "class=\"area-desc\">Texts ═</span></h1>\n" +
          kCompiled + SearchBox("") +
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
          "areas</a> <span class=\"here\">Page 1</span></nav>\n" +
          kFooter + "<script src=\"vortel.js\"></script>\n</body>\n</html>\n");
  // One stylesheet and one script for every page, marked as the site's own.
  EXPECT_EQ(fixtures::ReadFileBytes(board / "public/build-1/vortel.css")
                .rfind("/* Made by vortel --site, which replaces it when it makes the site again. "
                       "*/\n:root{",
                       0),
            0u);
  // With a start position of 0, rfind can match nowhere but at the beginning of the text, so a
  // result of 0 means the file starts with the mark. The tests use this form wherever they check a
  // prefix.
  EXPECT_EQ(fixtures::ReadFileBytes(board / "public/build-1/vortel.js")
                .rfind("// Made by vortel --site, which replaces it when it makes the site "
                       "again.\n(function",
                       0),
            0u);
}

TEST(Site, PageNamesAreSafeAndUniqueWhateverTheAreasAreCalled) {
  // One file serves all five areas, so the page names can differ through the areas' names and
  // places alone.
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
  // The place in the listing goes into each name, which keeps names apart when the area's name
  // repeats (CON is 1 and 6) or has nothing usable ("***" leaves plain area-4.html). Letters are
  // lowered, a slash between them becomes a dash, and leading dots and slashes go.
  EXPECT_EQ(fixtures::NamesIn(board / "out/build-1"),
            (std::vector<std::string>{"area-1-con.html", "area-2-x.html", "area-3-a-b.html",
                                      "area-4.html", "area-5-hidden.html", "area-6-con.html",
                                      "search-r0.js", "search-w0.js", "search.js", "vortel.css",
                                      "vortel.js"}));
  // The next two checks look where raw names could have led: "out/../X.html" is X.html in the
  // board's own folder, and "A/B" would need a folder A.
  EXPECT_FALSE(fixtures::PathExists(board / "X.html"));
  EXPECT_FALSE(fixtures::PathExists(board / "out/A"));
}

// Files of an area, n of them, named F001.ZIP and on.
std::vector<FileSpec> ManyFiles(int n) {
  // Sizes grow by 8 units of 128 bytes, so file i has i KB and the totals are easy to work out:
  // five files make 1 + 2 + 3 + 4 + 5 = 15 KB, or 15,360 bytes. No dates are set; a test that
  // needs them adds its own.
  std::vector<FileSpec> files;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    // Three digits are a minimum width, not a limit: file 20001 becomes F20001.ZIP, which still
    // fits the 16 bytes with its ending zero.
    std::snprintf(name, sizeof name, "F%03d.ZIP", i);
    files.push_back(FileSpec{.fileName = name, .description = "File", .fileSize = 8 * i});
  }
  return files;
}

TEST(Site, AreaSplitIntoPagesOfAtMostThePageSize) {
  fixtures::TempDir board;
  // At two files a page, five files need three pages, the last with one file, and two files fill
  // one page exactly.
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)},
                     {{"EXACT", "exact/", "Two files", 0}, ManyFiles(2)}});
  const test::InProcessRun run = RunInProcess(board, {"--site=out", "--page-size=2"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  // The first page has no number in its name, so an area's address stays the same whether it has
  // one page or many. The names are compared in byte order, where "-" comes before ".", which puts
  // area-1-big-p2.html ahead of area-1-big.html.
  EXPECT_EQ(fixtures::NamesIn(board / "out/build-1"),
            (std::vector<std::string>{"area-1-big-p2.html", "area-1-big-p3.html", "area-1-big.html",
                                      "area-2-exact.html", "search-r0.js", "search-w0.js",
                                      "search.js", "vortel.css", "vortel.js"}));
  // What one page must show: its rows in order, both pagers without their padding, and the text of
  // the table's foot row.
  struct PageCase {
    std::string file;
    std::vector<std::string> names;
    std::string topLinks;     // the pager at the top of the page
    std::string bottomLinks;  // and at its foot
    // A page with a successor gives the range of files it holds; the area's last page gives the
    // area's totals instead.
    std::string foot;
  };
  // The link texts are put together from these pieces, each with its leading blank, so that a
  // pager's expected text is a plain concatenation in page order.
  const std::string index = "<a href=\"../index.html\" rel=\"index\">Index of areas</a>";
  const std::string first = " <a href=\"area-1-big.html\" rel=\"first\">First page</a>";
  const std::string last = " <a href=\"area-1-big-p3.html\" rel=\"last\">Last page</a>";
  // The form carries the name stem and the number of pages, which is what a script needs to turn a
  // number into a page name. The cases expect it in the upper pager of an area with several pages,
  // and its value is the current page.
  auto picker = [](const std::string& page) {
    return " <form class=\"picker\" data-stem=\"area-1-big\" data-pages=\"3\"><label>Go to page "
           "<input "
           "type=\"number\" name=\"page\" min=\"1\" max=\"3\" value=\"" +
           page + "\"></label> <button type=\"submit\">Go</button></form>";
  };
  // The two pagers differ on purpose: the last page's link, the page count and the picker stand in
  // the upper one alone. From page 2 on there is a link to the first page, even on page 2 itself,
  // where the previous page is the same one.
  const std::vector<PageCase> pages = {
      {"area-1-big.html",
       {"F001.ZIP", "F002.ZIP"},
       index + " <a href=\"area-1-big-p2.html\" rel=\"next\">Next page</a>" + last +
           " <span class=\"here\">Page 1 of 3</span>" + picker("1"),
       index + " <a href=\"area-1-big-p2.html\" rel=\"next\">Next page</a> <span "
               "class=\"here\">Page 1</span>",
       "Files 1 to 2 of this area; more on the next page."},
      {"area-1-big-p2.html",
       {"F003.ZIP", "F004.ZIP"},
       index + first +
           " <a href=\"area-1-big.html\" rel=\"prev\">Previous page</a> <a "
           "href=\"area-1-big-p3.html\" "
           "rel=\"next\">Next page</a>" +
           last + " <span class=\"here\">Page 2 of 3</span>" + picker("2"),
       index + first +
           " <a href=\"area-1-big.html\" rel=\"prev\">Previous page</a> <a "
           "href=\"area-1-big-p3.html\" "
           "rel=\"next\">Next page</a> <span class=\"here\">Page 2</span>",
       "Files 3 to 4 of this area; more on the next page."},
      {"area-1-big-p3.html",
       {"F005.ZIP"},
       index + first +
           " <a href=\"area-1-big-p2.html\" rel=\"prev\">Previous page</a> <span "
           "class=\"here\">Page 3 "
           "of 3</span>" +
           picker("3"),
       index + first +
           " <a href=\"area-1-big-p2.html\" rel=\"prev\">Previous page</a> <span "
           "class=\"here\">Page 3</span>",
       Total("5 files", "15360", "15,360", "15.0 KB")},
      // Exactly a page's worth: no empty page after it.
      {"area-2-exact.html",
       {"F001.ZIP", "F002.ZIP"},
       index + " <span class=\"here\">Page 1 of 1</span>",
       index + " <span class=\"here\">Page 1</span>",
       Total("2 files", "3072", "3,072", "3.0 KB")},
  };
  for (const PageCase& c : pages) {
    SCOPED_TRACE(c.file);
    // Blanks kept in a pager would come between its last link and the closing tag, and the
    // searches below expect the two to touch.
    const std::string page =
        WithoutPadding(fixtures::ReadFileBytes(board / ("out/build-1/" + c.file)));
    // Expected and found name cells are each joined into one text, so a single comparison catches
    // a missing, extra or misplaced row.
    std::string rows;
    for (const std::string& name : c.names) rows += "<td class=\"c-name\">" + name + "</td>";
    std::string found;
    for (std::size_t p = page.find("<td class=\"c-name\">"); p != std::string::npos;
         p = page.find("<td class=\"c-name\">", p + 1)) {
      // The 5 is the length of the closing td tag, so the piece taken runs from the opening tag
      // through the closing one.
      found += page.substr(p, page.find("</td>", p) + 5 - p);
    }
    EXPECT_EQ(found, rows);
    EXPECT_NE(page.find("<header>\n<nav class=\"pager\" aria-label=\"Pages, top\">" + c.topLinks +
                        "</nav>\n"),
              std::string::npos);
    EXPECT_NE(page.find("</main>\n<nav class=\"pager\" aria-label=\"Pages, bottom\">" +
                        c.bottomLinks + "</nav>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<td colspan=\"6\">" + c.foot + "</td>"), std::string::npos);
  }
  // The index reaches every page, and says which names each holds.
  const std::string indexPage = fixtures::ReadFileBytes(board / "out/index.html");
  // Each page is linked by its first and last file, and a page with one file still shows both
  // ends, F005.ZIP twice.
  EXPECT_NE(
      indexPage.find("(" + Total("5 files", "15360", "15,360", "15.0 KB") +
                     "; 3 pages)</span>\n"
                     "<ol class=\"pages\">\n"
                     "<li><a href=\"build-1/area-1-big.html\">F001.ZIP – F002.ZIP</a></li>\n"
                     "<li><a href=\"build-1/area-1-big-p2.html\">F003.ZIP – F004.ZIP</a></li>\n"
                     "<li><a href=\"build-1/area-1-big-p3.html\">F005.ZIP – F005.ZIP</a></li>\n"
                     "</ol>\n</li>\n"),
      std::string::npos);
  // The item closes right after the total here, which shows that an area of one page gets neither
  // a page count nor a list of pages.
  EXPECT_NE(indexPage.find("(" + Total("2 files", "3072", "3,072", "3.0 KB") + ")</span></li>\n"),
            std::string::npos);
}

TEST(Site, SameFilesAndTotalsAsTheTextListing) {
  // Arguments that choose what is listed; each case runs them once for the text listing and once
  // for the site, and the two must agree.
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {{"everything", {}},       {"search", {"=F00"}},
                                   {"window", {"/DW"}},      {"access", {"0"}},
                                   {"one area", {"+EXACT"}}, {"left out", {"-BIG"}}};
  fixtures::TempDir board;
  // Besides their sizes, the areas differ in the last number, 0 and 10, so that the "access" case
  // has something to tell them apart by. Without a filter the board has 5 + 12 = 17 files.
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)},
                     {{"EXACT", "exact/", "Two files", 10}, ManyFiles(12)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> text = c.args, site = c.args;
    text.push_back("*LIST.TXT");
    // The case's index goes into the folder name, so each site starts in a folder of its own and
    // its pages are in build-1. Taking the index from the address of c works because c is a
    // reference into the vector; a copy would break it.
    site.insert(site.begin(),
                {"--site=site-" + std::to_string(&c - cases.data()), "--page-size=3"});
    const test::InProcessRun textRun = RunInProcess(board, text);
    const test::InProcessRun siteRun = RunInProcess(board, site);
    // The codes are compared with each other, not with 0: what matters is that both forms of
    // output end alike for the same arguments.
    EXPECT_EQ(siteRun.exitCode, textRun.exitCode);
    // The listing has the same name in each case, so it has to be read before the next case runs.
    const std::string listing = fixtures::ReadFileBytes(board / "LIST.TXT");
    const std::string folder = board / ("site-" + std::to_string(&c - cases.data()));
    std::size_t rows = 0;
    // Rows are added up over all pages of all areas. The prefix keeps the search files, the
    // stylesheet and the script out of the count.
    for (const std::string& name : fixtures::NamesIn(folder + "/build-1")) {
      if (name.rfind("area-", 0) == 0) {
        rows +=
            Count(fixtures::ReadFileBytes(folder + "/build-1/" + name), "<td class=\"c-name\">");
      }
    }
    const std::string grand = test::GrandTotalLine(listing);
    const std::string words = grand.substr(grand.find("Listing contains "));
    // "Listing contains " is 17 characters long, so the piece from there up to " file(s)" is the
    // count: "Listing contains 17 file(s)" gives "17".
    const std::string count = words.substr(17, words.find(" file(s)") - 17);
    // The text listing writes "file(s)" whatever the count, but the index has a proper singular,
    // so the noun has to be chosen here.
    EXPECT_NE(fixtures::ReadFileBytes(folder + "/index.html")
                  .find("<p class=\"grand-total\">Listing contains " + count +
                        (count == "1" ? " file, " : " files, ")),
              std::string::npos)
        << words;
    // The rows are turned into text without grouping, which matches as long as the board stays
    // below 1,000 files.
    EXPECT_EQ(std::to_string(rows), count);
  }
}

TEST(Site, StoppedRunLeavesAnIndexThatSaysItIsIncomplete) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  // GAMES comes first and is listed in full before the run fails to open the data of TEXTS, so the
  // index has both a finished area and an error to show.
  ASSERT_EQ(std::remove((board / "texts/TEXTS.SL2").c_str()), 0);
  const test::InProcessRun run = RunInProcess(board, {"--site=out"});
  EXPECT_EQ(run.exitCode, 1);
  const std::string index = fixtures::ReadFileBytes(board / "out/index.html");
  // The notice stands ahead of the list of areas, so a reader meets it before any link.
  EXPECT_NE(index.find("<main id=\"files\">\n<div class=\"incomplete\" role=\"alert\"><strong>This "
                       "listing is incomplete.</strong> It stopped with error 1: Error opening "
                       "texts/TEXTS.SL2.....</div>\n<nav class=\"toc\""),
            std::string::npos);
  // The total covers GAMES alone, and its wording changes from "Listing contains" so that it
  // cannot be taken for the whole board's.
  EXPECT_NE(index.find("<p class=\"grand-total\">Listed before the stop: " +
                       Total("2 files", "2740736", "2,740,736", "2.6 MB") + ".</p>"),
            std::string::npos);
  // The last 8 characters are the closing html tag and its line break: the index is a finished
  // page even though the run was not.
  EXPECT_EQ(index.substr(index.size() - 8), "</html>\n");
  EXPECT_TRUE(fixtures::PathExists(board / "out/build-1/area-1-games.html"));
}

TEST(Site, RuntimeErrorInsideAnAreaEndsItsPageWithTheNotice) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  std::string bytes = fixtures::ReadFileBytes(board / "games/GAMES.SL2");
  // The area's data now ends early, so the failure comes while its page is being written and not
  // when the file is opened, as in the test before.
  bytes.resize(141 + 256 + 100);
  board.Write("games/GAMES.SL2", bytes);
  const test::InProcessRun run = RunInProcess(board, {"--site=out"});
  // Any failing code will do here; what is checked is the state of the page and of the index.
  ASSERT_NE(run.exitCode, 0);
  EXPECT_NE(run.console.find("Runtime error "), std::string::npos);
  EXPECT_EQ(run.report, "");
  const std::string page = fixtures::ReadFileBytes(board / "out/build-1/area-1-games.html");
  // The table is still closed with a foot row, which says that its figures stop where the listing
  // did.
  EXPECT_NE(page.find(" before the listing stopped</td>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"incomplete\" role=\"alert\">"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_NE(fixtures::ReadFileBytes(board / "out/index.html").find("This listing is incomplete."),
            std::string::npos);
}

// Regression: a page written over a file that is not one of the site's would
// destroy whatever the folder held there (an area's own index.html, say).
TEST(Site, NeverReplacesAFileItDidNotWrite) {
  // A name the site might want to use, already taken by a file without the site's mark, and the
  // exit code expected then.
  struct Case {
    std::string name;
    std::string file;
    int exitCode;  // the pages of a build go in a folder of their own: other names never meet them
  };
  // Just index.html and new.xml are written at the top of the folder, so a foreign file of either
  // name stops the run with error 5. The other names do no harm there, and a build-1 already
  // present still lets the run succeed without touching what is in it.
  for (const Case& c : std::vector<Case>{{"an index of the board's own", "index.html", 5},
                                         {"a feed of the board's own", "new.xml", 5},
                                         {"a stylesheet of the board's own", "vortel.css", 0},
                                         {"a page name taken", "area-1-games.html", 0},
                                         {"a build's name taken", "build-1/vortel.css", 0}}) {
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
    // Checked for both outcomes: the foreign file must survive a refused run as well as a
    // successful one.
    EXPECT_EQ(fixtures::ReadFileBytes(board / ("out/" + c.file)), "the board's own file");
  }
}

TEST(Site, NeverWritesThroughALinkInTheFolder) {
  for (const std::string name : {"index.html", "new.xml"}) {
    SCOPED_TRACE(name);
    fixtures::TempDir board;
    WriteBoard(board, TwoAreas());
    board.Write("outside.txt", "kept");
    // Writing a file first makes the folder exist, which the link below needs.
    board.Write("out/.keep", "");
    // A link's target is read from the folder the link is in, so "../outside.txt" means the file
    // in the board's own folder. A site that followed the link would overwrite it.
    ASSERT_EQ(::symlink("../outside.txt", (board / ("out/" + name)).c_str()), 0);
    const test::InProcessRun run = RunInProcess(board, {"--site=out"});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(fixtures::ReadFileBytes(board / "outside.txt"), "kept");
  }
}

// Every page and file the index links to, for a reader that follows them.
std::vector<std::string> LinksOf(const std::string& page) {
  std::vector<std::string> links;
  // The captured part ends at a quote or at "#", so a link to a row gives the page's path alone,
  // and a link that is nothing but a fragment gives no match. The paths are relative to the page
  // they were read from.
  const std::regex href("(?:href|src)=\"([^\"#]+)");
  for (std::sregex_iterator it(page.begin(), page.end(), href), end; it != end; ++it)
    links.push_back((*it)[1]);
  return links;
}

TEST(Site, MadeAgainOverItself) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  const std::string first = fixtures::ReadFileBytes(board / "out/build-1/area-1-games.html");
  // The search leaves one file of the two in GAMES, so the new page must differ from the old one
  // and have a single row.
  ASSERT_EQ(RunInProcess(board, {"--site=out", "=KEEN"}).exitCode, 0);
  const std::string second = fixtures::ReadFileBytes(board / "out/build-2/area-1-games.html");
  EXPECT_NE(first, second);
  EXPECT_EQ(Count(second, "<td class=\"c-name\">"), 1u);
  // The build the old index linked stays for the readers still in it.
  EXPECT_EQ(fixtures::ReadFileBytes(board / "out/build-1/area-1-games.html"), first);
  // The index is at the top of the folder, so its links are resolved from there. Each must lead to
  // a file that exists, the feed and the build's files included.
  for (const std::string& link : LinksOf(fixtures::ReadFileBytes(board / "out/index.html"))) {
    EXPECT_TRUE(fixtures::PathExists(board / ("out/" + link))) << link;
  }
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
  // The index names build-1, as a real one would, and begins with the former mark. A run that did
  // not know the mark would take it for a foreign file and stop with error 5.
  board.Write("out/index.html", former + "<link rel=\"stylesheet\" href=\"build-1/vortel.css\">\n");
  board.Write("out/build-1/area-1-games.html", former + "<p>an old page</p>\n");
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  const std::string index = fixtures::ReadFileBytes(board / "out/index.html");
  EXPECT_EQ(index.rfind(kPageTop, 0), 0u) << index.substr(0, 200);
  // The folder build-1 is already there, so the new pages get the next number.
  EXPECT_NE(index.find("build-2/"), std::string::npos);
  EXPECT_EQ(index.find("--site"), std::string::npos);
}

// The build folders of a site made an hour ago, as far as their times tell.
void AgeBuilds(const std::string& site) {
  // Call it after the last write into a build, since adding or removing a file renews the folder's
  // time. The shift is taken from the present times, so repeated calls add up. The files inside
  // keep theirs.
  for (const std::string& name : fixtures::NamesIn(site)) {
    if (name.rfind("build-", 0) != 0) continue;
    struct stat st;
    // An ASSERT leaves this helper and not the test that called it, and it compiles here only
    // because the helper returns void.
    ASSERT_EQ(::stat((site + "/" + name).c_str(), &st), 0);
    const struct timeval times[2] = {{st.st_atime - 3600, 0}, {st.st_mtime - 3600, 0}};
    ASSERT_EQ(::utimes((site + "/" + name).c_str(), times), 0);
  }
}

// Regression: an earlier, larger site's pages stayed behind, and its last
// page still linked a next page that was stale too.
TEST(Site, RebuildClearsAwayBuildsNoReaderCanReach) {
  fixtures::TempDir board;
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)}});
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=1"}).exitCode, 0);
  // A file of someone else's inside a build, written before the ageing so that it does not make
  // the folder look new again.
  board.Write("out/build-1/NOTES.TXT", "the operator's own");
  AgeBuilds(board / "out");
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=2"}).exitCode, 0);
  AgeBuilds(board / "out");
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=5"}).exitCode, 0);
  // The third run replaces an index that named build-2, so that build stays whole. By then build-1
  // is an hour old and no index names it, so its pages go.
  EXPECT_EQ(fixtures::NamesIn(board / "out"),
            (std::vector<std::string>{"build-1", "build-2", "build-3", "index.html", "new.xml"}));
  // Only the site's own files go; a folder that holds another stays.
  EXPECT_EQ(fixtures::NamesIn(board / "out/build-1"), (std::vector<std::string>{"NOTES.TXT"}));
  // Three pages for five files at two a page, plus the stylesheet, the script and three search
  // files make 8.
  EXPECT_EQ(fixtures::NamesIn(board / "out/build-2").size(), 8u);
  EXPECT_EQ(fixtures::NamesIn(board / "out/build-3"),
            (std::vector<std::string>{"area-1-big.html", "search-r0.js", "search-w0.js",
                                      "search.js", "vortel.css", "vortel.js"}));
  AgeBuilds(board / "out");
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  // Now build-2 has gone altogether, as it held nothing but the site's files, while build-1 stays
  // for the sake of NOTES.TXT and build-3 because the replaced index named it.
  EXPECT_EQ(fixtures::NamesIn(board / "out"),
            (std::vector<std::string>{"build-1", "build-3", "build-4", "index.html", "new.xml"}));
}

// Rebuilds one after another: a reader who took an index a moment ago still
// finds its pages, whichever build the index now names.
TEST(Site, ABuildStaysAWhileAfterTheNextWasMade) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  // No ageing between the runs, so all the builds are recent and time alone gives no reason to
  // remove one.
  for (int run = 0; run < 4; ++run) ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  EXPECT_EQ(fixtures::NamesIn(board / "out"),
            (std::vector<std::string>{"build-1", "build-2", "build-3", "build-4", "index.html",
                                      "new.xml"}));
  // But not without end: two besides the one the old index named.
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  // The fifth run replaces an index naming build-4. That one stays, with the two before it, 2 and
  // 3, and the new build-5; build-1 is one too many, however recent.
  EXPECT_EQ(fixtures::NamesIn(board / "out"),
            (std::vector<std::string>{"build-2", "build-3", "build-4", "build-5", "index.html",
                                      "new.xml"}));
  AgeBuilds(board / "out");
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  // Once the builds are an hour old the allowance for recent ones no longer covers them: what
  // stays is build-5, named by the index just replaced, and the new build.
  EXPECT_EQ(fixtures::NamesIn(board / "out"),
            (std::vector<std::string>{"build-5", "build-6", "index.html", "new.xml"}));
}

// A host that dies, as a killed run does, when the build has written some
// of its pages (or, for -1, when it has written them all and comes to the
// feed): nothing after that point runs, no handler cleans up.
class DyingFiles final : public platform::FileSystem {
 public:
  // The count says how many files may be created in a folder before the process dies; -1 switches
  // that off and waits for the feed instead. The real file system is held by reference and must
  // outlive this object.
  DyingFiles(platform::FileSystem& real, int pages) : real_(real), pages_(pages) {}
  // Calls are passed on unchanged except in CreateInFolder and ReplaceInFolder, which may kill the
  // process first.
  int OpenData(const std::string& n, platform::FileHandle& h) override {
    return real_.OpenData(n, h);
  }
  int OpenText(const std::string& n, platform::FileHandle& h) override {
    return real_.OpenText(n, h);
  }
  int CreateListing(const std::string& n, platform::FileHandle& h) override {
    return real_.CreateListing(n, h);
  }
  int Seek(platform::FileHandle h, std::uint64_t p) override { return real_.Seek(h, p); }
  int Read(platform::FileHandle h, void* b, std::size_t c, std::size_t& g) override {
    return real_.Read(h, b, c, g);
  }
  int Write(platform::FileHandle h, const void* d, std::size_t c) override {
    return real_.Write(h, d, c);
  }
  int Close(platform::FileHandle h) override { return real_.Close(h); }
  int Size(platform::FileHandle h, std::uint64_t& s) override { return real_.Size(h, s); }
  bool IsTerminal(platform::FileHandle h) override { return real_.IsTerminal(h); }
  int CreateInFolder(const std::string& f, const std::string& n, std::string_view m,
                     platform::FileHandle& h) override {
    // The count is tested before it is lowered: with 1, the first call passes and leaves 0, and
    // the second dies before its file is made. The test for a negative count comes first so that
    // -1 is never lowered. SIGKILL cannot be caught, so no destructor or handler runs.
    if (pages_ >= 0 && pages_-- == 0) ::raise(SIGKILL);
    return real_.CreateInFolder(f, n, m, h);
  }
  int ReplaceInFolder(const std::string& f, const std::string& n, std::string_view m,
                      platform::FileHandle& h) override {
    // The kill comes before the feed is opened for replacement, when the new build's own files
    // have been created.
    if (pages_ < 0 && n == "new.xml") ::raise(SIGKILL);
    return real_.ReplaceInFolder(f, n, m, h);
  }
  std::string ReadHeadInFolder(const std::string& f, const std::string& n,
                               std::size_t max) override {
    return real_.ReadHeadInFolder(f, n, max);
  }
  int MakeFreshFolder(const std::string& p) override { return real_.MakeFreshFolder(p); }
  std::vector<Folder> FoldersIn(const std::string& p) override { return real_.FoldersIn(p); }
  int PatchInFolder(const std::string& f, const std::string& n, std::uint64_t o,
                    std::string_view b) override {
    return real_.PatchInFolder(f, n, o, b);
  }

 private:
  platform::FileSystem& real_;
  // Files that may still be created, or a negative number when the kill waits for the feed.
  int pages_;
};

TEST(Site, KilledRebuildLeavesThePreviousSiteWhole) {
  fixtures::TempDir board;
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)},
                     {{"EXACT", "exact/", "Two", 0}, ManyFiles(2)}});
  // The complete site that must survive: build-1, and the index and feed that refer to it. Their
  // contents are kept in memory for comparison after each kill.
  ASSERT_EQ(RunInProcess(board, {"--site=out", "--page-size=2"}).exitCode, 0);
  const std::vector<std::string> before = fixtures::NamesIn(board / "out/build-1");
  const std::string index = fixtures::ReadFileBytes(board / "out/index.html");
  const std::string feed = fixtures::ReadFileBytes(board / "out/new.xml");
  // Kept in the same order as the names in "before", so that one index serves both below.
  std::vector<std::string> pages;
  for (const std::string& name : before)
    pages.push_back(fixtures::ReadFileBytes(board / ("out/build-1/" + name)));
  // Killed after the stylesheet, in the middle of the areas, at the last
  // page, and after every page.
  for (const int kept : {1, 4, 8, -1}) {
    SCOPED_TRACE(kept);
    // The kill ends the whole process, so the rebuild runs in a child and the test itself lives on
    // to look at the folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The lambda limits the life of "in": it is destroyed as soon as the file system has been
      // made, before the run starts.
      auto posix = [&] {
        test::WorkingDirectory in(board.path());
        return platform::MakePosixFileSystem();
      }();
      DyingFiles dying(*posix, kept);
      // The run is not expected to return. If it does, the _exit after it gives a normal end,
      // which the parent's check for SIGKILL rejects, and it keeps the child from going on with
      // the remaining tests.
      test::RunInFolder(board.path(), {"--site=out", "--page-size=1"}, &dying);
      ::_exit(0);
    }
    int status = 0;
    // Waiting for the child's end comes first, so the checks below see the folder as the kill left
    // it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // This must hold for -1 as well, where all pages were written. The new index may therefore not
    // take its place before the feed is opened, or readers would have a new index beside an old
    // feed.
    EXPECT_EQ(fixtures::ReadFileBytes(board / "out/index.html"), index);
    EXPECT_EQ(fixtures::ReadFileBytes(board / "out/new.xml"), feed);
    EXPECT_EQ(fixtures::NamesIn(board / "out/build-1"), before);
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(fixtures::ReadFileBytes(board / ("out/build-1/" + before[i])), pages[i])
          << before[i];
    }
  }
  // A later build clears away what the killed ones left, once the builds
  // after them are old enough: all but the last killed one here.
  AgeBuilds(board / "out");
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  for (const std::string& folder : fixtures::NamesIn(board / "out")) {
    // The four killed runs left build-2 to build-5, and the last run makes build-6. The surviving
    // index still named build-1, which is why that one stays. Files begun under a temporary name
    // may remain after a kill, so those two prefixes are allowed but not required.
    EXPECT_TRUE(folder == "build-1" || folder == "build-5" || folder == "build-6" ||
                folder == "index.html" || folder == "new.xml" ||
                folder.rfind(".index.html.vortel-", 0) == 0 ||
                folder.rfind(".new.xml.vortel-", 0) == 0)
        << folder;
  }
}

// The feed: the newest files of the whole board, newest first, each
// linking to its row; two-digit and later year bytes read as full years.
TEST(Site, FeedHoldsTheNewestFilesOfTheBoard) {
  // With 120 files over five years each year gets 24, more in all than the feed has room for, so
  // the choice of the newest can be checked year by year.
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
  // The files stand in the board against the order of the feed, old area first and the earlier
  // file before the latest, so the expected order can come from the dates alone.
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
  // The search starts after the 4 characters that open the comment, so the first "--" found must
  // be the one that closes it.
  EXPECT_EQ(feed.find("--", feed.find("<!--") + 4), feed.find("-->"));
  EXPECT_NE(feed.find("<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"), std::string::npos);
  // The limit of 100 entries fills up as 2 recent files, 24 for each of the years 1997 down to
  // 1994, which makes 98, and 2 from 1993.
  EXPECT_EQ(Count(feed, "<entry>"), 100u);
  EXPECT_EQ(feed.substr(feed.size() - 8), "</feed>\n");
  const std::size_t newest = feed.find("<title>NEW.ZIP</title>");
  const std::size_t next = feed.find("<title>OLDER.ZIP</title>");
  ASSERT_NE(newest, std::string::npos);
  ASSERT_NE(next, std::string::npos);
  EXPECT_LT(newest, next);
  // The nested searches find the start of the third entry. The title of OLDER.ZIP lies before it,
  // and that of NEW.ZIP earlier still, so these two files fill the first two entries.
  EXPECT_LT(next, feed.find("<entry>", feed.find("<entry>", feed.find("<entry>") + 1) + 1));
  // The feed lies beside the index, so its link goes through the build folder, and the fragment is
  // the id of the file's row. The last check of this test makes sure that the row has that id.
  EXPECT_NE(feed.find("<link href=\"build-1/area-2-fresh.html#NEW.ZIP\"/>"), std::string::npos);
  // The size is 16 units of 128 bytes, or 2,048 bytes, and the markup in the description must be
  // escaped as it is on a page.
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
  EXPECT_NE(fixtures::ReadFileBytes(board / "out/build-1/area-2-fresh.html")
                .find("<tr class=\"missing\" id=\"NEW.ZIP\">"),
            std::string::npos);
}

// A feed reader shows the description and each extended line apart.
TEST(Site, FeedSummaryHasTheExtendedLinesOnLinesOfTheirOwn) {
  fixtures::TempDir board;
  // The first extended line has blanks around it, which must be gone from the summary. A page
  // joins these lines with a blank, but here line breaks separate them.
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
  // The limit itself is still accepted without a word, and one file more brings the advice, so the
  // two cases fix the boundary exactly.
  for (const Case& c : std::vector<Case>{{20000, false}, {20001, true}}) {
    SCOPED_TRACE(c.files);
    fixtures::TempDir board;
    WriteBoard(board, {{{"BIG", "big/", "Many", 0}, ManyFiles(c.files)}});
    const test::InProcessRun run = RunInProcess(board, {"--html", "*LIST.HTM"});
    ASSERT_EQ(run.exitCode, 0) << run.console;
    // The full line is built for the silent case too, so the check there is that exactly this
    // advice is absent. The advice does not change the exit code, which must be 0 in both cases.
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
  // A site and a text listing are two outputs for one run. The conflict must be found before
  // anything is written, so neither the listing nor the site's folder may exist afterwards.
  const test::InProcessRun run = RunInProcess(board, {"--site=out", "*LIST.TXT"});
  EXPECT_EQ(run.exitCode, 1);
  // The message has to name the option, so that the user can tell which of the arguments is in the
  // way.
  EXPECT_NE(run.console.find("--site"), std::string::npos);
  EXPECT_FALSE(fixtures::PathExists(board / "LIST.TXT"));
  EXPECT_FALSE(fixtures::PathExists(board / "out"));
}

}  // namespace
}  // namespace vortel::weblisting
