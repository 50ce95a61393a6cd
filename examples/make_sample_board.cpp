// Writes the sample board: a small Searchlight board with six file areas,
// their catalogues, a header file and a list file, into the folder given as
// the first argument. Every file the catalogues list is on disk at the size
// they give, and the board's root, which holds FILEDIR.SL2, the header and
// the list file, is no area's folder, so an audit of the board finds
// nothing.
//
// The board is an old one still running: files from 1993 on, the older ones
// with the two-digit year byte of the board's first years, the newer ones
// with the year byte that later versions store (year - 1900, so 126 is 2026).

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

// One file as a sysop would see it: its size in bytes and its full date.
struct SampleFile {
  const char* name;
  const char* description;
  long bytes;
  int year, month, day;
  char mark = ' ';  // '+', '*' or ' '
  const char* extended1 = "";
  const char* extended2 = "";
};

struct SampleArea {
  DirectorySpec directory;
  std::vector<SampleFile> files;  // in name order, as the board's tree keeps them
};

std::uint8_t StoredYear(int year) {
  // Files of the last century carry the year as two digits, later ones as
  // the year since 1900.
  return static_cast<std::uint8_t>(year < 2000 ? year % 100 : year - 1900);
}

// The writer stores a length byte as given, so a text longer than its field
// would make a damaged record; the sample must be a sound board.
void CheckFits(const std::string& text, std::size_t capacity) {
  if (text.size() > capacity) throw std::length_error("too long for its field: " + text);
}

FileSpec ToSpec(const SampleFile& file) {
  CheckFits(file.name, 12);
  CheckFits(file.description, 40);
  CheckFits(file.extended1, 60);
  CheckFits(file.extended2, 61);
  FileSpec want;
  want.fileName = file.name;
  want.description = file.description;
  want.fileSize = static_cast<std::int32_t>((file.bytes + 127) / 128);
  want.year = StoredYear(file.year);
  want.month = static_cast<std::uint8_t>(file.month);
  want.day = static_cast<std::uint8_t>(file.day);
  want.extendedLine1 = file.extended1;
  want.extendedLine2 = file.extended2;
  want.plus = file.mark == '+';
  want.star = file.mark == '*';
  return want;
}

std::vector<SampleArea> SampleAreas() {
  return {
      {{"COMMS", "files/", "Modems, Terminals & FOSSIL Drivers", 10},
       {
           {"BWAVE300.ZIP", "Blue Wave 3.00 offline mail reader", 431872, 1995, 8, 14, ' ',
            "Reads QWK and Blue Wave packets; built-in tagline manager."},
           {"DSZ0920.ZIP", "DSZ Zmodem file transfer driver", 118016, 1993, 9, 20},
           {"ETHFOS11.ZIP", "Telnet FOSSIL for packet drivers", 61440, 2021, 3, 7, '*',
            "Lets a DOS door or terminal talk TCP/IP through an",
            "ethernet packet driver. Tested with NE2000 and 3C509."},
           {"HSLINK12.ZIP", "HS/Link two-way file transfer protocol", 83968, 1994, 7, 26},
           {"MODEMINI.TXT", "Init strings for 40 popular modems", 23552, 1996, 5, 2},
           {"QMODEM45.ZIP", "Qmodem 4.5 terminal program", 512000, 1993, 11, 30},
           {"TELIX351.ZIP", "Telix 3.51 terminal, scripts & dialer", 622592, 1994, 6, 12, '+'},
           {"TLNTGATE.ZIP", "Telnet gateway door for the nodes", 95232, 2026, 12, 18, '*',
            "Callers on the dial-up nodes can reach other boards",
            "by telnet. Needs ETHFOS11 or a real FOSSIL driver."},
           {"X00V124.ZIP", "X00 FOSSIL driver 1.24", 44160, 1993, 4, 5},
       }},
      {{"GAMES", "files/", "Shareware Games & BBS Doors", 10},
       {
           {"DOOM19S.ZIP", "DOOM 1.9 shareware episode", 2394617, 1995, 2, 1, '+',
            "Knee-Deep in the Dead, all nine levels. Needs a 386."},
           {"KEEN4.ZIP", "Commander Keen 4, shareware episode", 346112, 1993, 12, 15},
           {"LORD407.ZIP", "Legend of the Red Dragon BBS door", 399360, 1997, 6, 3, '*'},
           {"NETHK367.ZIP", "NetHack 3.6.7 for DOS (DJGPP build)", 1826816, 2023, 2, 16, ' ',
            "Needs a 386 and a DPMI host (CWSDPMI included)."},
           {"RETRO26.ZIP", "Retro game jam 2026: the DOS entries", 1212416, 2026, 12, 20, '*',
            "Eleven small games made for real-mode DOS this year.",
            "Most run on an 8088; see JAM.TXT inside for the list."},
           {"SCORCH12.ZIP", "Scorched Earth 1.2 artillery duel", 285696, 1995, 7, 29},
           {"TDTET10.ZIP", "Falling blocks for VGA and SoundBlaster", 77824, 2022, 10, 9},
           {"TW2002.ZIP", "TradeWars 2002 BBS door game", 468992, 1996, 11, 11, '+'},
           {"WOLF3D14.ZIP", "Wolfenstein 3-D 1.4 shareware", 723968, 1994, 3, 18, '+'},
           {"ZZT32.ZIP", "ZZT 3.2 adventure game & world editor", 154624, 1997, 4, 1},
       }},
      {{"SYSOP", "files/sysop/", "Sysop Only - Board Maintenance", 500},
       {
           {"NIGHTLY.ZIP", "Nightly event batch files", 8192, 2024, 11, 3},
           {"SLCHECK.ZIP", "Checks file areas for missing files", 30720, 2019, 2, 14},
           {"USERBAK.ZIP", "User base backup, December", 187392, 2026, 12, 1, ' ',
            "Restore with SLUTIL /RESTORE; keep a copy off-site."},
           {"VORTEL31.ZIP", "VORTEL 3.1 file listing utility", 41984, 2026, 11, 28, '*'},
       }},
      {{"TEXTS", "files/texts/", "Text Files & Board Information", 0},
       {
           {"ANSIART1.ZIP", "ANSI and ASCII art collection, vol. 1", 160768, 1994, 10, 22},
           {"BBSLIST.TXT", "Local BBS list, area code 555", 18944, 1996, 9, 1, '+'},
           {"FIDONET.TXT", "How to join FidoNet: a primer", 31744, 1994, 2, 11},
           {"HAYES.TXT", "Hayes AT command reference", 40960, 1993, 8, 9, ' ',
            "Basic and extended sets, S-registers, result codes."},
           {"NEWUSER.TXT", "New user guide and board rules", 9216, 1995, 1, 4},
           {"UPLOAD.TXT", "What we accept and how to upload it", 4224, 1996, 3, 15},
       }},
      // Freshly uploaded files wait here until the sysop has checked them.
      {{"UPLOADS", "files/", "New Uploads Awaiting Check", 20}, {}},
      {{"UTILS", "files/util/", "DOS Utilities & Disk Tools", 10},
       {
           {"ARJ241A.EXE", "ARJ 2.41a archiver, self-extracting", 254976, 1993, 7, 15},
           {"DFRAG30.ZIP", "Disk defragmenter for FAT12/FAT16", 92160, 1994, 11, 20, ' ',
            "Safe to interrupt at any time; logs to C:\\DFRAG.LOG."},
           {"DIZGEN11.ZIP", "FILE_ID.DIZ maker for uploads", 21504, 2003, 5, 10, '*'},
           {"DSKIMG22.ZIP", "Floppy imager for 360K to 1.44M disks", 57344, 2018, 6, 30, ' ',
            "Reads and writes raw images; verifies every track",
            "and retries bad sectors up to eight times."},
           {"FDOS14.ZIP", "FreeDOS 1.4 boot floppy and utilities", 1474560, 2025, 4, 6, '+',
            "A floppy image with the kernel, FreeCOM and the base",
            "utilities. Write it with DSKIMG22 or RAWRITE."},
           {"LHA213.EXE", "LHA 2.13 archiver, self-extracting", 70656, 1993, 5, 2},
           {"LIST95F.ZIP", "LIST 9.5f text file viewer", 102400, 1996, 1, 19},
           {"MEMTST26.ZIP", "Memory tester, runs from a boot floppy", 139264, 2024, 8, 21},
           {"PKZ204G.EXE", "PKZIP/PKUNZIP 2.04g archiver", 202574, 1993, 2, 1, '+',
            "The standard archiver of the board: every upload must",
            "be a ZIP file that PKUNZIP 2.04g can extract."},
           {"UNZ60X3.ZIP", "Info-ZIP UnZip 6.0 for DOS (386+)", 181248, 2009, 4, 20, '*'},
           {"XTREE26.ZIP", "Directory tree and file manager", 221184, 1997, 10, 8},
       }},
  };
}

// The board's header, in code page 437 with DOS line ends.
std::string HeaderText() {
  const std::string tl = "\xC9", tr = "\xBB", bl = "\xC8", br = "\xBC", v = "\xBA";
  const std::string h(77, '\xCD');
  auto row = [&](const std::string& text) {
    const std::size_t left = (77 - text.size()) / 2;
    return v + std::string(left, ' ') + text + std::string(77 - text.size() - left, ' ') + v +
           "\r\n";
  };
  std::string out;
  out += tl + h + tr + "\r\n";
  out += row("T H E   L O S T   L O G I C   B B S");
  out += row("Node 1: (555) 013-4400   \xFA   Node 2: (555) 013-4401");
  out += row("Open 24 hours \xFA 300 to 33,600 baud \xFA Telnet on the weekends");
  out += bl + h + br + "\r\n";
  out += "\r\n";
  out += "  Files marked + are free downloads; files marked * are new or updated.\r\n";
  out += "  Sizes are in kilobytes.  Ask the sysop for anything you cannot find.\r\n";
  out += "\r\n";
  return out;
}

std::string Join(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BOARD-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string board = argv[1];
  try {
    const std::vector<SampleArea> areas = SampleAreas();
    std::vector<DirectorySpec> directories;
    for (const SampleArea& area : areas) {
      CheckFits(area.directory.name, 8);
      CheckFits(area.directory.path, 40);
      CheckFits(area.directory.description, 40);
      directories.push_back(area.directory);
      std::vector<FileSpec> files;
      for (const SampleFile& file : area.files) files.push_back(ToSpec(file));
      const std::string path = area.directory.path;
      if (!path.empty()) std::filesystem::create_directories(Join(board, path));
      vortel::fixtures::WriteBytes(Join(board, path + area.directory.name + ".SL2"),
                                   vortel::fixtures::MakeFileCatalogue(files).Bytes());
      // Each upload is on the board's disk, as long as its catalogue says.
      for (const SampleFile& file : area.files) {
        std::string bytes = std::string("Placeholder for ") + file.name + "\r\n";
        bytes.resize(static_cast<std::size_t>(file.bytes), '\0');
        vortel::fixtures::WriteBytes(Join(board, path + file.name), bytes);
      }
    }
    vortel::fixtures::WriteBytes(Join(board, "FILEDIR.SL2"),
                                 vortel::fixtures::MakeDirectoryCatalogue(directories).Bytes());
    vortel::fixtures::WriteBytes(Join(board, "VORTEL.HDR"), HeaderText());
    // For "+@AREAS.LST": the areas a caller interested in software wants.
    vortel::fixtures::WriteBytes(Join(board, "AREAS.LST"), "UTILS\r\nCOMMS\r\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
