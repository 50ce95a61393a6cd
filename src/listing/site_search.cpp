/*
 * Turns a walk over areas and files into script files that each call vortelSearch with a piece of
 * a search index. EnterArea comes before the files of its area, since Add stamps each record with
 * the current area number. Add writes the record into the open chunk and notes its words, and a
 * full chunk goes to disk at once. Finish comes last: it flushes the partial chunk, groups the
 * postings by word, writes the sorted shards and then the manifest that ties them together.
 */
#include "listing/site_search.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "listing/document_text.h"
#include "searchlight/record_rules.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

// FNV-1a, with the high bits folded into the low ones at the end, because the low bits choose the
// slot and the high half is the tag.
std::uint64_t HashOf(std::string_view word) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return hash ^ (hash >> 31);
}

template <class Number>
void AppendNumber(std::string& out, Number n) {
  // The longest 64-bit integer takes 20 characters, so to_chars cannot run out of room here.
  char digits[24];
  out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr -
                                              digits));
}

// A code page 437 text as a JSON string, decoded and escaped in one pass.
void AppendText(std::string& out, std::string_view cp437) { AppendJsonCp437(out, cp437); }

}  // namespace

// The number of slots must stay a power of two, because Intern masks the hash instead of dividing;
// growth by doubling keeps it so.
SiteSearch::SiteSearch(platform::FileSystem& files, std::string folder, std::string_view mark)
    : files_(files), folder_(std::move(folder)), mark_(mark), slots_(1024, 0) {}

// An area's place in this list is the number its records carry: area_ starts at -1, so the first
// area is 0.
void SiteSearch::EnterArea(std::string_view name, std::string_view description,
                           std::string_view pageStem) {
  ++area_;
  areas_ += areas_.empty() ? "[" : ",[";
  AppendText(areas_, name);
  areas_ += ',';
  AppendText(areas_, description);
  areas_ += ',';
  AppendJsonString(areas_, pageStem);
  areas_ += ']';
}

// Gives the word's number, adding it if new, or UINT32_MAX if it is not taken. Probing ends at a
// free slot, and there is one since the table is at most half full.
std::uint32_t SiteSearch::Intern(std::string_view word) {
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::size_t mask = slots_.size() - 1;
  const std::uint64_t hash = HashOf(word);
  const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
  std::size_t slot = hash & mask;
  // A slot holds the hash's high half beside the word's number, so that a
  // question reads only the words of its own hash.
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if ((slots_[slot] & 0xFFFFFFFF00000000ull) != tag) continue;
    const auto n = static_cast<std::uint32_t>((slots_[slot] & 0xFFFFFFFFu) - 1);
    if (Text(table_[n]) == word) return n;
  }
  // Tested only after the search, so known words are still found at the limit. The length must fit
  // Word's one byte.
  if (table_.size() >= kMostWords || word.size() > UINT8_MAX ||
      words_.size() + word.size() >= UINT32_MAX)
    return kNone;
  table_.push_back(
      {static_cast<std::uint32_t>(words_.size()), static_cast<std::uint8_t>(word.size()), 0});
  seen_.push_back(0);
  words_.append(word);
  // The size after the push is the word's number plus one, so a used slot is never 0: the first
  // word stores 1.
  slots_[slot] = tag | table_.size();
  // Kept at most half full.
  if (2 * table_.size() > slots_.size()) {
    // With 1024 slots, the 513th word brings the growth to 2048. Slots lack the hash's low half,
    // so each word is hashed again to find its new place.
    std::vector<std::uint64_t> grown(2 * slots_.size(), 0);
    mask = grown.size() - 1;
    for (const std::uint64_t old : slots_) {
      if (old == 0) continue;
      const std::uint64_t h = HashOf(Text(table_[(old & 0xFFFFFFFFu) - 1]));
      std::size_t s = h & mask;
      while (grown[s] != 0) s = (s + 1) & mask;
      grown[s] = old;
    }
    slots_.swap(grown);
  }
  return static_cast<std::uint32_t>(table_.size() - 1);
}

int SiteSearch::Add(const searchlight::FileRecord& file, std::int64_t page) {
  // Records are numbered from 0 across all areas, and postings refer to them by this number.
  const std::uint32_t record = next_++;
  chunk_ += inChunk_ == 0 ? "[" : ",";
  chunk_ += '[';
  AppendNumber(chunk_, static_cast<std::uint64_t>(area_));
  chunk_ += ',';
  AppendNumber(chunk_, static_cast<std::uint64_t>(page));
  chunk_ += ',';
  AppendText(chunk_, file.fileName());
  chunk_ += ',';
  const std::int64_t bytes = searchlight::SizeInBytes(file);
  AppendNumber(chunk_, bytes);
  chunk_ += ",\"";
  // The size for people is the pages' own rule, made here once.
  char human[kMaxHumanSize];
  chunk_.append(human,
                static_cast<std::size_t>(PutHumanSize(human, static_cast<double>(bytes)) - human));
  chunk_ += "\",\"";
  AppendIsoDate(chunk_, file.fileDate());
  chunk_ += "\",";
  AppendText(chunk_, file.description());
  std::string& extended = extended_;
  extended.clear();
  searchlight::ExtendedLines(file).AppendJoined(extended);
  chunk_ += ',';
  AppendText(chunk_, extended);
  chunk_ += ']';
  auto take = [&](std::string_view word) {
    const std::uint32_t n = Intern(word);
    // A word repeated within one file counts once. Comparing with record + 1 lets 0 mean never
    // seen, even for record 0.
    if (n == UINT32_MAX || seen_[n] == record + 1) return;
    seen_[n] = record + 1;
    // The count goes on after the postings stop: a word in 100 files has count 100 and its first
    // 64 records.
    if (table_[n].count++ < kPostingsPerWord)
      postings_.push_back(static_cast<std::uint64_t>(n) << 32 | record);
  };
  ForEachWord(file.fileName(), take);
  ForEachWord(file.description(), take);
  ForEachWord(extended, take);
  if (++inChunk_ == kRecordsPerChunk) return FlushChunk();
  return 0;
}

int SiteSearch::FlushChunk() {
  if (inChunk_ == 0) return 0;
  // Taken from the last record added, so record r is in chunk r / 128: after 128 records it is 127
  // / 128 = 0, and a rest ending at record 129 makes chunk 1.
  const std::size_t number = (next_ - 1) / kRecordsPerChunk;
  std::string body = "vortelSearch(\"r\"," + std::to_string(number) + "," + chunk_ + "]);\n";
  chunk_.clear();
  inChunk_ = 0;
  return WriteFile("search-r" + std::to_string(number) + ".js", body);
}

int SiteSearch::WriteFile(const std::string& name, const std::string& body) {
  platform::ListingStream out(files_);
  out.MarkTextAsUtf8(platform::DocumentSyntax::Json);
  int err = out.OpenInFolder(folder_, name, mark_);
  if (err == 0) {
    out.Write(mark_);
    out.Write(body);
    err = out.Close();
  }
  if (err != 0) failed_ = folder_ + "/" + name;
  return err;
}

int SiteSearch::Finish() {
  if (int err = FlushChunk(); err != 0) return err;
  // The word number is the high half, so this groups postings by word, with records ascending in
  // each group.
  std::sort(postings_.begin(), postings_.end());
  std::vector<std::uint32_t> first(table_.size() + 1, 0);  // each word's postings start
  // Counted one place up, so that the running sum gives starts: words with 2 and 3 postings make
  // 0, 2, 3 and then 0, 2, 5. Word n's postings run from first[n] up to first[n + 1].
  for (const std::uint64_t p : postings_) ++first[(p >> 32) + 1];
  for (std::size_t n = 1; n < first.size(); ++n) first[n] += first[n - 1];
  std::vector<std::uint32_t> order(table_.size());
  for (std::uint32_t n = 0; n < order.size(); ++n) order[n] = n;
  std::sort(order.begin(), order.end(),
            [this](std::uint32_t a, std::uint32_t b) { return Text(table_[a]) < Text(table_[b]); });
  std::string shard;
  std::string starts;  // the first word of each shard
  std::size_t shards = 0;
  auto flush = [&]() {
    if (shard.empty()) return 0;
    const std::string body = "vortelSearch(\"w\"," + std::to_string(shards) + "," + shard + "]);\n";
    shard.clear();
    return WriteFile("search-w" + std::to_string(shards++) + ".js", body);
  };
  for (const std::uint32_t n : order) {
    if (shard.empty()) {
      starts += starts.empty() ? "" : ",";
      AppendJsonString(starts, Text(table_[n]));
      shard += '[';  // shard is empty here
    } else {
      shard += ',';
    }
    shard += "[\"";
    shard.append(Text(table_[n]));  // letters and digits only
    shard += "\",";
    AppendNumber(shard, table_[n].count);
    shard += ",[";
    for (std::uint32_t p = first[n]; p < first[n + 1]; ++p) {
      if (p > first[n]) shard += ',';
      AppendNumber(shard, postings_[p] & 0xFFFFFFFFu);
    }
    shard += "]]";
    // Checked after a whole word, so no word is split between shards and a shard may pass the
    // limit by part of one entry.
    if (shard.size() >= kShardBytes) {
      if (int err = flush(); err != 0) return err;
    }
  }
  if (int err = flush(); err != 0) return err;
  std::string manifest =
      "vortelSearch(\"m\",0,{\"version\":1,\"records\":" + std::to_string(next_) +
      ",\"chunk\":" + std::to_string(kRecordsPerChunk) +
      ",\"postings\":" + std::to_string(kPostingsPerWord) + ",\"areas\":[" + areas_ +
      "],\"shards\":[" + starts + "]});\n";
  // Written only once every chunk and shard has been written without error.
  return WriteFile("search.js", manifest);
}

}  // namespace vortel::listing
