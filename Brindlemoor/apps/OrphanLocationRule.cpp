#include "apps/OrphanLocationRule.h"

#include <algorithm>

#include "base/BundleIdentifier.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr std::string_view kPlaceholder = "{match}";
constexpr std::string_view kGlobCharacters = "*?[]\\{}";

bool holdsGlob(std::string_view text) {
  return text.find_first_of(kGlobCharacters) != std::string_view::npos;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<OrphanLocationRule> OrphanLocationRule::fromLocation(const LeftoverLocation& location,
                                                                   const PathPolicy& paths) {
  if (std::find(location.matchBy.begin(), location.matchBy.end(), MatchStrategy::bundleId) == location.matchBy.end())
    return std::nullopt;
  if (location.id == "group_containers") return std::nullopt;
  const std::string& pattern = location.templatePath;
  if (pattern.rfind("~/", 0) != 0) return std::nullopt;
  const std::string rest = pattern.substr(2);
  const size_t slash = rest.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string folder = rest.substr(0, slash);
  const std::string leaf = rest.substr(slash + 1);
  if (folder.empty() || holdsGlob(folder)) return std::nullopt;
  for (std::string_view piece : pathComponents(folder))
    if (piece == "." || piece == "..") return std::nullopt;
  if (leaf.rfind(kPlaceholder, 0) != 0) return std::nullopt;

  const std::string after = leaf.substr(kPlaceholder.size());
  NameForm form;
  if (after.empty()) {
    form.kind = NameForm::Kind::bare;
  } else if (after == ".*.plist") {
    form.kind = NameForm::Kind::hostSuffix;
  } else if (holdsGlob(after)) {
    return std::nullopt;
  } else {
    form.kind = NameForm::Kind::suffix;
    form.suffix = foldedForComparison(after);
  }
  // A moved XDG folder ($XDG_CONFIG_HOME …) is listed where it is.
  return OrphanLocationRule{location, paths.expandCatalogTemplate("~/" + folder), form};
}

std::optional<std::string> OrphanLocationRule::identifierFromName(std::string_view name) const {
  std::string candidate;
  switch (form.kind) {
    case NameForm::Kind::bare:
      candidate = std::string(name);
      break;
    case NameForm::Kind::suffix:
      if (name.size() <= form.suffix.size() || !endsWith(foldedForComparison(name), form.suffix)) return std::nullopt;
      candidate = std::string(name.substr(0, name.size() - form.suffix.size()));
      break;
    case NameForm::Kind::hostSuffix: {
      if (name.size() < 7 || !endsWith(foldedForComparison(name), ".plist")) return std::nullopt;
      const std::string_view stem = name.substr(0, name.size() - 6);
      const size_t dot = stem.rfind('.');
      if (dot == std::string_view::npos || !isHostIdentifierPart(stem.substr(dot + 1))) return std::nullopt;
      candidate = std::string(stem.substr(0, dot));
      break;
    }
  }
  if (!isPlausibleBundleIdentifier(candidate)) return std::nullopt;
  return candidate;
}

bool isHostIdentifierPart(std::string_view text) {
  if (text.size() == 12) return std::all_of(text.begin(), text.end(), isHexDigit);
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isHexDigit(text[i])) return false;
  }
  return true;
}

}  // namespace bm
