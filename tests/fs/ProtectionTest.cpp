#include <gtest/gtest.h>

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

// A walk works out once per folder where the markers may begin below it:
// an entry is judged the same as its whole path would be.
TEST(ProtectionTest, MarkersBelowAFolderAreFoundFromItsStart) {
  const char* folders[] = {"/home/a/Projects",
                           "/home/a/.cache/huggingface/tokenizers",
                           "/home/a/App/databases",
                           "/home/a/tok",
                           "/home/a/x/local",
                           "/home/a/mytoken",
                           "/"};
  const char* names[] = {"x.bin", "token", "izer.json", "storage", "en", "databases", "cookies.sqlite", "notes.txt"};
  for (const char* folder : folders) {
    const std::string folded = Protection::folded(folder);
    const size_t from = personalContentMarkerStart(folded);
    for (const char* name : names) {
      const std::string child = (std::string(folder) == "/" ? std::string() : folded) + "/" + name;
      EXPECT_EQ(isPersonalContentFolded(child, from), isPersonalContentFolded(child)) << child;
    }
  }
}

TEST(ProtectionTest, VersionControlNamesAreExact) {
  for (std::string_view name : versionControlMarkersInOrder) EXPECT_TRUE(isVersionControlFolderName(name)) << name;
  for (const char* name : {".GIT", "git", ".gitignore", ".svn-old", ""})
    EXPECT_FALSE(isVersionControlFolderName(name)) << name;
}

}  // namespace
}  // namespace bm
