// The temporaries a signal removes before it ends the run: as many as the
// run has, made and forgotten on several threads at once, and a signal that
// comes while a hold is open waits for it.
#include "platform/posix/replaced_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/process.h"

namespace vortel::platform {
namespace {

constexpr int kThreads = 4;
constexpr int kFilesEach = 60;  // far more than a fixed table would hold

// Each thread begins its files, forgets every third at once (committed or
// discarded), and keeps the rest open.
void BeginOnThreads(const fixtures::TempDir& dir,
                    std::vector<std::unique_ptr<ReplacedFile>>& kept) {
  std::vector<std::vector<std::unique_ptr<ReplacedFile>>> perThread(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&dir, &perThread, t] {
      for (int i = 0; i < kFilesEach; ++i) {
        auto file = std::make_unique<ReplacedFile>();
        const std::string target = dir / ("t" + std::to_string(t) + "-" + std::to_string(i));
        if (file->Begin(target, false, 0) < 0) continue;
        if (i % 3 == 0) {
          (void)file->Commit();
        } else if (i % 3 == 1) {
          file->Discard();
        } else {
          perThread[t].push_back(std::move(file));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (auto& files : perThread) {
    for (auto& file : files) kept.push_back(std::move(file));
  }
}

// The names in dir that are temporaries.
std::vector<std::string> Temporaries(const fixtures::TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : fixtures::NamesIn(dir.path())) {
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

TEST(SignalTemporaries, RememberedAndForgottenOnThreads) {
  fixtures::TempDir dir;
  std::vector<std::unique_ptr<ReplacedFile>> kept;
  BeginOnThreads(dir, kept);
  EXPECT_EQ(kept.size(), std::size_t{kThreads * kFilesEach / 3});
  EXPECT_EQ(Temporaries(dir).size(), kept.size());
  kept.clear();
  EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
  // The committed ones are in place, and only they.
  EXPECT_EQ(fixtures::NamesIn(dir.path()).size(), std::size_t{kThreads * kFilesEach / 3});
}

// Runs body in a child process and returns its wait status.
template <class Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGTERM, SIG_DFL);
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(SignalTemporaries, SignalRemovesEveryTemporaryOfEveryThread) {
  fixtures::TempDir dir;
  const int status = InChild([&dir] {
    std::vector<std::unique_ptr<ReplacedFile>> kept;
    BeginOnThreads(dir, kept);
    if (Temporaries(dir).size() != kept.size()) ::_exit(2);
    ::kill(::getpid(), SIGTERM);
    ::pause();
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
  EXPECT_EQ(fixtures::NamesIn(dir.path()).size(), std::size_t{kThreads * kFilesEach / 3});
}

TEST(SignalTemporaries, SignalInAHoldWaitsForItsEnd) {
  fixtures::TempDir dir;
  const int status = InChild([&dir] {
    ReplacedFile first;
    ReplacedFile second;
    if (first.Begin(dir / "first", false, 0) < 0) ::_exit(2);
    {
      SignalHold hold(true);
      ::kill(::getpid(), SIGTERM);
      // Still here: the hold's work is done whole, and what it makes is
      // remembered, to go with the rest at the hold's end.
      if (second.Begin(dir / "second", false, 0) < 0 || first.Commit() != 0) ::_exit(3);
    }
    ::_exit(4);  // the hold's end ends the run
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(fixtures::NamesIn(dir.path()), std::vector<std::string>{"first"});
}

// A folder made in a hold, after a signal came in it, was left behind: its
// remembering refused once the signal had come.
TEST(SignalTemporaries, FolderMadeInAHoldAfterTheSignalGoesWithTheRest) {
  fixtures::TempDir dir;
  const int status = InChild([&dir] {
    ReplacedFile file;
    if (file.Begin(dir / "page", false, 0) < 0) ::_exit(2);
    {
      const SignalHold hold;
      ::kill(::getpid(), SIGTERM);
      const std::string folder = dir / "made";
      if (::mkdir(folder.c_str(), 0777) != 0) ::_exit(3);
      if (RememberTemporary(folder, true) == kNotRemembered) ::_exit(4);
    }
    ::_exit(5);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(fixtures::NamesIn(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace vortel::platform
