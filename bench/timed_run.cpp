// Runs a command and prints its wall time in seconds, its peak resident
// memory in KiB and its peak private memory in KiB:
// "<seconds> <rss-kib> <private-kib>". The private memory is the RssAnon
// line of /proc/<pid>/status, sampled every half millisecond while the
// command runs (a mapped file's pages count in the resident memory, but
// they are the page cache's, not the command's). The command's own output
// is left as redirected by the caller; a command that fails makes this fail.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long RssAnonKib(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  std::FILE* status = std::fopen(path, "r");
  if (status == nullptr) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "RssAnon:", 8) == 0) {
      kib = std::strtol(line + 8, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <command> [arguments...]\n", argv[0]);
    return 2;
  }
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  long peakPrivate = 0;
  for (;;) {
    const pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done < 0) {
      std::perror("wait4");
      return 2;
    }
    if (done == child) break;
    const long kib = RssAnonKib(child);
    if (kib > peakPrivate) peakPrivate = kib;
    const timespec pause{0, 500000};
    nanosleep(&pause, nullptr);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds =
      static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  std::printf("%.6f %ld %ld\n", seconds, usage.ru_maxrss, peakPrivate);
  if (!WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}
