// The search index of a site: script files beside its pages that the
// page's script loads with <script> elements, so that a search works over
// HTTP and from file:// alike. docs/site-search.md describes the files.
//
// The records of the files are written as the walk goes, in chunks of
// kRecordsPerChunk. Every word of every file is kept (4 bytes a file and
// word, and the word's bytes once) until the end, then each word's files
// are written whole, in the smallest of three forms, in sorted shards of
// about kShardBytes; a prefix whose words together would take more than
// kPrefixBytes to fetch gets the union of their files in a file of its
// own. Nothing is capped: a result and its count are exact.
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
  static constexpr int kVersion = 3;
  // Index files a subfolder holds: a folder of the site never holds more
  // than some thousands of files, however large the board.
  static constexpr std::size_t kFilesPerFolder = 1000;
  static constexpr std::size_t kRecordsPerChunk = 32;
  static constexpr std::size_t kShardBytes = std::size_t{32} * 1024;
  static constexpr std::size_t kPrefixBytes = std::size_t{64} * 1024;

  // mark starts every file it writes; folder is the build's.
  SiteSearch(platform::FileSystem& files, std::string folder, std::string_view mark);

  // An area of the listing: its name and description (HTML text), and the
  // first page's name without ".html".
  // pageStem names the area's first page; permalink is where a row id is
  // appended to link to a row through the site's permalink page.
  void EnterArea(std::string_view name, std::string_view description, std::string_view pageStem,
                 std::string_view permalink);
  // A listed file, on page `page` of the area; the status of its writes.
  // rowId: the row's id when it is not the name's own (a name repeated in
  // its area).
  platform::HostStatus Add(const searchlight::FileRecord& file, std::int64_t page,
                           std::string_view rowId = {});
  // The word shards, the prefix files and the manifest, search.js; 0, or
  // the status of their writes.
  platform::HostStatus Finish();
  // The file a failed write was writing.
  const std::string& failedFile() const { return failed_; }

  // What a code page 437 byte adds to a word: its letter or digit, decoded
  // as the pages show it and folded (Unicode simple case folding; the
  // text is in NFC already, since no byte decodes to a combining mark);
  // empty for a byte that parts words. The page's script folds a query
  // the same way.
  static std::string_view WordPart(unsigned char byte);

  // The words a text is searched by: runs of letters and digits, folded,
  // in UTF-8.
  template <class Each>
  static void ForEachWord(std::string_view cp437, Each&& each) {
    std::string word;
    for (std::size_t i = 0; i <= cp437.size(); ++i) {
      const std::string_view part =
          i < cp437.size() ? WordPart(static_cast<unsigned char>(cp437[i])) : std::string_view();
      if (!part.empty()) {
        word += part;
      } else if (!word.empty()) {
        each(std::string_view(word));
        word.clear();
      }
    }
  }

  // The postings of a word or prefix as the index writes them: files
  // ascending, in the shortest of the three forms.
  static void AppendPostings(std::string& out, const std::uint32_t* files, std::size_t count,
                             std::uint32_t records);

 private:
  struct Word {
    std::uint64_t at;  // its bytes in words_
    std::uint32_t length;
    std::uint32_t count;  // files that hold it
  };
  std::uint32_t Intern(std::string_view word, std::uint64_t hash);
  std::string_view Text(const Word& w) const { return {words_.data() + w.at, w.length}; }
  // File `number` of a kind ('w', 'p' or 'r'), in its subfolder.
  platform::HostStatus WriteIndexFile(char kind, std::size_t number, const std::string& body);
  platform::HostStatus WriteFile(const std::string& folder, const std::string& name,
                                 const std::string& body);
  platform::HostStatus FlushChunk();

  platform::FileSystem& files_;
  const std::string folder_;
  const std::string mark_;
  std::string failed_;
  std::string areas_;  // the manifest's list of areas, as JSON
  std::int64_t area_ = -1;
  std::uint32_t next_ = 0;  // the next record's number
  std::string chunk_;       // the records of the chunk being made
  std::size_t inChunk_ = 0;
  std::string words_;                 // every word's bytes
  std::vector<Word> table_;           // the words
  std::vector<std::uint64_t> slots_;  // open addressing: hash's high half | word number + 1
  std::vector<std::uint32_t> held_;   // the words of each record, record after record
  std::vector<std::uint64_t> ends_;   // per record, where its words end in held_
  std::vector<std::uint32_t> seen_;   // per word, the last record that counted it + 1
  struct RecordWord {
    std::uint64_t hash;
    std::size_t at, length;  // in recordWords_
  };
  std::string recordWords_;  // the words of the record being added
  std::vector<RecordWord> recordWordsAt_;
};

}  // namespace vortel::listing
