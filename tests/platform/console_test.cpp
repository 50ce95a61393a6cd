#include <gtest/gtest.h>

#include "platform/host.h"

namespace vortel::platform {
namespace {

// The screen is cleared only on a terminal that knows what clearing is.
TEST(ConsoleClear, OnlyOnATerminalWithAUsefulTerm) {
  struct Case {
    const char* what;
    bool terminal;
    const char* term;
    bool clears;
  };
  const Case cases[] = {
      {"terminal with TERM=xterm", true, "xterm-256color", true},
      {"terminal with TERM=linux", true, "linux", true},
      {"terminal with TERM=dumb", true, "dumb", false},
      {"terminal with TERM empty", true, "", false},
      {"terminal without TERM", true, nullptr, false},
      {"not a terminal", false, "xterm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScreenClears(c.terminal, c.term), c.clears);
  }
}

}  // namespace
}  // namespace vortel::platform
