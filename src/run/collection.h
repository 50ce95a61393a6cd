// A collection: many boards listed in one run, each as a run of its own
// would list it, their outputs put together in the boards' order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vortel {

// The name each board of a collection goes by: its file under --out-dir
// (NAME.TXT), its tag in the JSON and the audit. Made from the path alone,
// so the same board has the same name in every run of the same set: the
// last part of the path (the folder's or the archive's name; for
// ARCHIVE//FOLDER the folder's), the bytes other than letters, digits,
// ".", "_" and "-" made "_" and a leading "." made "_". Boards whose names
// are alike, letter case ignored, take one more part of their paths at a
// time, joined with "-", until each is unique. empty in the result, with
// clash set to the path, when two boards cannot be told apart (one board
// given twice).
struct BoardNames {
  std::vector<std::string> names;
  std::string clash;
};
BoardNames NameBoards(const std::vector<std::string>& paths);

// The board paths of a --boards list's text: one a line, a line end of
// LF or CR LF, blank lines passed over.
std::vector<std::string> BoardPathsOfList(std::string_view text);

// Each line of text (a record of JSON lines) with the board's tag first:
// {"board": NAME, ...}. Lines that are no object stay as they are.
std::string TagRecords(std::string_view text, std::string_view boardJson);
// Each line of text after the first indented by `indent` spaces; the line
// end of the last line taken off. For one JSON document put inside another.
std::string IndentDocument(std::string_view text, std::size_t indent);
// A stop's words (lines that may begin with "vortel: ") as one line.
std::string OneLine(std::string_view words);

// Whether a collection reads --out-dir's names once and shares them with
// every board's look-up of its file's letter case (as it does unless told
// otherwise), or each look-up reads the folder; and how many look-ups the
// names read once answered in the last collection run. For the test that
// compares the two.
void ReadOutDirOnce(bool once);
std::uint64_t OutDirAnswersOfLastRun();

}  // namespace vortel
