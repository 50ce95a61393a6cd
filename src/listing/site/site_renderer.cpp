// The listing as a site: an index page with the board's header, the table
// of contents and the grand total, and for each listed area a folder of
// its pages of at most pageSize files, each with links to the index, its
// neighbours, its first and last pages and a page picker, above and below
// the table; a permalink page; and a feed of the newest files. The pages
// are written as the walk goes and the contents at the end, so memory
// grows with the number of areas and pages, never with the files (but for
// the names an area repeats, counted by a hash of each).
//
// A page's address stays the same from build to build: DIR/FOLDER/FOLDER.html
// and FOLDER-pN.html, FOLDER the area's own (site_parts.h). Styles, scripts
// and the search index carry their content's hash in their names, so a
// page of the previous build still finds its own. Readers must never meet
// half a site: every file of a build is staged beside its place, and only
// once all are written are they put in place, the feed and the index last;
// any failure before puts back what was replaced and removes the rest, so
// the published site stays as it was. Then what no build makes any more
// is cleared.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "listing/documents/document_parts.h"
#include "listing/documents/document_text.h"
#include "listing/documents/html_parts.h"
#include "listing/renderer.h"
#include "listing/site/site_parts.h"
#include "listing/site/site_search.h"
#include "platform/dos_error.h"
#include "platform/quiet_thread.h"
#include "searchlight/file_catalogue.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

using namespace site;

// Where a page names its build's search index before the index's hash is
// known: the same number of digits, written over at the end. A literal,
// so that nothing is allocated before main.
constexpr std::string_view kSearchPlaceholder = "search-0000000000000000";
static_assert(kSearchPlaceholder.size() == kSearchPrefix.size() + kHexDigits);

// The site's file system as the search index writes through it: every
// byte it writes, and the name of each file, go into one hash, which
// names the index's folder.
class HashingFiles final : public platform::FileSystem {
 public:
  explicit HashingFiles(platform::FileSystem& inner) : inner_(inner) {}
  std::uint64_t Hash() const { return hash_; }

  int OpenData(const std::string& n, platform::FileHandle& h) override {
    return inner_.OpenData(n, h);
  }
  int OpenText(const std::string& n, platform::FileHandle& h) override {
    return inner_.OpenText(n, h);
  }
  int Seek(platform::FileHandle h, std::uint64_t p) override { return inner_.Seek(h, p); }
  int Read(platform::FileHandle h, void* b, std::size_t c, std::size_t& g) override {
    return inner_.Read(h, b, c, g);
  }
  int Size(platform::FileHandle h, std::uint64_t& s) override { return inner_.Size(h, s); }
  int Close(platform::FileHandle h) override { return inner_.Close(h); }
  platform::HostStatus CreateListing(const std::string& n, platform::FileHandle& h) override {
    return inner_.CreateListing(n, h);
  }
  std::string ClashingInput() override { return inner_.ClashingInput(); }
  bool ReplacesAtClose(platform::FileHandle h) override { return inner_.ReplacesAtClose(h); }
  void Abandon(platform::FileHandle h) override { inner_.Abandon(h); }
  platform::HostStatus Write(platform::FileHandle h, const void* d, std::size_t c) override {
    hash_ = HashOfMany(std::string_view(static_cast<const char*>(d), c), hash_);
    return inner_.Write(h, d, c);
  }
  // Its files are the search index's, in the folder the run made fresh:
  // plain files, none of them a terminal, and nothing there to check.
  bool IsTerminal(platform::FileHandle /*h*/) override { return false; }
  bool TakesUtf8(platform::FileHandle /*h*/) override { return false; }
  platform::HostStatus CreateInFolder(const std::string& f, const std::string& n,
                                      std::string_view m, platform::FileHandle& h) override {
    hash_ = HashOf(n, HashOf(std::string_view("\0", 1), hash_));
    return inner_.CreateInFreshFolder(f, n, m, h);
  }
  // The index's subfolders, inside the fresh folder.
  platform::HostStatus MakeFreshFolder(const std::string& path) override {
    hash_ = HashOf(path.substr(path.rfind('/') + 1), HashOf(std::string_view("/", 1), hash_));
    return inner_.MakeFreshFolder(path);
  }
  platform::HostStatus CloseOutput(platform::FileHandle h) override {
    return inner_.CloseOutput(h);
  }

 private:
  platform::FileSystem& inner_;
  std::uint64_t hash_ = kHashSeed;
};

// The search index's files as SiteSearch writes them on a thread of its
// own: each is kept whole, with its writes as they were cut, and made by
// the walk's thread in the same order, so that the site is the same as
// when the index writes through the host itself (direct). The host is not
// the search thread's to call. Each file kept is told to madeOne.
class DeferredFiles final : public platform::FileSystem {
 public:
  struct Made {
    bool folder = false;  // a subfolder, at path; else a file
    std::string path;     // the subfolder, or the file's folder
    std::string name;
    std::string mark;
    std::string bytes;
    std::vector<std::size_t> cuts;  // the lengths of its writes, in order
  };

  explicit DeferredFiles(platform::FileSystem& inner) : inner_(inner) {}
  void SetDirect(bool direct) { direct_ = direct; }
  std::function<void(Made&)> madeOne;

  // Makes one file or subfolder on `to`; 0, or the error, with the path
  // that failed.
  static platform::HostStatus MakeOn(platform::FileSystem& to, const Made& made,
                                     std::string& failed) {
    if (made.folder) {
      platform::HostStatus status = to.MakeFreshFolder(made.path);
      if (!status.ok()) failed = made.path;
      return status;
    }
    platform::FileHandle handle = platform::kNoFile;
    platform::HostStatus err = to.CreateInFreshFolder(made.path, made.name, made.mark, handle);
    std::size_t at = 0;
    for (std::size_t i = 0; err.ok() && i < made.cuts.size(); ++i) {
      err = to.Write(handle, made.bytes.data() + at, made.cuts[i]);
      at += made.cuts[i];
    }
    if (handle != platform::kNoFile) {
      platform::HostStatus closed = to.CloseOutput(handle);
      if (err.ok()) err = std::move(closed);
    }
    if (!err.ok()) {
      failed = made.path;
      failed += '/';
      failed += made.name;
    }
    return err;
  }

  int OpenData(const std::string& n, platform::FileHandle& h) override {
    return inner_.OpenData(n, h);
  }
  int OpenText(const std::string& n, platform::FileHandle& h) override {
    return inner_.OpenText(n, h);
  }
  int Seek(platform::FileHandle h, std::uint64_t p) override { return inner_.Seek(h, p); }
  int Read(platform::FileHandle h, void* b, std::size_t c, std::size_t& g) override {
    return inner_.Read(h, b, c, g);
  }
  int Size(platform::FileHandle h, std::uint64_t& s) override { return inner_.Size(h, s); }
  int Close(platform::FileHandle h) override {
    if (direct_) return inner_.Close(h);
    madeOne(made_);
    return 0;
  }
  platform::HostStatus CloseOutput(platform::FileHandle h) override {
    if (direct_) return inner_.CloseOutput(h);
    madeOne(made_);
    return 0;
  }
  platform::HostStatus CreateListing(const std::string& n, platform::FileHandle& h) override {
    return inner_.CreateListing(n, h);
  }
  std::string ClashingInput() override { return direct_ ? inner_.ClashingInput() : ""; }
  bool ReplacesAtClose(platform::FileHandle h) override {
    return direct_ && inner_.ReplacesAtClose(h);
  }
  void Abandon(platform::FileHandle h) override {
    if (direct_) inner_.Abandon(h);
  }
  platform::HostStatus Write(platform::FileHandle h, const void* d, std::size_t c) override {
    if (direct_) return inner_.Write(h, d, c);
    made_.bytes.append(static_cast<const char*>(d), c);
    made_.cuts.push_back(c);
    return 0;
  }
  bool IsTerminal(platform::FileHandle /*h*/) override { return false; }
  bool TakesUtf8(platform::FileHandle /*h*/) override { return false; }
  platform::HostStatus CreateInFolder(const std::string& f, const std::string& n,
                                      std::string_view m, platform::FileHandle& h) override {
    return inner_.CreateInFolder(f, n, m, h);
  }
  platform::HostStatus CreateInFreshFolder(const std::string& f, const std::string& n,
                                           std::string_view m, platform::FileHandle& h) override {
    if (direct_) return inner_.CreateInFreshFolder(f, n, m, h);
    made_ = {false, f, n, std::string(m), {}, {}};
    h = kDeferred;
    return 0;
  }
  platform::HostStatus MakeFreshFolder(const std::string& path) override {
    if (direct_) return inner_.MakeFreshFolder(path);
    made_ = {true, path, {}, {}, {}, {}};
    madeOne(made_);
    return 0;
  }

 private:
  static constexpr platform::FileHandle kDeferred = 0x7FFFFFF0;
  platform::FileSystem& inner_;
  bool direct_ = true;
  Made made_;  // the file being written
};

std::atomic<std::uint64_t> searchRecordsBeside{0};

// The search index fed on a thread of its own: the walk hands it the
// areas and files in batches; the index's end (its sort and shards) runs
// there too. The files it writes are made, in the order written, by a
// third thread where the host can make them beside the run's, else by the
// walk's thread as it hands over each batch. Without the thread (one
// processor, or none could be started) each call goes straight to the
// index.
class SearchBeside {
 public:
  SearchBeside(SiteSearch& search, DeferredFiles& deferred, platform::FileSystem& to)
      : search_(search), deferred_(deferred), to_(to) {}
  ~SearchBeside() { Stop(); }
  SearchBeside(const SearchBeside&) = delete;
  SearchBeside& operator=(const SearchBeside&) = delete;

  void Start() {
    deferred_.madeOne = [this](DeferredFiles::Made& made) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (stopping_) throw Stopped{};
      if (!writer_.joinable()) {
        ready_.push_back(std::move(made));
        return;
      }
      writerRoom_.wait(
          lock, [this] { return stopping_ || writerDone_ || ready_.size() < kMostFilesWaiting; });
      if (stopping_) throw Stopped{};
      if (writerDone_) return;  // it failed, and the walk's thread says so
      ready_.push_back(std::move(made));
      writerWake_.notify_one();
    };
    try {
      deferred_.SetDirect(false);
      filling_.items.reserve(kBatch);
      if (to_.MakesFreshBeside()) {
        try {
          writer_ = platform::StartQuietThread([this] { Write(); });
        } catch (const std::system_error&) {
          // The walk's thread makes the files.
        }
      }
      thread_ = platform::StartQuietThread([this] { Work(); });
    } catch (const std::system_error&) {
      Stop();
      deferred_.SetDirect(true);
    }
  }

  // 0, or the error of a write, with the file it was writing in failed.
  platform::HostStatus EnterArea(std::string_view name, std::string_view description,
                                 std::string_view pageStem, std::string_view permalink,
                                 std::string& failed) {
    if (!thread_.joinable()) {
      search_.EnterArea(name, description, pageStem, permalink);
      return 0;
    }
    filling_.areas.push_back({std::string(name), std::string(description), std::string(pageStem),
                              std::string(permalink)});
    filling_.items.emplace_back().area = true;
    return filling_.items.size() >= kBatch ? HandOver(failed) : 0;
  }

  platform::HostStatus Add(const searchlight::FileRecord& file, std::int64_t page,
                           std::string_view rowId, std::string& failed) {
    if (!thread_.joinable()) {
      platform::HostStatus status = search_.Add(file, page, rowId);
      if (!status.ok()) failed = search_.failedFile();
      return status;
    }
    Item& item = filling_.items.emplace_back();
    item.page = page;
    std::memcpy(item.record.raw.data(), file.data(), item.record.raw.size());
    item.rowId.assign(rowId);
    return filling_.items.size() >= kBatch ? HandOver(failed) : 0;
  }

  // The index finished and every file of it made; from here it writes
  // through the host itself.
  platform::HostStatus Finish(std::string& failed) {
    if (!thread_.joinable()) {
      platform::HostStatus status = search_.Finish();
      if (!status.ok()) failed = search_.failedFile();
      return status;
    }
    if (platform::HostStatus status = HandOver(failed); !status.ok()) return status;
    std::vector<DeferredFiles::Made> made;
    bool done = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ending_ = true;
      wake_.notify_all();
    }
    while (!done) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        madeReady_.wait(lock, [this] {
          return writer_.joinable() ? finished_ && writerDone_ : finished_ || !ready_.empty();
        });
        if (!writerStatus_.ok()) {
          failed = writerFailed_;
          return writerStatus_;
        }
        if (!writer_.joinable()) made.swap(ready_);
        done = finished_ && made.empty();
      }
      for (const DeferredFiles::Made& m : made) {
        if (platform::HostStatus status = DeferredFiles::MakeOn(to_, m, failed); !status.ok()) {
          return status;
        }
      }
      made.clear();
    }
    thread_.join();
    if (writer_.joinable()) writer_.join();
    deferred_.SetDirect(true);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return 0;
  }

  // The threads go, whatever they had left.
  void Stop() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      stopping_ = true;
      wake_.notify_all();
      writerWake_.notify_all();
      writerRoom_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    if (writer_.joinable()) writer_.join();
    deferred_.SetDirect(true);
  }

 private:
  static constexpr std::size_t kBatch = 512;
  static constexpr std::size_t kMostWaiting = 16;         // batches handed over, not yet taken
  static constexpr std::size_t kMostFilesWaiting = 1024;  // files written, not yet made
  struct Stopped {};
  struct Area {
    std::string name, description, pageStem, permalink;
  };
  struct Item {
    bool area = false;  // the next of the batch's areas; else a file
    std::int64_t page = 0;
    searchlight::FileRecord record;
    std::string rowId;
  };
  struct Batch {
    std::vector<Item> items;
    std::vector<Area> areas;
  };

  // The batch goes to the thread, and the files written meanwhile are
  // made, unless the writer makes them.
  platform::HostStatus HandOver(std::string& failed) {
    std::vector<DeferredFiles::Made> made;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [this] { return waiting_.size() < kMostWaiting || finished_; });
      if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
      if (!writerStatus_.ok()) {
        failed = writerFailed_;
        return writerStatus_;
      }
      if (!filling_.items.empty()) {
        waiting_.push_back(std::move(filling_));
        wake_.notify_all();
      }
      if (!writer_.joinable()) made.swap(ready_);
    }
    filling_ = {};
    filling_.items.reserve(kBatch);
    for (const DeferredFiles::Made& m : made) {
      if (platform::HostStatus status = DeferredFiles::MakeOn(to_, m, failed); !status.ok()) {
        return status;
      }
    }
    return 0;
  }

  void Work() {
    try {
      for (;;) {
        Batch batch;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          wake_.wait(lock, [this] { return stopping_ || ending_ || !waiting_.empty(); });
          if (stopping_) break;
          if (waiting_.empty()) {
            lock.unlock();
            (void)search_.Finish();  // writes nothing here that could fail
            break;
          }
          batch = std::move(waiting_.front());
          waiting_.pop_front();
          room_.notify_all();
        }
        std::size_t area = 0;
        for (const Item& item : batch.items) {
          if (item.area) {
            const Area& a = batch.areas[area++];
            search_.EnterArea(a.name, a.description, a.pageStem, a.permalink);
          } else {
            (void)search_.Add(item.record, item.page, item.rowId);
          }
        }
        searchRecordsBeside += batch.items.size() - area;
      }
    } catch (const Stopped&) {
    } catch (...) {
      std::unique_lock<std::mutex> lock(mutex_);
      failure_ = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    finished_ = true;
    room_.notify_all();
    madeReady_.notify_all();
    writerWake_.notify_all();
  }

  // The writer: the index's files made as they come, until the index is
  // finished or a file fails.
  void Write() {
    std::vector<DeferredFiles::Made> made;
    std::vector<std::string_view> writes;
    platform::HostStatus err;
    std::string failed;
    try {
      for (;;) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          writerWake_.wait(lock, [this] { return stopping_ || finished_ || !ready_.empty(); });
          if (stopping_ || ready_.empty()) break;
          made.swap(ready_);
          writerRoom_.notify_all();
        }
        for (const DeferredFiles::Made& m : made) {
          writes.clear();
          std::size_t at = 0;
          for (const std::size_t cut : m.cuts) {
            writes.push_back(std::string_view(m.bytes).substr(at, cut));
            at += cut;
          }
          err = to_.MakeFreshBeside(m.path, m.folder ? std::string() : m.name, writes);
          if (!err.ok()) {
            failed = m.path;
            if (!m.folder) failed += "/" + m.name;
            break;
          }
        }
        made.clear();
        if (!err.ok()) break;
      }
    } catch (...) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    writerStatus_ = std::move(err);
    writerFailed_ = failed;
    writerDone_ = true;
    writerRoom_.notify_all();
    madeReady_.notify_all();
  }

  SiteSearch& search_;
  DeferredFiles& deferred_;
  platform::FileSystem& to_;
  std::thread thread_;
  std::thread writer_;  // not started where the walk's thread makes the files
  Batch filling_;       // the walk's, until handed over
  std::mutex mutex_;    // for what follows
  std::condition_variable wake_;
  std::condition_variable room_;
  std::condition_variable madeReady_;
  std::condition_variable writerWake_;
  std::condition_variable writerRoom_;
  std::deque<Batch> waiting_;
  std::vector<DeferredFiles::Made> ready_;  // written by the index, not yet made
  std::exception_ptr failure_;
  platform::HostStatus writerStatus_;
  std::string writerFailed_;
  bool ending_ = false;
  bool stopping_ = false;
  bool finished_ = false;    // the index's thread is done
  bool writerDone_ = false;  // the writer is done
};

class SiteRenderer final : public ListingRenderer {
 public:
  SiteRenderer(platform::ListingStream& index, const DocumentContext& context)
      : index_(index),
        files_(context.files),
        deferred_(context.files),
        hashing_(deferred_),
        page_(context.files, context.files),
        names_(context.files, context.files),
        web_(context.web),
        disk_(context.files, context.web.checkDisk),
        pageSize_(context.web.pageSize > 0 ? context.web.pageSize : 1000),
        styleName_(HashedName("vortel", "css", html::kStyle)),
        scriptName_(HashedName("vortel", "js", html::kScript)),
        feedStyleName_(HashedName("vortel-feed", "xsl", kFeedStyle)) {
    index_.MarkTextAsUtf8(platform::DocumentSyntax::Html);
    page_.MarkTextAsUtf8(platform::DocumentSyntax::Html);
    names_.MarkTextAsUtf8(platform::DocumentSyntax::Json);
    made_.files.insert({"", std::string(kIndexFile)});
    AppendHtmlText(title_, OperatorText(web_.title.empty() ? html::kDefaultTitle
                                                           : std::string_view(web_.title)));
    AppendHtmlText(narrowing_, web_.narrowing);
  }

  // A run that ended before its build went in place: what it staged goes.
  // The heap may be what ran out, and a destructor must not throw.
  ~SiteRenderer() override {
    try {
      Abandon();
    } catch (...) {
      files_.DiscardStaged();
    }
  }

  void Preamble(const ClockReading& clock) override {
    StartBuild();
    compiled_ = CompiledOnLine(clock);
    updated_ = IsoDateTime(clock);
    std::string page(kPageMark);
    page += html::PageStart(title_ + ", " + CompiledDate(clock), styleName_);
    // The head names the files of this build that carry a hash, so that
    // the next build keeps them for a reader of this one; and the feed.
    std::string head =
        HashedNamesLine({styleName_, scriptName_, feedStyleName_, std::string(kSearchPlaceholder)});
    head += "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"" +
            std::string(kFeedFile) + "\" title=\"" + title_ + ": new files\">\n";
    page.insert(page.rfind("</head>"), head);
    NoteSearchPlaceholders(page, index_.Position(), web_.siteFolder, std::string(kIndexFile));
    page += "<header>\n<h1>" + title_ + "</h1>\n";
    page += html::HeadingNotes(compiled_, narrowing_);
    page += "<p class=\"feed\"><a href=\"" + std::string(kFeedFile) +
            "\" type=\"application/atom+xml\">New files (Atom feed)</a></p>\n";
    const std::size_t box = page.size();
    page += html::SearchBox(std::string(kSearchPlaceholder) + "/");
    NoteSearchPlaceholders(page, index_.Position(), web_.siteFolder, std::string(kIndexFile), box);
    index_.Write(page);
  }

  void HeaderLine(std::string_view line) override {
    // Focusable, so that a keyboard can scroll it where it is wider than the screen.
    text_ = inHeader_ ? "\n" : "<pre class=\"board-header\" tabindex=\"0\">";
    inHeader_ = true;
    AppendHtmlText(text_, OperatorText(line));
    index_.Write(text_);
  }

  void AreaBegun(const searchlight::DirectoryEntry& /*directory*/,
                 std::string_view catalogueFileName) override {
    // The catalogue's records bound the area's files, and so its pages.
    recordsBound_ = 0;
    platform::FileHandle handle = platform::kNoFile;
    if (files_.OpenData(std::string(catalogueFileName), handle) == 0) {
      std::uint64_t size = 0;
      if (files_.Size(handle, size) == 0) recordsBound_ = size / searchlight::kFileRecordSize;
      (void)files_.Close(handle);
    }
  }

  void SectionHeader(const searchlight::DirectoryEntry& directory) override {
    CloseHeader();
    ++areaNumber_;
    areaName_ = HtmlText(directory.name);
    areaDescription_ = HtmlText(directory.description);
    folder_ = AreaFolderName(directory.name, takenFolders_);
    folderPath_ = web_.siteFolder + "/" + folder_;
    made_.folders.insert(folder_);
    // Never more pages than a folder takes, whatever the page size.
    const auto bound = static_cast<std::int64_t>(recordsBound_);
    areaPageSize_ = std::max(pageSize_, (bound + kMostPagesInFolder - 1) / kMostPagesInFolder);
    disk_.EnterArea(directory.path);
    areaHasPath_ = html::AreaUrlPath(directory.path, areaPath_);
    pageNumber_ = 0;
    pages_.clear();
    repeats_.Clear();
    inArea_ = true;
    feed_.EnterArea({areaNumber_, folder_, areaName_, areaDescription_});
    // The search index's links start from its own folder.
    if (platform::HostStatus status = beside_->EnterArea(
            directory.name, directory.description, "../" + folder_ + "/" + folder_,
            "../" + std::string(kPermalinkFile) + "#" + folder_ + "/", searchFailed_);
        !status.ok()) {
      platform::StopWithHostFailure(status, "writing the site's search index " + searchFailed_);
    }
    Stage(names_, folderPath_, std::string(kNamesFile), kScriptMark);
    names_.Write(kScriptMark);
    names_.Write("vortelNames(" + std::to_string(areaPageSize_) + ",[");
    namesListed_ = 0;
    OpenPage();
  }

  void FileEntry(const searchlight::FileRecord& file, double sizeKb) override {
    if (rowsOnPage_ == areaPageSize_) {
      const std::int64_t last = pageNumber_ * areaPageSize_;
      ClosePage("Files " + GroupedNumber(static_cast<std::int32_t>(last - areaPageSize_ + 1)) +
                    " to " + GroupedNumber(static_cast<std::int32_t>(last)) +
                    " of this area; more on the next page.",
                "");
      OpenPage();
    }
    const DiskFile* disk = disk_.Checks() ? &disk_.Look(file.fileName()) : nullptr;
    const std::uint32_t repeat = repeats_.Add(file.fileName());
    rowId_.clear();
    AppendRowId(rowId_, file.fileName(), repeat);
    const html::RowLinks links{web_.linkBase, areaPath_, areaHasPath_, true, rowId_};
    WriteMade(page_, scratch_, html::FileRowRoom(disk, links),
              [&](char* at) { return html::PutFileRow(at, file, sizeKb, disk, links); });
    CheckPage("writing");
    names_.Write(namesListed_++ == 0 ? "\"" : ",\"");
    names_.Write(rowId_);
    names_.Write('"');
    if (rowsOnPage_ == 0) pages_.back().first.assign(file.fileName());
    pages_.back().last.assign(file.fileName());
    ++rowsOnPage_;
    if (feed_.Wants(file)) feed_.Take(file, rowId_, html::FileHref(file, disk, links));
    if (platform::HostStatus status =
            beside_->Add(file, pageNumber_,
                         repeat > 1 ? std::string_view(rowId_) : std::string_view(), searchFailed_);
        !status.ok()) {
      platform::StopWithHostFailure(status, "writing the site's search index " + searchFailed_);
    }
  }

  void DirectoryTotals(std::int32_t fileCount, double totalKb) override {
    ClosePage(html::TotalSentence(fileCount, totalKb), "");
    FinishArea(fileCount, totalKb);
  }

  void GrandTotal(std::int32_t fileCount, double totalKb) override {
    FinishIndex(html::PassedOverNotice(PassedOver()),
                "Listing contains " + html::TotalSentence(fileCount, totalKb) + ".");
  }

  // The same line ends the run, and Incomplete shows it in its notice.
  void MessageLine(std::string_view /*line*/) override {}

  void AreaPassedOver(const PassedOverArea& area, const ListingTotals& totals) override {
    if (inArea_) {
      ClosePage(html::TotalSentence(totals.area.files, totals.area.kilobytes) +
                    " before the area could not be read",
                html::PassedOverNotice({area}));
      FinishArea(totals.area.files, totals.area.kilobytes);
    }
    ListingRenderer::AreaPassedOver(area, totals);
  }

  // A stopped run leaves the published site as it was: a reader is better
  // served by the last whole listing than by part of one, and the operator
  // is told of the stop. Nothing here may stop the run again.
  void Incomplete(const RunStop& /*stop*/, const ListingTotals& /*totals*/) override { Abandon(); }

  // The index is written: the build goes in place, then what no build
  // makes any more goes.
  void Closed() override {
    Publish();
    ClearUnmade(files_, web_.siteFolder, made_);
  }

  void TakeNewestFiles(std::vector<FeedFile>& into) override {
    if (published_) into = feed_.Newest();
  }

 private:
  struct PageOfArea {
    std::string first;  // the names of its first and last files, as stored
    std::string last;
    std::uint64_t topTailAt = 0;  // where its pagers keep room for what the area's end tells
    std::uint64_t bottomTailAt = 0;
  };
  struct Placeholder {
    std::string folder;  // the page's, as a path
    std::string name;
    std::uint64_t at;  // where the hash's digits go
  };

  // What a killed run left goes first: this run holds the site's lock, so
  // no other run is writing. The search index is written in a folder of
  // its own and named by its hash at the end.
  void StartBuild() {
    oldHashed_ = HashedNamesOfIndex(files_, web_.siteFolder);
    NoteLinksOfIndex(files_, web_.siteFolder, made_);
    newSearch_ = web_.siteFolder + "/" + std::string(kNewSearchFolder);
    if (platform::HostStatus status = files_.MakeFreshFolder(newSearch_); !status.ok()) {
      if (status.error() == platform::kNotSupported) {
        StopWithConsoleMessage(std::string(settings::kHostPrefix) +
                               "--site makes folders, which this host cannot");
      }
      platform::StopWithHostFailure(status, "creating the site folder " + newSearch_);
    }
    searchMade_ = true;
    search_.emplace(hashing_, newSearch_, kScriptMark);
    beside_.emplace(*search_, deferred_, files_);
    if (web_.searchBeside) beside_->Start();
    StageAsset(styleName_, kStyleMark, html::kStyle);
    StageAsset(scriptName_, kScriptMark, html::kScript);
    StageAsset(feedStyleName_, "", kFeedStyle);
  }

  // A file named by its content's hash: one that is there already holds it.
  void StageAsset(const std::string& name, std::string_view mark, std::string_view body) {
    made_.files.insert({"", name});
    const std::string_view own = mark.empty() ? kFeedMark : mark;
    if (files_.ReadHeadInFolder(web_.siteFolder, name, own.size()) == own) return;
    Stage(page_, web_.siteFolder, name, own);
    page_.Write(own);
    // The XSLT is XML: its mark is the feed's declaration and comment.
    page_.Write(body.substr(1));  // the texts start with a line break
    CloseStaged(page_);
  }

  // A page is written whole and then patched where it names what is known
  // only later: a host that writes pages in place cannot do that.
  [[noreturn]] static void StopForFailedPatch(const platform::HostStatus& status,
                                              std::string place) {
    if (status.error() == platform::kNotSupported) {
      StopWithConsoleMessage(std::string(settings::kHostPrefix) +
                             "--site writes its pages beside their places, which this host cannot");
    }
    platform::StopWithHostFailure(status, std::move(place));
  }

  // Opens out on a staged file, to be put in place with the build.
  void Stage(platform::ListingStream& out, const std::string& folder, const std::string& name,
             std::string_view mark) {
    pageName_ = folder + "/" + name;
    if (platform::HostStatus status = out.OpenStaged(folder, name, mark); !status.ok()) {
      platform::StopWithHostFailure(status, "creating the site page " + pageName_);
    }
    if (&out != &index_) staged_.push_back({folder, name});
    const std::string relative = folder == web_.siteFolder ? std::string() : folder_;
    made_.files.insert({relative, name});
  }

  void CloseStaged(platform::ListingStream& out) {
    if (platform::HostStatus status = out.Close(); !status.ok()) {
      platform::StopWithHostFailure(status, "writing the site page " + pageName_);
    }
  }

  // Notes where text (written at `at` in a file) names the search index,
  // from `from` on.
  void NoteSearchPlaceholders(const std::string& text, std::uint64_t at, const std::string& folder,
                              const std::string& name, std::size_t from = 0) {
    const std::size_t found = text.find(kSearchPlaceholder, from);
    if (found == std::string::npos) return;
    placeholders_.push_back({folder, name, at + found + kSearchPrefix.size()});
  }

  void CloseHeader() {
    if (headerClosed_) return;
    index_.Write(inHeader_ ? "</pre>\n</header>\n" : "</header>\n");
    inHeader_ = false;
    headerClosed_ = true;
  }

  std::string PageName(std::int64_t page) const { return PageFileName(folder_, page); }

  void CheckPage(const char* doing) {
    if (platform::HostStatus status = page_.PendingError(); !status.ok()) {
      platform::StopWithHostFailure(status, std::string(doing) + " the site page " + pageName_);
    }
  }

  // The links every pager starts with: the index, and the first and the
  // previous page.
  std::string PagerStart(std::string_view where) const {
    std::string pager = "<nav class=\"pager\" aria-label=\"Pages, " + std::string(where) + "\">" +
                        Link("../" + std::string(kIndexFile), "index", "Index of areas");
    if (pageNumber_ > 1) {
      pager += " " + Link(PageName(1), "first", "First page");
      pager += " " + Link(PageName(pageNumber_ - 1), "prev", "Previous page");
    }
    return pager;
  }

  // What a pager of page `page` says once the area's pages are counted:
  // the next and last pages, "Page N of M" and the picker.
  std::string PagerTail(std::int64_t page, std::int64_t pages, const std::string& last) const {
    std::string tail;
    if (page < pages) {
      tail += " " + Link(PageName(page + 1), "next", "Next page");
      tail += " " + Link(last, "last", "Last page");
    }
    tail += " <span class=\"here\">Page " + GroupedNumber(static_cast<std::int32_t>(page)) +
            " of " + GroupedNumber(static_cast<std::int32_t>(pages)) + "</span>";
    if (pages > 1) {
      tail += " <form class=\"picker\" data-stem=\"" + folder_ + "\" data-pages=\"" +
              std::to_string(pages) +
              "\"><label>Go to page <input type=\"number\" name=\"page\" min=\"1\" max=\"" +
              std::to_string(pages) + "\" value=\"" + std::to_string(page) +
              "\"></label> <button type=\"submit\">Go</button></form>";
    }
    return tail;
  }

  // Room for any tail of this area: its widest numbers.
  std::size_t TailRoom() const {
    constexpr std::int64_t kWidest = 999999999;
    return PagerTail(kWidest - 1, kWidest, PageName(kWidest)).size() + 16;
  }

  // A pager whose tail is written over its blanks at the area's end; its
  // tail's place in the page is `at` plus what the page held before.
  std::string Pager(std::string_view where, std::size_t& tailAt) const {
    std::string pager = PagerStart(where);
    tailAt = pager.size();
    // Blanks between the links and the end of the nav mean nothing.
    pager.append(TailRoom(), ' ');
    return pager + "</nav>\n";
  }

  void OpenPage() {
    ++pageNumber_;
    rowsOnPage_ = 0;
    Stage(page_, folderPath_, PageName(pageNumber_), kPageMarkHead);
    // Counted once its file is open, so that the area's end never meets a
    // page it has no record of.
    pages_.push_back({});
    std::string page(kPageMark);
    std::string title = areaName_ + " " + areaDescription_;
    if (pageNumber_ > 1) title += " (page " + std::to_string(pageNumber_) + ")";
    page += html::PageStart(title + " - " + title_, "../" + styleName_);
    page += "<header>\n";
    std::size_t tailAt = 0;
    const std::string pager = Pager("top", tailAt);
    pages_.back().topTailAt = page_.Position() + page.size() + tailAt;
    page += pager;
    page += "<p class=\"site-title\">" + title_ + "</p>\n";
    page += "<h1 id=\"area-name\"><span class=\"area-name\">" + areaName_ +
            "</span> <span class=\"area-desc\">" + areaDescription_ + "</span></h1>\n";
    page += html::HeadingNotes(compiled_, narrowing_);
    const std::size_t box = page.size();
    page += html::SearchBox("../" + std::string(kSearchPlaceholder) + "/");
    NoteSearchPlaceholders(page, page_.Position(), folderPath_, PageName(pageNumber_), box);
    page += "</header>\n<main id=\"files\">\n<section class=\"sheet\">\n" + html::MarksNote();
    page += html::TableStart("area-name", disk_.Checks());
    page_.Write(page);
    CheckPage("writing");
  }

  void ClosePage(const std::string& footLine, const std::string& notice) {
    std::string page = html::TableEnd(footLine, disk_.Checks());
    page += "</section>\n" + notice + "</main>\n";
    std::size_t tailAt = 0;
    const std::string pager = Pager("bottom", tailAt);
    pages_.back().bottomTailAt = page_.Position() + page.size() + tailAt;
    page += pager;
    page += html::PageEnd("../" + scriptName_, true);
    page_.Write(page);
    CheckPage("writing");
    CloseStaged(page_);
  }

  // The area's pages are counted: each pager is told the rest, and the
  // contents get the area's line and its pages.
  void FinishArea(std::int64_t fileCount, double totalKb) {
    const auto pages = static_cast<std::int64_t>(pages_.size());
    const std::string last = PageName(pages);
    for (std::int64_t page = 1; page <= pages; ++page) {
      const std::string tail = PagerTail(page, pages, last);
      // Written over the blanks the page kept for it: it must not reach the nav's end.
      assert(tail.size() <= TailRoom());
      const PageOfArea& of = pages_[static_cast<std::size_t>(page - 1)];
      for (const std::uint64_t at : {of.topTailAt, of.bottomTailAt}) {
        if (platform::HostStatus status = files_.PatchStaged(folderPath_, PageName(page), at, tail);
            !status.ok()) {
          StopForFailedPatch(status, "writing the site page " + folderPath_ + "/" + PageName(page));
        }
      }
    }
    names_.Write("]);\n");
    pageName_ = folderPath_ + "/" + std::string(kNamesFile);
    CloseStaged(names_);
    std::string count = html::TotalSentence(fileCount, totalKb);
    std::string list;
    if (pages > 1) {
      count += "; " + GroupedNumber(static_cast<std::int32_t>(pages)) + " pages";
      list = "\n<ol class=\"pages\">\n";
      for (std::int64_t page = 1; page <= pages; ++page) {
        const PageOfArea& of = pages_[static_cast<std::size_t>(page - 1)];
        list += "<li>" +
                Link(folder_ + "/" + PageName(page), "",
                     HtmlText(of.first) + " \xE2\x80\x93 " + HtmlText(of.last)) +
                "</li>\n";
      }
      list += "</ol>\n";
    }
    contents_ +=
        html::ContentsItem(folder_ + "/" + PageName(1), areaName_, areaDescription_, count, list);
    inArea_ = false;
  }

  void FinishIndex(const std::string& notice, const std::string& summary) {
    CloseHeader();
    std::string page = "<main id=\"files\">\n" + notice;
    page += "<nav class=\"toc\" aria-label=\"File areas\">\n<h2>File areas</h2>\n";
    if (!contents_.empty()) page += "<ol>\n" + contents_ + "</ol>\n";
    page += "</nav>\n<p class=\"grand-total\">" + summary + "</p>\n</main>\n";
    page += html::PageEnd(scriptName_, true);
    index_.Write(page);
    contents_.clear();
    if (platform::HostStatus status = beside_->Finish(searchFailed_); !status.ok()) {
      platform::StopWithHostFailure(status, "writing the site's search index " + searchFailed_);
    }
    // The permalink page, then the feed: put in place just before the index.
    folder_.clear();
    std::string permalink(kPageMark);
    permalink += html::PageStart("A file of " + title_, styleName_);
    permalink += "<main id=\"files\"><p id=\"found\">Finding the file\xE2\x80\xA6</p><p>" +
                 Link(std::string(kIndexFile), "index", "Index of areas") + "</p></main>\n";
    permalink += "<script>" + std::string(kPermalinkScript) + "</script>\n</body>\n</html>\n";
    Stage(page_, web_.siteFolder, std::string(kPermalinkFile), kPageMarkHead);
    page_.Write(permalink);
    CloseStaged(page_);
    const std::string feed = feed_.Document(
        title_, web_.title.empty() ? html::kDefaultTitle : std::string_view(web_.title), updated_,
        feedStyleName_);
    Stage(page_, web_.siteFolder, std::string(kFeedFile), kFeedMark);
    staged_.pop_back();  // put in place after the rest
    page_.Write(feed);
    CloseStaged(page_);
  }

  // Puts the build in place: the search index's folder named by its hash,
  // then every staged file, the feed and the index last. A failure puts
  // back what was replaced and stops the run.
  void Publish() {
    const std::string hash = HexOf(hashing_.Hash());
    const std::string searchName = std::string(kSearchPrefix) + hash;
    const std::string searchPath = web_.siteFolder + "/" + searchName;
    made_.keptHashed = {styleName_, scriptName_, feedStyleName_, searchName};
    for (const std::string& name : oldHashed_) made_.keptHashed.insert(name);
    bool searchThere = false;
    for (const auto& folder : files_.FoldersIn(web_.siteFolder))
      searchThere |= folder.name == searchName;
    if (searchThere) {
      // The same index as a build before: that one stays.
      RemoveFreshSearchFolder(files_, newSearch_);
    } else if (platform::HostStatus status = files_.RenameFolder(newSearch_, searchPath);
               !status.ok()) {
      platform::StopWithHostFailure(status, "naming the site's search index " + searchPath);
    } else {
      newSearch_ = searchPath;  // to go again if the rest fails
    }
    searchMade_ = !searchThere;
    for (const Placeholder& p : placeholders_) {
      if (platform::HostStatus status = files_.PatchStaged(p.folder, p.name, p.at, hash);
          !status.ok()) {
        StopForFailedPatch(status, "writing the site page " + p.folder + "/" + p.name);
      }
    }
    staged_.push_back({web_.siteFolder, std::string(kFeedFile)});
    staged_.push_back({web_.siteFolder, std::string(kIndexFile)});
    for (std::size_t i = 0; i < staged_.size(); ++i) {
      const auto& [folder, name] = staged_[i];
      if (platform::HostStatus status = files_.PublishStaged(folder, name); !status.ok()) {
        std::string place = "putting the site page " + folder;
        place += "/";
        place += name;
        place += " in place";
        while (i-- > 0) files_.RevertPublished(staged_[i].first, staged_[i].second);
        platform::StopWithHostFailure(status, place);
      }
    }
    files_.ForgetReplaced();
    published_ = true;
  }

  // Everything this build staged goes, and the search index it made.
  void Abandon() {
    beside_.reset();
    if (published_ || abandoned_) return;
    abandoned_ = true;
    page_.Abandon();
    names_.Abandon();
    index_.Abandon();
    files_.DiscardStaged();
    if (searchMade_) {
      search_.reset();
      RemoveFreshSearchFolder(files_, newSearch_);
    }
  }

  platform::ListingStream& index_;
  platform::FileSystem& files_;
  DeferredFiles deferred_;  // what the search index writes through, below its hash
  HashingFiles hashing_;
  platform::ListingStream page_;
  platform::ListingStream names_;  // the area's names.js
  const DocumentOptions web_;
  DiskLookup disk_;
  const std::int64_t pageSize_;
  const std::string styleName_;
  const std::string scriptName_;
  const std::string feedStyleName_;
  std::string title_;      // HTML
  std::string narrowing_;  // HTML
  std::string compiled_;
  std::string updated_;
  std::vector<std::string> oldHashed_;  // the hashed files the old index names
  std::string newSearch_;               // the search index's folder, as a path
  bool searchMade_ = false;             // whether this run made it
  bool published_ = false;
  bool abandoned_ = false;
  std::vector<std::pair<std::string, std::string>> staged_;  // folder, name, in order
  std::vector<Placeholder> placeholders_;
  MadeFiles made_;
  std::set<std::string> takenFolders_;
  bool inHeader_ = false;
  bool headerClosed_ = false;
  bool inArea_ = false;
  std::int64_t areaNumber_ = 0;
  std::uint64_t recordsBound_ = 0;
  std::int64_t areaPageSize_ = 0;
  std::string areaName_;
  std::string areaDescription_;
  std::string areaPath_;
  bool areaHasPath_ = false;
  std::string folder_;      // the area's folder, in the site's
  std::string folderPath_;  // the same as a path
  std::string pageName_;    // the file being written, as a path
  std::string rowId_;
  std::int64_t pageNumber_ = 0;
  std::int64_t rowsOnPage_ = 0;
  std::uint64_t namesListed_ = 0;
  NameCounts repeats_;  // the area's names, counted
  std::vector<PageOfArea> pages_;
  std::string contents_;
  std::string text_;
  std::vector<char> scratch_;
  Feed feed_;
  std::optional<SiteSearch> search_;
  std::optional<SearchBeside> beside_;  // goes before the index it feeds
  std::string searchFailed_;            // the file a failed write of the index was writing
};

}  // namespace

platform::HostStatus OpenSiteIndex(platform::SiteFolder& files, platform::ListingStream& out,
                                   const DocumentOptions& web) {
  site::ClearLeftovers(files, web.siteFolder);
  return out.OpenStaged(web.siteFolder, std::string(site::kIndexFile), site::kPageMarkHead);
}

std::string_view SiteLockMark() { return site::kLockMark; }

std::uint64_t SiteSearchRecordsBeside() { return searchRecordsBeside.load(); }

std::unique_ptr<ListingRenderer> MakeSiteRenderer(platform::ListingStream& out,
                                                  const ListingOptions& /*options*/,
                                                  const DocumentContext& context) {
  return std::make_unique<SiteRenderer>(out, context);
}

}  // namespace vortel::listing
