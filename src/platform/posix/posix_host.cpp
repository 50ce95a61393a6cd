// The POSIX host: the clock, the console (standard error, with standard
// output for the report), the standard streams made safe at the start, the
// heap's room, and the factories. The file system is posix_file_system.h,
// its rooms one file each.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/host.h"
#include "platform/posix/posix_file_system.h"
#include "platform/terminal_text.h"

namespace vortel::platform {
namespace {

using posix::IdentityOf;
using posix::PosixFileSystem;
using posix::Value;

// Which of descriptors 0, 1 and 2 were closed when the program started.
bool gStandardClosed[3] = {};

class SystemClock final : public Clock {
 public:
  ClockReading Now() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    ClockReading r;
    r.year = static_cast<std::int16_t>(local.tm_year + 1900);
    r.month = static_cast<std::int16_t>(local.tm_mon + 1);
    r.day = static_cast<std::int16_t>(local.tm_mday);
    r.dayOfWeek = static_cast<std::uint8_t>(local.tm_wday);
    r.hour = static_cast<std::uint8_t>(local.tm_hour);
    r.minute = static_cast<std::uint8_t>(local.tm_min);
    // A leap second reads as the last second of the minute.
    r.second = static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    r.utcOffsetMinutes = static_cast<std::int16_t>(local.tm_gmtoff / 60);
    return r;
  }
};

// Whether all of text was written.
bool WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // nowhere left to tell
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class PosixConsole final : public Console {
 public:
  explicit PosixConsole(bool utf8Locale) : utf8Locale_(utf8Locale) {}

  void Write(std::string_view text) override { Show(STDERR_FILENO, text); }
  void Clear() override {
    if (ScreenClears(::isatty(STDERR_FILENO) == 1, std::getenv("TERM"))) {
      WriteAll(STDERR_FILENO, "\x1b[2J\x1b[H");
    }
  }
  // Standard output may be a file, a pipe or nothing at all (a full disk,
  // a reader gone): the operator is told on the console too.
  void WriteReport(std::string_view text) override {
    Show(STDOUT_FILENO, text);
    if (::isatty(STDOUT_FILENO) != 1 && !SharesStandardOutput()) Show(STDERR_FILENO, text);
  }
  int WriteOutput(std::string_view text) override {
    // Closed at start, it is /dev/null now: what was asked for is lost.
    bool written = !StandardStreamWasClosed(STDOUT_FILENO) && Show(STDOUT_FILENO, text);
    // A close is where some file systems tell of a write that failed.
    const int copy = ::dup(STDOUT_FILENO);
    if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) written = false;
    return written ? kNoError : kDiskWriteError;
  }
  bool SharesStandardOutput() override {
    struct stat out, err;
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           IdentityOf(out) == IdentityOf(err);
  }

 private:
  // A terminal is shown names and texts with their control bytes made
  // visible; every other destination gets the bytes.
  // Whether all of it was written.
  bool Show(int fd, std::string_view text) {
    if (::isatty(fd) != 1) return WriteAll(fd, text);
    TerminalText shown(
        TerminalForm{.utf8 = utf8Locale_, .utf8Terminal = utf8Locale_, .lineFeedAlone = true});
    bool written = true;
    auto sink = [fd, &written](const char* bytes, std::size_t count) {
      if (!WriteAll(fd, std::string_view(bytes, count))) written = false;
      return 0;
    };
    shown.Show(text, sink);
    shown.Finish(sink);
    return written;
  }

  bool utf8Locale_;  // a UTF-8 terminal is shown UTF-8
};

}  // namespace

bool ScreenClears(bool isTerminal, const char* term) {
  return isTerminal && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    gStandardClosed[fd] = true;
    // The lowest free descriptor is this one: those below are open now.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

bool StandardStreamWasClosed(int descriptor) {
  return descriptor >= 0 && descriptor <= 2 && gStandardClosed[descriptor];
}

Environment ProcessEnvironment() {
  Environment environment;
  auto take = [&environment](const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) environment[name] = value;
  };
  for (char letter = 'A'; letter <= 'Z'; ++letter) take(DriveVariable(letter));
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) take(name);
  return environment;
}

// HostNotes: what a name is when it is no regular file.
std::string posix::PosixFileSystem::KindOfNonFile(const std::string& name) {
  if (name.empty() || HoldsNul(name)) return {};
  HostName host = state_.names.Resolve(name);
  struct stat st;
  if (host.unmappedDrive != 0 || ::stat(host.path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return {};
}

std::unique_ptr<FileSystem> MakePosixFileSystem() {
  return std::make_unique<PosixFileSystem>(ProcessEnvironment());
}
std::unique_ptr<FileSystem> MakePosixFileSystemFor(const std::string& boardFolder) {
  return std::make_unique<PosixFileSystem>(ProcessEnvironment(), boardFolder);
}
std::unique_ptr<FileSystem> MakePosixFileSystem(const Environment& environment) {
  return std::make_unique<PosixFileSystem>(environment);
}
std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }
namespace {
// Where the probe of HeapHasRoomToStart is kept: a compiler may take a
// block that is freed unused as one it never had to ask for.
void* volatile gRoomProbe = nullptr;
}  // namespace

bool HeapHasRoomToStart() {
  // More than the C++ library's reserve for exceptions, which it takes
  // before main and does without when it cannot have it.
  constexpr std::size_t kRoom = std::size_t{256} * 1024;
  gRoomProbe = std::malloc(kRoom);
  const bool room = gRoomProbe != nullptr;
  std::free(gRoomProbe);
  gRoomProbe = nullptr;
  return room;
}

void WriteReportWithoutHeap(std::string_view line) {
  auto value = [](const char* name) {
    const char* text = std::getenv(name);
    return std::string_view(text != nullptr ? text : "");
  };
  PosixConsole console(LocaleUsesUtf8(value("LC_ALL"), value("LC_CTYPE"), value("LANG")));
  console.WriteReport(line);
}

std::unique_ptr<Console> MakePosixConsole() {
  const Environment environment = ProcessEnvironment();
  return std::make_unique<PosixConsole>(LocaleUsesUtf8(
      Value(environment, "LC_ALL"), Value(environment, "LC_CTYPE"), Value(environment, "LANG")));
}

}  // namespace vortel::platform
