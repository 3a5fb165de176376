#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/ProtectedPlaces.h"
#include "platform/CloneAttributes.h"
#include "platform/HomePaths.h"
#include "platform/Unicode.h"
#include "support/FixturePaths.h"
#include "support/ProcessHelpers.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

// A place the judge refuses reads as its kind of place: "personal" (a
// personal place, secrets, the home or the Trash), cloud or photo library.
std::string reasonText(const std::optional<Refusal>& reason) {
  if (!reason) return "none";
  if (reason->place == ProtectionReason::cloudStorage) return "cloudStorage";
  if (reason->place == ProtectionReason::photoLibrary) return "photoLibrary";
  if (reason->place) return "personal";
  return toString(*reason);
}

// The system roots without /tmp, where the fixtures live.
std::vector<std::string> fixtureSystemRoots() {
  std::vector<std::string> roots;
  for (const std::string& root : systemFolders())
    if (root != "/tmp") roots.push_back(root);
  return roots;
}

TEST(VaultPolicyRulesTest, LocationAndNameRules) {
  const VaultPolicy policy(test::pathsOf("/home/a"), systemFolders(), VCSIgnoreCheck{});
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"/usr/share/applications/tool.desktop", "systemPath"},
      {"/etc/fstab", "systemPath"},
      {"/var/lib/flatpak/app", "systemPath"},
      {"/boot/vmlinuz", "systemPath"},
      {"/tmp", "systemPath"},
      {"/home/a", "personal"},
      {"/home/a/Downloads/big.iso", "personal"},
      {"/HOME/A/DOCUMENTS/x", "personal"},
      {"/home/a/Nextcloud/x", "cloudStorage"},
      {"/home/a/OneDrive", "cloudStorage"},
      {"/home/a/.cache/x", "none"},
      {"/home/a/Pictures/Photos Library.photoslibrary", "personal"},
      {"/home/a/Old Pictures.photoslibrary/database", "photoLibrary"},
      {"/home/a/Archive/x.sparsebundle", "photoLibrary"},
      {"/home/a/p/.env.local", "personal"},
      {"/home/a/keys/id_ed25519.pub", "personal"},
      {"/home/a/site.pem", "personal"},
      {"/home/a/aws_secrets", "personal"},
      {"/home/a/login.keychain-db", "personal"},
      {"/home/a/AWS-Credentials/x", "personal"},
      {"/home/a/environment", "none"},
      {"/home/a/keychainaccess", "none"},
      {"/home/a/.envrc", "personal"},
      {"/home/a/Documentsx/y", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(reasonText(policy.denyReasonForPath(c.path)), c.reason) << c.path;

  const VaultPolicy secrets(test::pathsOf("/home/secrets"), systemFolders(), VCSIgnoreCheck{});
  EXPECT_EQ(reasonText(secrets.denyReasonForPath("/home/secrets/build/x")), "personal");

  // A decomposed e-acute in the home folder matches a precomposed one.
  const VaultPolicy accented(test::pathsOf("/home/Ame\xcc\x81lie"), systemFolders(), VCSIgnoreCheck{});
  EXPECT_EQ(reasonText(accented.denyReasonForPath("/home/Am\xc3\xa9lie/Documents/x")), "personal");
}

// A walk judges an entry with its folder's rules worked out once; every
// answer must be the whole path's.
// Image-based systems keep homes in /var/home: the home is the granted root
// and its contents are judged by its own rules, while /var, what lies beside
// the home and every other system root stay refused.
TEST(VaultPolicyRulesTest, AHomeInsideASystemRootIsJudgedByItsOwnRules) {
  const VaultPolicy policy(std::make_shared<const PathPolicy>(
                               HomePaths{"/var/home/u", "/var/home/u/.local/share/Trash"}, std::vector<std::string>{}),
                           systemFolders(), VCSIgnoreCheck{});
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"/var/home/u/Projects/build", "none"},
      {"/var/home/u/.cache/thumbnails", "none"},
      {"/var/home/u", "personal"},
      {"/var/home/u/Documents/cv.odt", "personal"},
      {"/var/home/u/.local/share/Trash/files/x", "personal"},
      {"/var/home/u/.ssh/id_ed25519", "personal"},
      {"/var/home/other/Projects", "systemPath"},
      {"/var/home/u-old/x", "systemPath"},
      {"/var/home", "systemPath"},
      {"/var/lib/flatpak", "systemPath"},
      {"/usr/share/x", "systemPath"},
  };
  for (const Case& c : cases) EXPECT_EQ(reasonText(policy.denyReasonForPath(c.path)), c.reason) << c.path;
  // A home that is a system root itself, or the root folder, grants nothing.
  const VaultPolicy atRoot(test::pathsOf("/var"), systemFolders(), VCSIgnoreCheck{});
  EXPECT_EQ(reasonText(atRoot.denyReasonForPath("/var/x")), "systemPath");
  const VaultPolicy slash(test::pathsOf("/"), systemFolders(), VCSIgnoreCheck{});
  EXPECT_EQ(reasonText(slash.denyReasonForPath("/usr/x")), "systemPath");
  // Root's own home is a home like any other.
  const VaultPolicy root(test::pathsOf("/root"), systemFolders(), VCSIgnoreCheck{});
  EXPECT_EQ(reasonText(root.denyReasonForPath("/root/.cache/pip/x")), "none");
  EXPECT_EQ(reasonText(root.denyReasonForPath("/root/.ssh/id_ed25519")), "personal");
}

TEST(VaultPolicyRulesTest, AFoldersRulesJudgeItsEntriesAsTheWholePath) {
  const VaultPolicy policy(test::pathsOf("/home/a"), systemFolders(), VCSIgnoreCheck{});
  const char* folders[] = {
      "/home/a/Projects/atlas",
      "/home/A/projects",
      "/home/a",
      "/home/a/.cache",
      "/home/a/Projects/app/databases",
      "/home/a/Old.photoslibrary",
      "/home/a/.ssh",
      "/home/a/Caf\xc3\xa9",
      "/home/a/.cache/huggingface/tokenizers",
      "/home/a/mytoken",
      "/",
      "/usr",
  };
  const char* names[] = {
      "build",          "README.md",     "Documents",       "DOCUMENTS",       "Nextcloud",      "OneDrive",
      ".cache",         ".local",        "x.photoslibrary", "X.SPARSEBUNDLE",  ".env",           ".env.local",
      "id_rsa.pub",     "site.PEM",      "aws_secrets",     "Credentials",     "keychainaccess", "wallet.dat",
      "cookies.sqlite", "Local Storage", "token.txt",       "backup-2021.tar", "photo.JPG",      "databases",
      "leveldb",        "r1.log",        "Caf\xc3\xa9",     "A\xcc\x81",       "home",           "lib",
      "tokenizer.json", "tokens",        "izer.json",
  };
  for (const char* folder : folders) {
    const VaultPolicy::EntryRules rules = policy.entryRules(folder);
    std::string folded;
    for (const char* name : names) {
      const std::string child = std::string(folder) == "/" ? std::string("/") + name : std::string(folder) + "/" + name;
      const bool denied = policy.deniesEntry(rules, child, name, folded);
      EXPECT_EQ(denied, policy.denyReasonForPath(child).has_value()) << child;
      if (!folded.empty()) {
        EXPECT_EQ(folded, foldedPath(child)) << child;
        EXPECT_EQ(isPersonalContentFolded(folded, rules.personalMarkers), isPersonalContentPath(child)) << child;
      }
    }
  }
  // The rules are worked out once for a plain folder: by names where no
  // rule refuses it, whole where a rule refuses all it holds.
  EXPECT_TRUE(policy.entryRules("/home/a/Projects/atlas").fast);
  EXPECT_FALSE(policy.entryRules("/home/a/Projects/atlas").refusesAll);
  EXPECT_TRUE(policy.entryRules("/home/a/.ssh").refusesAll);
  EXPECT_TRUE(policy.entryRules("/usr").refusesAll);
  EXPECT_FALSE(policy.entryRules("/home/a/.cache").fast);  // stays whole, what it holds need not
  EXPECT_FALSE(policy.entryRules("/home/a/Caf\xc3\xa9").fast);
}

// What a walk asks of every entry, its name read against the folder's
// rules, answers as the whole path does; and a subfolder's rules worked
// out from its parent's are the ones its own path gives.
void expectNamesJudgeAsPaths(const VaultPolicy& policy, const std::string& folder, const VaultPolicy::EntryRules& rules,
                             std::string_view name) {
  const std::string child = folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
  VaultPolicy::EntryName entry;
  const std::optional<bool> denied = policy.judgeName(rules, name, entry);
  // Every plain ASCII name of a folder whose path tells is read alone.
  const bool ascii = !containsNonASCII(name) && name.size() <= 255;
  EXPECT_EQ(denied.has_value(), rules.fast && ascii) << child;
  if (!denied) return;
  EXPECT_EQ(*denied, policy.denyReasonForPath(child).has_value()) << child;
  EXPECT_EQ(entry.folded(), foldedPath(std::string(name))) << child;
  EXPECT_EQ(VaultPolicy::namesPersonalContent(rules, entry), isPersonalContentPath(child)) << child;
  const VaultPolicy::EntryRules derived = policy.childRules(rules, child, *denied, entry);
  const VaultPolicy::EntryRules own = policy.entryRules(child);
  EXPECT_EQ(derived.fast, own.fast) << child;
  if (!derived.fast || !own.fast) return;
  EXPECT_EQ(derived.folded, own.folded) << child;
  EXPECT_EQ(derived.refusesAll, own.refusesAll) << child;
  EXPECT_EQ(derived.plain, own.plain) << child;
  EXPECT_EQ(derived.personalPath, own.personalPath) << child;
  EXPECT_EQ(derived.personalMarkers, own.personalMarkers) << child;
}

TEST(VaultPolicyRulesTest, AnEntrysNameAloneIsJudgedAsItsWholePath) {
  const std::string longName(255, 'n');
  const std::string tooLong(256, 'n');
  const std::string longSecret = std::string(250, 'n') + ".pem";
  const std::string folders[] = {
      "/home/a",
      "/home/a/Projects/atlas/src/lib/deep/deeper",
      "/home/a/Projects/app/databases",
      "/home/a/Projects/app/Local Storage/leveldb",
      "/home/a/Projects/service",
      "/home/a/Projects/tok",
      "/home/a/.config",
      "/home/a/.config/obsidian",
      "/home/a/.local/share",
      "/home/a/.local/share/x",
      "/home/a/snap",
      "/home/a/snap/signal",
      "/home/a/snap/signal/725",
      "/home/a/snap/signal/725/other",
      "/home/a/Projects/snap/signal/725",
      "/home/a/.var/app/org.x.Y",
      "/home/a/.var/app/org.x.Y/cache",
      "/home/a/.var/app/org.x.Y/cache/x",
      "/home/a/.ssh",
      "/home/A",
      "/home",
      "/srv/data/" + std::string(40, 'p'),
      "/usr/share",
  };
  const std::string names[] = {
      // Plain names, and the forms other cases and scripts fold to.
      "notes.txt",
      "NOTES.TXT",
      "f12.dat",
      "d3",
      "a",
      "Caf\xc3\xa9",
      "CAF\xc3\x89",
      "A\xcc\x81",
      "\xe2\x84\xaa"
      "eychain",  // a Kelvin sign, "keychain" once folded
      "\xc5\xbf"
      "ecret",
      "Stra\xc3\x9f"
      "e.pdf",
      // Secret names and the names beside them.
      ".ssh",
      ".SSH",
      ".ssh.bak",
      ".ssh-",
      ".ssh_old",
      ".ssh~",
      ".sshx",
      ".ssh0",
      ".sshfs",
      ".gnupg-2019",
      ".Kube.old",
      ".env",
      ".ENV",
      ".envrc",
      ".env.local",
      "prod.env",
      "prod.Env.local",
      "a.env.",
      ".env.",
      "x.envy",
      "wallet.dat",
      "Wallet.DAT",
      "wallet.da",
      "backup",
      "Backups",
      "backupss",
      "id_rsa",
      "ID_RSA.pub",
      "id_rs",
      "id_ed25519-cert",
      "x.pem",
      "X.PEM",
      "x.pe",
      "x.pemm",
      ".pem",
      "x.keychain-db",
      "x.keychain-d",
      "x.kdbx",
      "x.p12",
      longSecret,
      "token",
      "TOKEN",
      "tokens",
      "tokenss",
      "toke",
      "my-token",
      "my_token",
      "mytoken",
      "token1",
      "secret",
      "Secrets",
      "secretss",
      "credential",
      "credentials",
      "keychain",
      "keychains",
      "aws_secrets",
      // Personal content: markers, words and extensions at their edges.
      "cookies",
      "Cookies.sqlite",
      "indexeddb",
      "IndexedDB",
      "leveldb",
      "Local Storage",
      "local storag",
      "Service Worker",
      "session storage",
      "tokenizer.json",
      "tokenise.py",
      "tokenisation",
      "tokenz",
      "databases",
      "x.jpg",
      "X.JPEG",
      "x.jp",
      ".jpg",
      "x.",
      "..x",
      "a.ai",
      "a.a",
      "a.numbers",
      "a.numbersx",
      "a.sqlite",
      "a.sqlit",
      "a.db",
      "a.d",
      "tax",
      "ta",
      "Tax 2023.txt",
      "taxes",
      "resume.txt",
      "passports",
      "exporter",
      "config.json",
      "Config.JSON",
      "config.jsonc",
      "x.tar.gz",
      // Library markers, places and what stays whole.
      "x.photoslibrary",
      "X.SPARSEBUNDLE",
      "x.lrcat",
      "x.lrca",
      ".lrcat",
      "a.lrdata-old",
      "Documents",
      "documents",
      "Nextcloud",
      ".config",
      ".local",
      "share",
      "state",
      "Trash",
      "snap",
      "725",
      "common",
      "current",
      "cache",
      ".cache",
      ".mozilla",
      "config",
      "data",
      "google-chrome",
      "keyrings",
      "keyrings.old",
      "usr",
      "home",
      "a",
      "lib",
      longName,
      tooLong,
  };
  for (const VaultPolicy& policy : {VaultPolicy(test::pathsOf("/home/a"), systemFolders(), VCSIgnoreCheck{}),
                                    VaultPolicy(test::pathsOf("/var/home/a"), systemFolders(), VCSIgnoreCheck{})}) {
    for (const std::string& folder : folders) {
      const VaultPolicy::EntryRules rules = policy.entryRules(folder);
      for (const std::string& name : names) expectNamesJudgeAsPaths(policy, folder, rules, name);
    }
  }
  // Deep below a folder with nothing of the table below it, the rules come
  // from the parent's alone.
  const VaultPolicy policy(test::pathsOf("/home/a"), systemFolders(), VCSIgnoreCheck{});
  EXPECT_TRUE(policy.entryRules("/home/a/Projects/atlas/src/lib/deep/deeper").plain);
  EXPECT_TRUE(policy.entryRules("/home/a/.var/app/org.x.Y/cache/x").plain);
  EXPECT_FALSE(policy.entryRules("/home/a/snap/signal/725/other").plain);
  EXPECT_FALSE(policy.entryRules("/home/a/snap/signal").plain);
  EXPECT_FALSE(policy.entryRules("/home/a/.local").plain);
  EXPECT_FALSE(policy.entryRules("/home/a").plain);
  EXPECT_FALSE(policy.entryRules("/home").plain);
}

TEST(VaultPolicyRulesTest, AFolderFingerprintListsItsEntriesByCodePoint) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> order;  // of "name:inode", by code point
  };
  // "ab!:" sorts before "ab:" though "ab" sorts before "ab!"; a decomposed
  // name sorts by its composed form.
  const Case cases[] = {
      {{"ab", "ab!", "B", "a-b"}, {"B", "a-b", "ab!", "ab"}},
      {{"e\xcc\x81", "f", "E"}, {"E", "f", "e\xcc\x81"}},
  };
  for (const Case& c : cases) {
    test::TempTree tree;
    for (const std::string& name : c.names) tree.file("f/" + name);
    const UniqueFd fd = CoreFileSystem::openDirectory(tree.path("f"));
    ASSERT_TRUE(fd);
    std::string expected = std::to_string(c.names.size()) + "|";
    for (size_t i = 0; i < c.order.size(); ++i)
      expected += (i ? "," : "") + c.order[i] + ":" + std::to_string(statPath(tree.path("f/" + c.order[i]))->inode);
    EXPECT_EQ(folderFingerprint(fd.get(), listDirectoryEntries(fd.get(), tree.path("f")), 7), expected + "|7");
  }
}

TEST(VaultPolicyRulesTest, GrowthTolerance) {
  EXPECT_TRUE(grewBeyondTolerance(102'400, 117'760));  // limit 116,736
  EXPECT_FALSE(grewBeyondTolerance(1'048'576, 1'153'434));
  EXPECT_FALSE(grewBeyondTolerance(0, 4096));
  EXPECT_TRUE(grewBeyondTolerance(0, 4097));
  EXPECT_FALSE(grewBeyondTolerance(100, 0));
  EXPECT_FALSE(grewBeyondTolerance(UINT64_MAX - 10, UINT64_MAX));  // the limit would overflow: passes
}

// A fixture home handed to the path policy of the file system core as the
// user's, with the policy built for it.
class VaultPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = tree.dir("home");
    homePaths = HomePaths::forFixture(home);
    tree.file("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  }

  std::shared_ptr<const PathPolicy> homePolicy() const { return std::make_shared<const PathPolicy>(homePaths); }
  VaultPolicy policy() {
    return VaultPolicy(homePolicy(), fixtureSystemRoots(),
                       VCSIgnoreCheck{[this](const std::string& repository, const std::string& path) {
                         ++gitQuestions;
                         return ignoredInGit.count(repository + "|" + path) > 0;
                       }},
                       walkEntryLimit, dataless);
  }
  VaultPlanItem check(const std::string& relative, std::vector<std::string> roots = {}) {
    if (roots.empty()) roots = {home};
    return policy().checkPath(tree.path(relative), roots, "n", nullptr);
  }
  std::string denied(const std::string& relative, std::vector<std::string> roots = {}) {
    return reasonText(check(relative, std::move(roots)).denied);
  }

  test::TempTree tree;
  std::string home;
  HomePaths homePaths;
  std::set<std::string> ignoredInGit;
  std::atomic<int> gitQuestions = 0;
  int64_t walkEntryLimit = VaultPolicy::kWalkEntryLimit;
  DatalessPredicate dataless;
};

TEST_F(VaultPolicyTest, LinuxPersonalFoldersAndTheTrashAreRefused) {
  tree.dir("home/Dokumente/notes");
  tree.dir("home/.local/bin");
  tree.dir("home/.local/share/Trash/files");
  tree.dir("home/.pki/nssdb");
  EXPECT_EQ(denied("home/Dokumente/notes"), "personal");
  EXPECT_EQ(denied("home/.local"), "personal");
  EXPECT_EQ(denied("home/.local/share/Trash"), "personal");
  EXPECT_EQ(denied("home/.pki/nssdb"), "personal");
  EXPECT_EQ(denied("home/.local/bin"), "none");
}

// Every folder of a home with many protected shapes, judged once for its
// entries as the walks judge them: each entry gets the answer of its whole
// path, by its folded path or by its name alone, and its folded path is the
// one the personal checks read. Asked of
// the home's own policy (the home below /tmp, a system folder), of one that
// leaves /tmp out, and of another home's, where all of it is a system
// folder's.
TEST_F(VaultPolicyTest, EveryEntryOfAFixtureHomeIsJudgedByItsFolderAsByItsWholePath) {
  const char* files[] = {
      "Projects/app/src/main.c",
      "Projects/app/.env.local",
      "Projects/app/certs/.pem",
      "Projects/app/certs/.key",
      "Projects/app/certs/server.p12",
      "Projects/Old.photoslibrary/db/x",
      "Projects/keys/id_ed25519",
      "Projects/Tax 2023.numbers",
      "Projects/databases/x.bin",
      "Projects/tokenizer/vocab.txt",
      "Dokumente/brief.odt",
      "Documents/report.pdf",
      "Downloads/setup.deb",
      "Nextcloud/x.jpg",
      ".ssh/id_rsa",
      ".ssh.bak/id_rsa",
      ".SSH~/config",
      ".sshfs/mount",
      ".gnupg-old/pubring.kbx",
      ".password-store~/mail.gpg",
      ".netrc.orig",
      ".docker/config.json.bak",
      ".docker/config.jsonc",
      ".config/gh/hosts.yml~",
      ".config/rclone.old/rclone.conf",
      ".config/obsidian/data.json",
      ".config/google-chrome/Default/GPUCache/data_0",
      ".local/share/keyrings-old/login.keyring",
      ".local/share/keyringsx/x",
      ".local/share/Trash/files/old.iso",
      ".local/state/app/log",
      ".cache/pip/http/blob",
      "old/.gnupg-2019/secring.gpg",
      "old/.kube.old/config",
      "old/.awsome/x",
      "snap/signal-desktop/725/.config/Signal/sql/db.sqlite",
      "snap/signal-desktop/725/.config/Signal/Cache/data_1",
      "snap/signal-desktop/725/.local/share/Signal/x",
      "snap/signal-desktop/725/.local/state/x",
      "snap/signal-desktop/725/notes.txt",
      "snap/signal-desktop/common/.config/Signal/x",
      "snap/signal-desktop/common/.cache/x",
      "snap/firefox/common/.mozilla/firefox/p/places.sqlite",
      ".var/app/org.signal.Signal/config/Signal/sql/db.sqlite",
      ".var/app/org.signal.Signal/data/Signal/x",
      ".var/app/org.signal.Signal/cache/x",
      ".var/app/org.signal.Signal/configs/x",
      ".var/app/org.mozilla.Thunderbird/.thunderbird/p/Mail",
      "Caf\xc3\xa9/x.txt",
      "Projects/R\xc3\xa9sum\xc3\xa9.txt",
      // Deep below folders with nothing of the table below them, and the
      // markers of personal content across a folder's end.
      "Projects/a/b/c/d/e/notes.txt",
      "Projects/a/b/c/d/e/.env.production",
      "Projects/a/b/c/Local Storage/leveldb/000003.log",
      "Projects/a/b/service worker/x.js",
      "Projects/a/tok/enizer.json",
      "Projects/a/snap/x/1/.config/y",
      "Projects/a/\xe2\x84\xaa"
      "eychain/x",
      "Projects/a/CREDENTIALS/x",
      "Projects/a/IMG_0001.JPG",
      "snap/signal-desktop/725/other/deeper/x",
      ".local/share/app/sub/x",
      "Projects/media/music/song.flac",
      "Projects/media/other.txt",
  };
  for (const char* file : files) tree.file(std::string("home/") + file, "x");
  // Swap files Linux uses, at the top and deep in a folder of its own.
  homePaths.swapFiles = {tree.file("home/swapfile", "x"), tree.file("home/Projects/vm/swap/swap.img", "x")};
  // A user folder two levels down, no folder that stays whole above it.
  tree.file("home/.config/user-dirs.dirs",
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/Projects/media/music\"\n");
  const VaultPolicy policies[] = {
      VaultPolicy(homePolicy(), systemFolders(), VCSIgnoreCheck{}),
      VaultPolicy(homePolicy(), fixtureSystemRoots(), VCSIgnoreCheck{}),
      VaultPolicy(test::pathsOf("/home/nobody"), systemFolders(), VCSIgnoreCheck{}),
  };
  for (const VaultPolicy& judged : policies) {
    int folders = 0;
    int fast = 0;
    // As the walks go: each folder's rules from its parent's.
    std::function<void(const std::string&, const VaultPolicy::EntryRules&)> walk =
        [&](const std::string& folder, const VaultPolicy::EntryRules& rules) {
          ++folders;
          fast += rules.fast;
          std::string folded;
          for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string child = entry.path().string();
            const std::string name = entry.path().filename().string();
            const bool denied = judged.deniesEntry(rules, child, name, folded);
            EXPECT_EQ(denied, judged.denyReasonForPath(child).has_value())
                << child << " in the home of " << judged.home();
            // As the space scan asks: the name alone.
            expectNamesJudgeAsPaths(judged, folder, rules, name);
            if (!folded.empty()) {
              EXPECT_EQ(folded, foldedPath(child)) << child;
              EXPECT_EQ(isPersonalContentFolded(folded, rules.personalMarkers), isPersonalContentPath(child)) << child;
            }
            if (!entry.is_symlink() && entry.is_directory())
              walk(child, judged.childRules(rules, child, denied, folded));
          }
        };
    walk(tree.root(), judged.entryRules(tree.root()));
    // The folders' own paths decide for nearly all of them.
    EXPECT_GT(fast, folders * 3 / 4) << judged.home();
  }
}

// A swap file Linux uses is the system's: refused wherever it lies in the
// home, and a folder holding one never moves whole. A file of a like name
// beside it may go, and so may the swap file once Linux no longer uses it.
TEST_F(VaultPolicyTest, ASwapFileInUseIsTheSystems) {
  const std::string swap = tree.sizedFile("home/swapfile", 4096);
  const std::string nested = tree.sizedFile("home/vm/swap.img", 4096);
  tree.sizedFile("home/vm/disk.qcow2", 4096);
  tree.sizedFile("home/swapfile.old", 4096);
  homePaths.swapFiles = {swap, nested, "/swapfile"};
  EXPECT_EQ(check("home/swapfile").denied, Refusal(ProtectionReason::systemFile));
  EXPECT_EQ(check("home/vm/swap.img").denied, Refusal(ProtectionReason::systemFile));
  EXPECT_EQ(denied("home/vm"), "protectedDescendant");
  EXPECT_EQ(denied("home/vm/disk.qcow2"), "none");
  EXPECT_EQ(denied("home/swapfile.old"), "none");
  EXPECT_TRUE(homePolicy()->isProtectedPath(swap, false));
  EXPECT_TRUE(homePolicy()->holdsProtectedBelow(tree.path("home/vm")));

  homePaths.swapFiles.clear();
  EXPECT_EQ(denied("home/swapfile"), "none");
  EXPECT_EQ(denied("home/vm"), "none");
}

// What another account owns and this one may not move is refused as that,
// at the plan, rather than failing as it moves; what this account may
// rename away (its own, or another's in a folder it may change) passes.
TEST_F(VaultPolicyTest, AnotherAccountsItemThisOneMayNotMoveIsRefused) {
  if (!test::permissionsAreEnforced() || geteuid() != 0) GTEST_SKIP() << "needs root to make another account's files";
  chmod(tree.root().c_str(), 0755);
  tree.sizedFile("home/own.bin", 4096);
  tree.sizedFile("home/roots-file.bin", 4096);
  tree.sizedFile("home/roots-folder/a.bin", 4096);
  tree.sizedFile("home/shared/roots.bin", 4096);
  tree.sizedFile("home/ours/roots.bin", 4096);
  tree.sizedFile("home/locked/roots.bin", 4096);
  test::giveToUnprivilegedUser(home);
  // Root's again: a file in the user's folder, a folder, a sticky folder
  // of root's and what lies in it, a folder the user may not change.
  for (const char* relative : {"home/roots-file.bin", "home/roots-folder", "home/roots-folder/a.bin", "home/shared",
                               "home/shared/roots.bin", "home/ours/roots.bin", "home/locked", "home/locked/roots.bin"})
    ASSERT_EQ(chown(tree.path(relative).c_str(), 0, 0), 0) << relative;
  chmod(tree.path("home/shared").c_str(), 01777);
  chmod(tree.path("home/ours").c_str(), 01777);  // sticky, but the user's own
  chmod(tree.path("home/locked").c_str(), 0755);
  struct Case {
    const char* relative;
    const char* reason;
  };
  const Case cases[] = {
      {"home/own.bin", "none"},
      {"home/roots-file.bin", "none"},  // the user's folder: the user may rename it away
      {"home/roots-folder", "othersItem"},
      {"home/shared/roots.bin", "othersItem"},
      {"home/ours/roots.bin", "none"},
      {"home/locked/roots.bin", "othersItem"},
  };
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        bool ok = true;
        for (const Case& c : cases) {
          const std::string reason = reasonText(check(c.relative).denied);
          if (reason != c.reason) {
            std::fprintf(stderr, "%s: %s, not %s\n", c.relative, reason.c_str(), c.reason);
            ok = false;
          }
        }
        return ok;
      },
      &why))
      << why;
}

TEST_F(VaultPolicyTest, NothingInATrashOutsideLocalShareMayGo) {
  homePaths.dataHome = tree.path("home/data");
  homePaths.trash = homePaths.dataHome + "/Trash";
  tree.file("home/data/Trash/files/old.iso", "x");
  tree.file("home/data/Trash/info/old.iso.trashinfo", "x");
  tree.file("home/data/Trash/files/folder/inside", "x");
  tree.file("home/data/other/x", "x");
  EXPECT_EQ(denied("home/data/Trash/files/old.iso"), "personal");
  EXPECT_EQ(denied("home/data/Trash/info/old.iso.trashinfo"), "personal");
  EXPECT_EQ(denied("home/data/Trash/files/folder/inside"), "personal");
  EXPECT_EQ(denied("home/data"), "personal");
  EXPECT_EQ(denied("home/data/other"), "none");
}

// A policy given the path policy of another home folder refuses that home's
// Trash, secret stores and the home itself, and judges the process's home as
// any other folder.
TEST_F(VaultPolicyTest, APolicyJudgesAgainstTheHomeOfItsPathPolicy) {
  const std::string other = tree.dir("other");
  tree.file("other/stash/Trash/files/old.iso", "x");
  tree.dir("other/.password-store/site");
  tree.file("other/Caches/blob", "x");
  tree.file("home/.local/share/Trash/files/kept.iso", "x");
  const VaultPolicy made(std::make_shared<const PathPolicy>(HomePaths{other, other + "/stash/Trash"}),
                         fixtureSystemRoots(), VCSIgnoreCheck{});
  EXPECT_EQ(made.home(), other);
  auto deniedThere = [&](const std::string& relative) {
    return reasonText(made.checkPath(tree.path(relative), {other, home}, "n", nullptr).denied);
  };
  EXPECT_EQ(reasonText(made.denyReasonForPath(other)), "personal");
  EXPECT_EQ(deniedThere("other/stash/Trash/files/old.iso"), "personal");
  EXPECT_EQ(deniedThere("other/stash"), "personal");
  EXPECT_EQ(deniedThere("other/.password-store/site"), "personal");
  EXPECT_EQ(deniedThere("other/Caches/blob"), "none");
  EXPECT_EQ(deniedThere("home/.local/share/Trash/files/kept.iso"), "none");
  // The process's policy still refuses its own Trash.
  EXPECT_EQ(denied("home/.local/share/Trash/files/kept.iso"), "personal");
}

// The fixture home lies in the temporary folder, a system root: with every
// system root given, a plan still lets what is in the home move, and refuses
// what lies beside it.
TEST_F(VaultPolicyTest, APlanInAHomeBelowTheTemporaryFolderGrantsTheHome) {
  tree.sizedFile("home/build/out.bin", 10000);
  tree.sizedFile("beside/out.bin", 10000);
  tree.dir("home/Dokumente");
  const VaultPolicy everyRoot(homePolicy(), systemFolders(), VCSIgnoreCheck{});
  const VaultPlan plan = everyRoot.makePlan({tree.path("home/build/out.bin"), tree.path("home/build"),
                                             tree.path("beside/out.bin"), tree.path("home/Dokumente")},
                                            {home}, nullptr);
  ASSERT_EQ(plan.items.size(), 4u);
  EXPECT_EQ(reasonText(plan.items[0].denied), "none");
  EXPECT_EQ(reasonText(plan.items[1].denied), "none");
  EXPECT_NE(reasonText(plan.items[2].denied), "none");
  EXPECT_EQ(reasonText(plan.items[3].denied), "personal");
  if (pathIsWithin(tree.path("beside"), "/tmp")) {
    EXPECT_EQ(reasonText(everyRoot.denyReasonForPath(tree.path("beside/out.bin"))), "systemPath");
  }
}

TEST_F(VaultPolicyTest, AllowedFileCarriesItsIdentityAndSizes) {
  const std::string path = tree.sizedFile("home/build/out.bin", 10000);
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  const VaultPlanItem item = check("home//build/out.bin/");
  EXPECT_FALSE(item.denied);
  EXPECT_EQ(item.requestedPath, tree.path("home//build/out.bin/"));
  EXPECT_EQ(item.resolvedPath, path);
  EXPECT_EQ(item.dev, st.st_dev);
  EXPECT_EQ(item.ino, st.st_ino);
  EXPECT_EQ(item.size, 10000u);
  EXPECT_EQ(item.physicalBytes, static_cast<uint64_t>(st.st_blocks) * 512);
  EXPECT_EQ(item.displayedBytes, item.physicalBytes);
  EXPECT_EQ(item.freeableBytes, item.physicalBytes);
  EXPECT_EQ(item.ctimeSec, st.st_ctim.tv_sec);
  EXPECT_EQ(item.ctimeNsec, st.st_ctim.tv_nsec);
  EXPECT_EQ(item.vaultIdentityToken, std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                                         std::to_string(st.st_ctim.tv_sec) + ":" + std::to_string(item.birthtimeSec) +
                                         ":10000");
  EXPECT_EQ(item.classification, VaultClassification::uncataloguedLarge);
  EXPECT_EQ(item.friction, VaultFriction::uncataloguedMedium);
  EXPECT_FALSE(item.isDir);
  EXPECT_FALSE(item.dirFingerprint);
  EXPECT_EQ(item.planNonce, "n");

  tree.file("home/holiday.JPG", "x");
  const VaultPlanItem photo = check("home/holiday.JPG");
  EXPECT_FALSE(photo.denied);
  EXPECT_EQ(photo.classification, VaultClassification::obviousUserData);
  EXPECT_EQ(photo.friction, VaultFriction::confirmOwnFiles);
}

TEST_F(VaultPolicyTest, RequestsThatNeverPass) {
  tree.file("home/real/file", "x");
  tree.symlink(tree.path("home/real"), "home/link");
  tree.symlink(tree.path("home/real/file"), "home/filelink");
  EXPECT_EQ(denied("home/link/file"), "symlinkInPath");
  EXPECT_EQ(denied("home/filelink"), "symlinkInPath");
  EXPECT_EQ(denied("home/real/./file"), "symlinkInPath");
  EXPECT_EQ(denied("home/missing/file"), "unreadable");
  EXPECT_EQ(denied("home/real", {tree.path("home/real")}), "outsideGrantedScope");
  EXPECT_EQ(reasonText(policy().checkPath(tree.path("home/real/file"), {}, "n", nullptr).denied),
            "outsideGrantedScope");
  EXPECT_EQ(reasonText(policy().checkPath("home/real", {home}, "n", nullptr).denied), "outsideGrantedScope");

  const VaultPlanItem refused = check("home/link/file");
  EXPECT_EQ(refused.resolvedPath, refused.requestedPath);
  EXPECT_EQ(refused.physicalBytes, 0u);
  EXPECT_EQ(refused.vaultIdentityToken, "");
  EXPECT_EQ(refused.classification, VaultClassification::obviousUserData);
  EXPECT_EQ(refused.friction, VaultFriction::confirmOwnFiles);
}

TEST_F(VaultPolicyTest, ASocketIsUnreadableWithItsIdentity) {
  const std::string path = tree.path("home/app.sock");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  const VaultPlanItem item = check("home/app.sock");
  EXPECT_EQ(reasonText(item.denied), "unreadable");
  EXPECT_NE(item.ino, 0u);
  EXPECT_FALSE(item.vaultIdentityToken.empty());
  EXPECT_EQ(item.physicalBytes, 0u);
}

TEST_F(VaultPolicyTest, FolderWalkRules) {
  tree.file("home/plain/a/b/c.o", "x");
  tree.symlink("/etc/passwd", "home/plain/a/link");  // skipped, never followed
  EXPECT_EQ(denied("home/plain"), "none");

  tree.file("home/personal/backup.zip", "x");
  EXPECT_EQ(denied("home/personal"), "protectedDescendant");

  tree.file("home/deep/one/two/.git/HEAD", "x");
  EXPECT_EQ(denied("home/deep"), "gitWorkingTree");
  tree.dir("home/holder/.svn");
  EXPECT_EQ(denied("home/holder"), "gitWorkingTree");
  tree.dir("home/marker/.hg");
  EXPECT_EQ(denied("home/marker/.hg"), "gitWorkingTree");  // the marker itself, through its parent

  tree.file("home/secretive/config/id_rsa", "x");
  EXPECT_EQ(denied("home/secretive"), "protectedDescendant");

  // A language model's downloaded tokenizers may go; a token kept among
  // them may not.
  tree.file("home/.cache/huggingface/tokenizers/bert/tokenizer.json", "x");
  EXPECT_EQ(denied("home/.cache/huggingface"), "none");
  tree.file("home/.cache/huggingface/token", "x");
  EXPECT_EQ(denied("home/.cache/huggingface"), "protectedDescendant");
}

TEST_F(VaultPolicyTest, AFolderWithAVolumeMountedInsideIsRefused) {
  tree.file("home/withmount/a.o", "x");
  const std::string mountPoint = tree.dir("home/withmount/volume");
  const std::string elsewhere = tree.dir("home/elsewhere");
  tree.file("home/elsewhere/b.o", "x");
  EXPECT_EQ(denied("home/withmount"), "none");

  // Another file system, and a bind mount that keeps its source's device.
  // Each is mounted in a mount namespace of a child's own, so nothing outside
  // the child ever sees it.
  struct Case {
    const char* name;
    const char* source;
    const char* type;
    unsigned long flags;
    const char* options;
  };
  const Case cases[] = {{"tmpfs", "tmpfs", "tmpfs", 0, "size=64k"},
                        {"bind mount", elsewhere.c_str(), nullptr, MS_BIND, nullptr}};
  for (const Case& mounted : cases) {
    SCOPED_TRACE(mounted.name);
    const int passed = test::runInMountNamespace(
        [&] { return mount(mounted.source, mountPoint.c_str(), mounted.type, mounted.flags, mounted.options) == 0; },
        [&] { return check("home/withmount").denied == RefusalKind::protectedDescendant; });
    if (passed < 0) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(passed, 1);
  }
}

TEST_F(VaultPolicyTest, TheWalkRefusesAFolderOfTooManyEntries) {
  walkEntryLimit = 10;  // stands in for 2,000,000
  for (int i = 0; i < 9; ++i) tree.file("home/nine/f" + std::to_string(i), "");
  for (int i = 0; i < 9; ++i) tree.file("home/ten/sub/f" + std::to_string(i), "");
  EXPECT_EQ(denied("home/nine"), "none");
  EXPECT_EQ(denied("home/ten"), "protectedDescendant");  // the folder sub counts too
  EXPECT_EQ(denied("home/ten/sub"), "none");
}

TEST_F(VaultPolicyTest, WorkingTrees) {
  tree.dir("home/repo/.git");
  tree.file("home/repo/build/out/personal-backup.tar", "x");
  tree.file("home/repo/src/main.c", "x");
  ignoredInGit.insert(tree.path("home/repo") + "|" + tree.path("home/repo/build"));
  // Ignored and untracked: it may go, and personal-looking names inside a
  // working tree's build output do not stop it.
  EXPECT_EQ(denied("home/repo/build"), "none");
  EXPECT_EQ(denied("home/repo/src"), "gitWorkingTree");
  // The walk up stops where the granted roots end.
  EXPECT_EQ(denied("home/repo/src/main.c", {tree.path("home/repo/src")}), "none");

  tree.dir("home/hgrepo/.hg");
  tree.file("home/hgrepo/out/x", "x");
  const int asked = gitQuestions;
  EXPECT_EQ(denied("home/hgrepo/out"), "gitWorkingTree");
  EXPECT_EQ(gitQuestions, asked);  // only git is asked

  RepositoryMarkers markers;
  const auto found = enclosingRepository(tree.path("home/repo/build/out"), {home}, markers);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->folder, tree.path("home/repo"));
  EXPECT_EQ(found->marker, ".git");
  EXPECT_FALSE(enclosingRepository(tree.path("home/repo/build/out"), {tree.path("home/repo/build")}, markers));
  EXPECT_FALSE(enclosingRepository(tree.path("home/repo/build/out"), {}, markers));
}

TEST_F(VaultPolicyTest, TheLiveGitCheckLetsIgnoredBuildOutputGo) {
  if (access("/usr/bin/git", X_OK) != 0 && access("/usr/local/bin/git", X_OK) != 0) GTEST_SKIP() << "no git";
  tree.file("home/proj/.gitignore", "build/\n");
  tree.file("home/proj/src/main.c", "int main;");
  tree.file("home/proj/build/out.o", "o");
  const std::string repo = tree.path("home/proj");
  ASSERT_EQ(std::system(("git -C '" + repo + "' init -q && git -C '" + repo + "' add .gitignore src").c_str()), 0);
  const VaultPolicy live(homePolicy(), fixtureSystemRoots(), VCSIgnoreCheck::live());
  EXPECT_EQ(reasonText(live.checkPath(tree.path("home/proj/build"), {home}, "n", nullptr).denied), "none");
  EXPECT_EQ(reasonText(live.checkPath(tree.path("home/proj/src"), {home}, "n", nullptr).denied), "gitWorkingTree");
}

TEST_F(VaultPolicyTest, DatalessContentIsRefused) {
  dataless = DatalessPredicate(
      [](const FileStatus&, const std::string& path) { return path.find("evicted") != std::string::npos; });
  tree.file("home/cloudy/evicted.mov", "x");
  tree.file("home/evicted-alone", "x");
  tree.dir("home/dircloud/evicted-folder");
  EXPECT_EQ(denied("home/cloudy"), "datalessFile");
  EXPECT_EQ(denied("home/evicted-alone"), "datalessFile");
  EXPECT_EQ(denied("home/dircloud"), "datalessFile");
}

TEST_F(VaultPolicyTest, HardLinksCountOnceAndFreeOnlyWhenAllAreInside) {
  tree.sizedFile("home/linked/a", 8192);
  tree.hardlink("home/linked/a", "home/linked/b");
  const VaultPlanItem both = check("home/linked");
  ASSERT_FALSE(both.denied);
  struct stat st {};
  lstat(tree.path("home/linked/a").c_str(), &st);
  const uint64_t blocks = static_cast<uint64_t>(st.st_blocks) * 512;
  EXPECT_EQ(both.physicalBytes, blocks);
  EXPECT_EQ(both.freeableBytes, blocks);
  EXPECT_EQ(both.linkedBytes, 0u);
  EXPECT_TRUE(both.isDir);
  ASSERT_TRUE(both.dirFingerprint);
  EXPECT_EQ(both.dirFingerprint->substr(0, 2), "2|");

  tree.sizedFile("home/half/a", 8192);
  tree.hardlink("home/half/a", "home/elsewhere");
  const VaultPlanItem half = check("home/half");
  EXPECT_EQ(half.physicalBytes, blocks);
  EXPECT_EQ(half.freeableBytes, 0u);
  EXPECT_EQ(half.linkedBytes, blocks);  // kept by the link outside, not by a reflink
  const VaultPlanItem one = check("home/elsewhere");
  EXPECT_EQ(one.freeableBytes, 0u);
  EXPECT_EQ(one.linkedBytes, blocks);
}

// A stopped run ends as stopped: nothing it checked is called stale.
TEST_F(VaultPolicyTest, AStoppedRunEndsStoppedNotStale) {
  tree.dir("home/big");
  for (int i = 0; i < 5000; ++i) tree.file("home/big/f" + std::to_string(i), "");
  auto isCancellation = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const CleanerError& error) {
      return error.isCancellation();
    }
    return false;
  };
  std::stop_source stopped;
  stopped.request_stop();
  auto meter = std::make_shared<VaultMeter>(1, nullptr, stopped.get_token());
  EXPECT_TRUE(isCancellation([&] { policy().checkPath(tree.path("home/big"), {home}, "n", meter); }));
  EXPECT_TRUE(isCancellation([&] { policy().makePlan({"~/big", "~/big"}, {"~"}, meter); }));

  // Stopped while walking: the walk notices at its next 4096 entries.
  std::stop_source run;
  auto walking = std::make_shared<VaultMeter>(
      1, [&](const VaultMeter::Reading&) { run.request_stop(); }, run.get_token(), [] { return 1000.0; });
  EXPECT_TRUE(isCancellation([&] { policy().checkPath(tree.path("home/big"), {home}, "n", walking); }));
  EXPECT_EQ(walking->reading().entries, 4096);
}

TEST_F(VaultPolicyTest, RevalidationRefusesWhatChanged) {
  const VaultPolicy vault = policy();
  auto refusal = [&](const VaultPlanItem& item, const std::string& nonce = "n") -> std::string {
    try {
      vault.revalidate(item, nonce, nullptr);
      return "passes";
    } catch (const CleanerError& error) {
      EXPECT_EQ(error.kind(), CleanerError::Kind::SafetyViolation);
      return error.message();
    }
  };
  tree.file("home/grow.log", "x");
  const VaultPlanItem file = check("home/grow.log");
  EXPECT_EQ(refusal(file), "passes");
  EXPECT_EQ(refusal(file, "other"), "vault denied: stalePlan");
  VaultPlanItem refused = file;
  refused.denied = Refusal(ProtectionReason::cloudStorage);
  EXPECT_EQ(refusal(refused), "vault denied: protectedPlace:cloudStorage");

  VaultPlanItem shown = file;
  shown.displayedBytes = 0;  // now physical 4096 at most: within the tolerance
  EXPECT_EQ(refusal(shown), "passes");

  tree.sizedFile("home/big.log", 100000);
  const VaultPlanItem bigFile = check("home/big.log");
  {
    std::ofstream out(tree.path("home/big.log"), std::ios::app);
    out << std::string(200000, 'y');
  }
  // Appending changed the change time as well; the size is what it shows
  // when the identity holds.
  VaultPlanItem sameIdentity = check("home/big.log");
  sameIdentity.displayedBytes = bigFile.displayedBytes;
  EXPECT_EQ(refusal(sameIdentity), "vault denied: sizeChangedSinceScan");
  EXPECT_EQ(refusal(bigFile), "vault denied: identityChanged");

  tree.file("home/folder/a", "x");
  const VaultPlanItem folder = check("home/folder");
  EXPECT_EQ(refusal(folder), "passes");
  tree.file("home/folder/b", "x");
  EXPECT_EQ(refusal(folder), "vault denied: identityChanged");
  VaultPlanItem fingerprinted = check("home/folder");
  fingerprinted.dirFingerprint = "0||0";
  EXPECT_EQ(refusal(fingerprinted), "vault denied: protectedDescendant");

  std::stop_source stop;
  stop.request_stop();
  auto stopped = std::make_shared<VaultMeter>(1, nullptr, stop.get_token());
  EXPECT_THROW(vault.revalidate(file, "n", stopped), CleanerError);

  // Swapped for a link between plan and move.
  tree.file("home/swap", "x");
  const VaultPlanItem swap = check("home/swap");
  std::remove(tree.path("home/swap").c_str());
  tree.symlink(tree.path("home/grow.log"), "home/swap");
  EXPECT_EQ(refusal(swap), "vault denied: symlinkInPath");
}

TEST_F(VaultPolicyTest, PlanningKeepsRequestOrder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) {
    tree.file("home/p/f" + std::to_string(i), "x");
    paths.push_back("~/p/f" + std::to_string(i));
  }
  paths.push_back("~/p/f3");
  paths.push_back("~");
  std::atomic<int> finished = 0;
  auto meter = std::make_shared<VaultMeter>(12, [&](const VaultMeter::Reading&) { ++finished; });
  const VaultPlan plan = policy().makePlan(paths, {"~"}, meter);
  ASSERT_EQ(plan.items.size(), 12u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(plan.items[i].requestedPath, tree.path("home/p/f" + std::to_string(i)));
    EXPECT_FALSE(plan.items[i].denied);
    EXPECT_EQ(plan.items[i].planNonce, plan.planNonce);
  }
  EXPECT_EQ(plan.items[10], plan.items[3]);
  EXPECT_EQ(reasonText(plan.items[11].denied), "outsideGrantedScope");
  EXPECT_EQ(finished, 12);
  EXPECT_EQ(meter->reading().done, 12);

  // No roots: the home folder only.
  const VaultPlan defaults = policy().makePlan({"~/p/f1", "~"}, {}, nullptr);
  EXPECT_FALSE(defaults.items[0].denied);
  EXPECT_EQ(reasonText(defaults.items[1].denied), "outsideGrantedScope");
  // "~/p" as the only root: the folder itself may not go, what is in it may.
  const VaultPlan scoped = policy().makePlan({"~/p", "~/p/f2"}, {"~/p"}, nullptr);
  EXPECT_EQ(reasonText(scoped.items[0].denied), "outsideGrantedScope");
  EXPECT_FALSE(scoped.items[1].denied);

  const VaultPlan empty = policy().makePlan({}, {}, nullptr);
  EXPECT_TRUE(empty.items.empty());
  EXPECT_NE(empty.planNonce, plan.planNonce);
}

TEST_F(VaultPolicyTest, ChecksCloseEveryDescriptor) {
  tree.file("home/tree/a/b/c/d", "x");
  tree.file("home/tree/a/backup.txt", "x");  // refused deep inside
  const int before = test::openDescriptorCount();
  for (int i = 0; i < 5; ++i) {
    check("home/tree");
    check("home/tree/a/b");
  }
  EXPECT_EQ(test::openDescriptorCount(), before);
}

}  // namespace
}  // namespace bm
