#include <string>
#include <vector>

#include "platform/host.h"
#include "run/run_context.h"

int main(int argc, char** argv) {
  vortel::platform::OpenClosedStandardStreams();
  vortel::platform::IgnoreFileSizeSignal();
  auto files = vortel::platform::MakePosixFileSystem();
  auto clock = vortel::platform::MakeSystemClock();
  auto console = vortel::platform::MakePosixConsole();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vortel::Main({*files, *clock, *console}, arguments);
}
