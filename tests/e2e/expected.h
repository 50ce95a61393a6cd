// Building blocks for the texts the end-to-end tests expect, written from the
// listing's layout rules (79 columns, code page 437, CR LF line ends), and a
// few helpers to lay out board folders.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixtures/board.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "support/settings.h"

namespace vortel::e2e {

using fixtures::DirectorySpec;
using fixtures::FileSpec;
using fixtures::WriteBoard;
using Area = fixtures::BoardArea;

// Box, shade and triangle characters of code page 437.
inline constexpr char kLight = '\xB0';
inline constexpr char kMedium = '\xB1';
inline constexpr char kDark = '\xB2';
inline constexpr char kDouble = '\xCD';
inline constexpr char kTriangle = '\x10';

inline constexpr std::string_view kProgress =
    "VORTEL -  Processing directories.  Please be patient...\r\n";

// Blanks on both sides, the odd one on the right.
inline std::string Centered(std::string_view text, std::size_t width = 79) {
  if (text.size() >= width) return std::string(text);
  const std::size_t left = (width - text.size()) / 2;
  return std::string(left, ' ') + std::string(text) + std::string(width - left - text.size(), ' ');
}

// The expected listing, line by line.
class Expected {
 public:
  Expected& Line(std::string line) {
    lines_.push_back(std::move(line));
    return *this;
  }
  Expected& Lines(std::initializer_list<std::string> lines) {
    for (const auto& line : lines) lines_.push_back(line);
    return *this;
  }
  Expected& Lines(const std::vector<std::string>& lines) {
    for (const auto& line : lines) lines_.push_back(line);
    return *this;
  }
  Expected& Empty(int count = 1) {
    for (int i = 0; i < count; ++i) lines_.emplace_back();
    return *this;
  }
  // "Compiled on ..." and the two empty lines after it.
  Expected& Preamble(const std::string& when) {
    Line("Compiled on " + when + ".");
    return Empty(2);
  }
  Expected& Section(std::string_view name, std::string_view description) {
    Line(Centered(name));
    Line(Centered(std::string{kDark, kDark, kMedium, kMedium, kLight, kLight, ' '} +
                  std::string(description) +
                  std::string{' ', kLight, kLight, kMedium, kMedium, kDark, kDark}));
    Empty();
    Line(" Filename   St   Size      Date       Description");
    return Line(std::string(79, kDouble));
  }
  // total is the number and unit word, e.g. "999 kilobyte(s)".
  Expected& DirectoryTotals(std::string_view count, std::string_view total) {
    Empty();
    Line(std::string{kTriangle, ' '} + "Directory contains " + std::string(count) +
         " file(s) totaling " + std::string(total));
    return Empty(2);
  }
  Expected& Closing(std::string_view count, std::string_view total) {
    Line(std::string{kDouble, kDouble, kTriangle, ' '} + "Listing contains " + std::string(count) +
         " file(s) totaling " + std::string(total));
    Empty(2);
    Line(Centered(std::string{'>', kDark, kDark, '>'} + " Quobba Software " +
                  std::string{'<', kDark, kDark, '<'}));
    Line(Centered(std::string("Home of Quobba Software - ") + settings::kMakerBbsNumber));
    Line(Centered("1200 - 38,400 Baud"));
    Empty();
    Line(Centered("This listing was created using VORTEL 3.1"));
    return Line(Centered(settings::kClosingNotice));
  }
  std::string Text() const {
    std::string text;
    for (const auto& line : lines_) text += line + "\r\n";
    return text;
  }

 private:
  std::vector<std::string> lines_;
};

// The same pieces as texts of CR LF lines, for expectations put together
// piece by piece with +.
inline std::string LineText(std::string_view line) {
  return Expected().Line(std::string(line)).Text();
}
inline std::string PreambleText(const std::string& when) {
  return Expected().Preamble(when).Text();
}
inline std::string SectionText(std::string_view name, std::string_view description) {
  return Expected().Section(name, description).Text();
}
inline std::string TotalsText(std::string_view count, std::string_view total) {
  return Expected().DirectoryTotals(count, total).Text();
}
inline std::string ClosingText(std::string_view count, std::string_view total) {
  return Expected().Closing(count, total).Text();
}

// Extended-description lines as /ER writes them: under the description.
inline std::string UnderDescription(std::string_view piece) {
  return std::string(38, ' ') + std::string(piece);
}

// Options for a run with the clock fixed at when (local time, UTC), with
// the variables of env set as well.
inline fixtures::ProcessOptions AtTime(const fixtures::TempDir& board, const std::string& when,
                                       const std::vector<std::string>& env = {}) {
  fixtures::ProcessOptions options;
  options.workDir = board.path();
  options.fakeTime = "@" + when;
  options.env = {"TZ=UTC"};
  options.env.insert(options.env.end(), env.begin(), env.end());
  return options;
}

// Splits a text at its CR LF line ends (the last line keeps what follows
// the last line end, so a text ending in CR LF gives an empty last piece).
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

}  // namespace vortel::e2e

#define VORTEL_REQUIRE_FAKETIME()                                                \
  do {                                                                           \
    if (::vortel::fixtures::FakeTimeLibrary().empty()) {                         \
      GTEST_SKIP() << "libfaketime is not installed (apt-get install faketime)"; \
    }                                                                            \
  } while (false)
