#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "listing/documents/document_text.h"

#include "platform/command_tail.h"
#include "platform/cp437.h"
#include "platform/text_file.h"
#include "run/options.h"
#include "run/run_context.h"
#include "run/run_steps.h"
#include "searchlight/file_catalogue.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel {
namespace {

struct SelectionOption {
  bool listFile = false;
  bool startsParameter = false;  // its sign begins a parameter, not a name inside one
  std::string name;
};

// Takes the first option of the given sign out of the working text: the
// name starts right after the sign (or after "@"), takes that character
// whatever it is, and runs to the next blank.
bool TakeOption(std::string& working, char sign, SelectionOption& option) {
  const std::size_t p = working.find(sign);
  if (p == std::string::npos) return false;
  option.listFile = p + 1 < working.size() && working[p + 1] == '@';
  option.startsParameter = p == 0 || working[p - 1] == ' ';
  const std::size_t start = p + (option.listFile ? 2 : 1);
  std::size_t end = start;
  if (end < working.size()) {
    ++end;
    while (end < working.size() && working[end] != ' ') ++end;
  }
  option.name = start < working.size() ? working.substr(start, end - start) : std::string();
  working.erase(p, end - p);
  return true;
}

// Calls each(line, number) for each line of the list file; a list file that
// cannot be opened does nothing but say so.
template <class Each>
void ForEachListLine(RunContext& ctx, const std::string& name, Each&& each) {
  long number = 0;
  const bool opened = platform::ForEachLine(ctx.host.files, name, "the list file " + name,
                                            [&](const std::string& line) { each(line, ++number); });
  if (!opened) Warn(ctx, "cannot open the list file " + HostSpelling(ctx, name));
}

// Returns whether an area matched; the names taken out are kept in leftOut.
bool Exclude(RunContext& ctx, const std::string& key, std::vector<std::string>& leftOut) {
  searchlight::DirectoryEntry* entry = ctx.directories.FindDirectory(ctx.directories.head, key);
  if (entry == nullptr) return false;
  leftOut.push_back(entry->name);
  ctx.directories.RemoveDirectory(entry);
  return true;
}

// What to add to "no area named KEY": the area left in the list that is
// closest to it within two edits, else where the names are told; or that
// the area was taken out by an exclusion, which goes first.
std::string WhatWasMeant(const RunContext& ctx, const std::string& key,
                         const std::vector<std::string>& leftOut) {
  const std::string_view looked = std::string_view(key).substr(0, 8);
  for (const std::string& name : leftOut) {
    if (name == looked) return "; it was left out, and every - goes before every +";
  }
  constexpr std::size_t kMostEdits = 2;
  const searchlight::DirectoryEntry* closest = nullptr;
  std::size_t fewest = kMostEdits + 1;
  for (const auto* entry = ctx.directories.head; entry != nullptr; entry = entry->next) {
    const std::size_t edits = EditDistance(looked, entry->name, kMostEdits);
    if (edits < fewest) {
      fewest = edits;
      closest = entry;
    }
  }
  if (closest != nullptr) return "; did you mean " + HostSpelling(ctx, closest->name) + "?";
  return std::string("; ") + settings::kProgramName + " --areas lists the areas";
}

// For "-H", "-V" and the like as the first parameter, the operator most
// likely asked for the help or the version the Unix way.
std::string UnixHabitNote(const RunContext& ctx, const std::string& name) {
  static const char* const kHabits[] = {"H", "HELP", "V", "VERSION", "USAGE"};
  const std::vector<std::string> parameters = platform::SplitParameters(ctx.commandTail);
  if (parameters.empty() || UpCaseText(parameters.front()) != "-" + name) return {};
  for (const char* habit : kHabits) {
    if (name == habit)
      return "; for the help or the version, use vortel --help or vortel --version";
  }
  return {};
}

// Returns whether an area matched.
bool Include(RunContext& ctx, const std::string& key, const std::string& catalogueName) {
  const searchlight::DirectoryEntry* entry =
      ctx.directories.FindDirectory(ctx.directories.head, key);
  if (entry == nullptr) return false;
  ListDirectory(ctx, *entry, entry->path + catalogueName + ".SL2");
  return true;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void SelectDirectories(RunContext& ctx) {
  std::string working = CutText(UpCaseText(ctx.commandTail) + " ");
  bool inclusionProcessed = false;
  std::vector<std::string> leftOut;
  SelectionOption option;
  while (TakeOption(working, '-', option)) {
    if (option.listFile) {
      ForEachListLine(ctx, option.name, [&](const std::string& line, long) {
        Exclude(ctx, UpCaseText(line), leftOut);
      });
    } else if (!Exclude(ctx, option.name, leftOut) && option.startsParameter &&
               !IsBlank(option.name)) {
      // A "-" inside a file name or a search text is a selection too, but
      // one the operator seldom means: only a parameter's own is told.
      const std::string habit = UnixHabitNote(ctx, option.name);
      Warn(ctx, "no area named " + HostSpelling(ctx, option.name) + " to leave out" +
                    (habit.empty() ? WhatWasMeant(ctx, option.name, leftOut) : habit));
    }
  }
  while (TakeOption(working, '+', option)) {
    if (option.listFile) {
      ForEachListLine(ctx, option.name, [&](const std::string& line, long number) {
        const std::string key = UpCaseText(line);
        if (!Include(ctx, key, line) && !IsBlank(line)) {
          Warn(ctx, "no area named " + HostSpelling(ctx, key) + " (line " + std::to_string(number) +
                        " of " + HostSpelling(ctx, option.name) + ")" +
                        WhatWasMeant(ctx, key, leftOut));
        }
      });
    } else if (!Include(ctx, option.name, option.name) && !IsBlank(option.name)) {
      Warn(ctx, "no area named " + HostSpelling(ctx, option.name) +
                    WhatWasMeant(ctx, option.name, leftOut));
    }
    inclusionProcessed = true;
  }
  if (!inclusionProcessed) ListAllDirectories(ctx);
}

platform::FileSystem::PossibleInputs CatalogueInputs(const RunContext& ctx) {
  platform::FileSystem::PossibleInputs inputs;
  for (auto* entry = ctx.directories.head; entry != nullptr; entry = entry->next) {
    inputs.push_back({entry->path + entry->name + ".SL2", false});
  }
  return inputs;
}

platform::FileSystem::Uploads BoardUploads(RunContext& ctx) {
  platform::FileSystem::Uploads uploads;
  std::vector<const searchlight::DirectoryEntry*> areas;
  for (auto* entry = ctx.directories.head; entry != nullptr; entry = entry->next) {
    uploads.areaPaths.push_back(entry->path);
    areas.push_back(entry);
  }
  uploads.listed = [&ctx, areas](std::size_t area, const std::string& hostName) {
    const searchlight::DirectoryEntry& entry = *areas.at(area);
    const bool utf8 = ctx.host.files.NamesAreUtf8();
    const auto upper = [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    const auto same = [&upper](std::string_view a, std::string_view b) {
      return a.size() == b.size() &&
             std::equal(a.begin(), a.end(), b.begin(),
                        [&upper](char x, char y) { return upper(x) == upper(y); });
    };
    std::string listed;
    try {
      searchlight::DataFile catalogue(ctx.host.files, ctx.host.files, nullptr,
                                      StopKind::ListingMessage);
      searchlight::RootBlock root;
      searchlight::OpenFileCatalogue(catalogue, CutText(entry.path + entry.name + ".SL2"), root);
      searchlight::FileRecord record;
      if (root.treeRoot() == 0) return listed;
      searchlight::WalkByName(catalogue, root.treeRoot(), record, [&] {
        const std::string_view name = record.fileName();
        if (listed.empty() &&
            (same(name, hostName) || (utf8 && same(platform::Cp437NameToUtf8(name), hostName)))) {
          listed = HostSpelling(ctx, std::string(name));
        }
      });
    } catch (const RunStop&) {
      // A catalogue that cannot be read lists nothing here: the listing of
      // its area tells the damage, where the operator looks for it.
    }
    return listed;
  };
  return uploads;
}

platform::FileSystem::PossibleInputs PossibleInputs(RunContext& ctx) {
  platform::FileSystem::PossibleInputs inputs = CatalogueInputs(ctx);
  inputs.push_back({ctx.options.headerFileName, true});
  // An inclusion opens the catalogue by the name it was given.
  auto include = [&](const std::string& name) {
    if (auto* entry = ctx.directories.FindDirectory(ctx.directories.head, UpCaseText(name))) {
      inputs.push_back({entry->path + name + ".SL2", false});
    }
  };
  std::string working = CutText(UpCaseText(ctx.commandTail) + " ");
  SelectionOption option;
  for (char sign : {'-', '+'}) {
    while (TakeOption(working, sign, option)) {
      if (!option.listFile) {
        if (sign == '+') include(option.name);
        continue;
      }
      inputs.push_back({option.name, true});
      // Standard input can be read only once, by the selection itself; a
      // list file that cannot be opened is told of when the selection meets it.
      if (sign == '+' && !option.name.empty()) {
        platform::ForEachLine(ctx.host.files, option.name, "the list file " + option.name, include);
      }
    }
  }
  return inputs;
}

std::string DescribeNarrowing(const ListingOptions& options, const std::string& commandTail,
                              const ClockReading& clock) {
  std::vector<std::string> parts;
  if (!options.searchText.empty()) {
    parts.push_back("files whose name or description holds \"" +
                    listing::DecodeCp437(options.searchText) + "\"");
  }
  if (options.sinceDay != kNoDate && options.sinceDay >= DateWindowStart(options, clock)) {
    parts.push_back("files since " + IsoDay(options.sinceDay));
  } else if (options.lastWeek) {
    parts.push_back("files of the last week");
  } else if (options.lastMonth) {
    parts.push_back("files of the last month");
  }
  const std::int16_t maxAccess = options.MaxAccess();
  if (maxAccess < 255) parts.push_back("areas up to access level " + std::to_string(maxAccess));
  // The names as the selection takes them: exclusions first, then inclusions.
  std::string working = CutText(UpCaseText(commandTail) + " ");
  std::string names;
  SelectionOption option;
  for (const char sign : {'-', '+'}) {
    while (TakeOption(working, sign, option)) {
      if (!names.empty()) names += ", ";
      names += sign;
      if (option.listFile) names += '@';
      names += listing::DecodeCp437(option.name);
    }
  }
  if (!names.empty()) parts.push_back("areas " + names);
  if (parts.empty()) return {};
  std::string text = "Narrowed to ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += "; ";
    text += parts[i];
  }
  return text + ".";
}

void ListAllDirectories(RunContext& ctx) {
  for (const searchlight::DirectoryEntry* entry = ctx.directories.head; entry != nullptr;
       entry = entry->next) {
    ListDirectory(ctx, *entry, entry->path + entry->name + ".SL2");
  }
}

}  // namespace vortel
