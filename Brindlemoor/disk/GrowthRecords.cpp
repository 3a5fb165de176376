/*
 * Builds growth samples and folder entries so that their rules hold from construction, and turns a
 * snapshot's source into its exact text and back, with no value for other text.
 */
#include "disk/GrowthRecords.h"

#include <algorithm>

namespace bm {

GrowthSample::GrowthSample(Date date, uint64_t free, uint64_t available, uint64_t capacity)
    : date(date), free(free), available(std::max(available, free)), capacity(capacity) {}

uint64_t GrowthSample::used() const {
  return available >= capacity ? 0 : capacity - available;
}

// `key` is declared before `path`, so it copies the path before that is moved away.
FolderSnapshot::Folder::Folder(std::string label, std::optional<std::string> key, std::string path, uint64_t bytes)
    : label(std::move(label)), key(key ? std::move(*key) : path), path(std::move(path)), bytes(bytes) {}

std::string_view rawValue(FolderSnapshot::Source source) {
  return source == FolderSnapshot::Source::scan ? "scan" : "sweep";
}

std::optional<FolderSnapshot::Source> parseFolderSnapshotSource(std::string_view text) {
  if (text == "scan") return FolderSnapshot::Source::scan;
  if (text == "sweep") return FolderSnapshot::Source::sweep;
  return std::nullopt;
}

}  // namespace bm
