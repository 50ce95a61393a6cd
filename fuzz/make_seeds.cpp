// Writes the seed corpora of the fuzz targets, each into <folder>/<target>/,
// from boards made by the fixture writer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/lzh_writer.h"
#include "fixtures/sl2_writer.h"
#include "fuzz_support.h"

namespace {

using namespace vortel;
using namespace vortel::fixtures;

// Writes the bytes by their count and in binary mode, so NUL bytes and CR LF pairs reach the seed
// unchanged. A seed of the same name is replaced, so the tool can be run again over an old folder.
void Put(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The order of the parts is the one the fuzz target's frames have. An empty header or list still
// takes its place, so a board made here has six parts.
std::string Board(const std::string& tail, const DataFileImage& filedir, const DataFileImage& a,
                  const DataFileImage& b, const std::string& header, const std::string& list) {
  return fuzz::JoinFrames({tail, filedir.Bytes(), a.Bytes(), b.Bytes(), header, list});
}

// Files for the walks a long area is listed in pieces by: marked records,
// extended lines, a word to search for, and dates of both year kinds (the
// two last digits, and the year less 1900) near the fuzz run's clock, so
// that a date window ends a walk inside the area.
std::vector<FileSpec> PieceFiles(int count) {
  // File 5, for example, is F15.ZIP with size 40, year 26, month 6, day 6, an extended line and
  // the mark 0xFF. Files 3, 6, 9 and 12 hold the search word, and 9 is marked as well. Counting
  // names from 11 keeps them two digits wide, so up to 89 files their byte order is their number
  // order.
  std::vector<FileSpec> files;
  for (int i = 1; i <= count; ++i) {
    FileSpec f;
    f.fileName = "F" + std::to_string(10 + i) + ".ZIP";
    f.description = i % 3 == 0 ? "A NEEDLE here" : "File " + std::to_string(i);
    f.fileSize = 8 * i;
    f.year = static_cast<std::uint8_t>(i % 2 == 0 ? 126 : 26);
    f.month = static_cast<std::uint8_t>(1 + i % 12);
    f.day = static_cast<std::uint8_t>(1 + i % 28);
    if (i % 2 == 1) f.extendedLine1 = "Extended line of file " + std::to_string(i);
    if (i % 4 == 1) f.recordMark = 0xFF;
    files.push_back(f);
  }
  return files;
}

// Each record's date link to the one before it: uploads in the order they
// came, the chain from the last record back to the first.
DataFileImage SteppingBack(DataFileImage image) {
  // Record numbers count from 1 and 0 ends the chain. With 12 records the head is 12, record 12
  // links to 11, and record 1 links to 0. The image is taken by value, so the caller's catalogue
  // keeps its own links.
  image.dateChainHead = static_cast<std::int32_t>(image.records.size());
  for (std::size_t n = 1; n <= image.records.size(); ++n) {
    SetNextByDate(image.records[n - 1], static_cast<std::int32_t>(n) - 1);
  }
  return image;
}

// The same chain run forward, from the first record to the last.
DataFileImage SteppingForward(DataFileImage image) {
  // Needs at least one record, as the head is 1 whatever the size. With 12 records, 1 links to 2
  // and so on until 12, which links to 0.
  image.dateChainHead = 1;
  for (std::size_t n = 1; n <= image.records.size(); ++n) {
    SetNextByDate(image.records[n - 1],
                  n < image.records.size() ? static_cast<std::int32_t>(n) + 1 : 0);
  }
  return image;
}

void WalkOrderSeeds(const std::filesystem::path& folder, const DataFileImage& two,
                    const DataFileImage& filesB) {
  // The same twelve files go into all three tree shapes, so the seeds differ only in links and
  // command tail, and a difference between their listings comes from the walk.
  const std::vector<FileSpec> files = PieceFiles(12);
  const DataFileImage balanced = MakeFileCatalogue(files);
  const DataFileImage left = MakeFileCatalogue(files, TreeShape::LeftChain);
  const DataFileImage right = MakeFileCatalogue(files, TreeShape::RightChain);
  Put(folder, "pieces-balanced", Board("/E", two, balanced, filesB, "", ""));
  Put(folder, "pieces-left-chain", Board("/E", two, left, filesB, "", ""));
  Put(folder, "pieces-right-chain", Board("/ER", two, right, filesB, "", ""));
  Put(folder, "pieces-left-chain-search", Board("=NEEDLE", two, left, filesB, "", ""));
  Put(folder, "pieces-right-chain-search", Board("/E =needle", two, right, filesB, "", ""));
  DataFileImage broken = left;
  // Index 7 is record 8. Its links are overwritten with 1 and 0, so the chain no longer runs on as
  // it was built but leads to record 1.
  SetLinks(broken.records[7], 1, 0);
  Put(folder, "pieces-left-chain-broken", Board("", two, broken, filesB, "", ""));
  Put(folder, "pieces-date-back", Board("/D /E", two, SteppingBack(balanced), filesB, "", ""));
  Put(folder, "pieces-date-forward", Board("/D", two, SteppingForward(balanced), filesB, "", ""));
  // This one keeps the date links that the catalogue writer gave, in contrast to the two ordered
  // chains above.
  Put(folder, "pieces-date-scattered", Board("/D =NEEDLE", two, balanced, filesB, "", ""));
  Put(folder, "pieces-date-window", Board("/DM /E", two, SteppingBack(right), filesB, "", ""));
  Put(folder, "pieces-date-week", Board("/DW", two, SteppingForward(left), filesB, "", ""));
}

void BoardSeeds(const std::filesystem::path& folder) {
  const DataFileImage two =
      MakeDirectoryCatalogue({{"A", "", "Area A", 0}, {"B", "", "Area B", 20}});
  // The three records differ on purpose: one with both extended lines, one without, and one that
  // carries the record mark 0xFF.
  const DataFileImage filesA = MakeFileCatalogue(
      {{"ONE.ZIP", "First file", 1600, 92, 6, 5, "extended line one", "and line two"},
       {"TWO.ARJ", "Second file", 8, 26, 12, 20, "", "", true},
       {"SKIP.ME", "Marked", 1, 26, 12, 1, "", "", false, true, 0xFF}},
      TreeShape::Balanced);
  // FOUR.TXT tries two edges at once: a size of 0 and the leap day, 29 February of year 80.
  const DataFileImage filesB =
      MakeFileCatalogue({{"THREE.TXT", "Third", 1, 99, 1, 1}, {"FOUR.TXT", "Fourth", 0, 80, 2, 29}},
                        TreeShape::LeftChain, 215);
  Put(folder, "plain", Board("", two, filesA, filesB, "Header\r\nline two\r\n", "B\r\n"));
  Put(folder, "options", Board("/ER =FILE 10", two, filesA, filesB, "", "A\r\nB"));
  // The header has the DOS end-of-file byte 0x1A between two letters. The y is no hex digit, so
  // the escape stops before it.
  Put(folder, "by-date", Board("/DW +B +A", two, filesA, filesB, "x\x1Ay", ""));
  Put(folder, "list-files", Board("-@L.TXT +@L.TXT", two, filesA, filesB, "", "A\r\nB\r\n"));
  Put(folder, "right-chain",
      Board("/E", MakeDirectoryCatalogue({{"A", "", "Only", 0}}, TreeShape::RightChain, 110),
            MakeFileCatalogue({{"X", "y", 1}, {"Z", "w", 2}}, TreeShape::RightChain, 300), filesB,
            "", ""));
  DataFileImage loop = filesA;
  // Record 1 now links to itself, so a walk that kept no count of where it had been would never
  // end.
  SetLinks(loop.records[0], 0, 1);
  Put(folder, "loop", Board("", two, loop, filesB, "", ""));
  // A catalogue much larger than its records, as a sparse file reads, whose
  // one record links to itself; and a link 4 GiB past a record.
  DataFileImage selfLoop;
  selfLoop.recordLength = 9;
  selfLoop.treeRoot = 1;
  selfLoop.records.push_back(std::vector<std::uint8_t>(9, 0));
  SetLinks(selfLoop.records[0], 0, 1);
  // The padding is added to the finished bytes, after the one 9-byte record, and the zeros bring
  // the file to 4096 bytes.
  std::string sparse = selfLoop.Bytes();
  sparse.resize(4096, '\0');
  // The frames are joined directly because Board takes catalogue images, and this one is already
  // raw bytes.
  Put(folder, "sparse-self-loop",
      fuzz::JoinFrames({"", two.Bytes(), sparse, filesB.Bytes(), "", ""}));
  DataFileImage wrapping = filesA;
  // 16777218 is 2^24 + 2. With records of 256 bytes, 2^24 of them span 4 GiB, so a byte offset cut
  // to 32 bits would fall on record 2 and look like a good link.
  SetLinks(wrapping.records[1], 0, 16777218);
  SetNextByDate(wrapping.records[0], 16777218);
  Put(folder, "wrapping-link", Board("", two, wrapping, filesB, "", ""));
  Put(folder, "wrapping-date-link", Board("/D", two, wrapping, filesB, "", ""));
  // Names that hold a NUL byte and terminal commands after it: an area's
  // path, and a list file's line.
  const DataFileImage nulPath = MakeDirectoryCatalogue(
      {{"A", "", "Area A", 0},
       {"B", std::string("/etc/passwd\0\x1b]0;OWNED\a\x1b[2J", 26), "Area \x1b[2J", 0}});
  Put(folder, "nul-path", Board("", nulPath, filesA, filesB, "", ""));
  Put(folder, "nul-list-line",
      Board("+@L.TXT", two, filesA, filesB, "", std::string("A\0\x1b[2J\r\nB\r\n", 11)));
  // The directory image without records also serves as both file catalogues.
  DataFileImage empty = MakeDirectoryCatalogue({});
  Put(folder, "empty", Board("", empty, empty, empty, "", ""));
  WalkOrderSeeds(folder, two, filesB);
}

void CommandLineSeeds(const std::filesystem::path& folder) {
  // The list index becomes the seed's name, line-0 to line-10, so a new line belongs at the end if
  // the other names are to stay.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"+A", "+B"},
      {"-A"},
      {"/DM", "=ONE"},
      {"?"},
      {"+@L.TXT", "/ER"},
      {"-@L.TXT", "*OUT.TXT", "!VORTEL.HDR"},
      {"10A", "+LONGNAME", "/E"},
      {"*DIR", "!"},
      {"--version"},
      {"=A+B", "-A+B"},
  };
  int i = 0;
  for (const auto& args : lines) {
    std::string bytes;
    for (std::size_t k = 0; k < args.size(); ++k) {
      // The NUL goes between arguments only, as the target cuts there: {"+A", "+B"} is five bytes,
      // and a NUL after the last would add an empty argument. The first line has no arguments and
      // gives an empty file.
      if (k > 0) bytes.push_back('\0');
      bytes += args[k];
    }
    Put(folder, "line-" + std::to_string(i++), bytes);
  }
}

void TextSeeds(const std::filesystem::path& folder) {
  auto seed = [&](const std::string& name, std::string bytes) { Put(folder, name, bytes); };
  // Literals that hold a NUL need their length given, here 3, or the string would stop at it.
  seed("pad", std::string("\x00\x0c ", 3) + "abc");
  seed("trim", std::string("\x01", 1) + " \t x \x1f");
  seed("wrap",
       std::string("\x02\x28", 2) + "The quick brown fox jumps over the lazy dog again and again");
  // The leading byte stands in its own literal because a, b and c are hex digits and would be read
  // as part of the escape.
  seed("upcase", std::string("\x03", 1) + "abc\x81\x84\x87\xa4\xa7z{");
  seed("int", std::string("\x04", 1) + " -$1F ");
  // 2147483648 is 2^31, one more than a signed 32-bit number can hold.
  seed("int-overflow", std::string("\x04", 1) + "2147483648");
  seed("fixed", std::string("\x05\x04\x01\x00\x00\x00\x00\x00\x19\x02", 10));
  seed("fixed-any", std::string("\x05\x04\x01\x01\x40\x93\x4a\x3d\x70\xa3\xd7\x0a", 12));
  seed("grouped", std::string("\x06\x80\x00\x00\x00", 5));
}

// A small board packed in each format the archive host reads: bsdtar
// writes most, the fixture LZH, and gcab the CAB where it is installed.
void ArchiveSeeds(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path tree = folder / "tree";
  std::filesystem::create_directories(tree / "files");
  // Area A's path ends in a backslash, as DOS writes it, while its catalogue is put in the host
  // folder files.
  Put(tree, "FILEDIR.SL2",
      MakeDirectoryCatalogue({{"A", "files\\", "Area A", 0}, {"B", "", "Area B", 20}}).Bytes());
  Put(tree / "files", "A.SL2",
      MakeFileCatalogue({{"ONE.ZIP", "First file", 1, 92, 6, 5, "extended line one", ""},
                         {"TWO.ARJ", "Second file", 1, 26, 12, 20}})
          .Bytes());
  Put(tree, "B.SL2", MakeFileCatalogue({{"THREE.TXT", "Third", 1, 99, 1, 1}}).Bytes());
  // Of the files the catalogues list, only ONE.ZIP is really there; TWO.ARJ and THREE.TXT are
  // listed but absent.
  Put(tree / "files", "ONE.ZIP", std::string(128, 'x'));
  Put(tree, "VORTEL.HDR", "Header\r\n");
  // Each command changes into the tree first, so the shell's * gives member names relative to the
  // board.
  const std::string at = "cd '" + tree.string() + "' && ";
  // The quote opened here is closed in each command after the archive's name.
  const std::string to = "'" + folder.string() + "/";
  const std::vector<std::string> commands = {
      at + "bsdtar --format zip -cf " + to + "board.zip' *",
      at + "bsdtar --format zip --options zip:compression=store -cf " + to + "stored.zip' *",
      at + "bsdtar --format 7zip -cf " + to + "board.7z' *",
      at + "bsdtar --format iso9660 --options 'iso9660:!pad' -cf " + to + "board.iso' *",
      at + "bsdtar --format ustar -cf " + to + "board.tar' *",
      at + "bsdtar -czf " + to + "board.tgz' *",
      at + "bsdtar -cjf " + to + "board.tbz' *",
      at + "bsdtar -cJf " + to + "board.txz' *",
      at + "command -v gcab >/dev/null && gcab -c -z " + to +
          "board.cab' $(find * -type f) || true",
  };
  // A command that fails is reported and the others still run. The gcab line ends in "|| true", so
  // a host without gcab gives no message.
  for (const std::string& command : commands) {
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "seed not made: %s\n", command.c_str());
  }
  std::string lzh = MakeLzhArchive(LzhMembersOf(tree.string()));
  Put(folder, "board.lzh", lzh);
  // The tree may go only now: the LZH writer above still reads it.
  std::filesystem::remove_all(tree);
  // An ISO image is at least 32 blank sectors and a few of its own.
  std::error_code ignored;
  // On an error file_size returns the largest value its type holds, so a missing image also takes
  // this branch, where removing nothing does no harm. The limit of 131072 bytes is 64 sectors of
  // 2048.
  if (std::filesystem::file_size(folder / "board.iso", ignored) > 131072)
    std::filesystem::remove(folder / "board.iso", ignored);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  // Each target gets its own subfolder, since the targets read their input in different forms. A
  // host without bsdtar still gets the other seeds and exit code 0.
  BoardSeeds(root / "board");
  CommandLineSeeds(root / "command_line");
  TextSeeds(root / "text");
  ArchiveSeeds(root / "archive");
  return 0;
}
