/*
 * Sorts large-and-old items into kinds and adds up a finished report. A kind is chosen from the
 * path text alone, by looking up the last extension in fixed sets. Each kind also has a stable
 * text form that can be parsed back and a separate title for display. The report methods compute
 * their sums and selections from the items on each call, so they follow any change to that list.
 */
#include "reviews/LargeOldModel.h"

#include <algorithm>
#include <unordered_set>

#include "base/SaturatingAdd.h"
#include "reviews/ReviewPaths.h"

namespace bm {
namespace {

// The sets are built once, on the first call, and live until the program ends, so the returned
// reference stays valid. Entries must be lower case and without the dot, because
// classifyLargeOldKind looks them up in that form.
const std::unordered_set<std::string>& extensions(LargeOldKind kind) {
  static const std::unordered_set<std::string> video{"mov",  "mp4", "m4v",  "avi", "mkv",  "wmv",   "flv",
                                                     "webm", "mpg", "mpeg", "mts", "m2ts", "3gp",   "braw",
                                                     "r3d",  "mxf", "vob",  "dv",  "hevc", "prproj"};
  static const std::unordered_set<std::string> diskImage{
      "dmg", "iso",  "img",   "sparseimage", "sparsebundle", "toast",    "cdr", "vmdk", "vdi",
      "vhd", "vhdx", "qcow2", "hdd",         "pvm",          "vmwarevm", "utm", "ipsw"};
  static const std::unordered_set<std::string> archive{"zip", "tar",  "gz",  "tgz", "bz2", "tbz",       "tbz2", "xz",
                                                       "txz", "7z",   "rar", "zst", "lz4", "lzma",      "xip",  "cpio",
                                                       "pkg", "mpkg", "jar", "ipa", "apk", "xcarchive", "sit",  "sitx"};
  // Gives `other` something to refer to; a reference to a temporary would dangle.
  static const std::unordered_set<std::string> none;
  switch (kind) {
    case LargeOldKind::video:
      return video;
    case LargeOldKind::diskImage:
      return diskImage;
    case LargeOldKind::archive:
      return archive;
    case LargeOldKind::other:
      break;
  }
  return none;
}

}  // namespace

const char* toString(LargeOldKind kind) {
  switch (kind) {
    case LargeOldKind::video:
      return "video";
    case LargeOldKind::diskImage:
      return "diskImage";
    case LargeOldKind::archive:
      return "archive";
    case LargeOldKind::other:
      break;
  }
  return "other";
}

// Compares with what toString gives, so the two cannot drift apart. The match is exact:
// "diskImage" parses, while "diskimage" and the title "Disk images" give nothing.
std::optional<LargeOldKind> parseLargeOldKind(std::string_view text) {
  for (LargeOldKind kind : allLargeOldKinds)
    if (text == toString(kind)) return kind;
  return std::nullopt;
}

const char* largeOldKindTitle(LargeOldKind kind) {
  switch (kind) {
    case LargeOldKind::video:
      return "Video";
    case LargeOldKind::diskImage:
      return "Disk images";
    case LargeOldKind::archive:
      return "Archives";
    case LargeOldKind::other:
      break;
  }
  return "Other";
}

LargeOldKind classifyLargeOldKind(std::string_view path) {
  const std::string name = fileNameOf(path);
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension, so ".zip" is `other`.
  if (dot == std::string::npos || dot == 0) return LargeOldKind::other;
  // Only the last extension counts: "backup.tar.gz" gives "gz" and so an archive, and "Clip.MOV"
  // becomes "mov" and so a video.
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A name that ends in a dot, such as "notes.", gets here with nothing after it.
  if (extension.empty()) return LargeOldKind::other;
  // No extension stands in two sets, so the order of the kinds does not affect the result. One
  // added to two sets would go to the earlier kind.
  for (LargeOldKind kind : {LargeOldKind::video, LargeOldKind::diskImage, LargeOldKind::archive})
    if (extensions(kind).count(extension)) return kind;
  return LargeOldKind::other;
}

uint64_t LargeOldReport::totalBytes() const {
  uint64_t total = 0;
  // A plain + on uint64_t would wrap round to a small total on overflow.
  for (const LargeOldItem& item : items) total = saturatingAdd(total, item.physicalBytes);
  return total;
}

std::vector<LargeOldItem> LargeOldReport::itemsOfKind(LargeOldKind kind) const {
  std::vector<LargeOldItem> found;
  for (const LargeOldItem& item : items)
    if (item.kind == kind) found.push_back(item);
  return found;
}

uint64_t LargeOldReport::bytesOfKind(LargeOldKind kind) const {
  uint64_t total = 0;
  for (const LargeOldItem& item : items)
    if (item.kind == kind) total = saturatingAdd(total, item.physicalBytes);
  return total;
}

int64_t LargeOldReport::fileTimesOnlyCount() const {
  return std::count_if(items.begin(), items.end(),
                       [](const LargeOldItem& item) { return item.evidence.isFileTimesOnly(); });
}

}  // namespace bm
