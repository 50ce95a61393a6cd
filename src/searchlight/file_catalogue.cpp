/*
 * Ranks a stored file date against a cutoff, and opens a catalogue and reads the root block that a
 * walk starts from.
 */
#include "searchlight/file_catalogue.h"

#include "support/run_stop.h"

namespace vortel::searchlight {

std::int8_t CompareDates(const DateCutoff& cutoff, const FileDate& fileDate) {
  const int fields[3][2] = {{FullYear(fileDate.year), cutoff.year},
                            {fileDate.month, cutoff.month},
                            {fileDate.day, cutoff.day}};
  // The first field that differs decides: stored year 124 is 2024, so against a 2023 cutoff the
  // result is -1 whatever the months.
  for (const auto& field : fields) {
    if (field[0] > field[1]) return -1;
    if (field[0] < field[1]) return 1;
  }
  return 0;
}

void OpenFileCatalogue(DataFile& file, const std::string& name, RootBlock& root) {
  if (file.Open(name) != 0) StopWithListingMessage("Error opening " + name + ".....");
  file.ReadDataFileHeader();
  file.ReadRootBlock(root);
}

}  // namespace vortel::searchlight
