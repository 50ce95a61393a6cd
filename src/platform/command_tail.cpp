/*
 * Joins arguments into a DOS command tail within the length limit, and splits a tail at blanks and
 * control bytes.
 */
#include "platform/command_tail.h"

namespace vortel::platform {

bool BuildCommandTail(const std::vector<std::string>& arguments, std::string& tail) {
  std::string joined;
  for (const std::string& argument : arguments) {
    // The leading blank counts too: a lone argument of 126 characters fits, one of 127 does not.
    if (joined.size() + 1 + argument.size() > kMaxCommandTail) return false;
    joined += ' ';
    joined += argument;
  }
  tail = std::move(joined);
  return true;
}

std::vector<std::string> SplitParameters(std::string_view tail) {
  std::vector<std::string> parameters;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) <= 32) ++i;
    std::size_t start = i;
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) > 32) ++i;
    // Blanks at the end of the tail leave an empty run, which is no parameter.
    if (i > start) parameters.emplace_back(tail.substr(start, i - start));
  }
  return parameters;
}

}  // namespace vortel::platform
