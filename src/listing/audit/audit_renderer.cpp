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

#include "listing/audit/audit_parts.h"
#include "listing/documents/document_parts.h"
#include "listing/documents/document_text.h"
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
enum class Kind { Damaged, Missing, Size, Duplicate, Orphan, Link, Unknown };
constexpr std::string_view kKindNames[] = {"damaged", "missing", "size",   "duplicate",
                                           "orphan",  "link",    "unknown"};
constexpr std::size_t kKinds = 7;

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
  std::string target;     // where a link leads, as written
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
  bool damagedArea = false;        // a catalogue of it could not be read to its end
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
    if (pending_.size() == kBatch) TakePending();
  }

  void DirectoryTotals(std::int32_t /*fileCount*/, double /*totalKb*/) override {}

  void AreaPassedOver(const PassedOverArea& passed, const ListingTotals& totals) override {
    Finding damaged(Kind::Damaged, std::string(), Field(DecodeCp437(passed.message)));
    damaged.number = passed.number;
    areas_.back().findings.push_back(std::move(damaged));
    if (areas_.back().folder != nullptr) areas_.back().folder->damagedArea = true;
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
        const platform::FolderIndex::Sizes sizes(index);
        std::string joined;
        for (std::size_t i = from; i < to; ++i) {
          Listed& listed = pending_[i];
          if (area.prefix.empty()) {
            if (i + kAhead < to) index.PrefetchFor(pending_[i + kAhead].Name());
            listed.entry = index.EntryFor(listed.Name());
          } else {
            joined.assign(area.prefix).append(listed.Name());
            listed.entry = index.EntryFor(joined);
          }
          if (listed.entry != platform::FolderIndex::kNoEntry) {
            listed.sized = sizes.SizeOf(listed.entry, listed.diskBytes);
          }
        }
      });
    }
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      // Each claim reads its entry's mark, far in the index from the last.
      if (folder != nullptr && i + kAhead < pending_.size() &&
          pending_[i + kAhead].entry != platform::FolderIndex::kNoEntry) {
        folder->index->PrefetchEntry(pending_[i + kAhead].entry);
      }
      Claim(area, pending_[i]);
    }
    pending_.clear();
  }

  // How far ahead a run of look-ups asks for what it will read.
  static constexpr std::size_t kAhead = 8;
  // An area's files are looked up in batches of this many, which bounds
  // what is held for them.
  static constexpr std::size_t kBatch = 1 << 15;

  void Claim(Area& area, const Listed& listed) {
    auto add = [&](Kind kind) -> Finding& {
      area.findings.emplace_back(kind, BoardField(listed.Name()), std::string());
      return area.findings.back();
    };
    Folder* folder = area.folder;
    if (listed.entry == platform::FolderIndex::kNoEntry) {
      if (folder == nullptr) {
        add(Kind::Unknown).detail = "its folder is on no drive of this host";
        return;
      }
      platform::FolderIndex& index = *folder->index;
      // A link out of the board is told as what it is, never followed.
      if (const std::uint32_t link = index.LinkOutFor(listed.Name());
          link != platform::FolderIndex::kNoEntry) {
        if (index.MarkOf(link) == 0) index.SetMark(link, area.mark);
        Finding& found = add(Kind::Link);
        found.target = Field(index.LinkTarget(link));
        found.detail = "leads out of the board, to " + found.target + "; not followed";
        return;
      }
      if (!index.whole()) {
        add(Kind::Unknown).detail =
            index.outside() ? "its folder lies outside the board" : "its folder could not be read";
        return;
      }
      // A name listed twice and not there is one file missing, listed twice.
      if (!folder->missing.insert(UpperAscii(listed.Name())).second) {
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

  // What a folder tells beside its areas' own findings, with its first area.
  struct FolderRows {
    const platform::FolderIndex* index = nullptr;
    std::vector<std::uint32_t> orphans;  // the index's entries, in byte order of their names
    std::vector<Finding> findings;       // links out no catalogue lists, unknown files
  };

  FolderRows RowsOfFolder(const Folder& folder) const {
    FolderRows rows;
    const platform::FolderIndex& index = *folder.index;
    rows.index = &index;
    // The links out of the board that no catalogue lists, by name.
    index.ForEachLinkOut([&](std::uint32_t entry) {
      if (index.MarkOf(entry) != 0) return;
      Finding& found =
          rows.findings.emplace_back(Kind::Link, Field(index.NameOf(entry)), std::string());
      found.target = Field(index.LinkTarget(entry));
      found.detail = "not listed; leads out of the board, to " + found.target + "; not followed";
    });
    // A folder not read to its end has no orphans to tell; one a damaged
    // catalogue keeps files in may hold what that catalogue lists.
    if (index.whole()) rows.orphans = audit::Orphans(index, threads_);
    if (folder.damagedArea) {
      for (const std::uint32_t entry : rows.orphans) {
        rows.findings.emplace_back(Kind::Unknown, Field(index.NameOf(entry)),
                                   "not listed by the catalogues read; a damaged one of "
                                   "this folder may list it");
      }
      rows.orphans.clear();
    }
    std::sort(rows.findings.begin(), rows.findings.end());
    return rows;
  }

  // The columns a terminal is shown, each as wide as its widest field, so
  // that the table reads as one; 0 where the fields are tab-separated.
  struct Widths {
    std::size_t kind = 0, area = 0, file = 0;
  };

  // Characters, not bytes: the fields are UTF-8 with every control escaped.
  static std::size_t Columns(std::string_view field) {
    std::size_t columns = 0;
    for (const char c : field) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return columns;
  }

  // One line of the text form: tab-separated, or in columns for a terminal.
  static void PutRow(std::string& text, const Widths& widths, std::string_view kind,
                     std::string_view area, std::string_view file, std::string_view detail) {
    if (widths.kind == 0) {
      text.append(kind).append(1, '\t').append(area).append(1, '\t').append(file);
      text.append(1, '\t').append(detail).append(1, '\n');
      return;
    }
    auto column = [&text](std::string_view field, std::size_t width) {
      text.append(field);
      text.append(width + 2 - std::min(width, Columns(field)), ' ');
    };
    column(kind, widths.kind);
    column(area, widths.area);
    if (detail.empty()) {
      text.append(file);
    } else {
      column(file, widths.file);
      text.append(detail);
    }
    text += '\n';
  }

  Widths MeasureColumns(const std::vector<FolderRows>& rows) const {
    Widths widths{Columns("finding"), Columns("area"), Columns("file")};
    for (const std::string_view name : kKindNames) {
      widths.kind = std::max(widths.kind, name.size());
      widths.file = std::max(widths.file, name.size());  // a total's kind
    }
    widths.kind = std::max(widths.kind, Columns("total"));
    auto take = [&widths](const Area& area, const Finding& finding) {
      widths.area = std::max(widths.area, Columns(area.name));
      widths.file = std::max(widths.file, Columns(finding.file));
    };
    std::string field;
    for (std::size_t a = 0; a < areas_.size(); ++a) {
      const Area& area = areas_[a];
      widths.area = std::max(widths.area, Columns(area.name));
      for (const Finding& finding : area.findings) take(area, finding);
      for (const Finding& finding : rows[a].findings) take(area, finding);
      for (const std::uint32_t entry : rows[a].orphans) {
        field.clear();
        AppendField(field, rows[a].index->NameOf(entry));
        widths.file = std::max(widths.file, Columns(field));
      }
    }
    return widths;
  }

  // Every finding, area by area; the orphans of a folder with its first area.
  void Write() {
    TakePending();
    written_ = true;
    std::uint64_t totals[kKinds] = {};
    std::vector<FolderRows> rows(areas_.size());
    for (std::size_t a = 0; a < areas_.size(); ++a) {
      Area& area = areas_[a];
      std::sort(area.findings.begin(), area.findings.end());
      if (area.folder != nullptr && area.folder->firstArea == a)
        rows[a] = RowsOfFolder(*area.folder);
    }
    const Widths widths = !json_ && out_.IsTerminal() ? MeasureColumns(rows) : Widths{};
    std::string text;
    if (json_) {
      text = "{\n  ";
      AppendJsonHead(text, generated_, commandTail_, ",\n  ");
      text += ",\n  \"findings\": [";
    } else {
      PutRow(text, widths, "finding", "area", "file", "detail");
    }
    bool first = true;
    auto put = [&](const Area& area, const Finding& finding) {
      ++totals[static_cast<std::size_t>(finding.kind)];
      if (!json_) {
        PutRow(text, widths, KindName(finding.kind), area.name, finding.file, finding.detail);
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
        } else if (finding.kind == Kind::Link) {
          text += ", \"target\": ";
          AppendJsonString(text, finding.target);
        } else if (finding.kind == Kind::Unknown) {
          text += ", \"reason\": ";
          AppendJsonString(text, finding.detail);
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
      const Area& area = areas_[a];
      for (const Finding& finding : area.findings) put(area, finding);
      totals[static_cast<std::size_t>(Kind::Orphan)] += rows[a].orphans.size();
      // Written straight from the index: a board may have a million of them.
      std::string field;
      const std::vector<std::uint32_t>& orphans = rows[a].orphans;
      for (std::size_t i = 0; i < orphans.size(); ++i) {
        // In byte order the names lie all over the index.
        if (i + kAhead < orphans.size()) rows[a].index->PrefetchEntry(orphans[i + kAhead]);
        field.clear();
        AppendField(field, rows[a].index->NameOf(orphans[i]));
        if (json_) {
          text += first ? "\n    {\"finding\": \"orphan\", \"area\": "
                        : ",\n    {\"finding\": \"orphan\", \"area\": ";
          AppendJsonString(text, area.name);
          text += ", \"file\": ";
          AppendJsonString(text, field);
          text += '}';
        } else {
          PutRow(text, widths, "orphan", area.name, field, "");
        }
        first = false;
        if (text.size() >= 1 << 16) {
          out_.Write(text);
          text.clear();
        }
      }
      for (const Finding& finding : rows[a].findings) put(area, finding);
      rows[a] = FolderRows{};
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
        PutRow(text, widths, "total", "", kKindNames[k], std::to_string(totals[k]));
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
