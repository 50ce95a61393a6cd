// The one way a run stops early. Whatever stops it is thrown as a RunStop and
// caught at the entry, which flushes and closes the listing, writes what the
// stop says where it belongs and returns the exit code.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace vortel {

enum class StopKind {
  // "Runtime error N place." on standard output; exit code N.
  RuntimeError,
  // One line on the console; the listing, if any, is left as written.
  ConsoleMessage,
  // One line at the end of the listing.
  ListingMessage,
};

struct RunStop {
  StopKind kind;
  int exitCode;
  std::string text;  // the place for a run-time error, else the message line
  // For a run-time error, the host's words for the failure, told on the
  // line after its report; empty when the host had none.
  std::string words = {};
};

// The stop in words, as every report of it says it: "Runtime error N
// place." for a run-time error, the message line for the others. The words
// come piece by piece to put(std::string_view), so that they can be made
// where no heap is left.
template <class Put>
void DescribeInPieces(StopKind kind, int number, std::string_view text, Put&& put) {
  if (kind != StopKind::RuntimeError) {
    put(text);
    return;
  }
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  put("Runtime error ");
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  put(" ");
  put(text);
  put(".");
}

inline std::string Describe(const RunStop& stop) {
  std::string words;
  DescribeInPieces(stop.kind, stop.exitCode, stop.text,
                   [&words](std::string_view piece) { words += piece; });
  return words;
}

[[noreturn]] inline void StopWithRuntimeError(int number, std::string place,
                                              std::string words = {}) {
  throw RunStop{StopKind::RuntimeError, number, std::move(place), std::move(words)};
}

[[noreturn]] inline void StopWithConsoleMessage(std::string line, int exitCode = 1) {
  throw RunStop{StopKind::ConsoleMessage, exitCode, std::move(line)};
}

[[noreturn]] inline void StopWithListingMessage(std::string line, int exitCode = 1) {
  throw RunStop{StopKind::ListingMessage, exitCode, std::move(line)};
}

}  // namespace vortel
