// The HTML rendering from the built program: one page with nothing outside
// it, the same files as the text listing, every board text escaped, and a
// notice when the run stopped early. With VORTEL_BROWSER_PAGES set, the
// hostile board's page and site are also kept there for the browser test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"

namespace vortel::fixtures {
namespace {

// Matches may overlap, because the search resumes one byte after the last hit: "aa" is found twice
// in "aaa". The text sought must not be empty, which would match at each position.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Two areas with four file entries: HOSTILE lists three files and OTHER lists PLAIN.TXT again.
// Each piece of script carries its own hostileRan number, so a failure can be traced to the field
// that let it through. The tests rely on HOSTILE coming before OTHER and on these exact texts, so
// a change here changes their counts.
void WriteHostileBoard(const TempDir& board) {
  FileSpec script{
      .fileName = "A&B<C>.ZIP", .description = "<script>hostileRan=1</script>", .fileSize = 80};
  script.extendedLine1 = "<img src=x onerror=hostileRan=2>";
  FileSpec quotes{.fileName = "QUOTES.TXT",
                  .description = "\"quoted\" & 'apostrophes' &amp;",
                  .fileSize = 1600};
  // Bytes C9 CD BB and 10 are code page 437 for ╔═╗ and ►, which the page must show as UTF-8.
  FileSpec plain{
      .fileName = "PLAIN.TXT", .description = "Box \xC9\xCD\xBB and \x10", .fileSize = 9};
  board.Write("hostile/HOSTILE.SL2", MakeFileCatalogue({script, quotes, plain}).Bytes());
  board.Write("other/OTHER.SL2", MakeFileCatalogue({plain}).Bytes());
  board.Write("FILEDIR.SL2", MakeDirectoryCatalogue(
                                 {{"HOSTILE", "hostile/", "</h2><script>hostileRan=4</script>", 0},
                                  {"OTHER", "other/", "\"><a href=\"http://x\">", 0}})
                                 .Bytes());
  board.Write("VORTEL.HDR", "</pre><script>hostileRan=3</script>\r\n\xC9\xCD\xBB\r\n");
  // The only listed file that exists on disk, so its row is an ordinary one while PLAIN.TXT gets
  // the class for missing files.
  board.Write("hostile/QUOTES.TXT", "present");
}

TEST(WebHtml, HostileBoardTextsAreEscaped) {
  TempDir board;
  WriteHostileBoard(board);
  ProcessResult r = RunVortel({"--html", "*LIST.HTM"}, {.workDir = board.path()});
  ASSERT_EQ(r.exitCode, 0);
  const std::string page = ReadFileBytes(board / "LIST.HTM");

  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  // The closing tag and its line end are eight bytes, so a page cut short fails here.
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_EQ(Count(page, "<script"), 1u) << "only the page's own script";
  // Four texts; the area's description is also in the table of contents.
  EXPECT_EQ(Count(page, "hostileRan="), 5u);
  // An ampersand that already begins an entity is escaped like any other, so the reader sees the
  // description just as the board has it.
  for (const char* escaped : {
           "&lt;script&gt;hostileRan=1&lt;/script&gt;",
           "&lt;img src=x onerror=hostileRan=2&gt;",
           "&lt;/pre&gt;&lt;script&gt;hostileRan=3&lt;/script&gt;",
           "&lt;/h2&gt;&lt;script&gt;hostileRan=4&lt;/script&gt;",
           "&quot;quoted&quot; &amp; &#39;apostrophes&#39; &amp;amp;",
           "&quot;&gt;&lt;a href=&quot;http://x&quot;&gt;",
           "A&amp;B&lt;C&gt;.ZIP",
           "Box ╔═╗ and ►",
       }) {
    EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
  }
  EXPECT_NE(page.find("<pre class=\"board-header\" tabindex=\"0\">&lt;/pre&gt;"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td class=\"c-name\">QUOTES.TXT</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr class=\"missing\"><td class=\"c-name\">PLAIN.TXT</td>"),
            std::string::npos);

  // An unset or empty variable skips this; otherwise the directory it names receives the page just
  // checked, and a second run builds the site from the same board.
  if (const char* keep = std::getenv("VORTEL_BROWSER_PAGES"); keep != nullptr && *keep != '\0') {
    WriteBytes(std::string(keep) + "/hostile.html", page);
    ASSERT_EQ(
        RunVortel({"--site=" + std::string(keep) + "/hostile-site"}, {.workDir = board.path()})
            .exitCode,
        0);
  }
}

TEST(WebHtml, SelfContainedAndSameFilesAsTheText) {
  TempDir board;
  WriteHostileBoard(board);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-OTHER"}, {"=QUOTES"}, {"/E"}, {"/DW"}}) {
    // The two runs differ only in --html and the output name, so both get the same selection and
    // the text listing can serve as the reference for the page.
    std::vector<std::string> textArgs = args, htmlArgs = args;
    textArgs.push_back("*LIST.TXT");
    htmlArgs.insert(htmlArgs.begin(), "--html");
    htmlArgs.push_back("*LIST.HTM");
    ASSERT_EQ(RunVortel(textArgs, {.workDir = board.path()}).exitCode, 0);
    ASSERT_EQ(RunVortel(htmlArgs, {.workDir = board.path()}).exitCode, 0);
    const std::string text = ReadFileBytes(board / "LIST.TXT");
    const std::string page = ReadFileBytes(board / "LIST.HTM");
    // Only board texts may name other places, and they are all escaped.
    for (const char* outside : {"src=\"", "href=\"http", "<link", "@import", "url(", "<iframe"}) {
      // The board's own link does not match, since its quote is written as an entity, and its
      // image has no quote after src=.
      EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // The marker is the raw byte 0x10 in the text listing, which is not UTF-8 like the page; one
    // such line stands for one area.
    EXPECT_EQ(Count(page, "<section class=\"area\""), Count(text, "\x10 Directory contains "));
    // The grand total's count, as the text listing has it, once.
    const std::size_t at = text.find("Listing contains ");
    ASSERT_NE(at, std::string::npos);
    const std::string total = text.substr(at, text.find("\r\n", at) - at);
    // "Listing contains " is 17 characters long, so "Listing contains 4 file(s)" yields "4". The
    // page writes file or files where the text has file(s), hence the rebuilt wording.
    const std::string count = total.substr(17, total.find(" file(s)") - 17);
    const std::string words = "Listing contains " + count + (count == "1" ? " file, " : " files, ");
    EXPECT_NE(page.find("<p class=\"grand-total\">" + words), std::string::npos) << total;
    EXPECT_EQ(Count(page, "Listing contains "), 1u);
    EXPECT_EQ(std::to_string(Count(page, "<td class=\"c-name\">")), count);
  }
}

TEST(WebHtml, StoppedRunShowsANotice) {
  TempDir board;
  WriteHostileBoard(board);
  // FILEDIR.SL2 still names this catalogue, so the run gets through HOSTILE and then fails to open
  // OTHER, which leaves one area section in the page.
  std::remove((board / "other/OTHER.SL2").c_str());
  ProcessResult r = RunVortel({"--html"}, {.workDir = board.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("<div class=\"incomplete\" role=\"alert\"><strong>This listing is "
                       "incomplete.</strong> It stopped with error 1: Error opening "
                       "other/OTHER.SL2.....</div>"),
            std::string::npos);
  EXPECT_EQ(Count(r.out, "<section class=\"area\""), 1u);
  EXPECT_EQ(r.out.substr(r.out.size() - 8), "</html>\n");
}

}  // namespace
}  // namespace vortel::fixtures
