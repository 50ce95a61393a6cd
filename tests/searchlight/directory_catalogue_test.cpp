/*
 * Builds small data files whose record links are set by hand, loads them through DataFile into a
 * DirectoryList, and checks the order, search results and removals of that list. The loading tests
 * share one path: an image becomes bytes, Load writes them to a temporary directory, and the tree
 * is walked from the root number stored in the file. Damaged links must surface as a RunStop, or
 * as exit code 1 when the whole program runs. The search and removal tests skip the file and
 * append records directly. Removal is tested right after a search, because the search leaves its
 * predecessor in the list.
 */
#include "searchlight/directory_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "platform/host.h"
#include "run/in_process_run.h"

namespace vortel::searchlight {
namespace {

// One tree record, with links given as record numbers counted from 1, so 0 means no child. A
// record's number is its position in the vector plus one.
struct Node {
  std::string name;
  std::int32_t left = 0;
  std::int32_t right = 0;
};

// FILEDIR.SL2 with records 1, 2, ... linked exactly as given.
std::string TreeImage(const std::vector<Node>& nodes, std::int32_t root) {
  fixtures::DataFileImage image;
  image.recordLength = 160;
  image.treeRoot = root;
  for (const Node& node : nodes) {
    image.records.push_back(
        fixtures::DirectoryRecordBytes({.name = node.name}, node.left, node.right));
  }
  return image.Bytes();
}

std::vector<std::string> Names(const DirectoryList& list) {
  std::vector<std::string> names;
  for (const DirectoryEntry* e = list.head; e != nullptr; e = e->next) names.push_back(e->name);
  return names;
}

// Keeps one list_ for all cases of a test, so each loop empties it with FreeDirectoryList before
// it calls Load again.
class DirectoryCatalogueTest : public ::testing::Test {
 protected:
  // Loads FILEDIR.SL2 made of bytes into list_.
  void Load(const std::string& bytes) {
    dir_.Write("FILEDIR.SL2", bytes);
    DataFile file(*files_, *files_, nullptr, StopKind::ConsoleMessage);
    // A failed assertion here returns from Load only, not from the test that called it.
    ASSERT_EQ(file.Open(dir_ / "FILEDIR.SL2"), 0);
    file.ReadDataFileHeader();
    // The tree's root number comes from the file itself, so the root block has to be read before
    // the tree can be loaded.
    RootBlock root;
    file.ReadRootBlock(root);
    DirectoryRecord buffer;
    LoadDirectoryTree(file, root.treeRoot(), buffer, list_);
    // Not reached when loading throws RunStop; the file object is then destroyed as the stack
    // unwinds. The tests read list_ after this point, with file and buffer both gone.
    file.Close();
  }

  fixtures::TempDir dir_;
  std::unique_ptr<platform::FileSystem> files_ = platform::MakePosixFileSystem();
  DirectoryList list_;
};

TEST_F(DirectoryCatalogueTest, ListFollowsTheTreeInOrder) {
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    std::int32_t root;
    std::vector<std::string> order;
  };
  // Zigzag traced: root 6 has left child 5 (A), whose right links lead to 3 (B) and 1 (C), giving
  // A, B, C. Then comes ROOT itself, then its right child 4 (E), preceded by E's left child 2 (D).
  // In the empty tree a record exists, but root 0 keeps it from being loaded.
  const std::vector<Case> cases = {
      {"empty tree", {{"UNUSED"}}, 0, {}},
      {"one record", {{"ONLY"}}, 1, {"ONLY"}},
      {"balanced", {{"LEFT"}, {"ROOT", 1, 3}, {"RIGHT"}}, 2, {"LEFT", "ROOT", "RIGHT"}},
      // Left links only: from the deepest record up to the root.
      {"left only",
       {{"ROOT", 2, 0}, {"MIDDLE", 3, 0}, {"DEEPEST"}},
       1,
       {"DEEPEST", "MIDDLE", "ROOT"}},
      // Right links only: from the root down to the deepest.
      {"right only",
       {{"DEEPEST"}, {"MIDDLE", 0, 1}, {"ROOT", 0, 2}},
       3,
       {"ROOT", "MIDDLE", "DEEPEST"}},
      {"zigzag",
       {{"C", 0, 0}, {"D", 0, 0}, {"B", 0, 1}, {"E", 2, 0}, {"A", 0, 3}, {"ROOT", 5, 4}},
       6,
       {"A", "B", "C", "ROOT", "D", "E"}},
      {"duplicates kept", {{"SAME"}, {"SAME", 1, 3}, {"SAME"}}, 2, {"SAME", "SAME", "SAME"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list_.FreeDirectoryList();
    Load(TreeImage(c.nodes, c.root));
    EXPECT_EQ(Names(list_), c.order);
    if (c.order.empty()) {
      EXPECT_EQ(list_.head, nullptr);
      // A search that starts at a null entry must return null, not fail.
      EXPECT_EQ(list_.FindDirectory(list_.head, "UNUSED"), nullptr);
    } else {
      EXPECT_EQ(list_.tail->name, c.order.back());
      EXPECT_EQ(list_.tail->next, nullptr);
    }
  }
}

TEST_F(DirectoryCatalogueTest, WriterShapesLoadInTheGivenOrder) {
  std::vector<fixtures::DirectorySpec> wanted;
  std::vector<std::string> names;
  // The names are deliberately not in alphabetical order as a whole: DIR10 follows DIR9 but would
  // sort before DIR2. The expected order is therefore the order given, whichever tree shape holds
  // it.
  for (int i = 0; i < 37; ++i) {
    names.push_back("DIR" + std::to_string(i));
    wanted.push_back({.name = names.back(),
                      .path = "P" + std::to_string(i) + "/",
                      .description = "Area " + std::to_string(i),
                      .accessLevel = static_cast<std::int16_t>(i * 10 - 100)});
  }
  for (auto shape : {fixtures::TreeShape::Balanced, fixtures::TreeShape::LeftChain,
                     fixtures::TreeShape::RightChain}) {
    SCOPED_TRACE(static_cast<int>(shape));
    list_.FreeDirectoryList();
    Load(fixtures::MakeDirectoryCatalogue(wanted, shape).Bytes());
    EXPECT_EQ(Names(list_), names);
    const DirectoryEntry* e = list_.FindDirectory(list_.head, "DIR36");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->path, "P36/");
    EXPECT_EQ(e->description, "Area 36");
    // Entry 36 has level 36 * 10 - 100 = 260, which no longer fits in one byte; entry 0 has -100,
    // so the levels cover negative values too.
    EXPECT_EQ(e->accessLevel, 260);
  }
}

TEST_F(DirectoryCatalogueTest, MillionRecordLeftChainLoads) {
  // Records of only their links keep the file small; the walk is as deep as
  // the chain is long.
  constexpr std::int32_t kCount = 1000000;
  constexpr std::uint16_t kLength = 9;
  std::string bytes = fixtures::DataFileImage{.recordLength = kLength, .treeRoot = kCount}.Bytes();
  std::vector<std::uint8_t> record(kLength, 0);
  // Record n links left to n - 1 and the root is the last record, so record 1 is the deepest and
  // its left link 0 ends the chain. A walk that used one call frame per level would need a million
  // of them here.
  for (std::int32_t n = 1; n <= kCount; ++n) {
    fixtures::SetLinks(record, n - 1, 0);
    bytes.append(record.begin(), record.end());
  }
  Load(bytes);
  std::size_t count = 0;
  for (const DirectoryEntry* e = list_.head; e != nullptr; e = e->next) ++count;
  EXPECT_EQ(count, static_cast<std::size_t>(kCount));
}

TEST_F(DirectoryCatalogueTest, DamagedTreeStopsWithAConsoleMessageNamingTheFile) {
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    std::int32_t root;
  };
  // A shared subtree is no cycle, yet record 2 would be reached twice and must stop the load as
  // well. Only 0 means no link: negative numbers are damage, whether in the root or in a record
  // further down.
  const std::vector<Case> cases = {
      {"left cycle", {{"A", 2, 0}, {"B", 1, 0}}, 1},
      {"right cycle", {{"A", 0, 2}, {"B", 0, 3}, {"C", 0, 1}}, 1},
      {"record linked to itself", {{"A", 0, 1}}, 1},
      {"shared subtree", {{"ROOT", 2, 2}, {"LEAF"}}, 1},
      {"negative left link", {{"A", -5, 0}}, 1},
      {"negative right link", {{"A", 0, 2}, {"B", 0, -1}}, 1},
      {"negative root", {{"A"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A load that stopped midway may have appended entries already, so they are dropped before the
    // next case.
    list_.FreeDirectoryList();
    try {
      Load(TreeImage(c.nodes, c.root));
      ADD_FAILURE() << "the damaged tree loaded";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.kind, StopKind::ConsoleMessage);
      EXPECT_EQ(stop.exitCode, 1);
      EXPECT_NE(stop.text.find("FILEDIR.SL2"), std::string::npos) << stop.text;
      // The message has to stay on a single line.
      EXPECT_EQ(stop.text.find('\n'), std::string::npos);
    }
  }
}

TEST(DirectoryCatalogueRunTest, DamagedFiledirEndsTheRunWithExitCode1) {
  fixtures::TempDir dir;
  dir.Write("FILEDIR.SL2", TreeImage({{"A", 2, 0}, {"B", 1, 0}}, 1));
  const test::InProcessRun run = test::RunInProcess(dir, {"*OUT.TXT"});
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = test::SplitLines(run.console);
  ASSERT_EQ(lines.size(), 1u) << run.console;
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // line's prefix.
  EXPECT_EQ(lines[0].rfind("vortel: FILEDIR.SL2 is damaged: ", 0), 0u) << lines[0];
  EXPECT_EQ(run.report, "");
  EXPECT_FALSE(fixtures::PathExists(dir / "OUT.TXT"));
}

// A list of the names given, built as LoadDirectoryTree builds it.
void Fill(DirectoryList& list, const std::vector<std::string>& names) {
  // The links stay 0 because the order of the list comes from the order of the append calls, not
  // from a tree.
  for (const std::string& name : names) {
    DirectoryRecord record;
    const std::vector<std::uint8_t> bytes = fixtures::DirectoryRecordBytes({.name = name}, 0, 0);
    std::copy(bytes.begin(), bytes.end(), record.raw.begin());
    list.AppendDirectory(record);
  }
}

TEST(FindDirectoryTest, MatchesTheFirst8CharactersExactly) {
  DirectoryList list;
  Fill(list, {"GAMES", "ABCDEFGH", "AB", "Mixed", "AB C", "UTILS"});
  struct Case {
    std::string key;
    const char* found;  // nullptr: none
  };
  // A key of seven characters does not match an eight character name that begins with it, and AB
  // passes over ABCDEFGH to reach its own entry.
  const std::vector<Case> cases = {
      {"GAMES", "GAMES"},
      {"ABCDEFGHIJ", "ABCDEFGH"},  // a longer key is cut to 8
      {"ABCDEFGH", "ABCDEFGH"},
      {"ABCDEFG", nullptr},
      {"AB", "AB"},
      {"AB ", nullptr},  // the blank counts
      {" AB", nullptr},
      {"games", nullptr},  // letter case counts
      {"MIXED", nullptr},
      {"Mixed", "Mixed"},
      {"AB C", "AB C"},
      {"", nullptr},
      {"NONE", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const DirectoryEntry* e = list.FindDirectory(list.head, c.key);
    if (c.found == nullptr) {
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(list.predecessor, list.tail);  // passed over every entry
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->name, c.found);
    }
  }
}

TEST(RemoveDirectoryTest, UnlinksTheEntryFoundLast) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> removals;  // each found from the head, then removed
    std::vector<std::string> left;
  };
  // The removals cover the head, the middle, the tail and the last remaining entry, since each
  // changes different links. Removing C, A, B from A, B, C takes the tail first, then the head,
  // then the only entry left.
  const std::vector<Case> cases = {
      {{"A", "B", "C"}, {"A"}, {"B", "C"}},
      {{"A", "B", "C"}, {"B"}, {"A", "C"}},
      {{"A", "B", "C"}, {"C"}, {"A", "B"}},
      {{"A"}, {"A"}, {}},
      {{"A", "B", "C"}, {"C", "A", "B"}, {}},
      // Duplicates: the one nearer the head goes first, then the other.
      {{"X", "DUP", "Y", "DUP"}, {"DUP"}, {"X", "Y", "DUP"}},
      {{"X", "DUP", "Y", "DUP"}, {"DUP", "DUP"}, {"X", "Y"}},
      {{"DUP", "DUP"}, {"DUP"}, {"DUP"}},
  };
  for (const Case& c : cases) {
    DirectoryList list;
    Fill(list, c.names);
    std::vector<DirectoryEntry*> removed;
    for (const std::string& name : c.removals) {
      DirectoryEntry* e = list.FindDirectory(list.head, name);
      ASSERT_NE(e, nullptr) << name;
      // No other search may come between finding e and removing it, as that would change the
      // predecessor.
      list.RemoveDirectory(e);
      removed.push_back(e);
    }
    EXPECT_EQ(Names(list), c.left);
    // Names cannot tell two DUP entries apart, so the addresses are compared to show that the
    // entry found is the one that left. The removed entry itself is not read.
    for (const DirectoryEntry* e : removed) {
      for (const DirectoryEntry* in = list.head; in != nullptr; in = in->next) EXPECT_NE(in, e);
    }
    if (c.left.empty()) {
      EXPECT_EQ(list.head, nullptr);
    }
  }
}

}  // namespace
}  // namespace vortel::searchlight
