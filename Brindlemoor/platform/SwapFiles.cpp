/*
 * Picks the file entries out of the kernel's swap table, line by line.
 */
#include "platform/SwapFiles.h"

#include "platform/BoundedFile.h"
#include "platform/Volume.h"

namespace bm {

std::vector<std::string> swapFilesListed(std::string_view procSwaps) {
  std::vector<std::string> files;
  size_t at = 0;
  while (at < procSwaps.size()) {
    size_t end = procSwaps.find('\n', at);
    // A last line without a newline still counts; `at` then passes the end and stops the loop.
    if (end == std::string_view::npos) end = procSwaps.size();
    const std::string_view line = procSwaps.substr(at, end - at);
    at = end + 1;
    // "<name> <type> <size> <used> <priority>"; the name's blanks are escaped.
    const size_t nameEnd = line.find_first_of(" \t");
    // Only absolute names pass, which also drops the table's heading line.
    if (nameEnd == std::string_view::npos || line.empty() || line.front() != '/') continue;
    const size_t typeStart = line.find_first_not_of(" \t", nameEnd);
    if (typeStart == std::string_view::npos) continue;
    const size_t typeEnd = line.find_first_of(" \t", typeStart);
    if (line.substr(typeStart, typeEnd == std::string_view::npos ? std::string_view::npos : typeEnd - typeStart) !=
        "file")
      continue;
    // Unescaped only after the split, so a blank in the name cannot end it early: "/swap\040a file
    // 1024 0 -2" gives "/swap a".
    files.push_back(unescapeOctal(line.substr(0, nameEnd)));
  }
  return files;
}

std::vector<std::string> swapFilesInUse() {
  return swapFilesListed(readBoundedFile("/proc/swaps", kConfigFileSizeLimit).contents.value_or(""));
}

}  // namespace bm
