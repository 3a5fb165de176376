// Every browser and mail profile the catalogue cleans caches of is
// protected, in every way the catalogue knows it installed: the roots are
// read from the catalogue itself, so a row added there is asked about too.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cleanup/Catalog.h"
#include "fs/PathPolicy.h"
#include "fs/Protection.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

const std::string kHome = "/home/ann";

// A catalogue path as a disk holds it: "~" the home, a snap's revision
// "[0-9]*" one revision, any other "*" a profile named Default.
std::string concrete(const PathSpec& spec) {
  std::string path = spec.templatePath;
  if (spec.pattern) path += "/" + *spec.pattern;
  if (path.starts_with("~/")) path = kHome + path.substr(1);
  for (size_t at; (at = path.find("[0-9]*")) != std::string::npos;) path.replace(at, 6, "123");
  for (size_t at; (at = path.find("/*/")) != std::string::npos;) path.replace(at, 3, "/Default/");
  return path;
}

struct ProfileRoot {
  std::string folder;   // where the profiles are
  std::string profile;  // one profile's file there
  std::string cache;    // a cache of it the catalogue cleans
  bool coreWalks;       // the core cleans inside the profile folder itself
};

// The profile roots the catalogue's rows tell: a Chromium-family browser's
// GPUCache lies in its profile folder (in a profile, or in the folder
// itself for a browser of one profile); a Gecko-family program's cache2
// lies in its local profile folder, whose profiles are in the same place
// of the home it runs with, dotted (~/.cache/mozilla/firefox for
// ~/.mozilla/firefox, ~/.var/app/<id>/cache/x for ~/.var/app/<id>/.x).
std::vector<ProfileRoot> catalogueProfileRoots(std::vector<std::string>& underived) {
  std::vector<ProfileRoot> roots;
  for (const Target& target : catalogTargets(DistributionMode::direct))
    for (const PathSpec& spec : target.paths) {
      const std::string id = spec.id.value_or("");
      const std::string path = concrete(spec);
      if (target.id == "browser_caches" && id.ends_with("_gpu") && !id.ends_with("_ext_gpu") &&
          path.ends_with("/GPUCache")) {
        const bool perProfile = spec.pattern && spec.pattern->ends_with("*/GPUCache");
        const std::string folder = path.substr(0, path.rfind(perProfile ? "/Default/GPUCache" : "/GPUCache"));
        roots.push_back({folder, folder + (perProfile ? "/Default/Login Data" : "/Login Data"), path, true});
      } else if (spec.pattern == "*/cache2") {
        std::string folder = spec.templatePath;
        if (folder.starts_with("~/")) folder = kHome + folder.substr(1);
        if (const size_t dotCache = folder.find("/.cache/"); dotCache != std::string::npos)
          folder.replace(dotCache, 8, "/.");
        else if (const size_t flatpakCache = folder.find("/cache/");
                 folder.find("/.var/app/") != std::string::npos && flatpakCache != std::string::npos)
          folder.replace(flatpakCache, 7, "/.");
        else
          underived.push_back(id);
        roots.push_back({folder, folder + "/ab12.default/key4.db", path, false});
      }
    }
  return roots;
}

TEST(CatalogueProfilesTest, EveryProfileTheCatalogueKnowsIsProtectedInEveryWayItIsInstalled) {
  const std::shared_ptr<const PathPolicy> paths = test::pathsOf(kHome);
  const Protection& judge = paths->protection();
  std::vector<std::string> underived;
  const std::vector<ProfileRoot> roots = catalogueProfileRoots(underived);
  EXPECT_TRUE(underived.empty()) << "a Gecko row whose profile folder this test cannot tell: " << underived.front();
  std::set<std::string> folders;
  for (const ProfileRoot& root : roots) {
    SCOPED_TRACE(root.profile);
    folders.insert(root.folder);
    // Never moved, looked into for duplicates or told to an assistant.
    EXPECT_EQ(judge.judge(root.profile, ProtectionUse::vault), ProtectionReason::personalPlace);
    EXPECT_TRUE(judge.judge(root.profile, ProtectionUse::duplicates));
    EXPECT_TRUE(judge.judge(root.profile, ProtectionUse::assistant));
    EXPECT_TRUE(judge.judge(root.profile, ProtectionUse::leftovers));
    // The core takes nothing of a profile it does not clean caches in.
    EXPECT_EQ(judge.judge(root.profile, ProtectionUse::core).has_value(), !root.coreWalks);
    // And still cleans the catalogue's caches.
    EXPECT_FALSE(judge.judge(root.cache + "/data_0", ProtectionUse::core));
  }
  // The ways of installing the issue met, among what the catalogue knows.
  for (const char* known : {"/snap/chromium/common/chromium", "/snap/thunderbird/common/.thunderbird",
                            "/snap/firefox/common/.mozilla/firefox", "/.config/google-chrome",
                            "/.var/app/org.mozilla.Thunderbird/.thunderbird", "/snap/opera/123/.config/opera",
                            "/.mozilla/firefox", "/.floorp"})
    EXPECT_TRUE(folders.contains(kHome + known)) << known;
}

}  // namespace
}  // namespace bm
