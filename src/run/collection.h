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

// The same two a line at a time, for text read back in pieces: each is
// handed the lines in order, each with its line end (the last may have
// none), and gives put what they make of them.
template <class Put>
void TagRecord(std::string_view line, std::string_view boardJson, Put&& put) {
  if (line.size() > 1 && line.front() == '{') {
    put("{\"board\": ");
    put(boardJson);
    if (line[1] != '}') put(", ");
    put(line.substr(1));
  } else {
    put(line);
  }
}

class Indenter {
 public:
  // The pad is made in steps: GCC 12 warns falsely of overlap on "x" + string&&.
  explicit Indenter(std::size_t indent) : pad_(indent + 1, ' ') { pad_[0] = '\n'; }
  // Line ends are held until more text follows them: the last go unsaid.
  template <class Put>
  void Line(std::string_view line, Put&& put) {
    const bool ended = !line.empty() && line.back() == '\n';
    if (ended) line.remove_suffix(1);
    if (!line.empty()) {
      for (; held_ > 0; --held_) put(pad_);
      put(line);
    }
    if (ended) ++held_;
  }

 private:
  std::string pad_;
  std::size_t held_ = 0;
};

// A stop's words (lines that may begin with "vortel: ") as one line.
std::string OneLine(std::string_view words);

// Whether a collection reads --out-dir's names once and shares them with
// every board's look-up of its file's letter case (as it does unless told
// otherwise), or each look-up reads the folder; and how many look-ups the
// names read once answered in the last collection run. For the test that
// compares the two.
void ReadOutDirOnce(bool once);
// How many bytes of a board's gathered output (JSON, JSON lines, audit)
// are held in memory before the rest goes to a temporary file, until the
// boards before it are written (4 MiB unless told otherwise); and how
// many boards of the last collection run had theirs go there. For the
// test that compares the two.
void SetGatheredBytes(std::size_t bytes);
std::uint64_t SpilledBoardsOfLastRun();
std::uint64_t OutDirAnswersOfLastRun();

}  // namespace vortel
