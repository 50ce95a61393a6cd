#include "run/collection.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "listing/documents/document_parts.h"
#include "listing/documents/document_text.h"
#include "listing/site/collection_index.h"
#include "listing/site/site_parts.h"
#include "platform/archive/archive_file_system.h"
#include "platform/command_tail.h"
#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/quiet_thread.h"
#include "run/long_options.h"
#include "run/options.h"
#include "run/piece_listing.h"
#include "run/run_context.h"
#include "run/run_steps.h"
#include "searchlight/record_rules.h"
#include "support/settings.h"

namespace vortel {
namespace {

using settings::kHostPrefix;

// A --boards list is read whole; this many bytes is far past any real one.
constexpr std::size_t kMaxListBytes = std::size_t{64} * 1024 * 1024;

// ReadOutDirOnce's switch, and the count of the last run's look-ups.
std::atomic<bool> outDirReadOnce{true};
std::atomic<std::uint64_t> outDirAnswers{0};

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The parts of a board's path, "." and empty ones left out; ARCHIVE//FOLDER
// is the archive's parts and then the folder's.
std::vector<std::string> PathParts(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    at = end + 1;
  }
  return parts;
}

std::string SafeName(std::string_view part) {
  std::string name;
  for (const char c : part) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    name += kept ? c : '_';
  }
  if (!name.empty() && name.front() == '.') name.front() = '_';
  return name;
}

// The name of the last `count` parts (all of them when fewer).
std::string NameOf(const std::vector<std::string>& parts, std::size_t count) {
  if (parts.empty()) return "board";
  const std::size_t from = parts.size() - std::min(count, parts.size());
  std::string name;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) name += '-';
    name += SafeName(parts[i]);
  }
  return name;
}

// What a collection's index tells of a board, gathered as its site is made.
struct BoardFacts {
  std::mutex mutex;  // for the newest date, which makers on other threads tell
  std::vector<std::string> header;
  std::int64_t areas = 0;
  std::int64_t files = 0;
  double kilobytes = 0.0;
  int newestKey = -1;
  searchlight::FileDate newest;

  static int Key(const searchlight::FileDate& date) {
    return searchlight::FullYear(date.year) * 512 + date.month * 32 + date.day;
  }
  void Saw(const searchlight::FileDate& date, int key) {
    if (key > newestKey) {
      newestKey = key;
      newest = date;
    }
  }
};

// A board's entries made on another thread, their newest date kept by the
// maker and told once, when it goes.
class FactsEntryMaker final : public listing::EntryMaker {
 public:
  FactsEntryMaker(std::unique_ptr<listing::EntryMaker> inner, BoardFacts& facts)
      : inner_(std::move(inner)), facts_(facts) {}
  ~FactsEntryMaker() override {
    if (newestKey_ < 0) return;
    const std::lock_guard<std::mutex> lock(facts_.mutex);
    facts_.Saw(newest_, newestKey_);
  }
  FactsEntryMaker(const FactsEntryMaker&) = delete;
  FactsEntryMaker& operator=(const FactsEntryMaker&) = delete;
  bool EnterArea(platform::NameFinder& files,
                 const searchlight::DirectoryEntry& directory) override {
    return inner_->EnterArea(files, directory);
  }
  bool Make(const searchlight::FileRecord& file, double sizeKb, ChunkBuffer& out) override {
    const bool made = inner_->Make(file, sizeKb, out);
    // One not made here is made by the renderer's FileEntry, which counts it.
    if (made) {
      const searchlight::FileDate date = file.fileDate();
      if (const int key = BoardFacts::Key(date); key > newestKey_) {
        newestKey_ = key;
        newest_ = date;
      }
    }
    return made;
  }

 private:
  std::unique_ptr<listing::EntryMaker> inner_;
  BoardFacts& facts_;
  int newestKey_ = -1;
  searchlight::FileDate newest_;
};

// The board's own renderer, told everything as before, with the facts the
// index needs taken on the way.
class FactsRenderer final : public listing::ListingRenderer {
 public:
  static constexpr std::size_t kHeaderLinesKept = 64;

  FactsRenderer(std::unique_ptr<listing::ListingRenderer> inner, BoardFacts& facts)
      : inner_(std::move(inner)), facts_(facts) {}
  void Preamble(const ClockReading& clock) override { inner_->Preamble(clock); }
  void HeaderLine(std::string_view line) override {
    if (facts_.header.size() < kHeaderLinesKept) facts_.header.emplace_back(line);
    inner_->HeaderLine(line);
  }
  void AreaBegun(const searchlight::DirectoryEntry& directory,
                 std::string_view catalogueFileName) override {
    inner_->AreaBegun(directory, catalogueFileName);
  }
  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    ++facts_.areas;
    inner_->SectionHeader(directory);
  }
  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    const searchlight::FileDate date = file.fileDate();
    {
      const std::lock_guard<std::mutex> lock(facts_.mutex);
      facts_.Saw(date, BoardFacts::Key(date));
    }
    inner_->FileEntry(file, sizeKb);
  }
  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    inner_->DirectoryTotals(fileCount, totalKb);
  }
  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    facts_.files = fileCount;
    facts_.kilobytes = totalKb;
    inner_->GrandTotal(fileCount, totalKb);
  }
  void MessageLine(std::string_view line) override { inner_->MessageLine(line); }
  void Incomplete(const RunStop& stop, const listing::ListingTotals& totals) override {
    facts_.files = totals.listing.files;
    facts_.kilobytes = totals.listing.kilobytes;
    inner_->Incomplete(stop, totals);
  }
  void AreaPassedOver(const listing::PassedOverArea& area,
                      const listing::ListingTotals& totals) override {
    inner_->AreaPassedOver(area, totals);
  }
  std::unique_ptr<listing::EntryMaker> MakeEntryMaker() const override {
    std::unique_ptr<listing::EntryMaker> inner = inner_->MakeEntryMaker();
    if (inner == nullptr) return nullptr;
    return std::make_unique<FactsEntryMaker>(std::move(inner), facts_);
  }
  void EntriesMadeElsewhere(std::string_view entries) override {
    inner_->EntriesMadeElsewhere(entries);
  }
  void Closed() override { inner_->Closed(); }
  void TakeNewestFiles(std::vector<listing::site::FeedFile>& into) override {
    inner_->TakeNewestFiles(into);
  }

 private:
  std::unique_ptr<listing::ListingRenderer> inner_;
  BoardFacts& facts_;
};

// A board's gathered output is held in memory up to this many bytes, the
// rest in a temporary file until the boards before it are written.
constexpr std::size_t kGatheredBytes = std::size_t{4} * 1024 * 1024;
std::atomic<std::size_t> gatheredBytes{kGatheredBytes};
std::atomic<std::uint64_t> spilledBoards{0};

// What one board's run gave.
struct BoardOutcome {
  int exitCode = 0;
  bool stopped = false;  // not listed: no board there, or its run stopped
  std::string why;       // then, in one line
  // The listing as a single run writes it, gathered: its first bytes in
  // spilled once they passed kGatheredBytes, the rest in output.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> spilled{nullptr, &std::fclose};
  std::string output;
  std::string console;                               // what it told the operator
  listing::BoardSummary summary;                     // for a collection's site
  std::vector<listing::site::FeedFile> newestFiles;  // its site's, once in place
};

// A board's console, gathered to be told after the boards before it, so
// that the lines come in the boards' order whatever thread ran them. Its
// reports go to the console too: standard output is the collection's.
class GatheredConsole final : public platform::Console {
 public:
  explicit GatheredConsole(bool sharesStandardOutput) : shares_(sharesStandardOutput) {}
  void Write(std::string_view text) override { text_.append(text); }
  void Clear() override {}
  void WriteReport(std::string_view text) override { text_.append(text); }
  bool SharesStandardOutput() override { return shares_; }
  std::string Take() { return std::move(text_); }

 private:
  bool shares_;
  std::string text_;
};

// What every board's run shares.
struct Collection {
  const platform::Host& host;
  const LongOptions& options;
  const std::string& tail;
  const std::vector<std::string>& dosArguments;
  const std::string& searchText;
  platform::Environment environment;
  ClockReading clock;
  bool sharesStandardOutput = false;
  bool textFiles = false;  // each board's listing into its own file under --out-dir
  bool site = false;       // each board's site in boards/NAME/ of --site's folder
  std::vector<std::string> paths;
  std::vector<std::string> names;
  // --out-dir's names, read once for every board's look-up of its file.
  std::shared_ptr<platform::FolderNames> outDirNames;
};

// Moves a board's gathered bytes to its temporary file; where none can
// be made they stay in memory.
int Spill(BoardOutcome& board, std::string& bytes) {
  if (board.spilled == nullptr) {
    board.spilled.reset(std::tmpfile());
    if (board.spilled == nullptr) return 0;
    ++spilledBoards;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), board.spilled.get()) != bytes.size())
    return platform::kDiskWriteError;
  bytes.clear();
  return 0;
}

// Each line of a board's gathered output, in order, with its line end
// (the last may have none): what was spilled, read back a piece at a
// time, then what stayed in memory. False when the spilled part could
// not be read back.
template <class Take>
bool EachLineOf(const BoardOutcome& board, Take&& take) {
  std::string carry;  // a line begun in one piece and ended in a later one
  auto feed = [&](std::string_view piece) {
    while (!piece.empty()) {
      const std::size_t end = piece.find('\n');
      if (end == std::string_view::npos) {
        carry.append(piece);
        return;
      }
      if (carry.empty()) {
        take(piece.substr(0, end + 1));
      } else {
        carry.append(piece.substr(0, end + 1));
        take(std::string_view(carry));
        carry.clear();
      }
      piece.remove_prefix(end + 1);
    }
  };
  if (board.spilled != nullptr) {
    std::FILE* file = board.spilled.get();
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    // Pieces no larger than what is held in memory.
    std::vector<char> piece(std::clamp<std::size_t>(gatheredBytes, 1, std::size_t{1} << 20));
    for (;;) {
      const std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
      feed(std::string_view(piece.data(), got));
      if (got < piece.size()) break;
    }
    if (std::ferror(file) != 0) return false;
  }
  feed(board.output);
  if (!carry.empty()) take(std::string_view(carry));
  return true;
}

BoardOutcome ListBoard(const Collection& c, std::size_t index,
                       std::unique_ptr<platform::FileSystem> outputs, int workers) {
  BoardOutcome out;
  GatheredConsole console(c.sharesStandardOutput);
  try {
    platform::archive::BoardOpening opening =
        platform::archive::OpenBoard(c.paths[index], *outputs, c.environment);
    if (opening.files == nullptr) {
      out.exitCode = opening.exitCode;
      out.stopped = true;
      out.why = opening.words;
      out.console = kHostPrefix + opening.words + "\r\n";
      return out;
    }
    if (c.outDirNames != nullptr) opening.files->ShareFolderNames(c.outDirNames);
    // One moment for every board: their dates and windows agree.
    platform::FixedClock clock(c.clock);
    platform::WalkThreads walk = c.host.walkThreads;
    walk.workers = workers;
    BoardFacts facts;
    {
      RunContext ctx(platform::Host{*opening.files, clock, console, walk});
      SetUpRun(ctx, c.options, c.tail, c.dosArguments, c.searchText);
      ctx.headerFromStandardInput = false;
      if (c.textFiles) {
        ctx.outputOverride = c.options.outDir + "/" + c.names[index] + ".TXT";
      } else if (c.site) {
        ctx.web.siteFolder =
            c.options.web.siteFolder + "/" + listing::kBoardsFolder + "/" + c.names[index];
        // Its folder, from an earlier run or made now.
        (void)outputs->MakeFreshFolder(ctx.web.siteFolder);
        ctx.wrapRenderer = [&facts](std::unique_ptr<listing::ListingRenderer> inner) {
          return std::unique_ptr<listing::ListingRenderer>(
              std::make_unique<FactsRenderer>(std::move(inner), facts));
        };
      } else {
        ctx.listing.CaptureInto(&out.output, gatheredBytes,
                                [&out](std::string& bytes) { return Spill(out, bytes); });
      }
      out.exitCode = RunProgram(ctx);
      if (!ctx.stopWords.empty()) {
        out.stopped = true;
        out.why = OneLine(ctx.stopWords);
      } else if (c.site && ctx.renderer != nullptr) {
        ctx.renderer->TakeNewestFiles(out.newestFiles);
      }
    }  // the board's catalogues, and the makers that tell the newest date, go here
    if (c.site) {
      listing::BoardSummary& summary = out.summary;
      std::size_t next = 0;
      summary.title = listing::HeaderTitleLine(facts.header, 0, next);
      summary.excerpt = listing::HeaderTitleLine(facts.header, next, next);
      summary.files = facts.files;
      summary.areas = facts.areas;
      summary.kilobytes = facts.kilobytes;
      summary.hasNewest = facts.newestKey >= 0;
      summary.newest = facts.newest;
      summary.searchFolder = listing::SearchFolderOfBoard(
          *outputs, c.options.web.siteFolder + "/" + listing::kBoardsFolder + "/" + c.names[index]);
    }
  } catch (const std::bad_alloc&) {
    out = BoardOutcome{};
    out.exitCode = platform::kHeapExhausted;
    out.stopped = true;
    out.why = Describe(RunStop{StopKind::RuntimeError, platform::kHeapExhausted,
                               std::string(kHeapExhaustedPlace)});
    console.Write(out.why + "\r\n");
  }
  out.console = console.Take();
  out.summary.name = c.names[index];
  out.summary.path = c.paths[index];
  out.summary.listed = !out.stopped;
  out.summary.why = out.why;
  const std::vector<std::string> parts = PathParts(c.paths[index]);
  out.summary.hostName = parts.empty() ? c.names[index] : parts.back();
  return out;
}

std::string JsonText(std::string_view utf8) {
  std::string out;
  listing::AppendJsonString(out, utf8);
  return out;
}

// Puts each board's outcome into the collection's one output, in order.
class CollectionWriter {
 public:
  CollectionWriter(const Collection& c, platform::ListingStream& out) : c_(c), out_(out) {}

  void Begin() {
    if (c_.textFiles || c_.site) return;
    if (c_.options.format == ListingFormat::Json) {
      out_.Write("{\n  \"schemaVersion\": " + std::to_string(listing::kListingSchemaVersion) +
                 ",\n  \"generator\": " + JsonText(std::string("VORTEL ") + settings::kVersion) +
                 ",\n  \"generated\": " + "\"" + listing::IsoDateTime(c_.clock) + "\"" +
                 ",\n  \"boards\": [");
    } else if (c_.options.audit) {
      out_.Write("board\t");  // the first board's own heading line follows
    }
  }

  // False when a board's gathered output could not be read back.
  bool Board(std::size_t index, const BoardOutcome& board) {
    const std::string name = JsonText(c_.names[index]);
    if (c_.textFiles || c_.site) return true;
    auto put = [this](std::string_view bytes) { out_.Write(bytes); };
    if (c_.options.format == ListingFormat::Json) {
      std::string text = index == 0 ? "\n" : ",\n";
      text += "    {\n      \"board\": " + name +
              ",\n      \"path\": " + JsonText(c_.paths[index]) +
              ",\n      \"listed\": " + (board.stopped ? "false" : "true") +
              ",\n      \"exitCode\": " + std::to_string(board.exitCode);
      if (board.stopped) text += ",\n      \"reason\": " + JsonText(board.why);
      bool read = true;
      if (board.spilled != nullptr || !board.output.empty()) {
        text += std::string(",\n      \"") + (c_.options.audit ? "audit" : "listing") + "\": ";
        out_.Write(text);
        Indenter indenter(6);
        read = EachLineOf(board, [&](std::string_view line) { indenter.Line(line, put); });
        text.clear();
      }
      out_.Write(text + "\n    }");
      return read;
    }
    if (c_.options.format == ListingFormat::JsonLines) {
      std::string record = "{\"board\": " + name +
                           ", \"type\": \"board\", \"path\": " + JsonText(c_.paths[index]) +
                           ", \"listed\": " + (board.stopped ? "false" : "true") +
                           ", \"exitCode\": " + std::to_string(board.exitCode);
      if (board.stopped) record += ", \"reason\": " + JsonText(board.why);
      out_.Write(record + "}\n");
      return EachLineOf(board, [&](std::string_view line) { TagRecord(line, name, put); });
    }
    // The audit's lines, each with the board's name in a first column of
    // its own; the heading line once, and an unlisted board's line after it.
    const std::string unlisted =
        board.stopped ? c_.names[index] + "\tunlisted\t\t\t" + board.why + "\n" : std::string();
    bool first = true;
    const bool read = EachLineOf(board, [&](std::string_view line) {
      if (first) {
        first = false;
        if (line.back() == '\n') {
          if (!headingWritten_) out_.Write(line);
          headingWritten_ = true;
          out_.Write(unlisted);
          return;
        }
        out_.Write(unlisted);
      }
      out_.Write(c_.names[index] + "\t");
      out_.Write(line);
    });
    if (first) out_.Write(unlisted);
    return read;
  }

  void End() {
    if (c_.textFiles || c_.site) return;
    if (c_.options.format == ListingFormat::Json) out_.Write("\n  ]\n}\n");
    if (c_.options.audit && c_.options.format != ListingFormat::Json && !headingWritten_) {
      out_.Write("finding\tarea\tfile\tdetail\n");
    }
  }

 private:
  const Collection& c_;
  platform::ListingStream& out_;
  bool headingWritten_ = false;
};

// The board paths a --boards list names; false, with the words, when it
// cannot be read.
bool ReadBoardsList(platform::CatalogueReader& files, const std::string& list,
                    std::vector<std::string>& paths, std::string& words) {
  const std::string place = list == "-" ? std::string("standard input") : list;
  platform::FileHandle handle = platform::kNoFile;
  if (files.OpenText(list == "-" ? std::string() : list, handle) != 0) {
    words = "cannot open the list of boards " + place;
    return false;
  }
  std::string text;
  std::vector<char> buffer(std::size_t{64} * 1024);
  int err = 0;
  for (;;) {
    std::size_t got = 0;
    err = files.Read(handle, buffer.data(), buffer.size(), got);
    if (err != 0 || got == 0) break;
    text.append(buffer.data(), got);
    if (text.size() > kMaxListBytes) {
      files.Close(handle);
      words = "the list of boards " + place + " is longer than 64 MiB";
      return false;
    }
  }
  files.Close(handle);
  if (err != 0) {
    words = Describe(RunStop{StopKind::RuntimeError, err, "reading " + place});
    return false;
  }
  for (std::string& path : BoardPathsOfList(text)) paths.push_back(std::move(path));
  return true;
}

// What a collection cannot do, as the line that says so; empty when fine.
std::string RefusedForCollection(const LongOptions& o, const std::string& tail) {
  ListingOptions dos;
  ParseCommandLine(platform::SplitParameters(tail), dos);
  if (!dos.outputFileName.empty()) {
    return "a collection writes each board's text listing under --out-dir, and its JSON or "
           "audit to standard output; leave out *" +
           dos.outputFileName;
  }
  if (o.areas) return "--areas lists one board's areas; give one --board";
  if (o.format == ListingFormat::Html) {
    return "--html writes one board's page; give one --board (or --site for a collection)";
  }
  const bool text = o.format == ListingFormat::Text && !o.audit;
  if (text && o.outDir.empty()) {
    return "a collection writes one text listing a board: give --out-dir=DIR, and each "
           "board's listing is DIR/NAME.TXT";
  }
  if (!text && !o.outDir.empty()) {
    return "--out-dir is for the text listings; a collection's JSON, JSON lines and audit are "
           "one stream on standard output";
  }
  return {};
}

// A stop of the collection's own, told as a run tells it; its exit code.
int TellStop(const platform::Host& host, const RunStop& stop) {
  if (stop.kind == StopKind::RuntimeError) {
    host.console.WriteReport(Describe(stop) + "\r\n");
  } else {
    host.console.Write(stop.text + "\r\n");
  }
  return stop.exitCode;
}

// The collection's search, index and feed, staged, then put in place
// together, the index last: a reader sees the old pair or the new one, and a
// failure puts back what was replaced and removes the rest.
std::optional<RunStop> PublishCollection(platform::FileSystem& files, const std::string& folder,
                                         const std::vector<listing::BoardSummary>& summaries,
                                         const listing::NewestFiles& newestFiles,
                                         const listing::DocumentOptions& web,
                                         const ClockReading& clock) {
  auto failed = [&files](int err, std::string place) {
    files.DiscardStaged();
    return std::optional<RunStop>(RunStop{StopKind::RuntimeError, err, std::move(place)});
  };
  const std::string searchName(listing::kCollectionSearchFile);
  const std::string feedName(listing::site::kFeedFile);
  const std::string indexName(listing::site::kIndexFile);
  try {
    {
      platform::ListingStream search(files, files);
      if (int err = listing::WriteCollectionSearch(search, files, folder, summaries); err != 0) {
        return failed(err, "writing the search of " + folder);
      }
    }
    {
      platform::ListingStream feed(files, files);
      if (int err = listing::WriteCollectionFeed(feed, folder, newestFiles.Sorted(), summaries, web,
                                                 clock);
          err != 0) {
        return failed(err, "writing the feed of " + folder);
      }
    }
    {
      platform::ListingStream index(files, files);
      if (int err = listing::WriteCollectionIndex(index, folder, summaries, web, clock); err != 0) {
        return failed(err, "writing the index of " + folder);
      }
    }
    if (int err = files.PublishStaged(folder, searchName).error(); err != 0) {
      return failed(err, "putting the search of " + folder + " in place");
    }
    if (int err = files.PublishStaged(folder, feedName).error(); err != 0) {
      files.RevertPublished(folder, searchName);
      return failed(err, "putting the feed of " + folder + " in place");
    }
    if (int err = files.PublishStaged(folder, indexName).error(); err != 0) {
      files.RevertPublished(folder, feedName);
      files.RevertPublished(folder, searchName);
      return failed(err, "putting the index of " + folder + " in place");
    }
  } catch (const RunStop& stop) {
    files.DiscardStaged();
    return stop;
  }
  files.ForgetReplaced();
  return std::nullopt;
}

// Once the new index is in place: the sites of boards that left the
// collection, but for those the index before linked to, which a reader
// may have open; each only while no run writes it.
void ClearGoneBoards(platform::SiteFolder& files, const Collection& c,
                     const std::set<std::string>& linkedBefore) {
  const std::string boardsFolder = c.options.web.siteFolder + "/" + listing::kBoardsFolder;
  const std::set<std::string> kept(c.names.begin(), c.names.end());
  for (const platform::SiteFolder::Folder& folder : files.FoldersIn(boardsFolder)) {
    if (kept.count(folder.name) != 0 || linkedBefore.count(folder.name) != 0) continue;
    const std::string path = boardsFolder + "/" + folder.name;
    const std::unique_ptr<platform::FileSystem> lock = platform::MakePosixFileSystem(c.environment);
    if (!lock->LockFolder(path, listing::SiteLockMark(), false).ok()) continue;
    listing::site::ClearSite(files, path);
  }
}

}  // namespace

void SetGatheredBytes(std::size_t bytes) { gatheredBytes = bytes; }
std::uint64_t SpilledBoardsOfLastRun() { return spilledBoards; }
void ReadOutDirOnce(bool once) { outDirReadOnce = once; }
std::uint64_t OutDirAnswersOfLastRun() { return outDirAnswers; }

BoardNames NameBoards(const std::vector<std::string>& paths) {
  BoardNames result;
  std::vector<std::vector<std::string>> parts;
  for (const std::string& path : paths) {
    std::string whole = path;
    // ARCHIVE//FOLDER: the same parts as ARCHIVE/FOLDER.
    while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
    parts.push_back(PathParts(whole));
  }
  std::vector<std::size_t> taken(paths.size(), 1);
  std::vector<std::string> names(paths.size());
  // Each round gives every board whose name is alike another's one part
  // more; a round that changes nothing ends it.
  for (;;) {
    for (std::size_t i = 0; i < paths.size(); ++i)
      names[i] = LowerAscii(NameOf(parts[i], taken[i]));
    std::vector<std::size_t> order(paths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    bool grew = false;
    for (std::size_t k = 0; k < order.size();) {
      std::size_t end = k + 1;
      while (end < order.size() && names[order[end]] == names[order[k]]) ++end;
      if (end - k > 1) {
        for (std::size_t m = k; m < end; ++m) {
          const std::size_t i = order[m];
          if (taken[i] < parts[i].size()) {
            ++taken[i];
            grew = true;
          }
        }
        if (!grew) {
          result.clash = paths[order[k + 1]];
          return result;
        }
      }
      k = end;
    }
    if (!grew) break;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) result.names.push_back(NameOf(parts[i], taken[i]));
  return result;
}

std::vector<std::string> BoardPathsOfList(std::string_view text) {
  std::vector<std::string> paths;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) paths.emplace_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return paths;
}

namespace {

// Each line of text, with its line end (the last may have none).
template <class Take>
void EachLine(std::string_view text, Take&& take) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    take(text.substr(0, end));
    text.remove_prefix(end);
  }
}

}  // namespace

std::string TagRecords(std::string_view text, std::string_view boardJson) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  EachLine(text, [&](std::string_view line) {
    TagRecord(line, boardJson, [&out](std::string_view bytes) { out.append(bytes); });
  });
  return out;
}

std::string IndentDocument(std::string_view text, std::size_t indent) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  Indenter indenter(indent);
  EachLine(text, [&](std::string_view line) {
    indenter.Line(line, [&out](std::string_view bytes) { out.append(bytes); });
  });
  return out;
}

std::string OneLine(std::string_view words) {
  std::string line;
  const std::string_view prefix = kHostPrefix;
  while (!words.empty()) {
    std::size_t end = words.find_first_of("\r\n");
    if (end == std::string_view::npos) end = words.size();
    std::string_view part = words.substr(0, end);
    if (part.substr(0, prefix.size()) == prefix) part.remove_prefix(prefix.size());
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) {
      if (!line.empty()) line += "; ";
      line.append(part);
    }
    words.remove_prefix(end);
    while (!words.empty() && (words.front() == '\r' || words.front() == '\n'))
      words.remove_prefix(1);
  }
  return line;
}

int RunCollection(const platform::Host& host, const LongOptions& longOptions,
                  const std::string& tail, const std::vector<std::string>& dosArguments,
                  const std::string& searchText) {
  auto refuse = [&host](const std::string& words) {
    host.console.Write(kHostPrefix + words + "\r\n");
    return 1;
  };
  if (tail.find('?') != std::string::npos) {
    ShowHelp(host.console);
    return 0;
  }
  if (std::string refused = RefusedForCollection(longOptions, tail); !refused.empty()) {
    return refuse(refused);
  }
  Collection c{host,
               longOptions,
               tail,
               dosArguments,
               searchText,
               platform::ProcessEnvironment(),
               host.clock.Now(),
               false,
               false,
               false,
               {},
               {},
               nullptr};
  c.paths = longOptions.boards;
  if (!longOptions.boardsList.empty()) {
    std::string words;
    if (!ReadBoardsList(host.files, longOptions.boardsList, c.paths, words)) return refuse(words);
  }
  if (c.paths.empty())
    return refuse("the list of boards " + longOptions.boardsList + " names none");
  BoardNames names = NameBoards(c.paths);
  if (!names.clash.empty()) return refuse("the board " + names.clash + " is named twice");
  c.names = std::move(names.names);
  if (!longOptions.outDir.empty() && host.files.KindOfNonFile(longOptions.outDir) != "a folder") {
    return refuse("--out-dir=" + longOptions.outDir + " is no folder; make it first");
  }
  c.site = longOptions.format == ListingFormat::Site;
  const std::string& siteFolder = longOptions.web.siteFolder;
  std::set<std::string> linkedBefore;  // the boards the index before this one links to
  if (c.site) {
    if (host.files.KindOfNonFile(siteFolder) != "a folder") {
      return refuse("--site=" + siteFolder + " is no folder; make it first");
    }
    // The whole run holds the collection's folder, as a single run holds
    // its site's; each board's own site has a lock of its own below it.
    try {
      LockSiteFolder(host.files, host.console, siteFolder, longOptions.web.waitForLock);
    } catch (const RunStop& stop) {
      return TellStop(host, stop);
    }
    listing::site::ClearLeftovers(host.files, siteFolder);
    linkedBefore = listing::BoardsOfIndex(host.files, siteFolder);
    const std::string boardsFolder = siteFolder + "/" + listing::kBoardsFolder;
    (void)host.files.MakeFreshFolder(boardsFolder);
    if (host.files.KindOfNonFile(boardsFolder) != "a folder") {
      return refuse("cannot make the folder " + boardsFolder + " of the boards' sites");
    }
  }
  c.sharesStandardOutput = host.console.SharesStandardOutput();
  c.textFiles = longOptions.format == ListingFormat::Text && !longOptions.audit;
  if (c.textFiles && outDirReadOnce) {
    c.outDirNames = std::make_shared<platform::FolderNames>(longOptions.outDir + "/");
  }
  const bool stream = !c.textFiles && !c.site;
  if (!longOptions.quiet) host.console.Clear();

  platform::ListingStream out(host.files);
  out.SetEncoding(longOptions.encoding);
  if (stream) {
    out.MarkTextAsUtf8(longOptions.format == ListingFormat::Text ? platform::DocumentSyntax::Text
                                                                 : platform::DocumentSyntax::Json);
    if (int err = out.Open("").error(); err != 0) {
      host.console.WriteReport(
          Describe(RunStop{StopKind::RuntimeError, err, "opening standard output"}) + "\r\n");
      return err;
    }
  }
  CollectionWriter writer(c, out);
  writer.Begin();
  spilledBoards = 0;

  // The --threads budget shared: as many boards at once as it allows, each
  // with its share for its long areas' pieces. Outcomes are taken in the
  // boards' order, so at most that many are held at a time.
  const unsigned budget = longOptions.threads > 0 ? static_cast<unsigned>(longOptions.threads)
                                                  : WorkersBeside(platform::WalkThreads{}) + 1;
  const std::size_t atOnce =
      std::max<std::size_t>(1, std::min<std::size_t>(budget, c.paths.size()));
  const int workers = static_cast<int>(budget / atOnce) - 1;
  std::deque<std::future<BoardOutcome>> running;
  std::size_t next = 0;
  int exitCode = 0;
  std::vector<std::size_t> unlisted;
  std::vector<listing::BoardSummary> summaries;
  listing::NewestFiles newestFiles;  // across the boards, for the site's feed
  auto start = [&](std::size_t index) {
    std::unique_ptr<platform::FileSystem> outputs = platform::MakePosixFileSystem(c.environment);
    auto task = [&c, index, workers, files = std::move(outputs)]() mutable {
      return ListBoard(c, index, std::move(files), std::max(workers, 0));
    };
    if (atOnce > 1) {
      try {
        running.push_back(std::async(std::launch::async, std::move(task)));
        return;
      } catch (const std::system_error&) {
        // No thread to be had: this board on the run's own.
      }
    }
    running.push_back(std::async(std::launch::deferred, std::move(task)));
  };
  for (std::size_t done = 0; done < c.paths.size(); ++done) {
    while (next < c.paths.size() && running.size() < atOnce) start(next++);
    const BoardOutcome board = running.front().get();
    running.pop_front();
    if (!board.console.empty() || !longOptions.quiet) {
      host.console.Write(kHostPrefix + std::string("board ") + c.names[done] + " (" +
                         c.paths[done] + ")\r\n" + board.console);
    }
    if (!writer.Board(done, board)) {
      host.console.WriteReport(
          Describe(RunStop{StopKind::RuntimeError, platform::kDiskReadError,
                           "reading back the output of board " + c.names[done]}) +
          "\r\n");
      return platform::kDiskReadError;
    }
    if (c.site) {
      summaries.push_back(board.summary);
      newestFiles.Take(board.newestFiles, done);
    }
    if (exitCode == 0) exitCode = board.exitCode;
    if (board.stopped) unlisted.push_back(done);
  }
  writer.End();
  if (c.site) {
    if (std::optional<RunStop> stop = PublishCollection(host.files, siteFolder, summaries,
                                                        newestFiles, longOptions.web, c.clock);
        stop.has_value()) {
      const int code = TellStop(host, *stop);
      host.console.Write(kHostPrefix + std::string("the index and feed of ") + siteFolder +
                         " were left as they were\r\n");
      return code;
    }
    ClearGoneBoards(host.files, c, linkedBefore);
  }
  if (stream) {
    if (int err = out.Close().error(); err != 0) {
      host.console.WriteReport(
          Describe(RunStop{StopKind::RuntimeError, err, "writing the listing"}) + "\r\n");
      return err;
    }
  }
  outDirAnswers = c.outDirNames != nullptr ? c.outDirNames->Answers() : 0;
  if (!unlisted.empty()) {
    std::string line = std::to_string(unlisted.size()) + " of " + std::to_string(c.paths.size()) +
                       (c.paths.size() == 1 ? " board" : " boards") + " could not be listed:";
    for (std::size_t i = 0; i < unlisted.size(); ++i) {
      line += (i == 0 ? " " : ", ") + c.names[unlisted[i]];
    }
    host.console.Write(kHostPrefix + line + "\r\n");
  }
  return exitCode;
}

}  // namespace vortel
