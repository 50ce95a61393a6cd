// Text files read line by line, DOS style: a line ends at a carriage return,
// a line feed, or a carriage return and line feed together; it is cut at 255
// characters (the rest of it is skipped); Ctrl-Z or the physical end ends the
// text. A file of zero bytes reads as one empty line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/run_stop.h"

namespace vortel::platform {

class TextFile {
 public:
  static constexpr std::size_t kMaxLine = 255;
  // The file is read in blocks of this size; the rest of an over-long line
  // is stepped over a block at a time, so a header of gigabytes without a
  // line end reads at the speed of the reads.
  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

  explicit TextFile(CatalogueReader& files) : files_(files) {}
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // An empty name is standard input. Returns 0 or a DOS error; stops the
  // run when the file is the listing's target.
  int Open(const std::string& name);
  // Reads the next line; atEnd tells whether the text ends after it.
  // Returns 0 or the DOS error of a failed read.
  int ReadLine(std::string& line, bool& atEnd);
  int Close();

 private:
  // The next byte without taking it, or -1 at the physical end.
  int Peek(int& err);
  void Take() { ++pos_; }
  // Reads the next block; false at the physical end or on a failed read.
  bool Fill(int& err);
  // Takes bytes up to the next line end or Ctrl-Z, at most count of them,
  // from what is buffered; returns how many.
  std::size_t TakeUpToLineEnd(std::size_t count);

  CatalogueReader& files_;
  FileHandle handle_ = kNoFile;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool physicalEnd_ = false;
};

// Calls each(line) for every line of the named text file; false, with
// nothing called, when the file cannot be opened. A failed read or close
// stops the run with a run-time error "reading <place>" or "closing <place>".
template <class Each>
bool ForEachLine(CatalogueReader& files, const std::string& name, const std::string& place,
                 Each&& each) {
  TextFile text(files);
  if (text.Open(name) != 0) return false;
  std::string line;
  bool atEnd = false;
  do {
    if (int err = text.ReadLine(line, atEnd); err != 0)
      StopWithRuntimeError(err, "reading " + place);
    each(line);
  } while (!atEnd);
  if (int err = text.Close(); err != 0) StopWithRuntimeError(err, "closing " + place);
  return true;
}

}  // namespace vortel::platform
