// The archive host over a fuzzed archive: the input is the archive's bytes,
// read through libarchive as --board reads a board's backup, then listed
// and audited in memory. Whatever the bytes, the table keeps no name that
// could leave the archive, a fault is a stop with its own exit code and
// words, and a run over a good table ends as a run does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/archive/archive_file_system.h"

namespace {

using namespace vortel;

// The input as a file the host can open by name, made once and rewritten
// for each input.
std::string InputFile(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("archive", 0);
  if (fd < 0) fuzz::Broken("a memory file for the input", "memfd_create failed");
  if (::ftruncate(fd, 0) != 0 ||
      (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
    fuzz::Broken("a memory file for the input", "write failed");
  return "/proc/self/fd/" + std::to_string(fd);
}

void CheckTable(const platform::archive::ArchiveMembers& members) {
  using platform::archive::Fault;
  if (members.fault() != Fault::None) {
    const int code = platform::archive::ExitCodeOf(members.fault());
    if (code < 19 || code > 24) fuzz::Broken("a fault has an archive exit code", members.words());
    if (members.words().empty() || members.words().find('\n') != std::string::npos)
      fuzz::Broken("a fault is told in one line", members.words());
    return;
  }
  for (const platform::archive::Member& member : members.members()) {
    const std::string& path = member.path;
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path == ".." || path.rfind("../", 0) == 0 || path.find("/../") != std::string::npos ||
        (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
      fuzz::Broken("no member name leaves the archive", path);
    if (member.sizeKnown && member.size > platform::archive::kLargestMember)
      fuzz::Broken("no member over 4 GiB is kept", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = InputFile(data, size);
  CheckTable(platform::archive::ArchiveMembers(path));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--quiet", "--board=" + path, "/E"},
        std::vector<std::string>{"--quiet", "--board=" + path, "--audit"}}) {
    fixtures::MemoryFileSystem outputs;
    platform::FixedClock clock(fixtures::FixedTestMoment());
    fixtures::CaptureConsole console;
    const int exitCode = Main(platform::Host{outputs, clock, console}, args);
    const bool archiveStop = exitCode >= 19 && exitCode <= 24;
    if (archiveStop && !outputs.standardOutput.empty())
      fuzz::Broken("a bad archive stops before any listing", outputs.standardOutput);
    if (exitCode == 0 && args.back() == "/E") {
      const std::string tail = CenterText(settings::kClosingNotice, 79) + "\r\n";
      const std::string& listing = outputs.standardOutput;
      if (listing.size() < tail.size() ||
          listing.compare(listing.size() - tail.size(), tail.size(), tail) != 0)
        fuzz::Broken("exit 0 only after a complete listing", listing.substr(0, 2000));
    }
  }
  return 0;
}
