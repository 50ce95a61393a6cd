#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "run/in_process_run.h"

namespace vortel {
namespace {

using test::Area;

// Every area holds one file whose size tells it apart in the totals:
// A 1K, B 2K, C 4K, 1.TXT 8K, LONGNAME 16K, Mixed 32K.
void WriteSelectionBoard(const fixtures::TempDir& dir) {
  auto area = [](const std::string& name, const std::string& path, const std::string& description,
                 std::int32_t kilobytes) {
    return Area{{.name = name, .path = path, .description = "The " + name + " area"},
                {{.fileName = name.substr(0, 1) + "1.ZIP",
                  .description = description,
                  .fileSize = kilobytes * 8}}};
  };
  test::WriteBoard(dir, {area("A", "", "First area file", 1), area("B", "", "Both A+B", 2),
                         area("C", "", "Third", 4), area("1.TXT", "", "Odd name", 8),
                         area("LONGNAME", "SUB/", "In a sub-folder", 16),
                         area("Mixed", "", "Lower-case name", 32)});
  // The catalogue an inclusion spelled with more than 8 characters names.
  dir.Write("SUB/LONGNAMEX.SL2", fixtures::MakeFileCatalogue(
                                     {{.fileName = "LX.ZIP", .description = "x", .fileSize = 512}})
                                     .Bytes());
  dir.Write("LIST.TXT", " A\r\nB \r\nC\r\n\r\n1.TXT");
  dir.Write("ORDER.LST", "B\nA\n");
}

TEST(SelectDirectoriesTest, ChoosesAndOrdersTheListedDirectories) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> sections;
    std::string total;  // of the grand total line
    std::string listingFile = "VORTEL.LST";
  };
  const std::vector<std::string> all = {"A", "B", "C", "1.TXT", "LONGNAME", "Mixed"};
  const std::string none = "0 file(s) totaling 0 byte(s)";
  const std::vector<Case> cases = {
      {{}, all, "6 file(s) totaling 63 kilobyte(s)"},
      {{"-A", "-B"}, {"C", "1.TXT", "LONGNAME", "Mixed"}, "4 file(s) totaling 60 kilobyte(s)"},
      {{"+B", "+A"}, {"B", "A"}, "2 file(s) totaling 3 kilobyte(s)"},
      {{"+A", "+A"}, {"A", "A"}, "2 file(s) totaling 2 kilobyte(s)"},
      {{"-A", "+A"}, {}, none},
      {{"+A", "+B", "-A"}, {"B"}, "1 file(s) totaling 2 kilobyte(s)"},
      {{"+X"}, {}, none},
      {{"+@NOFILE.LST"}, {}, none},
      {{"-@NOFILE.LST"}, all, "6 file(s) totaling 63 kilobyte(s)"},
      // Signs inside other options select too.
      {{"=A+B"}, {"B"}, "1 file(s) totaling 2 kilobyte(s)"},
      {{"*OUT-1.TXT"},
       {"A", "B", "C", "LONGNAME", "Mixed"},
       "5 file(s) totaling 55 kilobyte(s)",
       "OUT-1.TXT"},
      {{"+A-B"}, {"A"}, "1 file(s) totaling 1 kilobyte(s)"},
      {{"-A+B"}, all, "6 file(s) totaling 63 kilobyte(s)"},
      // Matched on 8 characters; the catalogue is named with the full text.
      {{"+longnamex"}, {"LONGNAME"}, "1 file(s) totaling 64 kilobyte(s)"},
      {{"+LONGNAME"}, {"LONGNAME"}, "1 file(s) totaling 16 kilobyte(s)"},
      // List lines are not trimmed; the list file's name is upper-cased.
      {{"+@list.txt"}, {"C", "1.TXT"}, "2 file(s) totaling 12 kilobyte(s)"},
      {{"-@LIST.TXT"}, {"A", "B", "LONGNAME", "Mixed"}, "4 file(s) totaling 51 kilobyte(s)"},
      {{"+@ORDER.LST"}, {"B", "A"}, "2 file(s) totaling 3 kilobyte(s)"},
      // A sign names the character after it, whatever it is.
      {{"-", "A"}, all, "6 file(s) totaling 63 kilobyte(s)"},
      {{"+", "A"}, {}, none},
      {{"-"}, all, "6 file(s) totaling 63 kilobyte(s)"},
      {{"+"}, {}, none},
      {{"+A\tB"}, {}, none},  // only the blank ends a name
      {{"+b", "-c"}, {"B"}, "1 file(s) totaling 2 kilobyte(s)"},
      {{"-a"}, {"B", "C", "1.TXT", "LONGNAME", "Mixed"}, "5 file(s) totaling 62 kilobyte(s)"},
      {{"+Mixed"}, {}, none},
      {{"-Mixed"}, all, "6 file(s) totaling 63 kilobyte(s)"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " [" + a + "]";
    SCOPED_TRACE(shown);
    fixtures::TempDir dir;
    WriteSelectionBoard(dir);
    std::vector<std::string> args = {"*VORTEL.LST"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::InProcessRun run = test::RunInProcess(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.report << run.console;
    const std::string listing = fixtures::ReadFileBytes(dir / c.listingFile);
    EXPECT_EQ(test::SectionNames(listing), c.sections);
    EXPECT_EQ(test::GrandTotalLine(listing), test::GrandTotal(c.total));
  }
}

}  // namespace
}  // namespace vortel
