#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/host.h"
#include "run/run_context.h"
#include "support/run_stop.h"

namespace {

// The report of an exhausted heap, made on the stack.
int ReportHeapExhausted() {
  std::array<char, 128> line{};
  std::size_t used = 0;
  vortel::DescribeInPieces(vortel::StopKind::RuntimeError, vortel::platform::kHeapExhausted,
                           vortel::kHeapExhaustedPlace, [&](std::string_view piece) {
                             const std::size_t count =
                                 std::min(piece.size(), line.size() - 2 - used);
                             std::memcpy(line.data() + used, piece.data(), count);
                             used += count;
                           });
  std::memcpy(line.data() + used, "\r\n", 2);
  vortel::platform::WriteReportWithoutHeap(std::string_view(line.data(), used + 2));
  return vortel::platform::kHeapExhausted;
}

}  // namespace

int main(int argc, char** argv) {
  vortel::platform::OpenClosedStandardStreams();
  // With memory short from the start nothing may throw: the exception
  // itself would find no room, and the program would abort.
  if (!vortel::platform::HeapHasRoomToStart()) return ReportHeapExhausted();
  try {
    vortel::platform::IgnoreFileSizeSignal();
    auto files = vortel::platform::MakePosixFileSystem();
    auto clock = vortel::platform::MakeSystemClock();
    auto console = vortel::platform::MakePosixConsole();
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vortel::Main({*files, *clock, *console}, arguments);
  } catch (const std::bad_alloc&) {
    // Before the run's own context, which tells the rest.
    return ReportHeapExhausted();
  }
}
