#include "scan/CatalogIndex.h"

#include <algorithm>

#include "fs/PathPolicy.h"

namespace bm {

CatalogIndex CatalogIndex::build(const std::vector<Target>& targets) {
  CatalogIndex index;
  for (const Target& target : targets) {
    for (const PathSpec& spec : target.paths) {
      index.entries.push_back(Entry{expandHomeTilde(spec.templatePath), target.id, target.title, target.risk,
                                    target.narration.value_or(target.subtitle)});
    }
  }
  std::stable_sort(index.entries.begin(), index.entries.end(),
                   [](const Entry& a, const Entry& b) { return a.prefix.size() > b.prefix.size(); });
  return index;
}

const CatalogIndex::Entry* CatalogIndex::lookup(std::string_view path) const {
  for (const Entry& entry : entries)
    if (pathIsWithin(path, entry.prefix)) return &entry;
  return nullptr;
}

}  // namespace bm
