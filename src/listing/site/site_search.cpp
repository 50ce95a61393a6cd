#include "listing/site/site_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <utility>

#include "listing/documents/document_text.h"
#include "searchlight/record_rules.h"
#include "support/text.h"

namespace vortel::listing {
namespace {

std::uint64_t HashOf(std::string_view word) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return hash ^ (hash >> 31);
}

template <class Number>
void AppendNumber(std::string& out, Number n) {
  char digits[24];
  out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr -
                                              digits));
}

// A code page 437 text as a JSON string, decoded and escaped in one pass.
void AppendText(std::string& out, std::string_view cp437) { AppendJsonCp437(out, cp437); }

// The letters of bytes 0x80 to 0xFF, folded; "" for the signs, boxes and
// numbers that are no digits (½, ¼, ²), which part words. Capitals fold
// to their small letters, µ (U+00B5) to μ (U+03BC) and ß stays itself, as
// simple case folding has it; ª, º and ⁿ are letters without case.
constexpr std::array<std::string_view, 128> kHighLetters = {
    "ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "ä", "å",  // 0x80
    "é", "æ", "æ", "ô", "ö", "ò", "û", "ù", "ÿ", "ö", "ü", "",  "",  "",  "",  "ƒ",  // 0x90
    "á", "í", "ó", "ú", "ñ", "ñ", "ª", "º", "",  "",  "",  "",  "",  "",  "",  "",   // 0xA0
    "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // 0xB0
    "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // 0xC0
    "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // 0xD0
    "α", "ß", "γ", "π", "σ", "σ", "μ", "τ", "φ", "θ", "ω", "δ", "",  "φ", "ε", "",   // 0xE0
    "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "ⁿ", "",  "",  "",   // 0xF0
};

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::size_t NumberLength(std::uint64_t n) {
  std::size_t length = 1;
  while (n >= 32) {
    n >>= 5;
    ++length;
  }
  return length;
}

// Five bits a character, the highest first; each but the last carries 32.
void AppendVarint(std::string& out, std::uint64_t n) {
  const std::size_t length = NumberLength(n);
  for (std::size_t k = length; k-- > 0;) out += kAlphabet[((n >> (5 * k)) & 31) | (k > 0 ? 32 : 0)];
}

}  // namespace

std::string_view SiteSearch::WordPart(unsigned char byte) {
  static constexpr std::array<char, 128> kAscii = [] {
    std::array<char, 128> a{};
    for (int c = '0'; c <= '9'; ++c) a[c] = static_cast<char>(c);
    for (int c = 'a'; c <= 'z'; ++c) a[c] = static_cast<char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) a[c] = static_cast<char>(c - 'A' + 'a');
    return a;
  }();
  if (byte >= 0x80) return kHighLetters[byte - 0x80];
  return kAscii[byte] != 0 ? std::string_view(&kAscii[byte], 1) : std::string_view();
}

void SiteSearch::AppendPostings(std::string& out, const std::uint32_t* files, std::size_t count,
                                std::uint32_t records) {
  // The files as rising gaps ("+"), the files without it as rising gaps
  // ("-"), or a bitmap from the first file to the last ("*", its start,
  // six files a character): whichever is shortest.
  std::size_t gaps = 1;
  for (std::size_t i = 0; i < count; ++i)
    gaps += NumberLength(i == 0 ? files[0] : files[i] - files[i - 1]);
  std::size_t bitmap = SIZE_MAX;
  if (count > 0) bitmap = 1 + NumberLength(files[0]) + (files[count - 1] - files[0]) / 6 + 1;
  std::size_t without = SIZE_MAX;
  if (2 * count >= records) {
    without = 1;
    std::uint64_t last = 0;
    bool any = false;
    std::size_t i = 0;
    for (std::uint32_t r = 0; r < records; ++r) {
      if (i < count && files[i] == r) {
        ++i;
        continue;
      }
      without += NumberLength(any ? r - last : r);
      last = r;
      any = true;
    }
  }
  if (gaps <= bitmap && gaps <= without) {
    out += '+';
    for (std::size_t i = 0; i < count; ++i)
      AppendVarint(out, i == 0 ? files[0] : files[i] - files[i - 1]);
  } else if (without <= bitmap) {
    out += '-';
    std::uint64_t last = 0;
    bool any = false;
    std::size_t i = 0;
    for (std::uint32_t r = 0; r < records; ++r) {
      if (i < count && files[i] == r) {
        ++i;
        continue;
      }
      AppendVarint(out, any ? r - last : r);
      last = r;
      any = true;
    }
  } else {
    out += '*';
    AppendVarint(out, files[0]);
    const std::uint32_t start = files[0];
    unsigned bits = 0;
    std::uint64_t at = 0;  // the character being made: files start + 6 at to start + 6 at + 5
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t place = files[i] - start;
      while (place / 6 > at) {
        out += kAlphabet[bits];
        bits = 0;
        ++at;
      }
      bits |= 1u << (place % 6);
    }
    out += kAlphabet[bits];
  }
}

SiteSearch::SiteSearch(platform::FileSystem& files, std::string folder, std::string_view mark)
    : files_(files), folder_(std::move(folder)), mark_(mark), slots_(1024, 0) {}

void SiteSearch::EnterArea(std::string_view name, std::string_view description,
                           std::string_view pageStem, std::string_view permalink) {
  ++area_;
  areas_ += areas_.empty() ? "[" : ",[";
  AppendText(areas_, name);
  areas_ += ',';
  AppendText(areas_, description);
  areas_ += ',';
  AppendJsonString(areas_, pageStem);
  areas_ += ',';
  AppendJsonString(areas_, permalink);
  areas_ += ']';
}

std::uint32_t SiteSearch::Intern(std::string_view word, std::uint64_t hash) {
  std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = hash & 0xFFFFFFFF00000000ull;
  std::size_t slot = (hash >> 32) & mask;
  // A slot holds the hash's high half, which places it too, beside the
  // word's number: a question reads only the words of its own hash, and
  // the table grows without reading a word.
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if ((slots_[slot] & 0xFFFFFFFF00000000ull) != tag) continue;
    const auto n = static_cast<std::uint32_t>((slots_[slot] & 0xFFFFFFFFu) - 1);
    if (Text(table_[n]) == word) return n;
  }
  table_.push_back({words_.size(), static_cast<std::uint32_t>(word.size()), 0});
  seen_.push_back(0);
  words_.append(word);
  slots_[slot] = tag | table_.size();
  // Kept at most half full.
  if (2 * table_.size() > slots_.size()) {
    std::vector<std::uint64_t> grown(2 * slots_.size(), 0);
    mask = grown.size() - 1;
    for (const std::uint64_t old : slots_) {
      if (old == 0) continue;
      std::size_t s = (old >> 32) & mask;
      while (grown[s] != 0) s = (s + 1) & mask;
      grown[s] = old;
    }
    slots_.swap(grown);
  }
  return static_cast<std::uint32_t>(table_.size() - 1);
}

platform::HostStatus SiteSearch::Add(const searchlight::FileRecord& file, std::int64_t page,
                                     std::string_view rowId) {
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
  chunk_ += ",[";
  bool firstLine = true;
  for (const std::string_view line : searchlight::ExtendedLines(file)) {
    if (!firstLine) chunk_ += ',';
    firstLine = false;
    AppendText(chunk_, line);
  }
  chunk_ += ']';
  if (!rowId.empty()) {
    chunk_ += ',';
    AppendJsonString(chunk_, rowId);
  }
  chunk_ += ']';
  // The record's words are hashed first and their slots asked for, so
  // that the look-ups of a table far larger than the caches overlap.
  recordWords_.clear();
  recordWordsAt_.clear();
  auto gather = [&](std::string_view word) {
    const std::uint64_t hash = HashOf(word);
    __builtin_prefetch(&slots_[(hash >> 32) & (slots_.size() - 1)]);
    recordWordsAt_.push_back({hash, recordWords_.size(), word.size()});
    recordWords_.append(word);
  };
  ForEachWord(file.fileName(), gather);
  ForEachWord(file.description(), gather);
  // Each line on its own: a word never runs from one line into the next.
  ForEachWord(file.extendedLine1(), gather);
  ForEachWord(file.extendedLine2(), gather);
  for (const RecordWord& w : recordWordsAt_) {
    const std::uint32_t n = Intern(std::string_view(recordWords_).substr(w.at, w.length), w.hash);
    if (seen_[n] == record + 1) continue;
    seen_[n] = record + 1;
    ++table_[n].count;
    held_.push_back(n);
  }
  ends_.push_back(held_.size());
  if (++inChunk_ == kRecordsPerChunk) return FlushChunk();
  return {};
}

platform::HostStatus SiteSearch::FlushChunk() {
  if (inChunk_ == 0) return {};
  const std::size_t number = (next_ - 1) / kRecordsPerChunk;
  std::string body = "vortelSearch(\"r\"," + std::to_string(number) + "," + chunk_ + "]);\n";
  chunk_.clear();
  inChunk_ = 0;
  return WriteIndexFile('r', number, body);
}

platform::HostStatus SiteSearch::WriteIndexFile(char kind, std::size_t number,
                                                const std::string& body) {
  // Files of a kind are numbered from 0 and written in that order, so a
  // subfolder is made with its first file.
  const std::string sub = kind + std::to_string(number / kFilesPerFolder);
  const std::string folder = folder_ + "/" + sub;
  if (number % kFilesPerFolder == 0) {
    if (platform::HostStatus status = files_.MakeFreshFolder(folder); !status.ok()) {
      failed_ = folder;
      return status;
    }
  }
  return WriteFile(folder, "search-" + std::string(1, kind) + std::to_string(number) + ".js", body);
}

platform::HostStatus SiteSearch::WriteFile(const std::string& folder, const std::string& name,
                                           const std::string& body) {
  platform::ListingStream out(files_, files_);
  out.MarkTextAsUtf8(platform::DocumentSyntax::Json);
  platform::HostStatus status = out.OpenInFolder(folder, name, mark_);
  if (status.ok()) {
    out.Write(mark_);
    out.Write(body);
    status = out.Close();
  }
  if (!status.ok()) failed_ = folder + "/" + name;
  return status;
}

platform::HostStatus SiteSearch::Finish() {
  if (platform::HostStatus status = FlushChunk(); !status.ok()) return status;
  // Each word's files, word after word: a counting sort of the records'
  // words, which keeps each word's files in record order.
  std::vector<std::uint64_t> first(table_.size() + 1, 0);
  for (std::size_t n = 0; n < table_.size(); ++n) first[n + 1] = first[n] + table_[n].count;
  std::vector<std::uint32_t> files(held_.size());
  {
    std::vector<std::uint64_t> fill(first.begin(), first.end() - 1);
    std::uint64_t k = 0;
    for (std::uint32_t r = 0; r < next_; ++r)
      for (; k < ends_[r]; ++k) files[fill[held_[k]]++] = r;
  }
  std::vector<std::uint32_t>().swap(held_);
  std::vector<std::uint64_t>().swap(ends_);
  std::vector<std::uint32_t>().swap(seen_);
  std::vector<std::uint64_t>().swap(slots_);

  // The words in byte order, sorted by a key of their first eight bytes;
  // the word store is read only where two keys are equal. No word holds a
  // zero byte, so the zeros that pad a short word's key sort it first, as
  // its bytes do.
  std::vector<std::uint32_t> order(table_.size());
  {
    struct Keyed {
      std::uint64_t key;
      std::uint32_t n;
    };
    std::vector<Keyed> keyed(table_.size());
    for (std::uint32_t n = 0; n < keyed.size(); ++n) {
      const std::string_view text = Text(table_[n]);
      std::uint64_t key = 0;
      for (std::size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
      keyed[n] = {key, n};
    }
    std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
      if (a.key != b.key) return a.key < b.key;
      const std::string_view x = Text(table_[a.n]);
      const std::string_view y = Text(table_[b.n]);
      return x.substr(std::min<std::size_t>(8, x.size())) <
             y.substr(std::min<std::size_t>(8, y.size()));
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].n;
  }

  // A prefix whose words would take more than kPrefixBytes to fetch (and
  // that more than one word begins with) gets the union of their files:
  // the words from order[from] up to order[to].
  struct Prefix {
    std::string text;
    std::size_t from, to;
  };
  std::vector<Prefix> prefixes;
  struct Open {
    std::size_t length;  // in bytes, at a character's end
    std::uint64_t bytes;
    std::size_t from;
  };
  std::vector<Open> open;
  std::string_view previous;
  auto close = [&](std::size_t keep, std::size_t at) {
    while (!open.empty() && open.back().length > keep) {
      const Open o = open.back();
      open.pop_back();
      if (!open.empty()) open.back().bytes += o.bytes;
      if (o.bytes > kPrefixBytes && at - o.from > 1) {
        prefixes.push_back(
            {std::string(Text(table_[order[o.from]]).substr(0, o.length)), o.from, at});
      }
    }
  };

  std::string shard;
  std::string entry;
  std::string starts;  // the first word of each shard
  std::size_t shards = 0;
  auto flush = [&]() -> platform::HostStatus {
    if (shard.empty()) return {};
    const std::string body = "vortelSearch(\"w\"," + std::to_string(shards) + "," + shard + "]);\n";
    shard.clear();
    return WriteIndexFile('w', shards++, body);
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint32_t n = order[i];
    const std::string_view text = Text(table_[n]);
    std::size_t common = 0;
    while (common < text.size() && common < previous.size() && text[common] == previous[common])
      ++common;
    while (common > 0 && common < text.size() &&
           (static_cast<unsigned char>(text[common]) & 0xC0) == 0x80)
      --common;
    close(common, i);
    for (std::size_t b = common + 1; b <= text.size(); ++b) {
      if (b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) continue;
      open.push_back({b, 0, i});
    }
    previous = text;

    entry = "[\"";
    entry.append(text);  // letters and digits only
    entry += "\",";
    AppendNumber(entry, table_[n].count);
    entry += ",\"";
    AppendPostings(entry, files.data() + first[n], table_[n].count, next_);
    entry += "\"]";
    if (!open.empty()) open.back().bytes += entry.size() + 1;
    // A word whose files fill a shard gets one of its own.
    if (!shard.empty() && shard.size() + entry.size() > kShardBytes) {
      if (platform::HostStatus status = flush(); !status.ok()) return status;
    }
    if (shard.empty()) {
      starts += starts.empty() ? "" : ",";
      starts += '"';
      starts.append(text);
      starts += '"';
      shard += '[';
    } else {
      shard += ',';
    }
    shard += entry;
  }
  close(0, order.size());
  if (platform::HostStatus status = flush(); !status.ok()) return status;

  std::sort(prefixes.begin(), prefixes.end(),
            [](const Prefix& a, const Prefix& b) { return a.text < b.text; });
  std::string named;  // the manifest's list of prefixes
  std::vector<std::uint64_t> bits((next_ + 63) / 64);
  std::vector<std::uint32_t> held;
  for (std::size_t p = 0; p < prefixes.size(); ++p) {
    // The union in a bitmap, read back and cleared only between the
    // lowest file and the highest: a board has thousands of prefixes.
    std::size_t low = bits.size();
    std::size_t high = 0;
    for (std::size_t i = prefixes[p].from; i < prefixes[p].to; ++i) {
      const std::uint32_t n = order[i];
      for (std::uint64_t k = first[n]; k < first[n + 1]; ++k) {
        bits[files[k] / 64] |= std::uint64_t{1} << (files[k] % 64);
        low = std::min<std::size_t>(low, files[k] / 64);
        high = std::max<std::size_t>(high, files[k] / 64);
      }
    }
    held.clear();
    for (std::size_t w = low; w <= high && w < bits.size(); ++w) {
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
        held.push_back(
            static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
      }
      bits[w] = 0;
    }
    std::string body =
        "vortelSearch(\"p\"," + std::to_string(p) + ",[\"" + prefixes[p].text + "\",";
    AppendNumber(body, held.size());
    body += ",\"";
    AppendPostings(body, held.data(), held.size(), next_);
    body += "\"]);\n";
    if (platform::HostStatus status = WriteIndexFile('p', p, body); !status.ok()) return status;
    named += p == 0 ? "\"" : ",\"";
    named += prefixes[p].text;
    named += '"';
  }
  std::string manifest = "vortelSearch(\"m\",0,{\"version\":" + std::to_string(kVersion) +
                         ",\"records\":" + std::to_string(next_) +
                         ",\"chunk\":" + std::to_string(kRecordsPerChunk) +
                         ",\"folder\":" + std::to_string(kFilesPerFolder) + ",\"areas\":[" +
                         areas_ + "],\"shards\":[" + starts + "],\"prefixes\":[" + named + "]});\n";
  return WriteFile(folder_, "search.js", manifest);
}

}  // namespace vortel::listing
