#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bm {

// The facts of one folder sent for review, encoded by encodeFactsJSON with
// keys equal to the field names. Built by the folder review.
struct FolderReviewFacts {
  struct Entry {
    std::string id;
    std::string kind;
    std::string path;  // relative to the folder; a group's ends in "*.ext"
    std::string size;  // a size text
    uint64_t files = 0;
    std::optional<std::string> newest;       // a day text
    std::optional<std::string> oldest;       // a day text
    std::optional<std::string> finderShows;  // the larger, apparent size of sparse images
    std::optional<std::vector<std::string>> examples;
    bool operator==(const Entry&) const = default;
  };

  std::string folder;  // written with "~" for the home folder
  std::string size;    // a size text
  uint64_t files = 0;
  std::string today;  // a day text
  bool complete = false;
  std::vector<Entry> entries;
  bool operator==(const FolderReviewFacts&) const = default;
};

// A folder review's decoded answer.
struct FolderReviewAnswer {
  struct Suggestion {
    std::string id;         // at most 8 characters, as the assistant wrote it
    std::string title;      // at most 60 characters
    std::string reason;     // at most 220
    std::string comesBack;  // at most 160, possibly empty
    std::string risk;       // "low" or "medium"
    bool operator==(const Suggestion&) const = default;
  };
  struct Keep {
    std::string id;      // at most 8 characters
    std::string reason;  // at most 160 characters
    bool operator==(const Keep&) const = default;
  };

  std::vector<Suggestion> suggestions;
  std::vector<Keep> keep;
  int64_t droppedSuggestions = 0;  // unusable or past the ones looked at
  bool operator==(const FolderReviewAnswer&) const = default;
};

}  // namespace bm
