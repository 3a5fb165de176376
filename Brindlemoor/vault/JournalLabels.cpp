/*
 * Builds and splits the stored form of a label and carries older English wording over to it.
 * Writing and reading share one id table, indexed by the enum's value, while two more tables serve
 * only the conversion of former texts.
 */
#include "vault/JournalLabels.h"

#include <algorithm>
#include <array>
#include <utility>

namespace bm {
namespace {

// The order must match JournalLabel. Changing an id makes labels already stored under it read as
// texts of their own.
constexpr std::array<std::string_view, 15> kIds{
    "sweep",   "findings",  "spaceMap",  "suggestedBy", "largeOld",    "duplicates", "uninstalled", "dataOf",
    "itsData", "developer", "appCaches", "installers",  "redownloads", "models",     "leftovers",
};

// The English each label was written as before.
constexpr std::array<std::pair<std::string_view, JournalLabel>, 13> kFormerTexts{{
    {"Sweep", JournalLabel::sweep},
    {"Findings", JournalLabel::findings},
    {"Space Map", JournalLabel::spaceMap},
    {"Suggested by your assistant", JournalLabel::suggestedBy},
    {"Large & old files", JournalLabel::largeOld},
    {"Exact duplicates", JournalLabel::duplicates},
    {"Its data", JournalLabel::itsData},
    {"Developer junk", JournalLabel::developer},
    {"App caches", JournalLabel::appCaches},
    {"Installers already used", JournalLabel::installers},
    {"Downloads apps fetch again", JournalLabel::redownloads},
    {"AI models you can re-download", JournalLabel::models},
    {"Leftovers of removed apps", JournalLabel::leftovers},
}};

// Those that carried a name after a fixed start.
constexpr std::array<std::pair<std::string_view, JournalLabel>, 3> kFormerStarts{{
    {"Suggested by ", JournalLabel::suggestedBy},
    {"Uninstalled ", JournalLabel::uninstalled},
    {"Data of ", JournalLabel::dataOf},
}};

}  // namespace

std::string journalLabel(JournalLabel label, std::string_view name) {
  std::string stored(kIds[static_cast<size_t>(label)]);
  if (!name.empty()) {
    stored += ':';
    stored += name;
  }
  return stored;
}

StoredLabel readJournalLabel(std::string_view stored) {
  // Splits at the first colon, so "dataOf:A:B" gives the name "A:B". Without a colon the id is the
  // whole text, and the min below keeps the start of the name within it.
  const std::string_view id = stored.substr(0, stored.find(':'));
  for (size_t i = 0; i < kIds.size(); ++i)
    if (kIds[i] == id)
      return {static_cast<JournalLabel>(i), std::string(stored.substr(std::min(stored.size(), id.size() + 1)))};
  return {std::nullopt, std::string(stored)};
}

std::string currentJournalLabel(std::string stored) {
  // Whole texts go first: "Suggested by your assistant" also begins with "Suggested by " and would
  // otherwise be stored with the name "your assistant".
  for (const auto& [text, label] : kFormerTexts)
    if (stored == text) return journalLabel(label);
  for (const auto& [start, label] : kFormerStarts)
    if (stored.size() > start.size() && stored.starts_with(start))
      return journalLabel(label, stored.substr(start.size()));
  return stored;
}

}  // namespace bm
