#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bm {

class Protection;

// An assistant's free text with every sentence that names a place the judge
// refuses to an assistant, or a place outside the home, left out: such a
// place is never shown as advice. A place is read wherever it starts in the
// text, glued to a word or not ("~/…", "$HOME/…", "${HOME}/…", "%HOME%/…",
// "/…" after no letter or digit, and file addresses, percent-encoded or
// not), as a reader sees it (compatibility forms folded, invisible
// characters dropped). Markup and punctuation around it may belong to it or
// not, so every reading counts: the path up to each such sign and the whole
// word, and for a pattern ("~/.*") the folder it reaches into. Readings are
// made absolute without touching the disk ("." and ".." resolved by name).
struct AnswerPlaces {
  std::string kept;      // the sentences that name no such place, as written
  bool leftOut = false;  // at least one sentence was left out
  bool operator==(const AnswerPlaces&) const = default;
};

AnswerPlaces withoutRefusedPlaces(std::string_view text, const std::string& home, const Protection& protection);

// Every reading of the paths a text names, absolute, in order, each once
// (for the checks above).
std::vector<std::string> namedPlaces(std::string_view text, const std::string& home);

}  // namespace bm
