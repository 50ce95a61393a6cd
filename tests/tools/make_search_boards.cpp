// Writes the boards the site's search is checked on, with the fixture
// writer, from a fixed seed:
//   make_search_boards <folder>
// makes <folder>/doom (20,510 files in seven areas: 300 "Doom level pack"
// files that sort first, 200 "Doom WAD collection" files that sort last,
// and words of every frequency between), <folder>/common (100,000 files
// whose descriptions draw from a few words, so that most words are held
// by many files) and <folder>/cp437 (texts that use every byte of code
// page 437's upper half, "straße" and "café" among them, and control
// bytes).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/sl2_writer.h"

namespace {

using vortel::fixtures::DirectorySpec;
using vortel::fixtures::FileSpec;

// A small generator of its own, so that every machine makes the same boards.
class Random {
 public:
  // Equal seeds give equal sequences. Each board starts a generator of its own, so a change to one
  // board leaves the draws of the others alone.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Returns 0 to n - 1; n must not be 0, as it divides. The state wraps at 64 bits, and the top 31
  // bits are used because the low bits of such a generator repeat after short periods. Each call
  // moves the state on, so adding, dropping or reordering a draw changes everything drawn after
  // it.
  std::uint32_t Below(std::uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state_ >> 33) % n);
  }

 private:
  std::uint64_t state_;
};

// Pads with zeros so that text order is number order: "F", 42 and 7 digits give F0000042. A result
// over 31 characters would be cut to fit the buffer.
std::string Numbered(const char* prefix, long number, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*ld", prefix, digits, number);
  return text;
}

// Sorted by name, as a catalogue's tree lists them.
void WriteBoard(const std::filesystem::path& folder,
                const std::vector<std::pair<DirectorySpec, std::vector<FileSpec>>>& areas) {
  // Makes the board's own folder too, so it must come before the writes below.
  std::filesystem::create_directories(folder / "AREAS");
  std::vector<DirectorySpec> directories;
  for (const auto& area : areas) directories.push_back(area.first);
  vortel::fixtures::WriteBytes((folder / "FILEDIR.SL2").string(),
                               vortel::fixtures::MakeDirectoryCatalogue(directories).Bytes());
  for (const auto& area : areas) {
    // A copy is sorted, so the caller's list keeps its order.
    std::vector<FileSpec> files = area.second;
    // Strings compare by unsigned byte, so names with bytes from 0x80 up sort after ASCII ones.
    std::sort(files.begin(), files.end(),
              [](const FileSpec& a, const FileSpec& b) { return a.fileName < b.fileName; });
    // The area's name is also its file's name, so two areas of one name on a board would overwrite
    // each other.
    vortel::fixtures::WriteBytes((folder / "AREAS" / (area.first.name + ".SL2")).string(),
                                 vortel::fixtures::MakeFileCatalogue(files).Bytes());
  }
}

// Takes four draws, for size, year, month and day in that order. Days stop at 28, so the date
// exists in whichever month is drawn. The extended lines are left for the caller to set.
FileSpec File(std::string name, std::string description, Random& random) {
  FileSpec file;
  file.fileName = std::move(name);
  file.description = std::move(description);
  file.fileSize = static_cast<std::int32_t>(1 + random.Below(300000));
  file.year = static_cast<std::uint8_t>(85 + random.Below(30));
  file.month = static_cast<std::uint8_t>(1 + random.Below(12));
  file.day = static_cast<std::uint8_t>(1 + random.Below(28));
  return file;
}

// Takes one draw; the list must not be empty, or Below would divide by 0.
std::string Pick(const std::vector<std::string>& words, Random& random) {
  return words[random.Below(static_cast<std::uint32_t>(words.size()))];
}

// A made-up word of two to nine letters, most of them rare.
std::string Coined(Random& random, std::uint32_t letters) {
  std::string word;
  // The letters come from the first ones of the alphabet, as many as the caller allows: 26 makes
  // repeats rare, while 5 keeps to a to e. More than 26 would run past z.
  const std::uint32_t length = 2 + random.Below(8);
  for (std::uint32_t i = 0; i < length; ++i) word += static_cast<char>('a' + random.Below(letters));
  return word;
}

void MakeDoom(const std::filesystem::path& folder) {
  Random random(20510);
  const std::vector<std::string> vocabulary = {
      "Utility", "game",  "SHAREWARE", "archive", "Collection", "columns", "graphics", "editor",
      "sound",   "modem", "terminal",  "BBS",     "door",       "level",   "viewer",   "font",
      "disk",    "tools", "Windows",   "DOS",     "the",        "of",      "for",      "and"};
  std::vector<std::pair<DirectorySpec, std::vector<FileSpec>>> areas;
  long number = 0;
  for (int a = 0; a < 7; ++a) {
    std::vector<FileSpec> files;
    // The last area takes what the other six leave: 20510 - 17580 = 2930, the same as theirs. A
    // new total would change the last area alone.
    const long count = a == 6 ? 20510 - 6 * 2930 : 2930;
    for (long i = 0; i < count; ++i) {
      // Counts across the areas, the special files included, so no F name comes twice on the
      // board. The first one is F0000301, after the 300 level packs.
      ++number;
      std::string description;
      if (a == 0 && i < 300) {
        files.push_back(
            File(Numbered("A", i, 7) + ".ZIP", "Doom level pack " + std::to_string(i + 1), random));
        continue;
      }
      // The last 200 places of the last area, i from 2730 to 2929; the Z puts them after the F
      // names.
      if (a == 6 && i >= count - 200) {
        files.push_back(
            File(Numbered("Z", i, 7) + ".ZIP", "Doom WAD collection " + std::to_string(i), random));
        continue;
      }
      const std::uint32_t words = 2 + random.Below(5);
      for (std::uint32_t w = 0; w < words; ++w) {
        if (w > 0) description += random.Below(4) == 0 ? ", " : " ";
        // Two words in three come from the 24 in the vocabulary, so each of those fills about one
        // place in 36, while the coined words are mostly rare.
        description += random.Below(3) == 0 ? Coined(random, 26) : Pick(vocabulary, random);
      }
      // Adds about 400 lower-case matches scattered among the ordinary files, between the two
      // blocks whose descriptions begin with "Doom".
      if (random.Below(50) == 0) description += " doom";
      if (random.Below(40) == 0) description += " v" + std::to_string(random.Below(100));
      FileSpec file = File(Numbered("F", number, 7) + ".ZIP", description, random);
      if (random.Below(3) == 0)
        file.extendedLine1 = Pick(vocabulary, random) + " " + Coined(random, 26);
      // The blanks at both ends are part of the text, so a reader of this line meets leading and
      // trailing spaces.
      if (random.Below(6) == 0) file.extendedLine2 = "  " + Coined(random, 26) + " wad  ";
      files.push_back(file);
    }
    areas.push_back(
        {{Numbered("AREA", a + 1, 2), "AREAS/", "Area " + std::to_string(a + 1), 0}, files});
  }
  WriteBoard(folder, areas);
}

void MakeCommon(const std::filesystem::path& folder) {
  Random random(100000);
  const std::vector<std::string> vocabulary = {"red",  "green", "blue", "file",  "files",
                                               "fast", "fax",   "game", "games", "gamma",
                                               "data", "date",  "disk", "dos",   "door"};
  std::vector<FileSpec> files;
  for (long i = 0; i < 100000; ++i) {
    std::string description;
    // One to six words, 3.5 on average, drawn from 15: each word is drawn about 23,000 times over
    // the board, and may come twice in one description.
    const std::uint32_t words = 1 + random.Below(6);
    for (std::uint32_t w = 0; w < words; ++w) {
      if (w > 0) description += ' ';
      description += Pick(vocabulary, random);
    }
    FileSpec file = File(Numbered("C", i, 7) + ".ZIP", description, random);
    if (random.Below(10) == 0) file.extendedLine1 = Pick(vocabulary, random);
    // About 100 files get a word of the letters a to e, rare beside the vocabulary.
    if (random.Below(1000) == 0) file.extendedLine2 = Coined(random, 5);
    files.push_back(file);
  }
  WriteBoard(folder, {{{"COMMON", "AREAS/", "Common words", 0}, files}});
}

void MakeCp437(const std::filesystem::path& folder) {
  Random random(437);
  std::vector<FileSpec> files;
  // Words that mix ASCII letters with every byte of the upper half, and
  // the control bytes between them.
  for (long i = 0; i < 6000; ++i) {
    std::string description;
    const std::uint32_t words = 1 + random.Below(5);
    for (std::uint32_t w = 0; w < words; ++w) {
      // About one separator in eight is a control byte from 1 to 31 instead of a space; 0 is not
      // drawn.
      if (w > 0)
        description += random.Below(8) == 0 ? static_cast<char>(1 + random.Below(31)) : ' ';
      const std::uint32_t length = 1 + random.Below(6);
      for (std::uint32_t k = 0; k < length; ++k) {
        // Half the bytes are drawn from 0x80 to 0xFF, the rest from a to f in either case.
        description += random.Below(2) == 0
                           ? static_cast<char>(0x80 + random.Below(128))
                           : static_cast<char>((random.Below(2) ? 'a' : 'A') + random.Below(6));
      }
    }
    FileSpec file = File(Numbered("U", i, 7) + ".ZIP", description, random);
    // The number runs from 0 to 6, so these files share seven different lines.
    if (random.Below(5) == 0)
      file.extendedLine1 = "\xE1\xE2\xE4\xE8\xE9\xEA " + std::to_string(i % 7);
    files.push_back(file);
  }
  // One file for each of the 128 upper bytes, which stands once inside a word and once alone. The
  // counter is an int because a char could not count past 0xFF and end the loop.
  for (int b = 0x80; b <= 0xFF; ++b)
    files.push_back(File(Numbered("B", b, 7) + ".TXT",
                         std::string("x") + static_cast<char>(b) + "y " + static_cast<char>(b),
                         random));
  // The literal is split after \xE1 because a hex escape takes in every hex digit that follows,
  // and the "e" would become part of it.
  files.push_back(File("STRASSE.ZIP",
                       "Die stra\xE1"
                       "e der Stadt",
                       random));
  // In code page 437 0x90 is É and 0x82 is é, so the name and the description hold the two cases
  // of one letter.
  files.push_back(File("CAF\x90.ZIP", "Un caf\x82 au lait", random));
  files.push_back(File("STRATEGY.ZIP",
                       "Strategy games for the STRA\xE1"
                       "E",
                       random));
  files.push_back(File("GREEK.ZIP", "\xE4\xEA\xE8 and \xE5\xE6 \xE6m", random));
  // The second area has upper-half bytes in its own title as well as in its single file's name and
  // description.
  WriteBoard(folder, {{{"ALLCHARS", "AREAS/", "Every letter of the code page", 0}, files},
                      {{"MORE", "AREAS/",
                        "Caf\x82 STRA\xE1"
                        "E",
                        0},
                       {File("M\x81LLER.ZIP", "M\x9ALLER \xA5 \x9B \xAB\xAC\xFD", random)}}});
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong call returns 2, and a failure while writing returns 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    // The boards are written in turn, so a failure leaves those already finished in place.
    MakeDoom(folder / "doom");
    MakeCommon(folder / "common");
    MakeCp437(folder / "cp437");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_search_boards: %s\n", e.what());
    return 1;
  }
  return 0;
}
