#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fs/ProtectedPlaces.h"
#include "fs/Protection.h"

namespace bm {
namespace {

using Use = ProtectionUse;
using Reason = ProtectionReason;

const std::string kHome = "/home/ann";

Protection judgeOfAnn() {
  return Protection(HomePaths{kHome, kHome + "/.local/share/Trash"}, {kHome + "/Dokumente", "/srv/musik"});
}

// Each case a user can meet, asked of every use: one answer per use, never a
// second opinion.
TEST(ProtectionTest, OneAnswerPerPathAndUse) {
  const Protection judge = judgeOfAnn();
  const std::optional<Reason> allowed;
  struct Case {
    std::string relative;
    Use use;
    std::optional<Reason> answer;
  };
  const Case cases[] = {
      // Whole components, never a prefix or part of a name.
      {".envrc-notes", Use::core, allowed},
      {".envrc-notes", Use::vault, allowed},
      {".environment", Use::vault, allowed},
      {"Projects/backup-tool", Use::core, allowed},
      {"Projects/backup-tool", Use::vault, allowed},
      {".envrc", Use::vault, Reason::secretName},
      {"site/.env.production", Use::core, Reason::secretName},
      {".netrc", Use::core, Reason::personalPlace},
      {".netrc", Use::vault, Reason::personalPlace},
      {".netrc", Use::leftovers, Reason::personalPlace},
      {"tools/api-tokens.json", Use::vault, Reason::secretName},
      // Mail, browser profiles, desktop settings and wallets.
      {".thunderbird/x.default/Mail", Use::vault, Reason::personalPlace},
      {".mozilla/firefox/ab.default-release", Use::core, Reason::personalPlace},
      {".config/dconf", Use::vault, Reason::personalPlace},
      {".config/dconf/user", Use::leftovers, Reason::personalPlace},
      {".local/share/kwalletd", Use::leftovers, Reason::personalPlace},
      {".local/share/keyrings/login.keyring", Use::assistant, Reason::personalPlace},
      {".config/kdeglobals", Use::core, Reason::personalPlace},
      {".local/share/evolution/mail", Use::duplicates, Reason::personalPlace},
      // A Chromium profile holds the caches the core cleans; no one else
      // takes from it.
      {".config/google-chrome/Default/GPUCache", Use::core, allowed},
      {".config/google-chrome/Default/History", Use::leftovers, Reason::personalPlace},
      // The user's folders, wherever user-dirs.dirs puts them.
      {"Dokumente/brief.odt", Use::vault, Reason::personalPlace},
      {"dokumente", Use::userFolders, Reason::personalPlace},
      {"Documents", Use::userFolders, Reason::personalPlace},
      {"Projects", Use::userFolders, allowed},
      // Leftovers: inside the folders apps keep data in, never at them.
      {".config/obsidian", Use::leftovers, allowed},
      {".local/share/obsidian", Use::leftovers, allowed},
      {".cache/obsidian", Use::leftovers, allowed},
      {".config", Use::leftovers, Reason::staysWhole},
      {".cache", Use::leftovers, Reason::staysWhole},
      {".config/autostart", Use::leftovers, Reason::staysWhole},
      {".config/autostart/obsidian.desktop", Use::leftovers, allowed},
      {".local/share/Trash/files/x", Use::leftovers, Reason::trash},
      {".var/app/org.mozilla.Thunderbird/.thunderbird/p/Mail", Use::leftovers, Reason::personalPlace},
      {".var/app/org.gone.Tool", Use::leftovers, allowed},
      {".var/app", Use::leftovers, Reason::staysWhole},
      {"Pictures/2019.photoslibrary/x", Use::leftovers, Reason::personalPlace},
      {"Old.photoslibrary/x", Use::leftovers, Reason::photoLibrary},
      // The vault: what stays whole, the Trash, cloud drives.
      {".local/share", Use::vault, Reason::staysWhole},
      {".local/state", Use::vault, Reason::staysWhole},
      {".local/state/app/log", Use::vault, allowed},
      {".local/share/Trash/files/old.iso", Use::vault, Reason::trash},
      {"Nextcloud/Photos/x.jpg", Use::vault, Reason::cloudStorage},
      {"OneDrive", Use::duplicates, Reason::personalPlace},
      {"Projects/big.iso", Use::vault, allowed},
  };
  for (const Case& c : cases) {
    const std::string path = kHome + "/" + c.relative;
    EXPECT_EQ(judge.judge(path, c.use), c.answer) << c.relative << " for use " << static_cast<int>(c.use);
  }
}

// What a snap or a Flatpak keeps is its app's own data, as ~/.config and
// ~/.local/share are: a snap's revision folders and its common folder are
// its home, where apps keep notes, saves and worlds right at the top; a
// Flatpak's ~/.var/app/<id> holds only what its app keeps. For every use:
// the vault never moves them or what they hold, but for the app's cache; a
// leftover may lie in them but is never one; the core still cleans the
// caches the catalogue knows inside.
TEST(ProtectionTest, AppDataInsideSnapsAndFlatpaksIsProtectedAsTheFoldersItStandsFor) {
  const Protection judge = judgeOfAnn();
  const std::optional<Reason> allowed;
  struct Case {
    std::string relative;
    std::optional<Reason> vault;
    std::optional<Reason> leftovers;
    std::optional<Reason> core;
  };
  const Case cases[] = {
      // What they stand for.
      {".config", Reason::staysWhole, Reason::staysWhole, allowed},
      {".config/Signal/sql/db.sqlite", Reason::personalPlace, allowed, allowed},
      {".local/share/Signal", Reason::personalPlace, allowed, allowed},
      // A snap's, every revision, "common" and the "current" link. A
      // leftover of the app takes them with its folder.
      {"snap/signal-desktop/725", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/common", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/current", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/725/notes/todo.txt", Reason::personalPlace, allowed, allowed},
      // A game's saves there are kept even from a leftover of it.
      {"snap/mc-installer/common/.minecraft/saves/World/region/r.0.0.mca", Reason::personalPlace, Reason::personalPlace,
       allowed},
      {"snap/signal-desktop/725/.local/state/x", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/725/x/.config/y", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/725/.config-old/y", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/725/.config", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/725/.config/Signal/sql/db.sqlite", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/725/.config/Signal/Cache/Cache_Data/data_1", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/current/.config/Signal", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/common/.config/Signal", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/725/.local/share", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/common/.local/share/Signal/x", Reason::personalPlace, allowed, allowed},
      {"snap/SIGNAL-desktop/725/.Config/Signal", Reason::personalPlace, allowed, allowed},
      // A Flatpak's: every folder but its cache.
      {".var/app/org.signal.Signal/config", Reason::staysWhole, allowed, allowed},
      {".var/app/org.signal.Signal/config/Signal/sql/db.sqlite", Reason::personalPlace, allowed, allowed},
      {".var/app/org.signal.Signal/data", Reason::staysWhole, allowed, allowed},
      {".var/app/org.signal.Signal/data/Signal/x", Reason::personalPlace, allowed, allowed},
      {".var/app/org.signal.Signal/.local/state/x", Reason::personalPlace, allowed, allowed},
      {".var/app/org.signal.Signal/x/config/y", Reason::personalPlace, allowed, allowed},
      {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Game/game.bin", Reason::personalPlace,
       allowed, allowed},
      // A snap's cache lies in its home: only the catalogue's caches there
      // go, with the Sweep. A Flatpak's cache is no app data.
      {"snap/signal-desktop/common/.cache", Reason::personalPlace, allowed, allowed},
      {"snap/signal-desktop/725/.cache/x", Reason::personalPlace, allowed, allowed},
      {".var/app/org.signal.Signal/cache", allowed, allowed, allowed},
      {".var/app/org.signal.Signal/cache/x", allowed, allowed, allowed},
      {".var/app/org.signal.Signal/CACHE/x", allowed, allowed, allowed},
      // Nor what lies around them: the snap's and the Flatpak's folders,
      // and what a link puts beside them.
      {"snap/signal-desktop", allowed, allowed, allowed},
      {"snap/signal-desktop/.cache-old/x", Reason::personalPlace, allowed, allowed},
      {".var/app/org.signal.Signal", allowed, allowed, allowed},
      {".var/config/y", allowed, allowed, allowed},
      // Secrets and profiles inside them are what they were.
      {".var/app/org.mozilla.Thunderbird/.thunderbird/p/Mail", Reason::personalPlace, Reason::personalPlace,
       Reason::personalPlace},
      {".var/app/com.google.Chrome/config/google-chrome/Default/History", Reason::personalPlace, Reason::personalPlace,
       allowed},
      {".var/app/org.signal.Signal/cache/.ssh/id_rsa", Reason::secretName, Reason::secretName, Reason::secretName},
  };
  for (const Case& c : cases) {
    const std::string path = kHome + "/" + c.relative;
    EXPECT_EQ(judge.judge(path, Use::vault), c.vault) << c.relative;
    EXPECT_EQ(judge.judge(path, Use::leftovers), c.leftovers) << c.relative;
    EXPECT_EQ(judge.judge(path, Use::core), c.core) << c.relative;
    // A move keeps the folders every app relies on whole, as the vault does.
    EXPECT_EQ(judge.judge(path, Use::move), c.vault == Reason::staysWhole ? c.vault : c.core) << c.relative;
  }
  // Exact text, as for ~/.config.
  EXPECT_TRUE(judge.staysWhole(kHome + "/.var/app/org.signal.Signal/data"));
  EXPECT_TRUE(judge.staysWhole(kHome + "/.var/app/org.signal.Signal/config"));
  EXPECT_FALSE(judge.staysWhole(kHome + "/.var/app/org.signal.Signal/config/Signal"));
  EXPECT_FALSE(judge.staysWhole(kHome + "/.var/app/org.signal.Signal/CONFIG"));
  EXPECT_FALSE(judge.staysWhole(kHome + "/.var/app/config"));
  EXPECT_FALSE(judge.staysWhole(kHome + "/.var/app/org.signal.Signal/cache"));
  // Within the home only: the same shape elsewhere is nobody's app data.
  EXPECT_FALSE(judge.judge("/home/bob/snap/x/1/.config/y", Use::vault));
  EXPECT_FALSE(judge.judge("/srv/.var/app/x/config/y", Use::vault));

  // What every folder of such a kind holds that the vault keeps, asked once
  // per folder ("*": every entry, but for the app's cache); a leftover
  // takes them with its folder.
  using Names = std::vector<std::string>;
  EXPECT_EQ(judge.keptInEvery(kHome + "/.var/app/org.signal.Signal", Use::vault), (Names{"*"}));
  EXPECT_EQ(judge.keptInEvery(kHome + "/.var/app/ORG.Signal.Signal", Use::vault), (Names{"*"}));
  EXPECT_EQ(judge.keptInEvery(kHome + "/snap/signal-desktop", Use::vault), (Names{"*"}));
  // A revision's profile folders, kept whatever the revision.
  const Names revision = judge.keptInEvery(kHome + "/snap/signal-desktop/725", Use::vault);
  EXPECT_NE(std::find(revision.begin(), revision.end(), ".mozilla"), revision.end());
  EXPECT_NE(std::find(revision.begin(), revision.end(), "chromium"), revision.end());
  for (const char* none :
       {"", "/.var", "/.var/app", "/.var/app/org.signal.Signal/cache", "/snap", "/.var/app/org.signal.Signal/x/y"})
    EXPECT_TRUE(judge.keptInEvery(kHome + none, Use::vault).empty()) << none;
  // A leftover keeps only the profiles inside.
  EXPECT_EQ(judge.keptInEvery(kHome + "/.var/app/org.signal.Signal", Use::leftovers).front(), ".mozilla");
  for (const char* taken : {"*", "config", "data"}) {
    const Names kept = judge.keptInEvery(kHome + "/.var/app/org.signal.Signal", Use::leftovers);
    EXPECT_EQ(std::find(kept.begin(), kept.end(), taken), kept.end()) << taken;
  }
  EXPECT_TRUE(judge.keptInEvery(kHome + "/snap/signal-desktop", Use::leftovers).empty());
  EXPECT_TRUE(judge.keptInEvery("/srv/.var/app/x", Use::vault).empty());
}

// Secrets by their names: a key file named only by its extension, and a
// secret store renamed (its name, a separator and anything after) keep the
// store's protection, at the store's place and wherever the name is met.
TEST(ProtectionTest, SecretsAreKnownByTheirNamesAlsoRenamed) {
  const Protection judge = judgeOfAnn();
  const std::optional<Reason> allowed;
  struct Case {
    std::string relative;
    std::optional<Reason> answer;  // for the core, the vault, the assistant, leftovers and a move
    std::optional<Reason> duplicates;
  };
  const Case cases[] = {
      {"certs/.pem", Reason::secretName, allowed},
      {"certs/.key", Reason::secretName, allowed},
      {"certs/.P12", Reason::secretName, allowed},
      {"certs/.pfx", Reason::secretName, allowed},
      {"vault/.kdbx", Reason::secretName, allowed},
      {"certs/server.pem", Reason::secretName, allowed},
      // A store renamed beside itself is the store.
      {".gnupg-old", Reason::personalPlace, Reason::personalPlace},
      {".gnupg-old/pubring.kbx", Reason::personalPlace, Reason::personalPlace},
      {".ssh.bak/id_ed25519", Reason::personalPlace, Reason::personalPlace},
      {".SSH.BAK/config", Reason::personalPlace, Reason::personalPlace},
      {".ssh_2019", Reason::personalPlace, Reason::personalPlace},
      {".ssh (copy)/known_hosts", Reason::personalPlace, Reason::personalPlace},
      {".password-store~", Reason::personalPlace, Reason::personalPlace},
      {".password-store~/mail.gpg", Reason::personalPlace, Reason::personalPlace},
      {".netrc.orig", Reason::personalPlace, Reason::personalPlace},
      {".git-credentials.old", Reason::personalPlace, Reason::personalPlace},
      {".local/share/keyrings-old/login.keyring", Reason::personalPlace, Reason::personalPlace},
      {".local/share/kwalletd.bak", Reason::personalPlace, Reason::personalPlace},
      {".docker/config.json.bak", Reason::personalPlace, Reason::personalPlace},
      {".config/gh/hosts.yml~", Reason::personalPlace, Reason::personalPlace},
      {".config/rclone.old/rclone.conf", Reason::personalPlace, Reason::personalPlace},
      // And wherever its name is met.
      {"old-laptop/.gnupg-2019/secring.gpg", Reason::secretName, allowed},
      {"old-laptop/.ssh.bak/id_rsa.pub", Reason::secretName, allowed},
      {"old-laptop/.kube.old/config", Reason::secretName, allowed},
      {"old-laptop/.aws~", Reason::secretName, allowed},
      // Neighbours: another name that only begins like one.
      {".sshfs", allowed, allowed},
      {".ssh2", allowed, allowed},
      {".awsome", allowed, allowed},
      {".minikube/cache/x", allowed, allowed},
      {".kubernetes-notes", allowed, allowed},
      {".envrc-notes", allowed, allowed},
      {".docker/config.jsonc", allowed, allowed},
      {".pkix", allowed, allowed},
      {"my.ssh.bak", allowed, allowed},
      {"certs/pem", allowed, allowed},
      {"certs/key", allowed, allowed},
  };
  for (const Case& c : cases) {
    const std::string path = kHome + "/" + c.relative;
    for (Use use : {Use::core, Use::vault, Use::assistant, Use::leftovers, Use::move})
      EXPECT_EQ(judge.judge(path, use), c.answer) << c.relative << " for use " << static_cast<int>(use);
    EXPECT_EQ(judge.judge(path, Use::duplicates), c.duplicates) << c.relative;
  }
}

// The saves of the games the catalogue knows, in every way each is
// installed: no pick and no leftover takes them, whether or not the folder
// they lie in is one apps keep their data in. Only whole components count.
TEST(ProtectionTest, GameSavesAreKeptNativeFlatpakAndSnapAlike) {
  const Protection judge = judgeOfAnn();
  const std::string kept[] = {
      // Steam's userdata, for both native roots, the Flatpak and the snap.
      ".local/share/Steam/userdata/123/730/remote/cfg.vdf",
      ".steam/debian-installation/userdata/123/730/remote/cfg.vdf",
      ".steam/debian-installation/userdata",
      ".var/app/com.valvesoftware.Steam/.local/share/Steam/userdata/123/730/remote/cfg.vdf",
      "snap/steam/common/.local/share/Steam/userdata/123/730/remote/cfg.vdf",
      // Minecraft's own launcher and Prism Launcher's instances.
      ".minecraft/saves/World/region/r.0.0.mca",
      ".minecraft/saves",
      ".MINECRAFT/Saves/World/level.dat",
      ".var/app/com.mojang.Minecraft/.minecraft/saves/World/level.dat",
      "snap/mc-installer/common/.minecraft/saves/World/level.dat",
      ".local/share/PrismLauncher/instances/1.21/.minecraft/saves/World/level.dat",
      ".local/share/PrismLauncher/instances/Modded/minecraft/saves/World/level.dat",
      ".var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher/instances/1.21/.minecraft/saves/World/level.dat",
      "snap/prismlauncher/42/.local/share/PrismLauncher/instances/1.21/minecraft/saves/World/level.dat",
      // RetroArch's saves and states.
      ".config/retroarch/saves/game.srm",
      ".config/retroarch/states/game.state1",
      ".var/app/org.libretro.RetroArch/config/retroarch/saves/game.srm",
      "snap/retroarch/2370/.config/retroarch/states/game.state1",
  };
  for (const std::string& relative : kept) {
    const std::string path = kHome + "/" + relative;
    EXPECT_EQ(judge.judge(path, Use::vault), Reason::personalPlace) << relative;
    EXPECT_EQ(judge.judge(path, Use::leftovers), Reason::personalPlace) << relative;
  }
  // What the games keep beside them may go.
  for (const char* relative :
       {".minecraft/versions/1.21/1.21.jar", ".minecraft/savesold/World/level.dat", ".minecraft/screenshots-cache/x",
        ".steam/debian-installation/steamapps/common/Game/a.pak", ".steam/debian-installation/userdatax/1"})
    EXPECT_FALSE(judge.judge(kHome + "/" + relative, Use::vault)) << relative;
}

// A walk asks once per folder which of its entries' names the judge
// refuses: for every use, each entry gets the answer its whole path gets,
// wherever the folder lies among the protected places, the secret stores
// (renamed too), the snaps' and Flatpaks' app data, the Trash and the
// folders that stay whole.
TEST(ProtectionTest, AFoldersEntryNamesJudgeAsTheWholePath) {
  const Protection judge(HomePaths{kHome, kHome + "/.local/share/Trash"}, {kHome + "/Dokumente", "/srv/musik"},
                         kHome + "/Downloads");
  const std::string folders[] = {
      kHome,
      "/home",
      "/srv",
      "/",
      "/usr",
      kHome + "/Projects",
      kHome + "/Projects/app/src",
      kHome + "/PROJECTS",
      kHome + "/Downloads",
      // The download folder's own entries are judged as installers: what
      // lies in them is the user's, as all else of the folder is.
      kHome + "/Downloads/sub",
      kHome + "/Downloads/cache",
      kHome + "/Downloads/Cache",
      kHome + "/Downloads/Code Cache",
      kHome + "/Downloads/sub/inner",
      kHome + "/Dokumente",
      kHome + "/.minecraft",
      kHome + "/.local/share/PrismLauncher/instances/1.21/minecraft",
      kHome + "/.var/app/com.mojang.Minecraft/.minecraft",
      kHome + "/.steam/debian-installation",
      kHome + "/.config",
      kHome + "/.config/gh",
      kHome + "/.config/obsidian",
      kHome + "/.docker",
      kHome + "/.local",
      kHome + "/.local/share",
      kHome + "/.local/share/Trash",
      kHome + "/.cache",
      kHome + "/.ssh",
      kHome + "/.ssh.bak",
      kHome + "/old/.gnupg-old",
      kHome + "/Old.photoslibrary",
      kHome + "/snap",
      kHome + "/snap/signal-desktop",
      kHome + "/snap/signal-desktop/725",
      kHome + "/snap/signal-desktop/common",
      kHome + "/snap/signal-desktop/725/.local",
      kHome + "/snap/signal-desktop/725/.config",
      kHome + "/snap/signal-desktop/725/.config/Signal",
      kHome + "/snap/signal-desktop/725/other",
      kHome + "/snap/firefox/common",
      kHome + "/snap/firefox/common/.cache",
      kHome + "/.var/app/org.signal.Signal/cache/x",
      kHome + "/.var",
      kHome + "/.var/app",
      kHome + "/.var/app/org.signal.Signal",
      kHome + "/.var/app/org.signal.Signal/cache",
      kHome + "/.var/app/com.google.Chrome/config",
      kHome + "/.var/app/org.mozilla.Thunderbird",
  };
  const char* names[] = {
      "ann",
      ".config",
      ".CONFIG",
      ".configs",
      ".local",
      "share",
      "state",
      "config",
      "data",
      "cache",
      ".cache",
      "current",
      "Signal",
      "725",
      "common",
      "*",
      ".ssh",
      ".ssh.bak",
      ".SSH~",
      ".sshfs",
      ".ssh2",
      ".gnupg-old",
      ".password-store~",
      "keyrings",
      "keyrings-old",
      "keyringsx",
      "kwalletd.bak",
      "config.json",
      "config.json~",
      "config.jsonc",
      "hosts.yml.bak",
      "rclone.old",
      ".pem",
      ".key",
      "server.P12",
      "Trash",
      "files",
      "info",
      "x.photoslibrary",
      "A.SPARSEBUNDLE",
      "Documents",
      "Dokumente",
      "musik",
      "Nextcloud",
      "setup.deb",
      "id_rsa",
      ".env.local",
      ".envrc-notes",
      "token.txt",
      "notes.txt",
      "backup-2021.tar",
      "usr",
      "tmp",
      "home",
      "google-chrome",
      "dconf",
      "autostart",
      ".thunderbird",
      "Templates",
      "snap",
      ".var",
      "app",
      "Downloads",
      "Projects",
      "inner",
      "saves",
      "SAVES",
      "userdata",
      "Cache",
      "Code Cache",
      "app.kdbx",
      "wallet.dat",
      "x.lrcat",
      "report.pdf",
  };
  const Use uses[] = {Use::core,      Use::vault,       Use::duplicates, Use::assistant,
                      Use::leftovers, Use::userFolders, Use::move};
  int asked = 0;
  for (const Use use : uses)
    for (const std::string& folder : folders) {
      const std::optional<Protection::EntryNames> entries = judge.entryNames(folder, use);
      if (!entries) continue;
      ++asked;
      for (const std::string name : names) {
        const std::string folded = Protection::folded(name);
        EXPECT_EQ(entries->refuses(name, folded), judge.judge(folder + "/" + name, use).has_value())
            << folder << "/" << name << " for use " << static_cast<int>(use);
      }
    }
  // Names decide for most folders; the folder's own path where they cannot.
  EXPECT_GT(asked, 150);
  for (const std::string& folder : {kHome + "/Projects", kHome + "/.var/app/org.signal.Signal",
                                    kHome + "/snap/signal-desktop", kHome + "/.var/app/org.signal.Signal/cache"})
    EXPECT_TRUE(judge.entryNames(folder, Use::vault)) << folder;
  for (const std::string& folder : {kHome + "/.ssh", kHome + "/snap/signal-desktop/725",
                                    kHome + "/snap/signal-desktop/725/.config", std::string("/")})
    EXPECT_FALSE(judge.entryNames(folder, Use::vault)) << folder;
  EXPECT_FALSE(judge.entryNames(kHome + "/Downloads", Use::move));
  // An entry of the download folder may go as an installer; nothing in it may.
  const std::optional<Protection::EntryNames> inDownload = judge.entryNames(kHome + "/Downloads/sub", Use::move);
  ASSERT_TRUE(inDownload);
  EXPECT_TRUE(inDownload->refuses("inner", "inner"));
}

TEST(ProtectionTest, LeftoversNeverReachOutsideTheHome) {
  const Protection judge = judgeOfAnn();
  for (const std::string& path : {kHome, std::string("/var/tmp/ann-cache/obsidian"), std::string("/home/ann2/x"),
                                  std::string("/home"), std::string("/")})
    EXPECT_EQ(judge.judge(path, Use::leftovers), Reason::outsideHome) << path;
  // A user folder outside the home is the user's everywhere else too.
  EXPECT_EQ(judge.judge("/srv/musik/a.flac", Use::core), Reason::personalPlace);
}

TEST(ProtectionTest, NamesAreFoldedBeforeTheyAreCompared) {
  const Protection judge = judgeOfAnn();
  EXPECT_EQ(judge.judge(kHome + "/.THUNDERBIRD", Use::core), Reason::personalPlace);
  EXPECT_EQ(judge.judge(kHome + "/DOKUMENTE/x", Use::vault), Reason::personalPlace);
  EXPECT_EQ(judge.judge(kHome + "/x/.SSH/id", Use::vault), Reason::secretName);
  // "Dokumenté", decomposed, is not "Dokumente".
  EXPECT_FALSE(judge.judge(kHome + "/Dokumente\xcc\x81/x", Use::vault));
}

TEST(ProtectionTest, SharedFolderNamesAreWholeNamesOrTheirFamilies) {
  for (const char* name : {"dconf", "kwalletd", "pulse", "gnome-shell", "kdeconnect", "plasma-workspace",
                           "xdg-desktop-portal", "trash", "gtk-3.0", "systemd"})
    EXPECT_TRUE(isSharedFolderName(name)) << name;
  for (const char* name : {"obsidian", "nvim", "dconf-editor-notes", "gnome", "pulsar", "mimetypes"})
    EXPECT_FALSE(isSharedFolderName(name)) << name;
}

// What marks a path as the user's own content, wherever it lies: markers in
// the whole path, the last component's name, words and extension.
TEST(ProtectionTest, PersonalContentByItsNames) {
  struct Case {
    const char* path;
    bool personal;
  };
  const Case cases[] = {
      {"/home/a/.config/google-chrome/Default/Local Storage/leveldb/000003.log", true},
      {"/home/a/.config/app/IndexedDB/x", true},
      {"/home/a/App/databases/x", true},
      {"/home/a/.config/discord/Cookies", true},
      {"/home/a/Tax 2023.numbers", true},
      {"/home/a/holiday.JPG", true},
      {"/home/a/.profile", false},
      {"/home/a/notes.txt", false},
      {"/home/a/taxi", true},          // word prefix "tax"
      {"/home/a/my-backups", true},    // word "backups"
      {"/home/a/2023exported", true},  // digits separate words
      {"/home/a/id_rsa", true},
      {"/home/a/server.PEM", true},
      {"/home/a/login.keychain", true},
      {"/home/a/.config/tool/config.json", true},  // an app's settings
      {"/home/a/.config/tool/config.json.bak", false},
      {"/home/tokens/build/out.o", true},  // the home folder's own name counts
      {"/home/a/.config/app/authtoken", true},
      {"/home/a/.config/app/tokenstore/x", true},
      {"/home/a/.config/gcloud/credentials.db", true},
      {"/", false},
      {"", false},
      {"/home/a/archive.zip", false},
      {"/home/a/.db", false},                       // the only dot is the first character
      {"/home/a/R\xc3\x89SUM\xc3\x89.txt", false},  // folds to "résumé", not "resume"
      // A language model's tokenizer is downloaded vocabulary, no secret;
      // a real token beside one still is.
      {"/home/a/.cache/huggingface/tokenizers/bert/vocab.txt", false},
      {"/home/a/.cache/huggingface/hub/models--gpt2/snapshots/e7/tokenizer.json", false},
      {"/home/a/.pyenv/versions/3.12.1/lib/python3.12/tokenize.py", false},
      {"/home/a/Projects/nlp/Tokeniser/README", false},
      {"/home/a/.cache/huggingface/token", true},
      {"/home/a/.cache/huggingface/tokenizers/token.txt", true},
      {"/home/a/tokenizer/.tokens/x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPersonalContentPath(c.path), c.personal) << c.path;
    EXPECT_EQ(isPersonalContentFolded(Protection::folded(c.path)), c.personal) << c.path;
  }
}

// A walk works out once per folder where the markers may begin below it,
// or whether every path below holds one: an entry is judged the same as its
// whole path would be, by its path from there or by its name alone.
TEST(ProtectionTest, MarkersBelowAFolderAreFoundFromItsStart) {
  const char* folders[] = {"/home/a/Projects",
                           "/home/a/.cache/huggingface/tokenizers",
                           "/home/a/App/databases",
                           "/home/a/tok",
                           "/home/a/x/local",
                           "/home/a/mytoken",
                           "/"};
  const char* names[] = {"x.bin",     "token",          "izer.json", "storage",      "en",
                         "databases", "cookies.sqlite", "notes.txt", "tokenizer.py", "mytokens"};
  for (const char* folder : folders) {
    const std::string folded = Protection::folded(folder);
    const size_t from = personalContentMarkerStart(folded);
    for (const char* name : names) {
      const std::string child = (std::string(folder) == "/" ? std::string() : folded) + "/" + name;
      EXPECT_EQ(isPersonalContentFolded(child, from), isPersonalContentFolded(child)) << child;
      EXPECT_EQ(holdsPersonalContentMarkerBelow(folded) || isPersonalContentName(name), isPersonalContentFolded(child))
          << child;
    }
  }
}

// A file's name alone is judged as its path in a folder without markers,
// words of other scripts and secrets included.
TEST(ProtectionTest, ANameAloneIsPersonalContentAsItsPathIs) {
  const char* names[] = {"x.bin",
                         "f12.dat",
                         "d3",
                         "token",
                         "tokenizer.json",
                         "my-token.txt",
                         "cookies",
                         "leveldb",
                         "local storag",
                         "databases",
                         "taxes.ods",
                         "xtax",
                         "x tax",
                         "ta",
                         "a.jpg",
                         ".jpg",
                         "a.",
                         "a.sqlite",
                         "config.json",
                         "Config.json",
                         "id_rsa",
                         ".ssh.bak",
                         "x.pem",
                         "backup",
                         "invoice7",
                         "7invoice",
                         "resume",
                         "t\xc3\xa4x.pdf",
                         "tax\xc3\xa9",
                         "x\xc3\xa9tax",
                         "\xc3\xa9tax",
                         "caf\xc3\xa9.jpg",
                         "cookies\xc3\xa9",
                         ""};
  for (const char* name : names)
    for (bool namesNoSecret : {false, true}) {
      if (namesNoSecret && isSecretComponent(name)) continue;
      EXPECT_EQ(isPersonalContentName(name, namesNoSecret), isPersonalContentFolded(std::string("/x/") + name))
          << name << " " << namesNoSecret;
    }
}

TEST(ProtectionTest, VersionControlNamesAreExact) {
  for (std::string_view name : versionControlMarkersInOrder) EXPECT_TRUE(isVersionControlFolderName(name)) << name;
  for (const char* name : {".GIT", "git", ".gitignore", ".svn-old", "", "_fossil_", ".fslckout~", "_"})
    EXPECT_FALSE(isVersionControlFolderName(name)) << name;
  // Each marker shows its tool; no other name shows one.
  const std::pair<std::string_view, VersionControl> tools[] = {
      {".git", VersionControl::git},         {".hg", VersionControl::mercurial},   {".svn", VersionControl::subversion},
      {".fslckout", VersionControl::fossil}, {"_FOSSIL_", VersionControl::fossil},
  };
  ASSERT_EQ(std::size(tools), versionControlMarkersInOrder.size());
  for (const auto& [marker, tool] : tools) EXPECT_EQ(versionControlOfMarker(marker), tool) << marker;
  for (const char* name : {".GIT", ".gitignore", "fossil", ".fossil", ""})
    EXPECT_FALSE(versionControlOfMarker(name)) << name;
}

}  // namespace
}  // namespace bm
