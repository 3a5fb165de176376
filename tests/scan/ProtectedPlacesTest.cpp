#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/GitIgnoreCheck.h"
#include "fs/HomeFixture.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "scan/ReviewTier.h"
#include "scan/Verdicts.h"
#include "support/FixturePaths.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

// A home with translated XDG folders. The fixture lies in the temporary
// folder, below a system root: the vault judges the home by its own rules.
class ProtectedPlacesTest : public test::HomeFixture {
 protected:
  void beforeHomeIsSet() override {
    tree.file("home/.config/user-dirs.dirs",
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
              "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
              "XDG_DESKTOP_DIR=\"$HOME\"\n");
  }

  bool pathPolicyRefuses(const std::string& path) const {
    const std::shared_ptr<const PathPolicy> policy = homePolicy;
    return policy->isProtectedPath(path, false) || policy->isTrashFolderOrAncestor(path);
  }
  bool vaultRefuses(const std::string& path) const {
    return VaultPolicy(homePolicy, systemFolders(), VCSIgnoreCheck{}).denyReasonForPath(path).has_value();
  }
  bool verdictRefuses(const std::string& path) const {
    const BMVerdict verdict = displayVerdict(path, false, std::nullopt, true, HomeContext::of(homePolicy->paths()));
    return verdict == BMVerdict::protectedItem || verdict == BMVerdict::yoursAlready;
  }

  // What a Linux desktop adds for this home: its XDG folders, the secret
  // stores and default folder names of the table, the Trash and its parents.
  std::vector<std::string> linuxProtectedFolders() const {
    std::vector<std::string> folders = userFolders(homePolicy->paths());
    for (const char* place : {".local/share/keyrings", ".password-store", ".gnupg", ".ssh", ".pki", "Videos"})
      folders.push_back(home + "/" + place);
    for (std::string& folder : trashFoldersAndAncestors(home, normalisedHomeTrash(homePolicy->paths())))
      folders.push_back(std::move(folder));
    return folders;
  }
};

TEST_F(ProtectedPlacesTest, TheListNamesEveryAddition) {
  EXPECT_EQ(userFolders(homePolicy->paths()), (std::vector<std::string>{home + "/Dokumente", home + "/Bilder"}));
  const std::vector<std::string> trash = {
      home + "/.local/share/Trash/files",
      home + "/.local/share/Trash/info",
      home + "/.local/share/Trash",
      home + "/.local/share",
      home + "/.local",
  };
  EXPECT_EQ(trashFoldersAndAncestors(home, normalisedHomeTrash(homePolicy->paths())), trash);
  const std::vector<std::string> core = protectedPlacesFor(PlaceUse::core);
  for (const char* store : {".local/share/keyrings", ".password-store", ".gnupg", ".ssh", ".pki", "Videos"})
    EXPECT_NE(std::find(core.begin(), core.end(), store), core.end()) << store;
}

TEST_F(ProtectedPlacesTest, EveryAdditionIsRefusedByAllThreeLists) {
  const std::vector<std::string> folders = linuxProtectedFolders();
  ASSERT_FALSE(folders.empty());
  for (const std::string& folder : folders) {
    EXPECT_TRUE(pathPolicyRefuses(folder)) << folder;
    EXPECT_TRUE(vaultRefuses(folder)) << folder;
    EXPECT_TRUE(verdictRefuses(folder)) << folder;
  }
  // What lies in a user folder or a secret store is refused as well.
  for (const std::string& inside :
       {home + "/Dokumente/brief.odt", home + "/.pki/nssdb", home + "/.local/share/keyrings/login.keyring"}) {
    EXPECT_TRUE(pathPolicyRefuses(inside)) << inside;
    EXPECT_TRUE(vaultRefuses(inside)) << inside;
    EXPECT_TRUE(verdictRefuses(inside)) << inside;
  }
}

TEST_F(ProtectedPlacesTest, NeighboursAreNotRefused) {
  for (const std::string& path : {home + "/Projects/big.iso", home + "/.local/lib/tool", home + "/Bilder-alt"}) {
    EXPECT_FALSE(pathPolicyRefuses(path)) << path;
    EXPECT_FALSE(vaultRefuses(path)) << path;
    EXPECT_FALSE(verdictRefuses(path)) << path;
  }
}

// Each use's list comes from the one table; where a use refuses a place, the
// vault and the verdicts agree on it and on what lies inside.
TEST_F(ProtectedPlacesTest, EveryPlaceOfTheTableIsJudgedAlikeByTheVaultAndTheVerdicts) {
  for (const ProtectedPlace& place : protectedPlaces()) {
    const std::string folder = home + "/" + std::string(place.relative);
    for (const std::string& path : {folder, folder + "/inside/file.bin"}) {
      EXPECT_EQ(vaultRefuses(path), verdictRefuses(path)) << path;
      if (place.has(PlaceUse::core) || place.has(PlaceUse::vault)) {
        EXPECT_TRUE(vaultRefuses(path)) << path;
        EXPECT_TRUE(verdictRefuses(path)) << path;
      }
      if (place.has(PlaceUse::core)) {
        EXPECT_TRUE(pathPolicyRefuses(path)) << path;
      }
    }
  }
}

// Names are compared one way everywhere: folded, so letter case never lets
// a protected place or a secret through.
TEST_F(ProtectedPlacesTest, NamesAreComparedFoldedEverywhere) {
  for (const std::string& path : {home + "/documents/letter.odt", home + "/DOWNLOADS/x.iso", home + "/videos/a.mkv"}) {
    EXPECT_TRUE(pathPolicyRefuses(path)) << path;
    EXPECT_TRUE(vaultRefuses(path)) << path;
    EXPECT_TRUE(verdictRefuses(path)) << path;
  }
  for (const char* name : {".KEYCHAIN", "SECRETS", ".Password-Store", "Credentials.json"}) {
    EXPECT_TRUE(PathPolicy::isSensitiveName(name)) << name;
    EXPECT_TRUE(ReviewTier::isSensitiveName(name)) << name;
  }
}

}  // namespace
}  // namespace bm
