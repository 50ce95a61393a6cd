// Text files read line by line, DOS style: a line ends at a carriage return,
// a line feed, or a carriage return and line feed together; it is cut at 255
// characters (the rest of it is skipped); Ctrl-Z or the physical end ends the
// text. A file of zero bytes reads as one empty line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host.h"

namespace vortel::platform {

class TextFile {
 public:
  static constexpr std::size_t kMaxLine = 255;

  explicit TextFile(FileSystem& files) : files_(files) {}
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // An empty name is standard input. Returns 0 or a DOS error.
  int Open(const std::string& name);
  // Reads the next line; atEnd tells whether the text ends after it.
  // Returns 0 or the DOS error of a failed read.
  int ReadLine(std::string& line, bool& atEnd);
  int Close();

 private:
  // The next byte without taking it, or -1 at the physical end.
  int Peek(int& err);
  void Take() { ++pos_; }

  FileSystem& files_;
  FileHandle handle_ = kNoFile;
  std::vector<unsigned char> buffer_;
  std::size_t pos_ = 0;
  bool physicalEnd_ = false;
};

}  // namespace vortel::platform
