/*
 * Derives hints about an entry from its name and kind alone, without touching the disk. classify
 * lower-cases the last path component, takes its extension and hands both to the file or the
 * directory rules, which append their findings to a shared vector. The reason texts state what
 * stays unverified, so a result is a suggestion and no ground for deletion.
 */
#include "inventory/InventoryClassifier.h"

#include <algorithm>
#include <initializer_list>

#include "base/FileExtension.h"
#include "inventory/HashMix.h"
#include "inventory/PathText.h"
#include "inventory/RawValues.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// The names stand in the order of the enumerators, and position is the sole link between them: a
// new kind must be inserted at the same place in both lists.
constexpr RawValues<InventoryClassificationKind, 6> kKindNames{
    {"virtualMachinePackage", "virtualDiskImage", "diskImage", "archive", "cacheNameHint", "buildArtifactNameHint"}};

using Names = std::initializer_list<std::string_view>;

// Matches whole strings exactly. The lists are in lower case, so the text must be lower-cased
// beforehand.
bool among(std::string_view text, Names names) {
  return !text.empty() && std::find(names.begin(), names.end(), text) != names.end();
}

// The text after the path's last separator, in canonical form and lower case.
std::string lowerCasedName(const ScanEntryID& id) {
  // Expects a path that starts with a slash, which ends the backward search at index 0 at the
  // latest. A slash that isSeparatorAt rejects is passed over as part of the name. "/a/Build" has
  // its last separator at 2 and gives "build"; "/" gives an empty name, which matches no list.
  const std::string_view path = id.orderKey();
  size_t slash = path.rfind('/');
  while (slash != 0 && !isSeparatorAt(path, slash)) slash = path.rfind('/', slash - 1);
  return lowercased(path.substr(slash + 1));
}

void classifyFile(std::string_view extension, std::vector<InventoryClassification>& found) {
  const std::string suffix(extension);
  if (among(extension, {"vmdk", "vdi", "qcow", "qcow2", "vhd", "vhdx"}))
    found.push_back(
        {InventoryClassificationKind::virtualDiskImage,
         "Filename extension ." + suffix + " suggests a virtual disk; format and VM ownership are unverified"});
  else if (among(extension, {"raw", "img", "iso", "dmg", "sparseimage"}))
    found.push_back({InventoryClassificationKind::diskImage,
                     "Filename extension ." + suffix + " suggests an image; its purpose is unverified"});
  // A separate test, but its list shares no extension with the two above, so a file gets at most
  // one finding.
  if (among(extension, {"zip", "7z", "rar", "tar", "gz", "bz2", "xz", "zst"}))
    found.push_back({InventoryClassificationKind::archive,
                     "Filename extension ." + suffix + " suggests an archive; contents were not read"});
}

void classifyDirectory(std::string_view name, std::string_view extension, std::vector<InventoryClassification>& found) {
  const std::string suffix(extension);
  if (among(extension, {"pvm", "vmwarevm", "utm"}))
    found.push_back(
        {InventoryClassificationKind::virtualMachinePackage,
         "Directory name has ." + suffix + " suffix; treat as one VM review unit, not disposable contents"});
  // Two directory formats share one sentence but differ in kind: "hdd" becomes virtualDiskImage,
  // "sparsebundle" becomes diskImage.
  if (among(extension, {"hdd", "sparsebundle"}))
    found.push_back(
        {extension == "hdd" ? InventoryClassificationKind::virtualDiskImage : InventoryClassificationKind::diskImage,
         "Directory name has ." + suffix + " suffix; aggregate its subtree without treating it as disposable"});
  // Compares the whole name, not a part of it: "Caches" matches after lower-casing, "mycache" does
  // not.
  if (among(name, {"cache", "caches", ".cache", "_cacache"}))
    found.emplace_back(InventoryClassificationKind::cacheNameHint,
                       "Directory name resembles a cache; no ownership or deletion eligibility is established");
  if (among(name, {"build", ".build", "node_modules", "target"}))
    found.emplace_back(InventoryClassificationKind::buildArtifactNameHint,
                       "Directory name resembles generated development data; it may contain user-maintained files");
}

}  // namespace

const char* toString(InventoryClassificationKind kind) {
  return kKindNames.of(kind);
}

std::optional<InventoryClassificationKind> parseInventoryClassificationKind(std::string_view text) {
  return kKindNames.parse(text);
}

std::vector<InventoryClassification> InventoryClassifier::classify(const InventoryObservation& observation) {
  std::vector<InventoryClassification> found;
  const ScanEntryKind kind = observation.kind();
  // Other kinds leave before the name is looked at, so a link called "build" gets an empty result.
  if (kind != ScanEntryKind::regularFile && kind != ScanEntryKind::directory) return found;
  const std::string name = lowerCasedName(observation.path());
  const std::string_view extension = fileExtension(name);
  if (kind == ScanEntryKind::regularFile)
    classifyFile(extension, found);
  else
    classifyDirectory(name, extension, found);
  return found;
}

}  // namespace bm

size_t std::hash<bm::InventoryClassification>::operator()(
    const bm::InventoryClassification& classification) const noexcept {
  // Mixes the same two fields that equality compares, so equal classifications hash alike; a field
  // added to the struct belongs here too.
  size_t seed = 0;
  bm::hashing::mix(seed, static_cast<size_t>(classification.kind));
  bm::hashing::mixValue(seed, classification.reason);
  return seed;
}
