// The site rendering: its index and pages byte for byte on a small board,
// safe and unique page names, pages of at most --page-size files with their
// links, the same files and totals as the text listing, an index that says
// when the run stopped, and files in the folder that are not the site's
// left as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::vector<Area> TwoAreas() {
  FileSpec doom{.fileName = "DOOM19S.ZIP", .description = "DOOM <shareware>", .fileSize = 18708,
                .year = 95, .month = 2, .day = 1};
  FileSpec keen{.fileName = "KEEN4.ZIP", .description = "Commander Keen 4", .fileSize = 2704};
  keen.plus = true;
  FileSpec note{.fileName = "READ.ME", .description = "\"Quoted\" \x10", .fileSize = 9, .year = 126,
                .month = 12, .day = 18};
  note.extendedLine1 = "  first ";
  note.extendedLine2 = "second";
  return {{{"GAMES", "games/", "Games", 10}, {doom, keen}},
          {{"TEXTS", "texts/", "Texts \xCD", 20}, {note}}};
}

const std::string kPageTop =
    "<!DOCTYPE html>\n"
    "<!-- Made by vortel --site, which replaces it when it makes the site again. -->\n"
    "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"vortel 3.1\">\n";
const std::string kFooter =
    "<footer>\n<p>This listing was created using VORTEL 3.1</p>\n"
    "<p>Quobba Software - free to copy, use and share</p>\n</footer>\n";
const std::string kCompiled =
    "<p class=\"compiled\">Compiled on Tuesday, December 22, 2026 at 9:05 pm.</p>\n";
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
  EXPECT_EQ(fixtures::NamesIn(board / "public"),
            (std::vector<std::string>{"area-1-games.html", "area-2-texts.html", "index.html",
                                      "vortel.css", "vortel.js"}));
  EXPECT_EQ(fixtures::ReadFileBytes(board / "public/index.html"),
            kPageTop +
                "<title>File listing, Tuesday, December 22, 2026</title>\n"
                "<link rel=\"stylesheet\" href=\"vortel.css\">\n</head>\n<body>\n"
                "<header>\n<h1>File listing</h1>\n" +
                kCompiled +
                "</header>\n"
                "<pre class=\"board-header\">Hi &lt;b&gt;</pre>\n"
                "<main id=\"files\">\n"
                "<nav class=\"toc\" aria-label=\"File areas\">\n<h2>File areas</h2>\n<ol>\n"
                "<li><a href=\"area-1-games.html\">GAMES</a> <span class=\"toc-desc\">Games</span> "
                "<span class=\"toc-count\">(2 file(s) totaling 2.6 megabyte(s))</span></li>\n"
                "<li><a href=\"area-2-texts.html\">TEXTS</a> <span class=\"toc-desc\">Texts ═</span> "
                "<span class=\"toc-count\">(1 file(s) totaling 1 kilobyte(s))</span></li>\n"
                "</ol>\n</nav>\n"
                "<p class=\"grand-total\">Listing contains 3 file(s) totaling 2.6 megabyte(s).</p>\n"
                "</main>\n" +
                kFooter + "</body>\n</html>\n");
  EXPECT_EQ(fixtures::ReadFileBytes(board / "public/area-2-texts.html"),
            kPageTop +
                "<title>TEXTS Texts ═ - File listing</title>\n"
                "<link rel=\"stylesheet\" href=\"vortel.css\">\n</head>\n<body>\n"
                "<header>\n"
                "<nav class=\"pager\" aria-label=\"Pages\"><a href=\"index.html\" rel=\"index\">Index of "
                "areas</a></nav>\n"
                "<p class=\"site-title\">File listing</p>\n"
                "<h1 id=\"area-name\"><span class=\"area-name\">TEXTS</span> <span "
                "class=\"area-desc\">Texts ═</span></h1>\n" +
                kCompiled +
                "</header>\n<main id=\"files\">\n<section class=\"sheet\">\n"
                "<div class=\"table-wrap\">\n<table class=\"files\" aria-labelledby=\"area-name\">\n" +
                kTableHead +
                "<tbody>\n"
                "<tr class=\"missing\"><td class=\"c-name\">READ.ME</td><td class=\"c-mark\"></td>"
                "<td class=\"c-size\" data-key=\"1152\">1.1 K</td><td class=\"c-date\">2026-12-18</td>"
                "<td class=\"c-desc\">&quot;Quoted&quot; ►<div class=\"ext\">first second</div></td>"
                "<td class=\"c-disk\">no</td></tr>\n"
                "</tbody>\n<tfoot><tr><td colspan=\"6\">1 file(s) totaling 1 kilobyte(s)</td></tr></tfoot>\n"
                "</table>\n</div>\n</section>\n</main>\n"
                "<nav class=\"pager\" aria-label=\"Pages\"><a href=\"index.html\" rel=\"index\">Index of "
                "areas</a></nav>\n" +
                kFooter + "<script src=\"vortel.js\"></script>\n</body>\n</html>\n");
  // One stylesheet and one script for every page, marked as the site's own.
  EXPECT_EQ(fixtures::ReadFileBytes(board / "public/vortel.css")
                .rfind("/* Made by vortel --site, which replaces it when it makes the site again. */\n:root{", 0),
            0u);
  EXPECT_EQ(fixtures::ReadFileBytes(board / "public/vortel.js")
                .rfind("// Made by vortel --site, which replaces it when it makes the site again.\n(function", 0),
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
  EXPECT_EQ(fixtures::NamesIn(board / "out"),
            (std::vector<std::string>{"area-1-con.html", "area-2-x.html", "area-3-a-b.html",
                                      "area-4.html", "area-5-hidden.html", "area-6-con.html",
                                      "index.html", "vortel.css", "vortel.js"}));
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
  EXPECT_EQ(fixtures::NamesIn(board / "out"),
            (std::vector<std::string>{"area-1-big-p2.html", "area-1-big-p3.html", "area-1-big.html",
                                      "area-2-exact.html", "index.html", "vortel.css", "vortel.js"}));
  struct PageCase {
    std::string file;
    std::vector<std::string> names;
    std::string topLinks;     // the pager at the top of the page
    std::string bottomLinks;  // and at its foot
    std::string foot;
  };
  const std::string index = "<a href=\"index.html\" rel=\"index\">Index of areas</a>";
  const std::vector<PageCase> pages = {
      {"area-1-big.html", {"F001.ZIP", "F002.ZIP"}, index,
       index + " <a href=\"area-1-big-p2.html\" rel=\"next\">Next page</a> <span class=\"here\">Page 1</span>",
       "Files 1 to 2 of this area; more on the next page."},
      {"area-1-big-p2.html", {"F003.ZIP", "F004.ZIP"},
       index + " <a href=\"area-1-big.html\" rel=\"prev\">Previous page</a> <span class=\"here\">Page 2</span>",
       index + " <a href=\"area-1-big.html\" rel=\"prev\">Previous page</a> <a href=\"area-1-big-p3.html\" "
               "rel=\"next\">Next page</a> <span class=\"here\">Page 2</span>",
       "Files 3 to 4 of this area; more on the next page."},
      {"area-1-big-p3.html", {"F005.ZIP"},
       index + " <a href=\"area-1-big-p2.html\" rel=\"prev\">Previous page</a> <span class=\"here\">Page 3</span>",
       index + " <a href=\"area-1-big-p2.html\" rel=\"prev\">Previous page</a> <span class=\"here\">Page 3</span>",
       "5 file(s) totaling 15 kilobyte(s)"},
      // Exactly a page's worth: no empty page after it.
      {"area-2-exact.html", {"F001.ZIP", "F002.ZIP"}, index, index, "2 file(s) totaling 3 kilobyte(s)"},
  };
  for (const PageCase& c : pages) {
    SCOPED_TRACE(c.file);
    const std::string page = fixtures::ReadFileBytes(board / ("out/" + c.file));
    std::string rows;
    for (const std::string& name : c.names) rows += "<td class=\"c-name\">" + name + "</td>";
    std::string found;
    for (std::size_t p = page.find("<td class=\"c-name\">"); p != std::string::npos;
         p = page.find("<td class=\"c-name\">", p + 1)) {
      found += page.substr(p, page.find("</td>", p) + 5 - p);
    }
    EXPECT_EQ(found, rows);
    const std::string pager = "<nav class=\"pager\" aria-label=\"Pages\">";
    EXPECT_NE(page.find("<header>\n" + pager + c.topLinks + "</nav>\n"), std::string::npos);
    EXPECT_NE(page.find("</main>\n" + pager + c.bottomLinks + "</nav>\n"), std::string::npos);
    EXPECT_NE(page.find("<td colspan=\"6\">" + c.foot + "</td>"), std::string::npos);
  }
  const std::string indexPage = fixtures::ReadFileBytes(board / "out/index.html");
  EXPECT_NE(indexPage.find("(5 file(s) totaling 15 kilobyte(s); 3 pages)"), std::string::npos);
  EXPECT_NE(indexPage.find("(2 file(s) totaling 3 kilobyte(s))"), std::string::npos);
}

TEST(Site, SameFilesAndTotalsAsTheTextListing) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {{"everything", {}},   {"search", {"=F00"}},
                                   {"window", {"/DW"}},  {"access", {"0"}},
                                   {"one area", {"+EXACT"}}, {"left out", {"-BIG"}}};
  fixtures::TempDir board;
  WriteBoard(board, {{{"BIG", "big/", "Five files", 0}, ManyFiles(5)},
                     {{"EXACT", "exact/", "Two files", 10}, ManyFiles(12)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> text = c.args, site = c.args;
    text.push_back("*LIST.TXT");
    site.insert(site.begin(), {"--site=site-" + std::to_string(&c - cases.data()), "--page-size=3"});
    const test::InProcessRun textRun = RunInProcess(board, text);
    const test::InProcessRun siteRun = RunInProcess(board, site);
    EXPECT_EQ(siteRun.exitCode, textRun.exitCode);
    const std::string listing = fixtures::ReadFileBytes(board / "LIST.TXT");
    const std::string folder = board / ("site-" + std::to_string(&c - cases.data()));
    std::size_t rows = 0;
    for (const std::string& name : fixtures::NamesIn(folder)) {
      if (name.rfind("area-", 0) == 0) rows += Count(fixtures::ReadFileBytes(folder + "/" + name), "<td class=\"c-name\">");
    }
    const std::string grand = test::GrandTotalLine(listing);
    const std::string words = grand.substr(grand.find("Listing contains "));
    EXPECT_NE(fixtures::ReadFileBytes(folder + "/index.html").find("<p class=\"grand-total\">" + words + ".</p>"),
              std::string::npos)
        << words;
    const std::string count = words.substr(17, words.find(" file(s)") - 17);
    EXPECT_EQ(std::to_string(rows), count);
  }
}

TEST(Site, StoppedRunLeavesAnIndexThatSaysItIsIncomplete) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  ASSERT_EQ(std::remove((board / "texts/TEXTS.SL2").c_str()), 0);
  const test::InProcessRun run = RunInProcess(board, {"--site=out"});
  EXPECT_EQ(run.exitCode, 1);
  const std::string index = fixtures::ReadFileBytes(board / "out/index.html");
  EXPECT_NE(index.find("<main id=\"files\">\n<div class=\"incomplete\" role=\"alert\"><strong>This "
                       "listing is incomplete.</strong> It stopped with error 1: Error opening "
                       "texts/TEXTS.SL2.....</div>\n<nav class=\"toc\""),
            std::string::npos);
  EXPECT_NE(index.find("<p class=\"grand-total\">Listed before the stop: 2 file(s) totaling 2.6 "
                       "megabyte(s).</p>"),
            std::string::npos);
  EXPECT_EQ(index.substr(index.size() - 8), "</html>\n");
  EXPECT_TRUE(fixtures::PathExists(board / "out/area-1-games.html"));
}

TEST(Site, RuntimeErrorInsideAnAreaEndsItsPageWithTheNotice) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  std::string bytes = fixtures::ReadFileBytes(board / "games/GAMES.SL2");
  bytes.resize(141 + 256 + 100);
  board.Write("games/GAMES.SL2", bytes);
  const test::InProcessRun run = RunInProcess(board, {"--site=out"});
  ASSERT_NE(run.exitCode, 0);
  EXPECT_NE(run.console.find("Runtime error "), std::string::npos);
  EXPECT_EQ(run.report, "");
  const std::string page = fixtures::ReadFileBytes(board / "out/area-1-games.html");
  EXPECT_NE(page.find(" before the listing stopped</td>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"incomplete\" role=\"alert\">"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_NE(fixtures::ReadFileBytes(board / "out/index.html").find("This listing is incomplete."),
            std::string::npos);
}

// Regression: a page written over a file that is not one of the site's would
// destroy whatever the folder held there (an area's own index.html, say).
TEST(Site, NeverReplacesAFileItDidNotWrite) {
  struct Case {
    std::string name;
    std::string file;
  };
  for (const Case& c : std::vector<Case>{{"an index of the board's own", "index.html"},
                                         {"a stylesheet of the board's own", "vortel.css"},
                                         {"a page name taken", "area-1-games.html"}}) {
    SCOPED_TRACE(c.name);
    fixtures::TempDir board;
    WriteBoard(board, TwoAreas());
    board.Write("out/" + c.file, "the board's own file");
    const test::InProcessRun run = RunInProcess(board, {"--site=out"});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_NE(run.console.find("Runtime error 5 creating the site "), std::string::npos) << run.console;
    EXPECT_EQ(fixtures::ReadFileBytes(board / ("out/" + c.file)), "the board's own file");
  }
}

TEST(Site, NeverWritesThroughALinkInTheFolder) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  board.Write("outside.txt", "kept");
  board.Write("out/.keep", "");
  ASSERT_EQ(::symlink("../outside.txt", (board / "out/vortel.css").c_str()), 0);
  const test::InProcessRun run = RunInProcess(board, {"--site=out"});
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(fixtures::ReadFileBytes(board / "outside.txt"), "kept");
}

TEST(Site, MadeAgainOverItself) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  ASSERT_EQ(RunInProcess(board, {"--site=out"}).exitCode, 0);
  const std::string first = fixtures::ReadFileBytes(board / "out/area-1-games.html");
  ASSERT_EQ(RunInProcess(board, {"--site=out", "=KEEN"}).exitCode, 0);
  const std::string second = fixtures::ReadFileBytes(board / "out/area-1-games.html");
  EXPECT_NE(first, second);
  EXPECT_EQ(Count(second, "<td class=\"c-name\">"), 1u);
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

}  // namespace
}  // namespace vortel::weblisting
