#include "cleanup/CleanPlanBuilder.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Unicode.h"

namespace bm {
namespace {

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) out.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return out;
}

}  // namespace

std::vector<CleanPath> orderAndPrune(std::vector<CleanPath> items) {
  std::vector<size_t> depth(items.size());
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    depth[i] = components(items[i].url).size();
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (depth[a] != depth[b]) return depth[a] < depth[b];
    return items[a].url < items[b].url;
  });

  std::unordered_set<std::string> kept;
  std::vector<CleanPath> result;
  for (size_t index : order) {
    const std::vector<std::string> parts = components(lowercased(items[index].url));
    std::string key;
    bool inside = false;
    for (size_t k = 0; k < std::max<size_t>(parts.size(), 1) && !inside; ++k) {
      key += "/";
      if (k < parts.size()) key += parts[k];
      inside = kept.count(key) > 0;
    }
    if (inside) continue;
    kept.insert(key);
    result.push_back(std::move(items[index]));
  }
  std::stable_sort(result.begin(), result.end(), [](const CleanPath& a, const CleanPath& b) { return a.url < b.url; });
  return result;
}

}  // namespace bm
