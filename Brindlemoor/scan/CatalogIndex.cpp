/*
 * Flattens the catalogue into entries sorted once by length, which both queries rely on. lookup
 * takes the first match, hence the most specific one; inside walks the whole list and lets later,
 * shorter entries overwrite the title. Changing the order would change both answers.
 */
#include "scan/CatalogIndex.h"

#include <algorithm>

#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"

namespace bm {
namespace {

size_t locationLength(const CatalogIndex::Entry& entry) {
  size_t length = entry.prefix.size();
  for (const std::string& component : entry.pattern) length += 1 + component.size();
  return length;
}

// Whether the components of `rest` (the path below the prefix) begin with
// ones that `pattern` matches, one by one.
bool patternHolds(std::string_view rest, const std::vector<std::string>& pattern) {
  const std::vector<std::string_view> parts = pathComponents(rest);
  if (parts.size() < pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (!globMatches(std::string(parts[i]), pattern[i])) return false;
  return true;
}

}  // namespace

CatalogIndex CatalogIndex::build(const PathPolicy& paths, const std::vector<Target>& targets) {
  CatalogIndex index;
  for (const Target& target : targets) {
    for (const PathSpec& spec : target.paths) {
      Entry entry{paths.expandCatalogTemplate(spec.templatePath),
                  target.id,
                  target.title,
                  target.risk,
                  target.comesBack,
                  target.narration.value_or(target.subtitle),
                  {},
                  {}};
      for (const AppGroup& app : target.apps)
        if (spec.app && app.id == *spec.app) entry.app = app.name;
      if (spec.pattern)
        for (std::string_view component : pathComponents(*spec.pattern)) entry.pattern.emplace_back(component);
      index.entries.push_back(std::move(entry));
    }
  }
  // Entries of equal length keep the catalogue's order, so the earlier target wins in lookup.
  std::stable_sort(index.entries.begin(), index.entries.end(),
                   [](const Entry& a, const Entry& b) { return locationLength(a) > locationLength(b); });
  return index;
}

const CatalogIndex::Entry* CatalogIndex::lookup(std::string_view path) const {
  // The offset is capped because substr throws when it starts past the end.
  for (const Entry& entry : entries)
    if (pathIsWithin(path, entry.prefix) &&
        (entry.pattern.empty() || patternHolds(path.substr(std::min(path.size(), entry.prefix.size())), entry.pattern)))
      return &entry;
  return nullptr;
}

std::optional<KnownInside> CatalogIndex::inside(std::string_view folder) const {
  std::optional<KnownInside> known;
  for (const Entry& entry : entries) {
    // The length test leaves out the folder itself: for /h/a, the prefix /h/a has 4 characters,
    // not over 5, while /h/a/b has 6.
    if (entry.prefix.size() <= folder.size() + 1 || !pathIsWithin(entry.prefix, folder)) continue;
    // Longest first: the last one met lies nearest.
    const std::string app = known && known->app != entry.app ? std::string() : entry.app;
    // Once two apps differ the name stays empty, since a later named entry differs from the empty
    // one too. An entry without an app also empties it.
    known = KnownInside{app, entry.title};
  }
  return known;
}

}  // namespace bm
