#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace bm {

// What a walk of the whole home found below one folder, in the terms of the
// vault's folder walk: a check of that folder right after the walk plans
// from it instead of walking the folder again. A move still walks it.
struct MeasuredWalk {
  uint64_t entries = 0;        // entries below the folder, at any depth
  int32_t deepest = 0;         // folder levels below it (a subfolder is level 1)
  bool refused = false;        // something below the vault refuses wherever the folder lies
  bool sensitiveFile = false;  // a regular file below with a sensitive name (refused outside a repository)
  bool complete = true;        // everything below was read

  // Adds what lies below a subfolder `levels` levels down (0: more of the
  // folder's own listing).
  void add(const MeasuredWalk& below, int32_t levels) {
    entries += below.entries;
    deepest = std::max(deepest, below.deepest + levels);
    refused = refused || below.refused;
    sensitiveFile = sensitiveFile || below.sensitiveFile;
    complete = complete && below.complete;
  }
  bool operator==(const MeasuredWalk&) const = default;
};

// By folder path.
using MeasuredFolders = std::unordered_map<std::string, MeasuredWalk>;

}  // namespace bm
