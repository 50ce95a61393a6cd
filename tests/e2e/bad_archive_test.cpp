// Every bad archive given as --board ends the run before any listing, with
// its own exit code and one line that says what is wrong; none exits 0.
// The archives are made at test time: with bsdtar from the sample board, or
// byte by byte where no tool would write them (a name with "..", a member
// claiming more than 4 GiB).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/process.h"

namespace vortel::e2e {
namespace {

namespace fs = std::filesystem;
using fixtures::ProcessOptions;
using fixtures::ProcessResult;
using fixtures::ReadFileBytes;
using fixtures::RunVortel;
using fixtures::TempDir;

// One member of a ustar archive: its 512-byte header, then its data padded
// to a whole block. size is what the header claims; data may be shorter.
std::string UstarMember(const std::string& name, char type, std::uint64_t size,
                        const std::string& data, const std::string& link = "") {
  // A NUL-filled block, so each field written below is already terminated and fields left out,
  // such as owner names, read as empty.
  std::string header(512, '\0');
  // Overwrites in place. A text must fit before the end of the block, because replace would
  // otherwise lengthen the header past 512 bytes.
  auto put = [&header](std::size_t at, const std::string& text) {
    header.replace(at, text.size(), text);
  };
  // Fills the digits from the right, three bits at a time, with leading zeros: octal(0644, 7)
  // gives "0000644". Bits that do not fit in the digits are dropped.
  auto octal = [](std::uint64_t value, std::size_t digits) {
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 3)
      text[i] = static_cast<char>('0' + (value & 7));
    return text;
  };
  put(0, name);
  put(100, octal(0644, 7));
  put(108, octal(0, 7));
  put(116, octal(0, 7));
  // Eleven octal digits reach just under 8 GiB, so a claim of 5 GiB still fits, as "50000000000".
  // The claim is written as given and is not checked against data.
  put(124, octal(size, 11));
  put(136, octal(0, 11));
  // The checksum is defined over the header with its own field read as eight spaces, so they must
  // be in place before the sum and be replaced only after it.
  put(148, std::string(8, ' '));
  header[156] = type;
  put(157, link);
  // The literal is split because "\000" would be read as one octal escape. The explicit length
  // keeps the NUL inside the string: "ustar", a NUL and the version "00" make 8 bytes.
  put(257, std::string("ustar\0"
                       "00",
                       8));
  unsigned sum = 0;
  // The cast makes bytes from 0x80 up count as positive where char is signed.
  for (const char c : header) sum += static_cast<unsigned char>(c);
  // Six digits always suffice: 512 bytes of 255 add up to 130560, below 8 to the 6th, 262144.
  put(148, octal(sum, 6) + std::string("\0 ", 2));
  std::string padded = data;
  // Rounds up to whole blocks: 4 bytes become 512, while empty data stays empty and adds no block.
  padded.resize((data.size() + 511) / 512 * 512, '\0');
  return header + padded;
}

// Two zero blocks, the mark that ends a tar archive.
std::string UstarEnd() { return std::string(1024, '\0'); }

std::string SampleCatalogue() { return ReadFileBytes(VORTEL_SAMPLE_BOARD "/FILEDIR.SL2"); }

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a later step or the program opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A copy of the sample board in work/tree.
void CopyBoard(const TempDir& work) {
  fs::copy(VORTEL_SAMPLE_BOARD, work / "tree", fs::copy_options::recursive);
}

// The sample board in a ZIP of stored members, one byte of member's data
// flipped: the local header of member has its name at 30 and its extra
// field's length at 28.
void Damage(const TempDir& work, const std::string& file, const std::string& member) {
  CopyBoard(work);
  // Stored members keep the file's bytes as they are, so the flip below changes content and not a
  // compressed stream, and the fault shows as a wrong CRC.
  ASSERT_EQ(
      fixtures::RunShell(
          "cd tree && bsdtar --format zip --options zip:compression=store -cf ../" + file + " *",
          work.path())
          .exitCode,
      0);
  std::string bytes = ReadFileBytes(work / file);
  // The local headers come before the central directory, so the first match is the local header's
  // name, provided no earlier member holds the same text in its name or data.
  const std::size_t name = bytes.find(member);
  // The two bytes just before the name, offsets 28 and 29 of the header, are the extra field's
  // length, low byte first. The shift binds tighter than the |.
  const std::size_t extra = static_cast<unsigned char>(bytes[name - 2]) |
                            static_cast<unsigned char>(bytes[name - 1]) << 8;
  // Skips the name and the extra field to reach the data, then changes its sixth byte, so the
  // member needs at least six. XOR with a nonzero value cannot leave the byte as it was.
  bytes[name + member.size() + extra + 5] ^= 0x55;
  WriteBytes(work / file, bytes);
}

// One row of the table: how to build an archive, and what the program must answer when given it.
struct BadArchive {
  // Becomes part of the test's name, so it must be unique in the table and hold only characters
  // GoogleTest accepts there.
  const char* name;
  const char* file;  // --board's value, made in the work folder
  // Returns nothing because the ASSERT macros inside need a void function. The test checks
  // afterwards whether one of them failed.
  std::function<void(const TempDir&)> make;
  int exitCode;
  // The console's line, all of it; or, when the line goes on with
  // libarchive's own words, the part before them.
  std::string line;
  // True when line is the complete error output, false when it is only the start.
  bool whole;
};

const std::vector<BadArchive>& Cases() {
  // Built on the first call, so the table is ready whenever GoogleTest asks for its size or names,
  // and later calls return the same rows.
  static const std::vector<BadArchive> cases = {
      {"NotAnArchive", "NOTES.ZIP",
       [](const TempDir& work) { WriteBytes(work / "NOTES.ZIP", std::string(4096, 'x')); }, 20,
       "vortel: NOTES.ZIP: not an archive this program reads (Unrecognized archive format)\r\n",
       true},
      {"TruncatedTarGz", "CUT.TGZ",
       [](const TempDir& work) {
         CopyBoard(work);
         ASSERT_EQ(
             fixtures::RunShell("cd tree && bsdtar -czf ../WHOLE.TGZ *", work.path()).exitCode, 0);
         const std::string whole = ReadFileBytes(work / "WHOLE.TGZ");
         // Half of a sound gzip stream: it starts like any other, and the fault is met only while
         // reading.
         WriteBytes(work / "CUT.TGZ", whole.substr(0, whole.size() / 2));
       },
       21, "vortel: CUT.TGZ: the archive is damaged or cut short at its ", false},
      {"CrcMismatchInCatalogue", "CRC.ZIP",
       [](const TempDir& work) { Damage(work, "CRC.ZIP", "FILEDIR.SL2"); }, 21,
       "vortel: CRC.ZIP: the member FILEDIR.SL2 cannot be read (ZIP bad CRC", false},
      // The header file is read before the listing is begun, so its fault
      // too ends the run before any listing.
      {"CrcMismatchInHeader", "HDR.ZIP",
       [](const TempDir& work) { Damage(work, "HDR.ZIP", "VORTEL.HDR"); }, 21,
       "vortel: HDR.ZIP: the member VORTEL.HDR cannot be read (ZIP bad CRC", false},
      {"Encrypted", "LOCKED.ZIP",
       [](const TempDir& work) {
         CopyBoard(work);
         ASSERT_EQ(
             fixtures::RunShell("cd tree && bsdtar --format zip --options zip:encryption=zipcrypt "
                                "--passphrase secret -cf ../LOCKED.ZIP *",
                                work.path())
                 .exitCode,
             0);
       },
       22, "vortel: LOCKED.ZIP: the member FILEDIR.SL2 is encrypted; it cannot be read\r\n", true},
      {"MemberOver4GiB", "HUGE.TAR",
       [](const TempDir& work) {
         // The second header claims 5 GiB with no data behind it, so the file on disk stays small.
         // The 64-bit type is needed because 5 << 30 overflows a 32-bit int. The catalogue in
         // front is the sample's own.
         WriteBytes(work / "HUGE.TAR",
                    UstarMember("FILEDIR.SL2", '0', SampleCatalogue().size(), SampleCatalogue()) +
                        UstarMember("files/HUGE.ZIP", '0', std::uint64_t{5} << 30, "") +
                        UstarEnd());
       },
       23, "vortel: HUGE.TAR: the member files/HUGE.ZIP is larger than 4 GiB\r\n", true},
      {"ZipBombCatalogue", "BOMB.ZIP",
       [](const TempDir& work) {
         CopyBoard(work);
         // Writes 70 MiB of zeros over an area's listing. Deflate shrinks them roughly a
         // thousandfold, far beyond the limit of 250.
         ASSERT_EQ(
             fixtures::RunShell("head -c 73400320 /dev/zero > tree/files/GAMES.SL2 && cd tree && "
                                "bsdtar --format zip -cf ../BOMB.ZIP *",
                                work.path())
                 .exitCode,
             0);
       },
       23,
       "vortel: BOMB.ZIP: the members read would expand past 250 times the archive's size; it "
       "is not read\r\n",
       true},
      {"TarGzBombUpload", "BOMB.TGZ",
       [](const TempDir& work) {
         CopyBoard(work);
         // Here the zeros are in an upload, not a listing. A .tgz is one compressed stream, so a
         // reader must expand this member to get past it, and the limit is told for the whole
         // archive.
         ASSERT_EQ(fixtures::RunShell(
                       "head -c 73400320 /dev/zero > tree/files/AAAAAAAA.ZIP && cd tree && "
                       "bsdtar -czf ../BOMB.TGZ *",
                       work.path())
                       .exitCode,
                   0);
       },
       23, "vortel: BOMB.TGZ: the archive would expand past 250 times its size; it is not read\r\n",
       true},
      {"DotDotInName", "DOTDOT.TAR",
       [](const TempDir& work) {
         // The path climbs out of files and then once more, which lands one folder above the
         // archive's root.
         WriteBytes(work / "DOTDOT.TAR",
                    UstarMember("FILEDIR.SL2", '0', SampleCatalogue().size(), SampleCatalogue()) +
                        UstarMember("files/../../ESCAPE.SL2", '0', 4, "SL2!") + UstarEnd());
       },
       24,
       "vortel: DOTDOT.TAR: the member files/../../ESCAPE.SL2 has \"..\" in its path; it is not "
       "read\r\n",
       true},
      {"AbsoluteName", "ROOTED.TAR",
       [](const TempDir& work) {
         WriteBytes(work / "ROOTED.TAR",
                    UstarMember("/FILEDIR.SL2", '0', SampleCatalogue().size(), SampleCatalogue()) +
                        UstarEnd());
       },
       24, "vortel: ROOTED.TAR: the member /FILEDIR.SL2 has an absolute path; it is not read\r\n",
       true},
      {"NulInZipName", "NUL.ZIP",
       [](const TempDir& work) {
         CopyBoard(work);
         ASSERT_EQ(
             fixtures::RunShell("cd tree && bsdtar --format zip -cf ../NUL.ZIP *", work.path())
                 .exitCode,
             0);
         // Both copies of the name, the local header's and the central
         // directory's: files/GA, a NUL, ES.SL2.
         std::string bytes = ReadFileBytes(work / "NUL.ZIP");
         for (std::size_t at = bytes.find("files/GAMES.SL2"); at != std::string::npos;
              at = bytes.find("files/GAMES.SL2", at + 1)) {
           // Index 8 is the M of GAMES, after the eight characters of "files/GA". Replacing it
           // keeps the name's length, so the ZIP's lengths and offsets still hold. The expected
           // message shows the NUL as a question mark.
           bytes[at + 8] = '\0';
         }
         WriteBytes(work / "NUL.ZIP", bytes);
       },
       24, "vortel: NUL.ZIP: the member files/GA?ES.SL2 has a NUL in its name; it is not read\r\n",
       true},
      {"DuplicateName", "TWICE.TAR",
       [](const TempDir& work) {
         const std::string catalogue = SampleCatalogue();
         // The two members differ in content, the full catalogue and then four bytes, so which one
         // is read would matter.
         WriteBytes(work / "TWICE.TAR",
                    UstarMember("FILEDIR.SL2", '0', catalogue.size(), catalogue) +
                        UstarMember("FILEDIR.SL2", '0', 4, "SL2!") + UstarEnd());
       },
       24,
       "vortel: TWICE.TAR: the archive holds FILEDIR.SL2 twice, as its 1st and 2nd members; a "
       "run would read the 2nd, so it reads neither\r\n",
       true},
      {"SymlinkMember", "LINKED.TAR",
       [](const TempDir& work) {
         // Type '2' is a symbolic link: it has no data, and its target stands in the header's link
         // field.
         WriteBytes(work / "LINKED.TAR",
                    UstarMember("FILEDIR.SL2", '0', SampleCatalogue().size(), SampleCatalogue()) +
                        UstarMember("files/GAMES.SL2", '2', 0, "", "/etc/passwd") + UstarEnd());
       },
       24,
       "vortel: LINKED.TAR: the member files/GAMES.SL2 is a link; links in a board's archive are "
       "not followed\r\n",
       true},
      {"TwoBoards", "TWO.ZIP",
       [](const TempDir& work) {
         // The parent must exist first, since fs::copy creates the target folder A but not the
         // folders above it.
         fs::create_directories(work / "two");
         fs::copy(VORTEL_SAMPLE_BOARD, work / "two/A", fs::copy_options::recursive);
         fs::copy(VORTEL_SAMPLE_BOARD, work / "two/B", fs::copy_options::recursive);
         ASSERT_EQ(fixtures::RunShell("cd two && bsdtar --format zip -cf ../TWO.ZIP *", work.path())
                       .exitCode,
                   0);
       },
       1, "vortel: TWO.ZIP holds 2 boards, in A, B; name one with --board=TWO.ZIP//FOLDER\r\n",
       true},
      {"NamedBoardNotThere", "TWO.ZIP//C",
       [](const TempDir& work) {
         // The same two-board ZIP as in the case before, but --board asks for a folder C that it
         // does not hold.
         fs::create_directories(work / "two");
         fs::copy(VORTEL_SAMPLE_BOARD, work / "two/A", fs::copy_options::recursive);
         fs::copy(VORTEL_SAMPLE_BOARD, work / "two/B", fs::copy_options::recursive);
         ASSERT_EQ(fixtures::RunShell("cd two && bsdtar --format zip -cf ../TWO.ZIP *", work.path())
                       .exitCode,
                   0);
       },
       1, "vortel: TWO.ZIP holds no FILEDIR.SL2 in C; its boards: A, B\r\n", true},
      {"BoardPathNotThere", "GONE.ZIP", [](const TempDir&) {}, 1,
       "vortel: --board: GONE.ZIP: No such file or directory\r\n", true},
      {"NoBoard", "EMPTY.TAR",
       [](const TempDir& work) {
         WriteBytes(work / "EMPTY.TAR", UstarMember("README.TXT", '0', 4, "hi\r\n") + UstarEnd());
       },
       1, "vortel: EMPTY.TAR holds no FILEDIR.SL2, in any folder\r\n", true},
  };
  return cases;
}

// The parameter is an index into Cases(), not the row itself.
class BadArchiveStops : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BadArchiveStops, WithItsExitCodeAndOneLine) {
  const BadArchive& bad = Cases()[GetParam()];
  TempDir work;
  // A failed ASSERT inside make leaves only make. This check ends the test too, so the program is
  // not run on an archive that was not built.
  ASSERT_NO_FATAL_FAILURE(bad.make(work));
  ProcessOptions options;
  // The program runs in the work folder, so --board takes the bare file name and the messages
  // repeat it without a temporary path.
  options.workDir = work.path();
  const ProcessResult r = RunVortel({"--quiet", std::string("--board=") + bad.file}, options);
  EXPECT_EQ(r.exitCode, bad.exitCode) << r.err;
  EXPECT_EQ(r.out, "");
  if (bad.whole) {
    EXPECT_EQ(r.err, bad.line);
  } else {
    EXPECT_EQ(r.err.substr(0, bad.line.size()), bad.line) << r.err;
    // The first line break must be the last character, so there is exactly one line. For empty
    // output both sides wrap to the same value, and it is the prefix check above that fails.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

// The range leaves out its end, so the indexes run from 0 to the last row, and a new row in the
// table is a new test.
INSTANTIATE_TEST_SUITE_P(Table, BadArchiveStops, testing::Range<std::size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(Cases()[info.param].name);
                         });

// One of two boards, named after "//" in any letter case, lists as alone.
TEST(BadArchiveStops, NamedBoardOfTwoLists) {
  TempDir work;
  fs::create_directories(work / "two");
  fs::copy(VORTEL_SAMPLE_BOARD, work / "two/A", fs::copy_options::recursive);
  fs::copy(VORTEL_SAMPLE_BOARD, work / "two/B", fs::copy_options::recursive);
  ASSERT_EQ(
      fixtures::RunShell("cd two && bsdtar --format zip -cf ../TWO.ZIP *", work.path()).exitCode,
      0);
  ProcessOptions options;
  options.workDir = work.path();
  // The folder in the ZIP is B, asked for as b.
  const ProcessResult picked = RunVortel({"--quiet", "--board=TWO.ZIP//b", "--areas"}, options);
  // The same options are used again, so this change must come after the first run. The second run
  // has no --board and works from inside the sample board's folder.
  options.workDir = VORTEL_SAMPLE_BOARD;
  const ProcessResult alone = RunVortel({"--quiet", "--areas"}, options);
  EXPECT_EQ(picked.exitCode, 0) << picked.err;
  EXPECT_EQ(picked.out, alone.out);
}

// A listing or a site aimed at the archive, or into it, is refused and the
// archive stays as it was.
TEST(BadArchiveStops, OutputOntoOrIntoTheArchiveIsRefused) {
  TempDir work;
  CopyBoard(work);
  ASSERT_EQ(
      fixtures::RunShell("cd tree && bsdtar --format zip -cf ../B.ZIP *", work.path()).exitCode, 0);
  const std::string before = ReadFileBytes(work / "B.ZIP");
  ProcessOptions options;
  options.workDir = work.path();
  // Four ways to aim output at the archive: a listing in its place, a listing below it as if it
  // were a folder, and the same two for a site. Each must give the same line.
  for (const std::string& output :
       {std::string("*B.ZIP"), std::string("*B.ZIP/LIST.TXT"), std::string("--site=B.ZIP"),
        std::string("--site=B.ZIP/site")}) {
    const ProcessResult r = RunVortel({"--quiet", "--board=B.ZIP", output}, options);
    EXPECT_EQ(r.exitCode, 1) << output;
    EXPECT_EQ(r.err, "vortel: the listing would overwrite B.ZIP, which this run reads\r\n")
        << output;
  }
  // Compared once after all four runs, so a change made by any of them that is still there at the
  // end shows here.
  EXPECT_EQ(ReadFileBytes(work / "B.ZIP"), before);
}

}  // namespace
}  // namespace vortel::e2e
