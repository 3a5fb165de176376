/*
 * Checks that an inventory item is classified from its last path component and its entry kind
 * alone. The first test runs a table of paths through named and the classifier, with real matches
 * followed by near misses that must give an empty list. Results are compared whole, so the wording
 * of each reason is fixed along with its kind, and a changed text needs a change here.
 */
#include <gtest/gtest.h>

#include "InventoryTestValues.h"
#include "inventory/InventoryClassifier.h"

namespace bm {
namespace {

using K = InventoryClassificationKind;

// The size is left at its default, so no expected result can depend on how big the item is.
InventoryObservation named(const std::string& path, ScanEntryKind kind) {
  return test::observation(path, kind, {});
}

TEST(InventoryClassifierTest, ClassifiesByNameAndKind) {
  // The texts quote the extension in lower case, whatever the case in the path: "Disk.HDD" is
  // reported as ".hdd".
  const std::string vmSuffix = " suffix; treat as one VM review unit, not disposable contents";
  const std::string bundleSuffix = " suffix; aggregate its subtree without treating it as disposable";
  const std::string cache = "Directory name resembles a cache; no ownership or deletion eligibility is established";
  const std::string build = "Directory name resembles generated development data; it may contain user-maintained files";
  // An empty found list means that no classification may be given. The kind decides which names
  // apply: ".dmg" counts for a file but not for a directory, and "build" or "cache" on a file
  // means nothing. Of "logs.tar.gz" only the last extension, ".gz", is used. Hint names must match
  // as a whole, so "cache-old" and "MyCaches" fail, and a telling parent such as "disk.iso" does
  // not pass its class down.
  struct Case {
    std::string path;
    ScanEntryKind kind;
    std::vector<InventoryClassification> found;
  } cases[] = {
      {"/s/Guest.QCOW2",
       ScanEntryKind::regularFile,
       {{K::virtualDiskImage,
         "Filename extension .qcow2 suggests a virtual disk; format and VM ownership are unverified"}}},
      {"/s/install.dmg",
       ScanEntryKind::regularFile,
       {{K::diskImage, "Filename extension .dmg suggests an image; its purpose is unverified"}}},
      {"/s/logs.tar.gz",
       ScanEntryKind::regularFile,
       {{K::archive, "Filename extension .gz suggests an archive; contents were not read"}}},
      {"/s/Backup.ZIP",
       ScanEntryKind::regularFile,
       {{K::archive, "Filename extension .zip suggests an archive; contents were not read"}}},
      {"/s/Guest.pvm", ScanEntryKind::directory, {{K::virtualMachinePackage, "Directory name has .pvm" + vmSuffix}}},
      {"/s/Disk.HDD", ScanEntryKind::directory, {{K::virtualDiskImage, "Directory name has .hdd" + bundleSuffix}}},
      {"/s/photos.sparsebundle",
       ScanEntryKind::directory,
       {{K::diskImage, "Directory name has .sparsebundle" + bundleSuffix}}},
      {"/s/Caches", ScanEntryKind::directory, {{K::cacheNameHint, cache}}},
      {"/s/.cache", ScanEntryKind::directory, {{K::cacheNameHint, cache}}},
      {"/s/_cacache", ScanEntryKind::directory, {{K::cacheNameHint, cache}}},
      {"/s/node_modules", ScanEntryKind::directory, {{K::buildArtifactNameHint, build}}},
      {"/s/target", ScanEntryKind::directory, {{K::buildArtifactNameHint, build}}},
      {"/s/.build", ScanEntryKind::directory, {{K::buildArtifactNameHint, build}}},
      // Nothing but the name and the kind counts.
      {"/s/disk.vmdk", ScanEntryKind::symbolicLink, {}},
      {"/s/disk.vmdk", ScanEntryKind::other, {}},
      {"/s/install.dmg", ScanEntryKind::directory, {}},
      {"/s/build", ScanEntryKind::regularFile, {}},
      {"/s/cache", ScanEntryKind::regularFile, {}},
      {"/s/cache-old", ScanEntryKind::directory, {}},
      {"/s/MyCaches", ScanEntryKind::directory, {}},
      {"/s/Caches/notes.", ScanEntryKind::regularFile, {}},
      {"/s/.zip", ScanEntryKind::regularFile, {}},  // a hidden name has no extension
      {"/s/disk.iso/readme", ScanEntryKind::regularFile, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InventoryClassifier::classify(named(c.path, c.kind)), c.found) << c.path << " " << toString(c.kind);
}

TEST(InventoryClassifierTest, LowerCasesBeyondAscii) {
  // Capital letters outside ASCII in the name must not keep the extension ".ZIP" from being
  // recognised.
  const auto found = InventoryClassifier::classify(named("/s/\u00c9T\u00c9.ZIP", ScanEntryKind::regularFile));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, K::archive);
  // Lower-casing does not strip accents: with U+0301 after the "E" the name is not "caches", so
  // there is no hint.
  EXPECT_TRUE(InventoryClassifier::classify(named("/s/CACHE\u0301S", ScanEntryKind::directory)).empty());
}

TEST(InventoryClassifierTest, KindRawValues) {
  // Stored names are matched exactly, so "Archive" with a capital is refused although the kind
  // archive exists.
  EXPECT_EQ(parseInventoryClassificationKind("buildArtifactNameHint"), K::buildArtifactNameHint);
  EXPECT_FALSE(parseInventoryClassificationKind("Archive"));
}

}  // namespace
}  // namespace bm
