// Writes a board as it is found in the wild: copied off a DOS machine whose
// board lived in C:\SLBBS, so FILEDIR.SL2 names every catalogue with a path
// such as C:\SLBBS\FILES\GAMES\, while the copy on this host has every name
// in lower case. The folder given as the first argument stands for drive C:
//
//   <folder>/slbbs/filedir.sl2
//   <folder>/slbbs/vortel.hdr
//   <folder>/slbbs/files/games/games.sl2   ... one folder per area
//
// It lists with VORTEL_DRIVE_C=<folder>, run in <folder>/slbbs.

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/sl2_writer.h"

namespace {

using vortel::fixtures::DirectorySpec;
using vortel::fixtures::FileSpec;

struct WildArea {
  DirectorySpec directory;
  std::vector<FileSpec> files;  // in name order, as the board's tree keeps them
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One file; its size in bytes is kept in 128-byte units.
FileSpec File(const char* name, const char* description, long bytes, int year, int month, int day,
              const char* extended1 = "", const char* extended2 = "", bool plus = false,
              bool star = false) {
  FileSpec f;
  f.fileName = name;
  f.description = description;
  f.fileSize = static_cast<std::int32_t>((bytes + 127) / 128);
  f.year = static_cast<std::uint8_t>(year);
  f.month = static_cast<std::uint8_t>(month);
  f.day = static_cast<std::uint8_t>(day);
  f.extendedLine1 = extended1;
  f.extendedLine2 = extended2;
  f.plus = plus;
  f.star = star;
  if (f.fileName.size() > 12 || f.description.size() > 40) {
    throw std::length_error(std::string("too long for its field: ") + name);
  }
  return f;
}

std::vector<WildArea> Areas() {
  return {
      {{"GAMES", "C:\\SLBBS\\FILES\\GAMES\\", "Games and Diversions", 10},
       {File("DOOM19S.ZIP", "DOOM v1.9 shareware, knee-deep in dead", 2394234, 95, 2, 1,
             "Episode one of three.  Needs a 386 and", "4 MB of memory."),
        File("KEEN4.ZIP", "Commander Keen 4: Secret of the Oracle", 496112, 92, 7, 14),
        File("NETHK33.ZIP", "NetHack 3.3 for DOS", 1021455, 94, 11, 30),
        File("TETRIS.ZIP", "Falling blocks, the classic", 40960, 91, 3, 3)}},
      {{"UTILS", "C:\\SLBBS\\FILES\\UTILS\\", "Utilities \xB3 archivers \xB3 tools", 10},
       {File("4DOS602.ZIP", "4DOS 6.02 command interpreter", 822004, 97, 1, 20),
        File("ARJ241A.EXE", "ARJ 2.41a archiver", 261540, 93, 9, 9, "Self-extracting."),
        File("PKZ204G.EXE", "PKZIP 2.04g", 202574, 93, 2, 1, "The archiver everyone uses.", "",
             false, true)}},
      {{"COMMS", "C:\\SLBBS\\FILES\\COMMS\\", "Terminal programs and mailers", 20},
       {File("TELIX322.ZIP", "Telix 3.22 terminal", 640123, 94, 5, 5),
        File("TM200.ZIP", "Terminate 2.00 \x10 Zmodem, scripts", 1203456, 95, 8, 12)}},
      {{"NEWUPL", "C:\\SLBBS\\FILES\\NEWUPL\\", "New uploads (not yet checked)", 0},
       {File("CHESS.ZIP", "Chess against the machine", 88000, 96, 12, 24, "", "", true)}},
  };
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  vortel::fixtures::WriteBytes(path.string(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_wild_board FOLDER\n");
    return 2;
  }
  try {
    const std::filesystem::path board = std::filesystem::path(argv[1]) / "slbbs";
    std::vector<DirectorySpec> directories;
    for (const WildArea& area : Areas()) {
      directories.push_back(area.directory);
      const std::string name = Lower(area.directory.name);
      Write(board / "files" / name / (name + ".sl2"),
            vortel::fixtures::MakeFileCatalogue(area.files).Bytes());
    }
    Write(board / "filedir.sl2", vortel::fixtures::MakeDirectoryCatalogue(directories).Bytes());
    Write(board / "vortel.hdr",
          "                  The Back Room BBS \xCD Files for download\r\n"
          "                  300-14400 baud, 24 hours, sysop Kim\r\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_wild_board: %s\n", e.what());
    return 1;
  }
  return 0;
}
