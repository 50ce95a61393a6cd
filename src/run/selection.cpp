#include <string>
#include <vector>

#include "listing/document_text.h"

#include "platform/text_file.h"
#include "run/options.h"
#include "run/run_context.h"
#include "run/run_steps.h"
#include "support/text.h"

namespace vortel {
namespace {

struct SelectionOption {
  bool listFile = false;
  std::string name;
};

// Takes the first option of the given sign out of the working text: the
// name starts right after the sign (or after "@"), takes that character
// whatever it is, and runs to the next blank.
bool TakeOption(std::string& working, char sign, SelectionOption& option) {
  const std::size_t p = working.find(sign);
  if (p == std::string::npos) return false;
  option.listFile = p + 1 < working.size() && working[p + 1] == '@';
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

void Exclude(RunContext& ctx, const std::string& key) {
  searchlight::DirectoryEntry* entry = ctx.directories.FindDirectory(ctx.directories.head, key);
  if (entry != nullptr) ctx.directories.RemoveDirectory(entry);
}

// Returns whether an area matched.
bool Include(RunContext& ctx, const std::string& key, const std::string& catalogueName) {
  const searchlight::DirectoryEntry* entry = ctx.directories.FindDirectory(ctx.directories.head, key);
  if (entry == nullptr) return false;
  ListDirectory(ctx, *entry, entry->path + catalogueName + ".SL2");
  return true;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void SelectDirectories(RunContext& ctx) {
  std::string working = CutText(UpCaseText(ctx.commandTail) + " ");
  bool inclusionProcessed = false;
  SelectionOption option;
  while (TakeOption(working, '-', option)) {
    if (option.listFile) {
      ForEachListLine(ctx, option.name,
                      [&](const std::string& line, long) { Exclude(ctx, UpCaseText(line)); });
    } else {
      Exclude(ctx, option.name);
    }
  }
  while (TakeOption(working, '+', option)) {
    if (option.listFile) {
      ForEachListLine(ctx, option.name, [&](const std::string& line, long number) {
        const std::string key = UpCaseText(line);
        if (!Include(ctx, key, line) && !IsBlank(line)) {
          Warn(ctx, "no area named " + HostSpelling(ctx, key) + " (line " + std::to_string(number) +
                        " of " + HostSpelling(ctx, option.name) + ")");
        }
      });
    } else if (!Include(ctx, option.name, option.name) && !IsBlank(option.name)) {
      Warn(ctx, "no area named " + HostSpelling(ctx, option.name));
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
