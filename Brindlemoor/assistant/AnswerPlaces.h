#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bm {

class Protection;

// An assistant's free text with every sentence that names a place the judge
// refuses to an assistant, or a place outside the home, left out: such a
// place is never shown as advice. Places are read as written paths
// ("~/…", "$HOME/…", "${HOME}/…", "/…"), made absolute without touching
// the disk ("." and ".." resolved by name).
struct AnswerPlaces {
  std::string kept;      // the sentences that name no such place, as written
  bool leftOut = false;  // at least one sentence was left out
  bool operator==(const AnswerPlaces&) const = default;
};

AnswerPlaces withoutRefusedPlaces(std::string_view text, const std::string& home, const Protection& protection);

// The paths a text names, absolute, in order (for the checks above).
std::vector<std::string> namedPlaces(std::string_view text, const std::string& home);

}  // namespace bm
