// --audit: the board against its disk. The walk hands over the files each
// catalogue lists, as for a listing; each is looked up in its folder's
// index, which the host reads once, and the index's marks say which files a
// catalogue claimed. What no catalogue claimed is found at the end, one
// pass over each folder's index.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/audit_parts.h"
#include "listing/document_parts.h"
#include "listing/document_text.h"
#include "listing/renderer.h"
#include "platform/folder_index.h"
#include "searchlight/record_rules.h"
#include "support/settings.h"

namespace vortel::listing {
namespace {

using audit::AppendField;
using audit::Field;
using audit::ForEachPart;

// In the order an area's findings are written.
enum class Kind { Damaged, Missing, Size, Duplicate, Orphan };
constexpr std::string_view kKindNames[] = {"damaged", "missing", "size", "duplicate", "orphan"};
constexpr std::size_t kKinds = 5;

std::string_view KindName(Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

struct Finding {
  Finding(Kind k, std::string f, std::string d)
      : kind(k), file(std::move(f)), detail(std::move(d)) {}
  Kind kind;
  std::string file;                 // as written: UTF-8, escaped
  std::string detail;               // the text form's last column
  std::int64_t catalogueBytes = 0;  // a size finding's
  std::uint64_t diskBytes = 0;
  std::string firstArea;  // a duplicate's, as written
  int number = 0;         // a damaged catalogue's stop
  bool operator<(const Finding& other) const {
    return kind != other.kind ? kind < other.kind : file < other.file;
  }
};

std::string BoardField(std::string_view cp437) { return Field(DecodeCp437(cp437)); }

// One host folder and the areas that keep their files in it.
struct Folder {
  platform::FolderIndex* index = nullptr;
  std::size_t firstArea = 0;       // the orphans are told with it
  std::vector<std::size_t> areas;  // by mark - 1, as far as marks go
  std::set<std::string> missing;   // upper-case names listed and not found
};

struct Area {
  std::string name;  // as written
  Folder* folder = nullptr;
  std::uint8_t mark = 0;
  std::string prefix;  // what the area's path puts before a file's name in its folder
  std::vector<Finding> findings;
};

// The catalogue files themselves are no orphans: they are marked so.
constexpr std::uint8_t kCatalogueMark = platform::FolderIndex::kLastMark;

class AuditRenderer final : public AuditReport {
 public:
  AuditRenderer(platform::ListingStream& out, bool json, const DocumentContext& context,
                unsigned threads)
      : out_(out),
        json_(json),
        threads_(std::max(1u, threads)),
        files_(context.files),
        commandTail_(context.commandTail) {
    out_.MarkTextAsUtf8(json ? platform::DocumentSyntax::Json : platform::DocumentSyntax::Text);
  }

  void Preamble(const ClockReading& clock) override {
    generated_ = IsoDateTime(clock);
    MarkCatalogue("FILEDIR.SL2");
  }
  void HeaderLine(std::string_view /*line*/) override {}

  void AreaBegun(const searchlight::DirectoryEntry& directory,
                 std::string_view catalogueFileName) override {
    TakePending();
    MarkCatalogue(catalogueFileName);
    Area area;
    area.name = BoardField(directory.name);
    const std::string& path = directory.path;
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
    const std::string dosFolder =
        cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    area.prefix = path.substr(dosFolder.size());
    platform::FolderIndex* index = files_.IndexFor(dosFolder);
    if (index != nullptr) {
      Folder& folder = folders_[index->folder()];
      if (folder.index == nullptr) {
        folder.index = index;
        folder.firstArea = areas_.size();
      }
      folder.areas.push_back(areas_.size());
      area.folder = &folder;
      area.mark =
          static_cast<std::uint8_t>(std::min<std::size_t>(folder.areas.size(), kCatalogueMark - 1));
    }
    areas_.push_back(std::move(area));
  }

  void SectionHeader(const searchlight::DirectoryEntry& /*directory*/) override {}

  // The file is looked up later, with the rest of its area's: the look-ups
  // and the sizes are asked for on threads, and the claims are then made in
  // the order the files came.
  void FileEntry(const searchlight::FileRecord& file, double /*sizeKb*/) override {
    Listed listed;
    const std::string_view name = file.fileName();
    listed.length = static_cast<std::uint8_t>(std::min(name.size(), sizeof listed.name));
    std::copy_n(name.data(), listed.length, listed.name);
    listed.units = file.fileSize();
    pending_.push_back(listed);
  }

  void DirectoryTotals(std::int32_t /*fileCount*/, double /*totalKb*/) override {}

  void AreaPassedOver(const PassedOverArea& passed, const ListingTotals& totals) override {
    Finding damaged(Kind::Damaged, std::string(), Field(DecodeCp437(passed.message)));
    damaged.number = passed.number;
    areas_.back().findings.push_back(std::move(damaged));
    ListingRenderer::AreaPassedOver(passed, totals);
  }

  void MessageLine(std::string_view /*line*/) override {}

  void GrandTotal(std::int32_t /*fileCount*/, double /*totalKb*/) override { Write(); }

  // A run that stops still tells what it found so far.
  void Incomplete(const RunStop& /*stop*/, const ListingTotals& /*totals*/) override {
    if (!written_) Write();
  }

  std::uint64_t FindingCount() const override { return findingCount_; }

 private:
  // A file of the area being read, as its catalogue lists it, and what its
  // folder holds for it.
  struct Listed {
    char name[12];
    std::uint8_t length = 0;
    bool sized = false;
    std::int32_t units = 0;
    std::uint32_t entry = platform::FolderIndex::kNoEntry;
    std::uint64_t diskBytes = 0;
    std::string_view Name() const { return {name, length}; }
  };

  // Looks up the files listed in the area last begun, then claims them.
  void TakePending() {
    if (pending_.empty()) return;
    Area& area = areas_.back();
    Folder* folder = area.folder;
    if (folder != nullptr) {
      platform::FolderIndex& index = *folder->index;
      index.OpenForSizes();
      ForEachPart(threads_, pending_.size(), [&](std::size_t from, std::size_t to) {
        std::string joined;
        for (std::size_t i = from; i < to; ++i) {
          Listed& listed = pending_[i];
          if (area.prefix.empty()) {
            listed.entry = index.EntryFor(listed.Name());
          } else {
            joined.assign(area.prefix).append(listed.Name());
            listed.entry = index.EntryFor(joined);
          }
          if (listed.entry != platform::FolderIndex::kNoEntry) {
            listed.sized = index.SizeOf(listed.entry, listed.diskBytes);
          }
        }
      });
    }
    for (const Listed& listed : pending_) Claim(area, listed);
    pending_.clear();
  }

  void Claim(Area& area, const Listed& listed) {
    auto add = [&](Kind kind) -> Finding& {
      area.findings.emplace_back(kind, BoardField(listed.Name()), std::string());
      return area.findings.back();
    };
    Folder* folder = area.folder;
    if (listed.entry == platform::FolderIndex::kNoEntry) {
      // A name listed twice and not there is one file missing, listed twice.
      if (folder != nullptr && !folder->missing.insert(UpperAscii(listed.Name())).second) {
        add(Kind::Duplicate).detail = "listed twice, and not on disk";
      } else {
        add(Kind::Missing);
      }
      return;
    }
    const std::uint8_t mark = folder->index->MarkOf(listed.entry);
    if (mark != 0 && mark != kCatalogueMark) {
      Finding& found = add(Kind::Duplicate);
      found.firstArea = areas_[folder->areas[mark - 1]].name;
      found.detail = "also listed in " + found.firstArea;
      return;
    }
    if (mark == 0) folder->index->SetMark(listed.entry, area.mark);
    if (!listed.sized || searchlight::StoredSizeMatches(listed.units, listed.diskBytes)) return;
    Finding& found = add(Kind::Size);
    found.catalogueBytes = searchlight::SizeInBytes(listed.units);
    found.diskBytes = listed.diskBytes;
    found.detail = "catalogue " + std::to_string(found.catalogueBytes) + " bytes, disk " +
                   std::to_string(listed.diskBytes) + " bytes";
  }

  static std::string UpperAscii(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
  }

  void MarkCatalogue(std::string_view name) {
    const std::size_t cut = name.find_last_of("\\/");
    const std::string_view dosFolder =
        cut == std::string_view::npos ? std::string_view() : name.substr(0, cut + 1);
    platform::FolderIndex* index = files_.IndexFor(dosFolder);
    if (index == nullptr) return;
    const std::uint32_t entry = index->EntryFor(name.substr(dosFolder.size()));
    if (entry != platform::FolderIndex::kNoEntry) index->SetMark(entry, kCatalogueMark);
  }

  // Every finding, area by area; the orphans of a folder with its first area.
  void Write() {
    TakePending();
    written_ = true;
    std::uint64_t totals[kKinds] = {};
    std::string text;
    if (json_) {
      text = "{\n  ";
      AppendJsonHead(text, generated_, commandTail_, ",\n  ");
      text += ",\n  \"findings\": [";
    } else {
      text = "finding\tarea\tfile\tdetail\n";
    }
    bool first = true;
    auto put = [&](const Area& area, const Finding& finding) {
      ++totals[static_cast<std::size_t>(finding.kind)];
      if (!json_) {
        text += KindName(finding.kind);
        text += '\t';
        text += area.name;
        text += '\t';
        text += finding.file;
        text += '\t';
        text += finding.detail;
        text += '\n';
      } else {
        text += first ? "\n    {\"finding\": \"" : ",\n    {\"finding\": \"";
        text += KindName(finding.kind);
        text += "\", \"area\": ";
        AppendJsonString(text, area.name);
        if (finding.kind == Kind::Damaged) {
          text += ", \"message\": ";
          AppendJsonString(text, finding.detail);
          text += ", \"number\": " + std::to_string(finding.number);
        } else {
          text += ", \"file\": ";
          AppendJsonString(text, finding.file);
        }
        if (finding.kind == Kind::Size) {
          text += ", \"catalogueBytes\": " + std::to_string(finding.catalogueBytes);
          text += ", \"diskBytes\": " + std::to_string(finding.diskBytes);
        } else if (finding.kind == Kind::Duplicate && !finding.firstArea.empty()) {
          text += ", \"firstArea\": ";
          AppendJsonString(text, finding.firstArea);
        }
        text += '}';
      }
      first = false;
      if (text.size() >= 1 << 16) {
        out_.Write(text);
        text.clear();
      }
    };
    for (std::size_t a = 0; a < areas_.size(); ++a) {
      Area& area = areas_[a];
      std::sort(area.findings.begin(), area.findings.end());
      for (const Finding& finding : area.findings) put(area, finding);
      if (area.folder == nullptr || area.folder->firstArea != a) continue;
      // The orphans in byte order of their names, whatever order the
      // folder was read in.
      const std::vector<std::string_view> orphans = audit::Orphans(*area.folder->index, threads_);
      totals[static_cast<std::size_t>(Kind::Orphan)] += orphans.size();
      // Written straight from the index: a board may have a million of them.
      std::string field;
      for (const std::string_view name : orphans) {
        if (json_) {
          text += first ? "\n    {\"finding\": \"orphan\", \"area\": "
                        : ",\n    {\"finding\": \"orphan\", \"area\": ";
          AppendJsonString(text, area.name);
          text += ", \"file\": ";
          field.clear();
          AppendField(field, name);
          AppendJsonString(text, field);
          text += '}';
        } else {
          text += "orphan\t";
          text += area.name;
          text += '\t';
          AppendField(text, name);
          text += "\t\n";
        }
        first = false;
        if (text.size() >= 1 << 16) {
          out_.Write(text);
          text.clear();
        }
      }
    }
    for (const std::uint64_t n : totals) findingCount_ += n;
    if (json_) {
      text += first ? "],\n  \"totals\": {" : "\n  ],\n  \"totals\": {";
      for (std::size_t k = 0; k < kKinds; ++k) {
        text += k == 0 ? "\"" : ", \"";
        text += kKindNames[k];
        text += "\": " + std::to_string(totals[k]);
      }
      text += "},\n  \"clean\": ";
      text += findingCount_ == 0 ? "true\n}\n" : "false\n}\n";
    } else {
      for (std::size_t k = 0; k < kKinds; ++k) {
        text += "total\t\t";
        text += kKindNames[k];
        text += '\t' + std::to_string(totals[k]) + '\n';
      }
    }
    out_.Write(text);
  }

  platform::ListingStream& out_;
  const bool json_;
  const unsigned threads_;
  platform::NameFinder& files_;
  const std::string commandTail_;
  std::string generated_;
  std::vector<Area> areas_;
  std::vector<Listed> pending_;
  std::map<std::string, Folder> folders_;  // by host folder; the areas point into it
  std::uint64_t findingCount_ = 0;
  bool written_ = false;
};

}  // namespace

std::unique_ptr<AuditReport> MakeAuditRenderer(platform::ListingStream& out, bool json,
                                               const DocumentContext& context, unsigned threads) {
  return std::make_unique<AuditRenderer>(out, json, context, threads);
}

}  // namespace vortel::listing
