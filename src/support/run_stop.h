// The one way a run stops early. Whatever stops it is thrown as a RunStop and
// caught at the entry, which flushes and closes the listing, writes what the
// stop says where it belongs and returns the exit code.
#pragma once

#include <string>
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
};

// The stop in words, as every report of it says it: "Runtime error N
// place." for a run-time error, the message line for the others.
inline std::string Describe(const RunStop& stop) {
  if (stop.kind != StopKind::RuntimeError) return stop.text;
  return "Runtime error " + std::to_string(stop.exitCode) + " " + stop.text + ".";
}

[[noreturn]] inline void StopWithRuntimeError(int number, std::string place) {
  throw RunStop{StopKind::RuntimeError, number, std::move(place)};
}

[[noreturn]] inline void StopWithConsoleMessage(std::string line, int exitCode = 1) {
  throw RunStop{StopKind::ConsoleMessage, exitCode, std::move(line)};
}

[[noreturn]] inline void StopWithListingMessage(std::string line, int exitCode = 1) {
  throw RunStop{StopKind::ListingMessage, exitCode, std::move(line)};
}

}  // namespace vortel
