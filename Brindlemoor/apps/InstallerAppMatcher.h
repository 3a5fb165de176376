#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/InstalledBundleCatalog.h"

namespace bm {

// The lower-cased extension of an installer file name ("deb", "rpm",
// "flatpakref", "flatpak", "appimage", "snap"); nothing for a hidden name or
// any other extension.
std::optional<std::string> installerExtension(std::string_view fileName);

// A name split into groups of tokens: separators (neither letter nor
// number) end a group, a lower-case letter or digit followed by an upper-case
// letter ends a token ("NorthwindEditor" is one group of two tokens).
std::vector<std::vector<std::string>> nameTokenGroups(std::string_view name);

// A version or build number: digits, "v" or a prefix (build, rc, b, r) and
// digits, or digits, one or two letters and digits (10b5). Lower case only.
bool isVersionLikeToken(std::string_view token);

// The words a loose form keeps, letters as written: each group's kept
// tokens joined ("LM-Studio-0.2.31-x86_64" gives "LM", "Studio").
std::vector<std::string> looseWords(std::string_view name);

// The stem an installer is matched with: the loose form of its name without
// the extension, when it has more than two characters and a letter.
std::optional<std::string> installerStem(std::string_view fileName);

// Matches installer stems with the installed apps, from names alone.
class InstallerAppMatcher {
 public:
  struct Outcome {
    enum class Kind { matched, none, ambiguous, weak };
    Kind kind = Kind::none;
    std::optional<InstalledBundle> app;  // matched only
    bool operator==(const Outcome&) const = default;
  };

  // Over the catalogue's Flatpak apps, by their names.
  static InstallerAppMatcher flatpaks(const InstalledBundleCatalog& catalog);

  // Every token lower-cased and joined ("Northwind Editor" → northwindeditor).
  static std::string exactForm(std::string_view name);
  // The same without noise words and version numbers after the first token.
  static std::string looseForm(std::string_view name);

  // Exactly one app whose exact form is the stem: matched; one by its loose
  // form only: weak; two or more: ambiguous.
  Outcome match(const std::string& stem) const;

 private:
  struct Candidate {
    InstalledBundle app;
    std::string exact;
    std::string loose;
  };
  InstallerAppMatcher() = default;
  std::vector<Candidate> candidates_;
};

}  // namespace bm
