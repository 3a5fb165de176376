/*
 * Matches installer file names with installed apps by reducing both to comparable forms.
 * nameTokenGroups cuts a name into tokens, looseWords drops noise words and version numbers once a
 * first token is kept, and the exact and loose forms join the tokens in lower case. installerStem
 * gives the loose form of a file name, which match compares with both forms of each candidate.
 */
#include "apps/InstallerAppMatcher.h"

#include <algorithm>
#include <unordered_set>

#include "apps/Characters.h"
#include "base/FileExtension.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

const std::unordered_set<std::string>& installerExtensions() {
  static const std::unordered_set<std::string> extensions = {"deb", "rpm", "flatpakref", "flatpak", "appimage", "snap"};
  return extensions;
}

const std::unordered_set<std::string>& installerNoiseWords() {
  static const std::unordered_set<std::string> words = {
      "setup", "installer", "install", "full",      "offline",   "latest",     "mac",
      "macos", "osx",       "darwin",  "macintosh", "arm64",     "aarch64",    "arm",
      "x64",   "x86",       "amd64",   "intel",     "universal", "universal2", "linux",
  };
  return words;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
  // all_of is true for an empty text, which is no number.
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// Expects lower-cased text, since both the word list and the version test know lower case only.
bool isDroppable(const std::string& lowered) {
  return installerNoiseWords().count(lowered) > 0 || isVersionLikeToken(lowered);
}

}  // namespace

std::optional<std::string> installerExtension(std::string_view fileName) {
  const std::string name = precomposed(fileName);
  if (name.empty() || name[0] == '.') return std::nullopt;
  std::string extension = lowercased(fileExtension(name));
  if (!installerExtensions().count(extension)) return std::nullopt;
  return extension;
}

std::vector<std::vector<std::string>> nameTokenGroups(std::string_view name) {
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> group;
  std::string token;
  // Points into `characters`, which is complete before the loop and does not grow, so the pointer
  // stays valid.
  const Character* previous = nullptr;
  auto endToken = [&] {
    if (!token.empty()) group.push_back(std::move(token));
    // A moved-from string has no guaranteed content, so it is emptied before the next token uses
    // it.
    token.clear();
  };
  auto endGroup = [&] {
    endToken();
    if (!group.empty()) groups.push_back(std::move(group));
    group.clear();
  };
  const std::vector<Character> characters = userCharacters(precomposed(name));
  for (const Character& character : characters) {
    if (!character.letter && !character.number) {
      endGroup();
      previous = nullptr;
      continue;
    }
    // "Tool2Go" gives "Tool2" and "Go". "PDFViewer" stays one token, because its "V" follows
    // another upper-case letter.
    if (previous && character.uppercase && (previous->lowercase || previous->number)) endToken();
    token += character.text;
    previous = &character;
  }
  endGroup();
  return groups;
}

bool isVersionLikeToken(std::string_view token) {
  // With non-ASCII text ruled out, the tests below can go byte by byte.
  if (token.empty() || std::any_of(token.begin(), token.end(), [](char c) { return (c & 0x80) != 0; })) return false;
  if (allDigits(token)) return true;
  // The order of the prefixes does not matter: "b" cannot claim "build12", because "uild12" is not
  // all digits.
  for (std::string_view prefix : {"v", "build", "rc", "b", "r"})
    if (token.size() > prefix.size() && token.substr(0, prefix.size()) == prefix &&
        allDigits(token.substr(prefix.size())))
      return true;
  size_t at = 0;
  while (at < token.size() && isDigit(token[at])) ++at;
  if (at == 0) return false;
  // Counting up to three is enough to see that there are more than two: "10b5" has one letter and
  // goes on, "64bit" has three and fails.
  size_t letters = 0;
  while (at < token.size() && token[at] >= 'a' && token[at] <= 'z' && letters < 3) ++at, ++letters;
  if (letters < 1 || letters > 2) return false;
  // Digits after the letters are optional, so "3d" counts as version-like too, while "1a2b" fails
  // on its last letter.
  return at == token.size() || allDigits(token.substr(at));
}

std::string InstallerAppMatcher::exactForm(std::string_view name) {
  std::string form;
  for (const auto& group : nameTokenGroups(name))
    for (const std::string& token : group) form += lowercased(token);
  return form;
}

std::vector<std::string> looseWords(std::string_view name) {
  std::vector<std::string> words;
  // Set by the first token kept and not reset, so a name's first token survives even as a noise
  // word: "Installer-2.0" gives "Installer".
  bool retainedAny = false;
  for (const auto& group : nameTokenGroups(name)) {
    if (retainedAny) {
      std::string joined;
      for (const std::string& token : group) joined += token;
      // The joined group is tested before its tokens, because splitting can hide a word: "MacOS"
      // is "Mac" and "OS", and "OS" alone would be kept.
      if (isDroppable(lowercased(joined))) continue;
    }
    std::string word;
    for (const std::string& token : group) {
      // Noise inside a group goes as well: "ToolSetup" gives "Tool".
      if (retainedAny && isDroppable(lowercased(token))) continue;
      word += token;
      retainedAny = true;
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

std::string InstallerAppMatcher::looseForm(std::string_view name) {
  std::string form;
  for (const std::string& word : looseWords(name)) form += lowercased(word);
  return form;
}

std::optional<std::string> installerStem(std::string_view fileName) {
  if (!installerExtension(fileName)) return std::nullopt;
  const std::string name = precomposed(fileName);
  // Cuts at the last dot only and leaves the rest to the loose form: "Tool_1.2_amd64.deb" becomes
  // "Tool_1.2_amd64", then "tool".
  const std::string stem = InstallerAppMatcher::looseForm(std::string_view(name).substr(0, name.rfind('.')));
  const std::vector<Character> characters = userCharacters(stem);
  const bool hasLetter = std::any_of(characters.begin(), characters.end(), [](const Character& c) { return c.letter; });
  // Counts characters as a reader sees them, not bytes. "2048.deb" keeps "2048" as its first token
  // but has no letter, so it gives no stem.
  if (characters.size() <= 2 || !hasLetter) return std::nullopt;
  return stem;
}

// Both forms are worked out once here and each bundle is copied, so the matcher does not need the
// catalogue afterwards.
InstallerAppMatcher InstallerAppMatcher::flatpaks(const InstalledBundleCatalog& catalog) {
  InstallerAppMatcher matcher;
  for (const InstalledBundle& bundle : catalog.bundles)
    if (isFlatpak(bundle.appKind))
      matcher.candidates_.push_back({bundle, exactForm(bundle.stem), looseForm(bundle.stem)});
  return matcher;
}

InstallerAppMatcher::Outcome InstallerAppMatcher::match(const std::string& stem) const {
  const Candidate* hit = nullptr;
  size_t hits = 0;
  for (const Candidate& candidate : candidates_) {
    if (candidate.exact != stem && candidate.loose != stem) continue;
    // The first hit is all that is kept, since a second one makes the answer ambiguous whichever
    // form matched. With the apps "Tool" and "Tool Setup", the stem "tool" hits both.
    if (++hits == 1) hit = &candidate;
  }
  if (hits == 0) return {Outcome::Kind::none, std::nullopt};
  if (hits > 1) return {Outcome::Kind::ambiguous, std::nullopt};
  // With "Tool Setup" as the only app, "tool" equals its loose form but not its exact form
  // "toolsetup"; the answer is weak and names no app.
  if (hit->exact == stem) return {Outcome::Kind::matched, hit->app};
  return {Outcome::Kind::weak, std::nullopt};
}

}  // namespace bm
