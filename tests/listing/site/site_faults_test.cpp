// A site rebuilt while its host fails: the k-th create, write, rename or
// close of the rebuild fails, for every k up to the rebuild's last, on a
// two-area board with a search index and a feed. Whatever failed, the
// published site stays byte for byte as it was, no temporary is left, the
// run says it failed, and the next clean run makes the whole new site.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixtures/memory_host.h"
#include "fixtures/sl2_writer.h"
#include "run/run_context.h"

namespace vortel::fixtures {
namespace {

using Files = std::map<std::string, std::string>;

DataFileImage Area(const std::string& prefix, int count, int day) {
  std::vector<FileSpec> files;
  for (int i = 0; i < count; ++i) {
    files.push_back({prefix + std::to_string(i) + ".ZIP", "File " + std::to_string(i), 8 * i + 1,
                     126, 12, static_cast<std::uint8_t>(day + i), "Extended", ""});
  }
  // A name twice, and a date no calendar has.
  files.push_back({prefix + "0.ZIP", "The same name again", 3, 126, 12, 1, "", ""});
  files.push_back({prefix + "BAD.ZIP", "A date past the end of a month", 2, 126, 2, 31, "", ""});
  return MakeFileCatalogue(files);
}

MemoryFileSystem Board(int filesInA) {
  MemoryFileSystem files;
  files.AddFile(
      "FILEDIR.SL2",
      MakeDirectoryCatalogue({{"GAMES", "", "Games", 0}, {"TEXTS", "T/", "Texts", 0}}).Bytes());
  files.AddFile("GAMES.SL2", Area("G", filesInA, 1).Bytes());
  files.AddFile("T/TEXTS.SL2", Area("T", 2, 10).Bytes());
  files.AddFile("VORTEL.HDR", "Welcome\r\n");
  return files;
}

const std::vector<std::string> kArgs = {"--site=out", "--page-size=2", "--no-disk"};

// The site's files: everything under out/.
Files SiteOf(const MemoryFileSystem& files) {
  Files site;
  for (const auto& [name, bytes] : files.AllFiles()) {
    if (name.rfind("out/", 0) == 0) site[name] = bytes;
  }
  return site;
}

// The names whose bytes differ between two sites, or that one lacks.
std::string Difference(const Files& got, const Files& want) {
  std::string names;
  for (const auto& [name, bytes] : got) {
    auto it = want.find(name);
    if (it == want.end())
      names += " +" + name;
    else if (it->second != bytes)
      names += " ~" + name;
  }
  for (const auto& [name, bytes] : want) {
    if (got.count(name) == 0) names += " -" + name;
  }
  return names;
}

struct SiteRun {
  int exitCode = 0;
  std::string console;
  std::vector<TracedOperation> trace;
};

SiteRun RunOn(MemoryFileSystem& files, FileOperation op = FileOperation::Open, int k = 0) {
  FaultFileSystem faulty(files);
  if (k > 0) faulty.FailAt(op, k, false, op == FileOperation::Write ? 29 : 5);
  platform::FixedClock clock(FixedTestMoment());
  CaptureConsole console;
  SiteRun r;
  r.exitCode = Main({faulty, clock, console}, kArgs);
  r.console = console.console + console.report;
  r.trace = faulty.Trace();
  return r;
}

TEST(SiteFaults, AnyFailureLeavesThePublishedSiteAsItWas) {
  MemoryFileSystem published = Board(2);
  ASSERT_EQ(RunOn(published).exitCode, 0);
  const Files before = SiteOf(published);
  ASSERT_TRUE(before.count("out/index.html") != 0 && before.count("out/new.xml") != 0);

  // The rebuild of a board that changed: a file more, so a page more.
  MemoryFileSystem changed = published;
  const MemoryFileSystem next = Board(3);
  changed.AddFile("GAMES.SL2", next.Contents("GAMES.SL2"));
  MemoryFileSystem reference = changed;
  const SiteRun clean = RunOn(reference);
  ASSERT_EQ(clean.exitCode, 0) << clean.console;
  const Files after = SiteOf(reference);
  ASSERT_NE(Difference(after, before), "");
  EXPECT_EQ(reference.OpenHandles(), 0u);

  std::map<FileOperation, int> counts;
  for (const TracedOperation& t : clean.trace) ++counts[t.op];
  int failedRuns = 0;
  for (const FileOperation op :
       {FileOperation::Open, FileOperation::Write, FileOperation::Rename, FileOperation::Close}) {
    ASSERT_GT(counts[op], 0) << FileOperationName(op);
    for (int k = 1; k <= counts[op]; ++k) {
      const TracedOperation& call = *[&] {
        int seen = 0;
        for (const TracedOperation& t : clean.trace) {
          if (t.op == op && ++seen == k) return &t;
        }
        return &clean.trace.front();
      }();
      const std::string what =
          std::string(FileOperationName(op)) + " " + std::to_string(k) + " on '" + call.name + "'";
      SCOPED_TRACE(what);
      // A header that cannot be opened is passed over, as ever.
      if (call.openKind == OpenKind::Text) continue;
      MemoryFileSystem files = changed;
      const SiteRun r = RunOn(files, op, k);
      EXPECT_EQ(files.OpenHandles(), 0u);
      if (r.exitCode == 0) {
        // Only a failure the run may pass over: a board file's close.
        EXPECT_NE(call.name.rfind("out/", 0), 0u) << r.console;
        EXPECT_EQ(Difference(SiteOf(files), after), "");
        continue;
      }
      ++failedRuns;
      EXPECT_EQ(Difference(SiteOf(files), before), "") << r.console;
      // Said once the build was begun: past the index's make.
      const bool begun = call.name.rfind("out/", 0) == 0 &&
                         !(op == FileOperation::Open && call.name == "out/index.html");
      if (begun) {
        EXPECT_NE(r.console.find("the site in out was left as it was"), std::string::npos)
            << r.console;
      }
      // The next run, with nothing failing, makes the whole site.
      ASSERT_EQ(RunOn(files).exitCode, 0);
      EXPECT_EQ(Difference(SiteOf(files), after), "");
    }
  }
  EXPECT_GT(failedRuns, 40);
}

}  // namespace
}  // namespace vortel::fixtures
