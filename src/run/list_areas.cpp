// --areas: the areas FILEDIR.SL2 names, for scripts and the shell's
// completion, instead of a listing.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_context.h"
#include "run/run_steps.h"

namespace vortel {
namespace {

// A name or description as one field of a line: a tab, a line end or any
// other control would break "one area a line, tab-separated", so each is
// written as an escape, and a backslash too, so that the escapes can be
// read back. The board's letters from 0x80 up stay as they are.
std::string AreaField(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += "\\x";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

struct AreaLine {
  std::string name, level, description;
};

}  // namespace

// --areas: one line per area, tab-separated, for scripts and completion;
// on a terminal, the same in columns, for a reader.
void ListAreas(RunContext& ctx) {
  // Standard output may be a board's file opened for writing too.
  ctx.host.files.ExpectInputs([&ctx] { return CatalogueInputs(ctx); });
  if (platform::HostStatus status = ctx.listing.Open(""); !status.ok())
    platform::StopWithHostFailure(status, "opening standard output");
  std::vector<AreaLine> lines;
  std::size_t nameWidth = 0, levelWidth = 0;
  for (const searchlight::DirectoryEntry* entry = ctx.directories.head; entry != nullptr;
       entry = entry->next) {
    AreaLine& line = lines.emplace_back(AreaLine{
        AreaField(entry->name), std::to_string(entry->accessLevel), AreaField(entry->description)});
    nameWidth = std::max(nameWidth, line.name.size());
    levelWidth = std::max(levelWidth, line.level.size());
  }
  const bool terminal = ctx.listing.IsTerminal();
  for (const AreaLine& line : lines) {
    if (terminal) {
      // Every byte of a field is one column there: an escape is ASCII,
      // a letter of the board's code page one character.
      ctx.listing.Write(line.name);
      ctx.listing.Write(std::string(nameWidth + 2 - line.name.size(), ' '));
      ctx.listing.Write(std::string(levelWidth - line.level.size(), ' '));
      ctx.listing.Write(line.level);
      if (!line.description.empty()) {
        ctx.listing.Write("  ");
        ctx.listing.Write(line.description);
      }
      ctx.listing.Write("\r\n");
    } else {
      ctx.listing.Write(line.name);
      ctx.listing.Write('\t');
      ctx.listing.Write(line.level);
      ctx.listing.Write('\t');
      ctx.listing.Write(line.description);
      ctx.listing.Write('\n');
    }
    CheckListing(ctx);
  }
  if (platform::HostStatus status = ctx.listing.Close(); !status.ok())
    platform::StopWithHostFailure(status, "writing the areas");
}

}  // namespace vortel
