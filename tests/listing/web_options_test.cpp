// The options of the web and JSON renderings: links to the files on disk
// (--link-base), leaving the disk alone (--no-disk), the page's title
// (--title) and the line that says what narrows the listing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/listing_schema.h"
#include "fixtures/memory_host.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "listing/mini_json.h"
#include "run/in_process_run.h"

namespace vortel::weblisting {
namespace {

using fixtures::FileSpec;
using test::Area;
using test::RunInFolder;
using test::WriteBoard;

// Eight eighths make a size of 1.0 kilobyte. The date and flags keep the fixture's defaults, as
// these tests look at names, links and fields.
FileSpec File(std::string name) {
  return FileSpec{.fileName = std::move(name), .description = "A file", .fileSize = 8};
}

// A board in root/board. GAMES has one file on disk in the host's lower
// case and one missing; ODD's folder and file have characters a URL must
// encode; AWAY's file is on disk beside the board's folder, not in it;
// GAMES's PASSWD is a link to a file out of the board.
std::string WriteLinkBoard(const fixtures::TempDir& root) {
  // The order of areas here, and of files within each, is the order of kLinkCases, which the JSON
  // test compares entry by entry. A new file needs a place in both, and it changes the look-up
  // count that the NoDisk test expects.
  std::vector<fixtures::DirectorySpec> directories = {{"GAMES", "games/", "Games", 0},
                                                      {"ODD", "A#B%/", "Odd names", 0},
                                                      {"AWAY", "../away/", "Elsewhere", 0}};
  root.Write(
      "board/games/GAMES.SL2",
      fixtures::MakeFileCatalogue({File("DOOM19S.ZIP"), File("GONE.ZIP"), File("PASSWD")}).Bytes());
  root.Write("board/a#b%/ODD.SL2", fixtures::MakeFileCatalogue({File("X&Y+Z.ZIP")}).Bytes());
  root.Write("away/AWAY.SL2", fixtures::MakeFileCatalogue({File("FAR.ZIP")}).Bytes());
  root.Write("board/FILEDIR.SL2", fixtures::MakeDirectoryCatalogue(directories).Bytes());
  // The catalogue writes DOOM19S.ZIP and A#B%, but the disk has them in lower case, so a link can
  // only be right if it uses the name found on disk. GONE.ZIP is left unwritten on purpose.
  root.Write("board/games/doom19s.zip", "");
  root.Write("board/a#b%/x&y+z.zip", "");
  root.Write("away/FAR.ZIP", "");
  root.Write("secret", "not the board's");
  // The link's folder must exist by now, which the writes into board/games have seen to. Its
  // target lies beside the board's folder, so following it would lead out of the board.
  std::filesystem::create_symlink(root / "secret", root / "board/games/PASSWD");
  return root / "board";
}

// One expected outcome per file, shared by the page, the site and the JSON tests. A cell starts at
// "<td" where the link is the point, and at "<tr" where the row's class is, since that tells a
// missing file from an unknown one.
struct LinkCase {
  std::string file;
  std::string cell;      // the name cell of the page
  std::string hostPath;  // as the JSON gives it
};

// The visible name keeps the catalogue's spelling and is escaped for HTML, so & becomes &amp;. The
// address uses the spelling on disk and is percent-encoded, so # becomes %23 and + becomes %2B.
// Slashes between folders stay as they are.
const std::vector<LinkCase> kLinkCases = {
    {"DOOM19S.ZIP",
     "<td class=\"c-name\"><a "
     "href=\"https://example.org/files/games/doom19s.zip\">DOOM19S.ZIP</a></td>",
     "games/doom19s.zip"},
    {"GONE.ZIP", "<tr class=\"missing\"><td class=\"c-name\">GONE.ZIP</td>", "null"},
    // A link out of the board is never followed: unknown, not a link.
    {"PASSWD", "<tr><td class=\"c-name\">PASSWD</td>", "null"},
    {"X&Y+Z.ZIP",
     "<td class=\"c-name\"><a "
     "href=\"https://example.org/files/a%23b%25/x%26y%2Bz.zip\">X&amp;Y+Z.ZIP</a></td>",
     "a#b%/x&y+z.zip"},
    // On disk, but outside the board's folder: no path below the base.
    {"FAR.ZIP", "<tr><td class=\"c-name\">FAR.ZIP</td>", "null"},
};

TEST(LinkBase, FilesOnDiskBecomeLinksInThePageAndTheSite) {
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  const std::string base = "--link-base=https://example.org/files/";
  ASSERT_EQ(RunInFolder(board, {"--html", base, "*LIST.HTM"}).exitCode, 0);
  ASSERT_EQ(RunInFolder(board, {"--site=site", base}).exitCode, 0);
  const std::string page = fixtures::ReadFileBytes(board + "/LIST.HTM");
  // The site gives each area a page of its own, so the three are joined and can be searched like
  // the single page.
  const std::string site = fixtures::ReadFileBytes(board + "/site/games/games.html") +
                           fixtures::ReadFileBytes(board + "/site/odd/odd.html") +
                           fixtures::ReadFileBytes(board + "/site/away/away.html");
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.file);
    EXPECT_NE(page.find(c.cell), std::string::npos);
    // A site's rows carry the name as their id, for links to the row, as
    // a script's encodeURIComponent writes it.
    std::string id;
    for (const char ch : c.file) {
      // The cast keeps isalnum defined for bytes above 127, which may be negative as plain char.
      // The listed marks are the ones encodeURIComponent leaves alone, so X&Y+Z.ZIP becomes
      // X%26Y%2BZ.ZIP.
      if (std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("-_.!~*'()", ch) != nullptr) {
        id += ch;
      } else {
        // Room for the percent sign, two hex digits and the terminating null.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
        id += hex;
      }
    }
    std::string cell = c.cell;
    // Only cells that begin with the row's tag can show the id. It goes in before the first >,
    // after any class: the row of GONE.ZIP becomes <tr class="missing" id="GONE.ZIP">.
    if (cell.rfind("<tr", 0) == 0) cell.insert(cell.find('>'), " id=\"" + id + "\"");
    EXPECT_NE(site.find(cell), std::string::npos) << cell;
  }
}

// Regression: without the disk check no file was a link, so a public site
// could not offer downloads without showing an "On disk" column.
TEST(LinkBase, WithoutTheDiskCheckEveryFileLinksBelowItsAreasFolder) {
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  const std::string base = "--link-base=https://example.org/files/";
  ASSERT_EQ(RunInFolder(board, {"--html", base, "--no-disk", "*LIST.HTM"}).exitCode, 0);
  const std::string page = fixtures::ReadFileBytes(board + "/LIST.HTM");
  // With no look at the disk, the links keep the catalogue's upper case, and GONE.ZIP gets one
  // although it is not there. FAR.ZIP stays plain because its area's path alone, ../away/, shows
  // that it lies outside.
  for (const std::string cell :
       {"<td class=\"c-name\"><a "
        "href=\"https://example.org/files/games/DOOM19S.ZIP\">DOOM19S.ZIP</a></td>",
        "<td class=\"c-name\"><a "
        "href=\"https://example.org/files/games/GONE.ZIP\">GONE.ZIP</a></td>",
        "<td class=\"c-name\"><a "
        "href=\"https://example.org/files/A%23B%25/X%26Y%2BZ.ZIP\">X&amp;Y+Z.ZIP</a></td>",
        // An area that climbs out of the board's folder has no place below the base.
        "<td class=\"c-name\">FAR.ZIP</td>"}) {
    EXPECT_NE(page.find(cell), std::string::npos) << cell;
  }
  // Offering links must not bring the disk column back.
  EXPECT_EQ(page.find("<td class=\"c-disk\">"), std::string::npos);
}

TEST(LinkBase, WithoutItNoFileIsALink) {
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  ASSERT_EQ(RunInFolder(board, {"--html", "*LIST.HTM"}).exitCode, 0);
  const std::string page = fixtures::ReadFileBytes(board + "/LIST.HTM");
  EXPECT_EQ(page.find("<td class=\"c-name\"><a"), std::string::npos);
  // The disk is still checked in this run: the file is found, so its row has no "missing" class,
  // yet without a base the name stays plain text.
  EXPECT_NE(page.find("<tr><td class=\"c-name\">DOOM19S.ZIP</td>"), std::string::npos);
}

TEST(LinkBase, TheBaseIsEscapedInTheAttribute) {
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  // The quote and bracket would end the attribute and open a script element if the base were
  // copied as it is. Written as entities, the whole base stays inside href, with the file's path
  // following it.
  ASSERT_EQ(RunInFolder(board, {"--html", "--link-base=x\"><script>y/", "*LIST.HTM"}).exitCode, 0);
  const std::string page = fixtures::ReadFileBytes(board + "/LIST.HTM");
  EXPECT_NE(page.find("<a href=\"x&quot;&gt;&lt;script&gt;y/games/doom19s.zip\">"),
            std::string::npos);
}

TEST(HostPath, GivenRelativeToTheBoardsFolder) {
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  ASSERT_EQ(RunInFolder(board, {"--json", "*LIST.JSON"}).exitCode, 0);
  // An empty string from SchemaMisfit means the document fits the schema.
  EXPECT_EQ(fixtures::SchemaMisfit(board + "/LIST.JSON"), "");
  const testjson::Value doc = testjson::Parse(fixtures::ReadFileBytes(board + "/LIST.JSON"));
  std::vector<std::string> paths;
  for (const testjson::Value& area : doc["directories"].items) {
    for (const testjson::Value& file : area["files"].items) {
      // A JSON null is turned into the word that kLinkCases uses for it. Three files give null for
      // different reasons: GONE.ZIP is missing, PASSWD is a link out of the board and FAR.ZIP lies
      // outside its folder.
      paths.push_back(file["hostPath"].kind == testjson::Value::Kind::Null ? "null"
                                                                           : file["hostPath"].text);
    }
  }
  std::vector<std::string> expected;
  for (const LinkCase& c : kLinkCases) expected.push_back(c.hostPath);
  // Comparing whole vectors also checks the order and the number of files, so a file left out or
  // listed twice fails here.
  EXPECT_EQ(paths, expected);
}

// The real host, with a count of the on-disk look-ups asked of it.
class CountingFiles final : public platform::FileSystem {
 public:
  // Only a reference is kept, so the real host must outlive this object. Nearly every call goes
  // straight through to it; the exceptions are the two counted look-ups and, with staging off, the
  // three staging calls.
  explicit CountingFiles(platform::FileSystem& real) : real_(real) {}
  int lookups = 0;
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
  // FileExists and FindFile share one counter, so the tests need not know which of the two a
  // rendering uses.
  bool FileExists(const std::string& n) override {
    ++lookups;
    return real_.FileExists(n);
  }
  bool FindFile(const std::string& n, std::string& p) override {
    ++lookups;
    return real_.FindFile(n, p);
  }
  platform::HostStatus CreateInFolder(const std::string& f, const std::string& n,
                                      std::string_view m, platform::FileHandle& h) override {
    return real_.CreateInFolder(f, n, m, h);
  }
  platform::HostStatus MakeFreshFolder(const std::string& p) override {
    return real_.MakeFreshFolder(p);
  }
  platform::HostStatus RenameFolder(const std::string& f, const std::string& t) override {
    return real_.RenameFolder(f, t);
  }
  platform::HostStatus CreateInFreshFolder(const std::string& f, const std::string& n,
                                           std::string_view m, platform::FileHandle& h) override {
    return real_.CreateInFreshFolder(f, n, m, h);
  }
  std::string ReadHeadInFolder(const std::string& f, const std::string& n,
                               std::size_t max) override {
    return real_.ReadHeadInFolder(f, n, max);
  }
  std::vector<Folder> FoldersIn(const std::string& p) override { return real_.FoldersIn(p); }
  std::vector<std::string> FilesIn(const std::string& p) override { return real_.FilesIn(p); }
  bool RemoveMarkedFile(const std::string& f, const std::string& n,
                        const std::vector<std::string_view>& marks, bool emptyToo) override {
    return real_.RemoveMarkedFile(f, n, marks, emptyToo);
  }
  void RemoveMarkedFolder(const std::string& p,
                          const std::vector<std::string_view>& marks) override {
    real_.RemoveMarkedFolder(p, marks);
  }
  void RemoveFreshFolder(const std::string& p) override { real_.RemoveFreshFolder(p); }
  // A site is staged and put in place as the real host does it, unless
  // staging is turned off: then pages are written in place, as a host
  // without staging writes them, and there is nothing to patch.
  bool staging = true;
  platform::HostStatus StageInFolder(const std::string& f, const std::string& n, std::string_view m,
                                     platform::FileHandle& h) override {
    // With staging off the page is created directly at its final place, so the run gets a usable
    // handle and goes on until it has to patch or publish.
    return staging ? real_.StageInFolder(f, n, m, h) : real_.CreateInFolder(f, n, m, h);
  }
  platform::HostStatus PatchStaged(const std::string& f, const std::string& n, std::uint64_t at,
                                   std::string_view bytes) override {
    // Naming SiteFolder picks the inherited body. An unqualified call would come back to this
    // override and never end.
    return staging ? real_.PatchStaged(f, n, at, bytes) : SiteFolder::PatchStaged(f, n, at, bytes);
  }
  platform::HostStatus PublishStaged(const std::string& f, const std::string& n) override {
    return staging ? real_.PublishStaged(f, n) : SiteFolder::PublishStaged(f, n);
  }
  // Undoing and clearing up go to the real host whatever the staging flag says.
  void RevertPublished(const std::string& f, const std::string& n) override {
    real_.RevertPublished(f, n);
  }
  void ForgetReplaced() override { real_.ForgetReplaced(); }
  void DiscardStaged() override { real_.DiscardStaged(); }
  bool ReplacesAtClose(platform::FileHandle h) override { return real_.ReplacesAtClose(h); }
  void Abandon(platform::FileHandle h) override { real_.Abandon(h); }
  platform::HostStatus CloseOutput(platform::FileHandle h) override { return real_.CloseOutput(h); }

 private:
  platform::FileSystem& real_;
};

// Regression: a host without staging answered 0 to a patch that did
// nothing, and the site's pages kept their placeholders where the search
// index's name and the pagers belong.
TEST(SiteWithoutStaging, StopsSayingSoInsteadOfLeavingPagesUnpatched) {
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  // The working-directory object lives only while the file system is being made. It is destroyed
  // when the lambda returns, before the run starts.
  auto posix = [&] {
    test::WorkingDirectory in(board);
    return platform::MakePosixFileSystem();
  }();
  CountingFiles inPlace(*posix);
  // This must be set before the run, since each staging call reads the flag when it is made.
  inPlace.staging = false;
  const test::InProcessRun run = RunInFolder(board, {"--site=site"}, &inPlace);
  // The run has to fail openly: an exit code of 1 together with the message on the console.
  // Checking the message as well keeps some other failure from passing for this one.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.console.find("vortel: --site writes its pages beside their places, which this "
                             "host cannot\r\n"),
            std::string::npos)
      << run.console;
}

TEST(NoDisk, LeavesOutTheCheckItsFieldsAndItsCost) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string output;
  };
  const std::vector<Case> cases = {{"page", {"--html", "*OUT"}, "OUT"},
                                   {"document", {"--json", "*OUT"}, "OUT"},
                                   {"lines", {"--json-lines", "*OUT"}, "OUT"},
                                   {"site", {"--site=site"}, "site/games/games.html"}};
  // All four renderings share one board, and three of them write to the same OUT, so each output
  // is read before the next run replaces it.
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto posix = [&] {
      test::WorkingDirectory in(board);
      return platform::MakePosixFileSystem();
    }();
    CountingFiles with(*posix);
    ASSERT_EQ(RunInFolder(board, c.args, &with).exitCode, 0);
    // The board lists 3 + 1 + 1 = 5 files, so the check costs as many look-ups as there are files.
    // More would mean that a rendering asks twice.
    EXPECT_EQ(with.lookups, 5);
    // The second run writes to the same path, so this copy has to be taken first.
    const std::string checked = fixtures::ReadFileBytes(board + "/" + c.output);
    // A new counter starts at zero, so the five look-ups of the first run are not carried over.
    CountingFiles without(*posix);
    std::vector<std::string> args = c.args;
    args.push_back("--no-disk");
    ASSERT_EQ(RunInFolder(board, args, &without).exitCode, 0);
    EXPECT_EQ(without.lookups, 0);
    const std::string unchecked = fixtures::ReadFileBytes(board + "/" + c.output);
    const bool page = c.name == "page" || c.name == "site";
    const std::vector<std::string> fields =
        page ? std::vector<std::string>{"<th scope=\"col\" class=\"c-disk\"",
                                        "<td class=\"c-disk\">", "<tr class=\"missing\""}
             : std::vector<std::string>{"\"onDisk\"", "\"hostPath\""};
    // Each field must appear in the checked output as well. Otherwise a misspelt string would be
    // absent from both and the second test would prove nothing. The "missing" row comes from
    // GONE.ZIP.
    for (const std::string& gone : fields) {
      EXPECT_NE(checked.find(gone), std::string::npos) << gone;
      EXPECT_EQ(unchecked.find(gone), std::string::npos) << gone;
    }
    if (page) {
      EXPECT_NE(unchecked.find("<td colspan=\"5\">"), std::string::npos);
    } else {
      // The output itself records that the disk was left alone, so a reader can tell fields left
      // out by request from a hostPath of null, which a check can also give.
      EXPECT_NE(unchecked.find("\"checkDisk\": false"), std::string::npos);
      // OUT now holds the run without the disk check, so the schema must accept files that lack
      // both fields. The second argument is true only for the JSON lines form.
      EXPECT_EQ(fixtures::SchemaMisfit(board + "/OUT", c.name == "lines"), "");
    }
  }
}

TEST(Title, NamesThePageAndItsHeading) {
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  ASSERT_EQ(RunInFolder(board, {"--html", "--title=Lost <Logic> & Co", "*LIST.HTM"}).exitCode, 0);
  const std::string page = fixtures::ReadFileBytes(board + "/LIST.HTM");
  // The title element adds the date to the given text, while the heading shows the text alone. The
  // date is a literal, so the run has to take its day from the test's setup and not from the real
  // clock. Both places escape the brackets and the ampersand.
  EXPECT_NE(page.find("<title>Lost &lt;Logic&gt; &amp; Co, Tuesday, December 22, 2026</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<h1>Lost &lt;Logic&gt; &amp; Co</h1>"), std::string::npos);
  ASSERT_EQ(RunInFolder(board, {"--site=site", "--title=Lost Logic"}).exitCode, 0);
  EXPECT_NE(fixtures::ReadFileBytes(board + "/site/index.html").find("<h1>Lost Logic</h1>"),
            std::string::npos);
  // On an area's page the area's name and description come first and the given title follows,
  // while the index uses it alone as its heading.
  EXPECT_NE(fixtures::ReadFileBytes(board + "/site/games/games.html")
                .find("<title>GAMES Games - Lost Logic</title>"),
            std::string::npos);
}

TEST(Narrowing, TheLineUnderTheHeadingSaysWhatWasSelected) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string line;  // "" when nothing narrows the listing
  };
  // The search word is shown in upper case, as =doom gives DOOM. Excluded areas come before
  // included ones whatever their order among the arguments. Level 0 still gets its phrase, so zero
  // must not be taken for no level given. In the last case the parts are joined by semicolons in a
  // set order: search, age, level, areas.
  const std::vector<Case> cases = {
      {"everything", {}, ""},
      {"by date alone", {"/D"}, ""},
      {"search", {"=doom"}, "Narrowed to files whose name or description holds &quot;DOOM&quot;."},
      {"last week", {"/DW"}, "Narrowed to files of the last week."},
      {"last month", {"/DM"}, "Narrowed to files of the last month."},
      {"access", {"20"}, "Narrowed to areas up to access level 20."},
      {"areas", {"+GAMES", "-ODD", "+@LIST.TXT"}, "Narrowed to areas -ODD, +GAMES, +@LIST.TXT."},
      {"all of them",
       {"=ZIP", "/DW", "0", "+GAMES"},
       "Narrowed to files whose name or description holds &quot;ZIP&quot;; files of the last week; "
       "areas up to access level 0; areas +GAMES."},
  };
  fixtures::TempDir root;
  const std::string board = WriteLinkBoard(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // The format option goes in front and the output name at the end, around the arguments of the
    // case. Each run overwrites the same LIST.HTM.
    args.insert(args.begin(), "--html");
    args.push_back("*LIST.HTM");
    ASSERT_EQ(RunInFolder(board, args).exitCode, 0);
    const std::string page = fixtures::ReadFileBytes(board + "/LIST.HTM");
    if (c.line.empty()) {
      EXPECT_EQ(page.find("class=\"narrowed\""), std::string::npos);
    } else {
      // The match runs from the end of the paragraph before to the closing tag, so it fixes the
      // line's place and leaves no room for a further phrase.
      EXPECT_NE(page.find("</p>\n<p class=\"narrowed\">" + c.line + "</p>\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vortel::weblisting
