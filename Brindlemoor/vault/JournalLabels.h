#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bm {

// What a journal entry or a group of its items is called, stored as an id
// (and the name it carries, an app's or an assistant's) and worded by the
// screen that shows it, so the journal reads the same in any language and
// after any rename.
enum class JournalLabel {
  sweep,
  findings,
  spaceMap,
  suggestedBy,  // name: the assistant's, empty for "your assistant"
  largeOld,
  duplicates,
  uninstalled,  // name: the app's
  dataOf,       // name: the app's
  itsData,
  developer,
  appCaches,
  installers,
  redownloads,
  models,
  leftovers,
};

// The stored form: the id, then ":" and the name when there is one.
std::string journalLabel(JournalLabel label, std::string_view name = {});

struct StoredLabel {
  std::optional<JournalLabel> label;  // none: a text of its own, shown as it is
  std::string name;                   // the label's name, or that text
};
StoredLabel readJournalLabel(std::string_view stored);

// Journals written before labels were ids hold their English: gives the
// stored form for such a text and any other text unchanged.
std::string currentJournalLabel(std::string stored);

}  // namespace bm
