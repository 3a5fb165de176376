/*
 * Sets up a home with translated user folders and holds the list of protected folders against
 * three refusers: the path policy, the vault policy and the displayed verdict. Each helper puts a
 * path to one of them and reduces the answer to a bool. The tests fix the exact list, then expect
 * all three to refuse its entries, and finally expect neighbouring paths to pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/GitIgnoreCheck.h"
#include "fs/HomeFixture.h"
#include "fs/LinuxProtectedFolders.h"
#include "fs/PathPolicy.h"
#include "platform/Trash.h"
#include "scan/Verdicts.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

// A home with translated XDG folders; the fixture lies in the temporary
// folder, so the vault is given no system roots.
class LinuxProtectedFoldersTest : public test::HomeFixture {
 protected:
  void beforeHomeIsSet() override {
    // The desktop entry points at the home itself and must add nothing to the list. Treated as a
    // user folder, it would have everything in the home refused, Projects/big.iso included.
    tree.file("home/.config/user-dirs.dirs",
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
              "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
              "XDG_DESKTOP_DIR=\"$HOME\"\n");
  }

  bool pathPolicyRefuses(const std::string& path) const {
    // The second check covers the Trash folder and the folders above it.
    return isProtectedPath(path, false) || isTrashFolderOrAncestor(path);
  }
  bool vaultRefuses(const std::string& path) const {
    return VaultPolicy(home, {}, VCSIgnoreCheck{}).denyReasonForPath(path).has_value();
  }
  bool verdictRefuses(const std::string& path) const {
    const BMVerdict verdict =
        displayVerdict(path, false, std::nullopt, true, HomeContext::of({home, Trash::homeTrashPath()}));
    // Either verdict counts as a refusal here.
    return verdict == BMVerdict::protectedItem || verdict == BMVerdict::yoursAlready;
  }
};

TEST_F(LinuxProtectedFoldersTest, TheListNamesEveryAddition) {
  // Compared as a vector, so order counts: user folders, then secret stores, then the Trash from
  // its inner folders outwards to .local.
  const std::vector<std::string> expected = {
      home + "/Dokumente",
      home + "/Bilder",
      home + "/.local/share/keyrings",
      home + "/.password-store",
      home + "/.gnupg",
      home + "/.ssh",
      home + "/.pki",
      home + "/.local/share/Trash/files",
      home + "/.local/share/Trash/info",
      home + "/.local/share/Trash",
      home + "/.local/share",
      home + "/.local",
  };
  EXPECT_EQ(linuxProtectedFolders(home), expected);
}

TEST_F(LinuxProtectedFoldersTest, EveryAdditionIsRefusedByAllThreeLists) {
  const std::vector<std::string> folders = linuxProtectedFolders(home);
  // An empty list would let the loop below pass without checking anything.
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

TEST_F(LinuxProtectedFoldersTest, NeighboursAreNotRefused) {
  // .local is refused itself, yet .local/lib/tool below it is not, and Bilder-alt only begins with
  // the same letters as Bilder.
  for (const std::string& path : {home + "/Projects/big.iso", home + "/.local/lib/tool", home + "/Bilder-alt"}) {
    EXPECT_FALSE(pathPolicyRefuses(path)) << path;
    EXPECT_FALSE(vaultRefuses(path)) << path;
    EXPECT_FALSE(verdictRefuses(path)) << path;
  }
}

}  // namespace
}  // namespace bm
