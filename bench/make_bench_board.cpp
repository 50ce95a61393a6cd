// Writes a board for the benchmark with the fixture writer:
//   make_bench_board <folder> <areas> <files per area> <balanced|left|right> [scattered]
// FILEDIR.SL2 goes into the folder, the areas' catalogues into its AREAS
// subfolder. Every file has an extended description, and one file in a
// hundred has the word NEEDLE in its description, for the search case; one
// in a hundred is marked 0xFF (listed by name, passed over by date), and
// years from 2000 on are stored in both of their kinds by turns (the last
// two digits, and the year less 1900).
// Dates rise with the record number, as on a board whose catalogue grew by
// uploads, so the date chain runs from the last record back to the first;
// "scattered" gives dates that cycle over 40 years in record order instead,
// so the chain jumps across the whole file (the worst case).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/sl2_writer.h"

namespace {

using vortel::fixtures::DirectorySpec;
using vortel::fixtures::FileSpec;
using vortel::fixtures::TreeShape;

std::string Numbered(const char* prefix, long number, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*ld", prefix, digits, number);
  return text;
}

FileSpec MakeFile(long i, long count, bool scattered) {
  FileSpec file;
  // Seven digits: the ten-millionth file is F0000000.
  file.fileName = Numbered("F", i % 10000000, 7) + ".ZIP";
  file.description = (i % 100 == 0 ? "Needle archive, part " : "Utility archive, part ") +
                     std::to_string(i) + " of the collection";
  file.fileSize = static_cast<std::int32_t>((i * 7919) % 400000 + 1);
  if (scattered) {
    file.year = static_cast<std::uint8_t>(80 + (i / 360) % 40);
    file.month = static_cast<std::uint8_t>(1 + (i / 30) % 12);
    file.day = static_cast<std::uint8_t>(1 + i % 28);
  } else {
    // Spread over the same 40 years of 12 months of 28 days, never falling.
    const long day = static_cast<long>((i - 1) * (40LL * 12 * 28) / (count > 0 ? count : 1));
    file.year = static_cast<std::uint8_t>(80 + day / (12 * 28));
    file.month = static_cast<std::uint8_t>(1 + day / 28 % 12);
    file.day = static_cast<std::uint8_t>(1 + day % 28);
  }
  if (file.year >= 100 && i % 2 == 1) file.year = static_cast<std::uint8_t>(file.year - 100);
  if (i % 100 == 37) file.recordMark = 0xFF;
  file.extendedLine1 = "An extended description that runs over most of the sixty";
  file.extendedLine2 =
      "columns of its two lines, for the reformatting case " + std::to_string(i % 1000);
  file.plus = i % 13 == 0;
  file.star = i % 17 == 0;
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && !(argc == 6 && std::string(argv[5]) == "scattered")) {
    std::fprintf(stderr,
                 "usage: %s <folder> <areas> <files per area> <balanced|left|right> [scattered]\n",
                 argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const long areas = std::atol(argv[2]);
  const long filesPerArea = std::atol(argv[3]);
  const std::string shapeName = argv[4];
  const bool scattered = argc == 6;
  TreeShape shape = TreeShape::Balanced;
  if (shapeName == "left") {
    shape = TreeShape::LeftChain;
  } else if (shapeName == "right") {
    shape = TreeShape::RightChain;
  } else if (shapeName != "balanced") {
    std::fprintf(stderr, "unknown tree shape %s\n", shapeName.c_str());
    return 2;
  }
  if (areas < 1 || areas > 9999999 || filesPerArea < 0) {
    std::fprintf(stderr, "bad counts\n");
    return 2;
  }
  try {
    std::filesystem::create_directories(folder / "AREAS");
    std::vector<DirectorySpec> directories;
    directories.reserve(static_cast<std::size_t>(areas));
    for (long a = 1; a <= areas; ++a) {
      directories.push_back(
          {Numbered("A", a, 7), "AREAS/", "Benchmark area " + std::to_string(a), 0});
    }
    vortel::fixtures::WriteBytes((folder / "FILEDIR.SL2").string(),
                                 vortel::fixtures::MakeDirectoryCatalogue(directories).Bytes());
    long number = 0;
    const long total = areas * filesPerArea;
    for (const DirectorySpec& directory : directories) {
      const std::string path = (folder / "AREAS" / (directory.name + ".SL2")).string();
      if (scattered) {
        std::vector<FileSpec> files;
        files.reserve(static_cast<std::size_t>(filesPerArea));
        for (long i = 0; i < filesPerArea; ++i)
          files.push_back(MakeFile(++number, total, scattered));
        vortel::fixtures::WriteBytes(path,
                                     vortel::fixtures::MakeFileCatalogue(files, shape).Bytes());
        continue;
      }
      // Written record by record, so that ten million files need no more
      // memory than their links. An upload goes to the head of the chain,
      // before the files of its own day: the chain is the records from the
      // last to the first.
      std::vector<std::pair<std::int32_t, std::int32_t>> links;
      vortel::fixtures::DataFileImage image;
      image.recordLength = 256;
      image.treeRoot =
          vortel::fixtures::BuildTree(static_cast<std::size_t>(filesPerArea), shape, links);
      image.dateChainHead = static_cast<std::int32_t>(filesPerArea);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      // Written in large pieces, as one write of the whole file would be:
      // how a file was written shapes how the page cache holds it, and so
      // what reading or mapping it costs.
      constexpr std::size_t kPiece = std::size_t{64} << 20;
      std::string piece = image.Bytes();
      piece.reserve(kPiece + 256);
      for (long i = 0; i < filesPerArea; ++i) {
        const std::vector<std::uint8_t> record =
            vortel::fixtures::FileRecordBytes(MakeFile(++number, total, false), links[i].first,
                                              links[i].second, static_cast<std::int32_t>(i));
        piece.append(record.begin(), record.end());
        if (piece.size() >= kPiece || i + 1 == filesPerArea) {
          out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
          piece.clear();
        }
      }
      if (!piece.empty()) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      if (!out) throw std::runtime_error("cannot write " + path);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_bench_board: %s\n", e.what());
    return 1;
  }
  return 0;
}
