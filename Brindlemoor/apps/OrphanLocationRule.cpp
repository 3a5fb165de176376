/*
 * Turns a leftover location's path template into a folder to list, and reads app identifiers out
 * of the names found there. fromLocation accepts one narrow form of template, splits it at its
 * last slash and keeps what follows the placeholder as a folded suffix. identifierFromName does
 * the reverse on a real name, taking that suffix off. Both return nothing when the input does not
 * fit.
 */
#include "apps/OrphanLocationRule.h"

#include <algorithm>

#include "base/BundleIdentifier.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr std::string_view kPlaceholder = "{match}";
// Braces count as glob characters, so a second placeholder in the folder, or after the first one,
// rules the template out.
constexpr std::string_view kGlobCharacters = "*?[]\\{}";

bool holdsGlob(std::string_view text) {
  return text.find_first_of(kGlobCharacters) != std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<OrphanLocationRule> OrphanLocationRule::fromLocation(const LeftoverLocation& location,
                                                                   const PathPolicy& paths) {
  if (std::find(location.matchBy.begin(), location.matchBy.end(), MatchStrategy::appId) == location.matchBy.end())
    return std::nullopt;
  const std::string& pattern = location.templatePath;
  if (pattern.rfind("~/", 0) != 0) return std::nullopt;
  const std::string rest = pattern.substr(2);
  // "~/.config/{match}.conf" splits into the folder ".config" and the leaf "{match}.conf";
  // "~/{match}" has no slash left here and gives no rule.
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
      // A name that is nothing but the suffix carries no identifier. With the suffix ".desktop",
      // "org.example.Tool.desktop" keeps its first 24 - 8 = 16 bytes, "org.example.Tool", in the
      // name's own spelling.
      if (name.size() <= form.suffix.size() || !endsWith(foldedForComparison(name), form.suffix)) return std::nullopt;
      candidate = std::string(name.substr(0, name.size() - form.suffix.size()));
      break;
  }
  if (!isPlausibleBundleIdentifier(candidate)) return std::nullopt;
  return candidate;
}

}  // namespace bm
