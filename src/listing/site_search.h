// The search index of a site: script files beside its pages that the
// page's script loads with <script> elements, so that a search works over
// HTTP and from file:// alike. docs/site-search.md describes the files.
//
// The records of the files are written as the walk goes, in chunks of
// kRecordsPerChunk; the words, each with its count and the first
// kPostingsPerWord files that hold it, are kept until the end and then
// written in sorted shards of about kShardBytes. Memory grows with the
// number of distinct words (and at most that many postings each), never
// with the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/listing_stream.h"
#include "searchlight/records.h"

namespace vortel::listing {

class SiteSearch {
 public:
  static constexpr std::size_t kRecordsPerChunk = 128;
  static constexpr std::size_t kPostingsPerWord = 64;
  static constexpr std::size_t kShardBytes = std::size_t{32} * 1024;
  // Past this many distinct words no new word is taken; the ones known
  // still count.
  static constexpr std::size_t kMostWords = std::size_t{8} * 1024 * 1024;

  // mark starts every file it writes; folder is the build's.
  SiteSearch(platform::FileSystem& files, std::string folder, std::string_view mark);

  // An area of the listing: its name and description (HTML text), and the
  // first page's name without ".html".
  void EnterArea(std::string_view name, std::string_view description, std::string_view pageStem);
  // A listed file, on page `page` of the area; 0, or the error of a write.
  int Add(const searchlight::FileRecord& file, std::int64_t page);
  // The word shards and the manifest, search.js; 0, or the error.
  int Finish();
  // The file a failed write was writing.
  const std::string& failedFile() const { return failed_; }

  // The words a text is searched by: runs of ASCII letters and digits,
  // lower-cased; every other byte parts them. The page's script splits a
  // query the same way.
  template <class Each>
  static void ForEachWord(std::string_view text, Each&& each) {
    std::string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      const char c = i < text.size() ? text[i] : ' ';
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
        word += c;
      } else if (c >= 'A' && c <= 'Z') {
        word += static_cast<char>(c - 'A' + 'a');
      } else if (!word.empty()) {
        each(std::string_view(word));
        word.clear();
      }
    }
  }

 private:
  struct Word {
    std::uint32_t at;  // its bytes in words_
    std::uint8_t length;
    std::uint32_t count;  // files that hold it
  };
  std::uint32_t Intern(std::string_view word);
  std::string_view Text(const Word& w) const { return {words_.data() + w.at, w.length}; }
  int WriteFile(const std::string& name, const std::string& body);
  int FlushChunk();

  platform::FileSystem& files_;
  const std::string folder_;
  const std::string mark_;
  std::string failed_;
  std::string areas_;  // the manifest's list of areas, as JSON
  std::int64_t area_ = -1;
  std::uint32_t next_ = 0;  // the next record's number
  std::string chunk_;       // the records of the chunk being made
  std::string extended_;    // a record's extended lines, joined
  std::size_t inChunk_ = 0;
  std::string words_;                    // every word's bytes
  std::vector<Word> table_;              // the words
  std::vector<std::uint64_t> slots_;     // open addressing: hash's high half | word number + 1
  std::vector<std::uint64_t> postings_;  // word number << 32 | record number
  std::vector<std::uint32_t> seen_;      // per word, the last record that counted it + 1
};

}  // namespace vortel::listing
