/*
 * Compares three answers about paths under a temporary home with a recorded table: the kind of
 * thing found there, the sentence that explains it, and whether the leftover check accepts it. The
 * fixture first builds a few real folders and links, because the leftover check answers
 * differently for links. The test then joins home to each row's path and sends the same string
 * through findingKind, findingExplanation and validateAppDataPath. Refusals arrive as CleanerError
 * and are cut down to text that doesn't change with the temporary folder's name, so they can be
 * compared with fixed strings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/CleanerError.h"
#include "fs/ScopeChecks.h"
#include "kit/Explanations.h"
#include "scan/Finding.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// What the explanations and the leftover check answer over paths that lie
// at, in, beside or just outside the protected places, written as users and
// disks write them. Both ask the one judge which place holds a path; these
// answers were recorded before they did and must not move.
class ProtectedPlaceAnswers : public ::testing::Test {
 protected:
  // The order of these four members matters: home is made inside tree, paths is built from home,
  // and context from paths, so each initialiser needs the one above it. They run when the fixture
  // is constructed, before SetUp adds folders, and are destroyed in reverse, which leaves tree
  // until last.
  test::TempTree tree;
  std::string home = tree.dir("home");
  std::shared_ptr<const PathPolicy> paths = test::pathsOf(home);
  // Made from the same policy the leftover check receives, so the explanations and the refusals
  // are judged against one home.
  HomeContext context = HomeContext::of(paths);

  // Folders come before links: .local/share and Projects each receive a link, and Projects and
  // .config are what the links point to. Many rows name paths that aren't created here, such as
  // .config/app, so an accepted row doesn't mean that something exists at its path.
  void SetUp() override {
    tree.dir("home/.config/autostart");
    tree.dir("home/.local/share/applications");
    tree.dir("home/Projects");
    // Links named like places, pointing elsewhere.
    tree.symlink(home + "/Projects", "home/.thunderbird");
    // Its name starts with that of the real applications folder beside it. The kind is still App
    // data, as for other names in .local/share, while the leftover check refuses it with "Symlinks
    // are not allowed".
    tree.symlink(home + "/Projects", "home/.local/share/applicationsLink");
    // Leads to the real .config, where an app's folder would be accepted as App data. Reached
    // through the link it is not: the link itself is refused as a symlink, Projects/.config/app is
    // refused while its ancestor is opened, and both are explained as folders that aren't
    // recognised.
    tree.symlink(home + "/.config", "home/Projects/.config");
  }

  // Fills in just the path and the folder flag; the other fields of the Finding keep their
  // defaults, so differences between rows come from these two. The flag is taken from the row and
  // not from the disk, which lets .ssh/id_ed25519 be asked about as a file without creating one.
  std::string kindOf(const std::string& path, bool isDir) const {
    Finding finding;
    finding.url = path;
    finding.isDir = isDir;
    return findingKind(finding, context);
  }
  // Turns the leftover check's outcome into a string: empty when it returns normally, the
  // shortened refusal when it throws CleanerError. An exception of another type isn't caught here
  // and fails the test instead of passing for a refusal.
  std::string leftoverAnswer(const std::string& path) const {
    try {
      validateAppDataPath(*paths, path);
      return "";
    } catch (const CleanerError& e) {
      // The refusal without the path it names.
      std::string message = e.message();
      // The temporary home differs between runs, so it is written as "~" wherever it occurs. Each
      // pass searches from the start again and ends once no occurrence is left; home must not be
      // empty, or the search would match forever. This is how a recorded text can contain
      // "~/Projects/.config/app".
      for (size_t at = message.find(home); at != std::string::npos; at = message.find(home))
        message.replace(at, home.size(), "~");
      // Keeps what stands before the first ": ". Without one, find returns npos and substr keeps
      // the whole message. Home has been replaced by now, so a ": " in the temporary folder's own
      // name can't cut the text early.
      return message.substr(0, message.find(": "));
    }
  }
};

// One recorded path with its answers. The path is relative to home and kept exactly as spelled,
// with its letter case, trailing slash or "..", since the spelling is often what the row tests.
// The flag is part of the question: it also selects the folder or file wording of an explanation.
struct Row {
  const char* relative;
  bool isDir;
  const char* kind;
  const char* explanation;
  const char* leftover;  // empty: accepted
};

// Short names for the recorded sentences.
constexpr const char* kPrivate = "Keys and private data";
// The two private sentences differ in their last words, and isDir picks between them: .ssh as a
// folder gets this one, .ssh/id_ed25519 as a file gets the next.
constexpr const char* kPrivateDir =
    "Private: keys, passwords, mail or browser profiles are kept here, so Brindlemoor never moves it.";
constexpr const char* kPrivateFile =
    "Private: keys, passwords, mail or browser profiles are kept here, so Brindlemoor never moves this file.";

// The answers in a row are independent, so don't derive one from another. A browser profile such
// as .config/google-chrome is explained as private yet accepted as a leftover, while
// .config/gh/hosts.yml.old is explained as App data yet refused as protected. Near misses are
// deliberate too: .ssh.bak counts as private but .sshx doesn't, and .config/autostart is refused
// while the app.desktop inside it is accepted.
const std::vector<Row>& rows() {
  // Letter case matters differently per answer: .SSH is as private as .ssh, but .Config/app is App
  // data that the leftover check refuses, where .config/app is accepted. Names outside ASCII are
  // spelled as UTF-8 bytes. The Kelvin sign lowercases to k, so that spelling of .kube is private,
  // while a fullwidth z doesn't make .mozilla. The literals are split around the bytes because a
  // hex escape swallows any hex digits that follow it.
  static const std::vector<Row> table = {
      {".ssh", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".ssh/", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".ssh/id_ed25519", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".SSH", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".Ssh/config", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".ssh.bak", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".sshx", true, "A program's own folder",
       "A program's own folder, where it keeps its settings and data. Open it before deciding.",
       "Not a specific app path under a folder where apps keep their data"},
      {".ssh2/key", false, "File Brindlemoor doesn't recognise",
       "A file Brindlemoor doesn't recognise — open it before deciding.",
       "Not a specific app path under a folder where apps keep their data"},
      {"Projects/../.ssh", true, kPrivate, kPrivateDir, "Relative path components are forbidden"},
      {".mozilla/firefox", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".MOZILLA", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".Mozilla/Firefox/profiles.ini", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".mozillax", true, "A program's own folder",
       "A program's own folder, where it keeps its settings and data. Open it before deciding.",
       "Not a specific app path under a folder where apps keep their data"},
      {".thunderbird", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".thunderbird/x", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".config/evolution", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".CONFIG/Evolution/mail", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".config/evolution2", true, "App data", "One app's saved data — settings, accounts and libraries live here.",
       ""},
      {".config/google-chrome", true, kPrivate, kPrivateDir, ""},
      {".config/Google-Chrome/Default", true, kPrivate, kPrivateDir, ""},
      {".config/BRAVESOFTWARE", true, kPrivate, kPrivateDir, ""},
      {".config/dconf/user", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".config/kwinrc", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".config/kwinrc.bak", false, "App data", "One app's saved data — settings, accounts and libraries live here.",
       ""},
      {".local/share/keyrings/login.keyring", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".local/share/Keyrings", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".local/share/evolution", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {"snap/firefox/common/.mozilla", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {"snap/firefox/common/.MOZILLA/firefox", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      // A profile in a snap's revision is a profile as in its common folder.
      {"snap/firefox/123/.mozilla", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {"snap/firefox/common/.config", true, "App container",
       "One app's private container. Clearing it resets that app to a fresh install.", ""},
      {"snap/firefox/common/.config/app", true, "App container",
       "One app's private container. Clearing it resets that app to a fresh install.", ""},
      {"snap/firefox/common", true, "App container",
       "One app's private container. Clearing it resets that app to a fresh install.", ""},
      {"snap/firefox", true, "App container",
       "One app's private container. Clearing it resets that app to a fresh install.", ""},
      {"snap", true, "Snap apps' own files",
       "Where snap apps keep their settings and data, each app in a folder of its own.",
       "Not a specific app path under a folder where apps keep their data"},
      {"snap/x", true, "App container", "One app's private container. Clearing it resets that app to a fresh install.",
       ""},
      {".var/app/org.mozilla.firefox/.mozilla", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".var/app/org.mozilla.firefox/.mozilla/firefox", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".var/app/org.mozilla.Firefox/.mozilla", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".var/app/com.google.Chrome/config/google-chrome", true, kPrivate, kPrivateDir, ""},
      {".var/app/com.google.Chrome/config", true, "App container",
       "One app's private container. Clearing it resets that app to a fresh install.", ""},
      {".var/app/com.google.Chrome", true, "App container",
       "One app's private container. Clearing it resets that app to a fresh install.", ""},
      {".var/app", true, "Flatpak apps' own files",
       "Where Flatpak apps keep their settings, caches and data, each app in a folder of its own.",
       "Not a specific app path under a folder where apps keep their data"},
      {".var/App/x", true, "App container",
       "One app's private container. Clearing it resets that app to a fresh install.",
       "Not a specific app path under a folder where apps keep their data"},
      {".var", true, "Flatpak apps' own files",
       "Where Flatpak apps keep their settings, caches and data, each app in a folder of its own.",
       "Not a specific app path under a folder where apps keep their data"},
      {".config", true, "Apps' settings", "Where apps keep their settings, each app in a folder of its own.",
       "Not a specific app path under a folder where apps keep their data"},
      {".config/", true, "App data", "One app's saved data — settings, accounts and libraries live here.",
       "Not a specific app path under a folder where apps keep their data"},
      {".Config", true, "Folder Brindlemoor doesn't recognise",
       "In one of your own folders, where Brindlemoor moves nothing picked by hand.",
       "Not a specific app path under a folder where apps keep their data"},
      {".config/app", true, "App data", "One app's saved data — settings, accounts and libraries live here.", ""},
      {".Config/app", true, "App data", "One app's saved data — settings, accounts and libraries live here.",
       "Not a specific app path under a folder where apps keep their data"},
      {".config/fontconfig", true, "App data", "One app's saved data — settings, accounts and libraries live here.",
       "Not a specific app path under a folder where apps keep their data"},
      {".config/autostart", true, "App data", "One app's saved data — settings, accounts and libraries live here.",
       "Not a specific app path under a folder where apps keep their data"},
      {".config/Autostart/app.desktop", false, "App data",
       "One app's saved data — settings, accounts and libraries live here.", ""},
      {".config/autostart/app.desktop", false, "App data",
       "One app's saved data — settings, accounts and libraries live here.", ""},
      {".config/autostart/fontconfig", true, "App data",
       "One app's saved data — settings, accounts and libraries live here.",
       "Not a specific app path under a folder where apps keep their data"},
      {".configx/app", true, "Folder Brindlemoor doesn't recognise",
       "A folder Brindlemoor doesn't recognise — open it before deciding.",
       "Not a specific app path under a folder where apps keep their data"},
      {".local", true, "Apps' data", "Where apps keep their data. Your Trash lives here too.",
       "Protected or out-of-home path"},
      {".local/share", true, "Apps' data", "Where apps keep their data. Your Trash lives here too.",
       "Protected or out-of-home path"},
      {".local/share/app", true, "App data", "One app's saved data — settings, accounts and libraries live here.", ""},
      {".local/share/applications", true, "App data",
       "One app's saved data — settings, accounts and libraries live here.",
       "Not a specific app path under a folder where apps keep their data"},
      {".local/share/applications/app.desktop", false, "App data",
       "One app's saved data — settings, accounts and libraries live here.", ""},
      {".local/share/Applications/app.desktop", false, "App data",
       "One app's saved data — settings, accounts and libraries live here.", ""},
      {".local/share/applicationsLink", true, "App data",
       "One app's saved data — settings, accounts and libraries live here.", "Symlinks are not allowed"},
      {".local/share/icons", true, "App data", "One app's saved data — settings, accounts and libraries live here.",
       "Not a specific app path under a folder where apps keep their data"},
      {".local/state", true, "Apps' state", "Where apps keep their state — histories, recent files and logs.",
       "Not a specific app path under a folder where apps keep their data"},
      {".local/state/app", true, "Folder Brindlemoor doesn't recognise",
       "A folder Brindlemoor doesn't recognise — open it before deciding.", ""},
      {".cache", true, "Cache", "A cache folder. Apps rebuild what they need from it, so it fills up again over time.",
       "Not a specific app path under a folder where apps keep their data"},
      {".cache/app", true, "Cache",
       "A cache folder. Apps rebuild what they need from it, so it fills up again over time.", ""},
      {".CACHE/app", true, "Cache",
       "A cache folder. Apps rebuild what they need from it, so it fills up again over time.",
       "Not a specific app path under a folder where apps keep their data"},
      {".cache/fontconfig", true, "Cache",
       "A cache folder. Apps rebuild what they need from it, so it fills up again over time.",
       "Not a specific app path under a folder where apps keep their data"},
      {"Projects/.config", true, "Folder Brindlemoor doesn't recognise",
       "A folder Brindlemoor doesn't recognise — open it before deciding.", "Symlinks are not allowed"},
      {"Projects/.config/app", true, "Folder Brindlemoor doesn't recognise",
       "A folder Brindlemoor doesn't recognise — open it before deciding.",
       "Opening ancestor of ~/Projects/.config/app"},
      {"Projects/.ssh", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {"Nextcloud/x", false, "File Brindlemoor doesn't recognise",
       "In a cloud drive's folder, which Brindlemoor never moves things from.",
       "Not a specific app path under a folder where apps keep their data"},
      {"Documents/.ssh", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".config/gh/hosts.yml", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".config/gh/hosts.yml.old", false, "App data",
       "One app's saved data — settings, accounts and libraries live here.", "Protected or out-of-home path"},
      {".config/rclone/rclone.conf", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".docker/config.json", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".docker/other.json", false, "File Brindlemoor doesn't recognise",
       "A file Brindlemoor doesn't recognise — open it before deciding.",
       "Not a specific app path under a folder where apps keep their data"},
      {".pki/nssdb", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".password-store/x.gpg", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".git-credentials", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".gnupg-old", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {"caf"
       "\xC3\xA9"
       "/.ssh",
       true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".config/caf"
       "\xC3\xA9",
       true, "App data", "One app's saved data — settings, accounts and libraries live here.", ""},
      {".config/cafe"
       "\xCC\x81",
       true, "App data", "One app's saved data — settings, accounts and libraries live here.", ""},
      {".mo"
       "\xEF\xBD\x9A"
       "zilla",
       true, "A program's own folder",
       "A program's own folder, where it keeps its settings and data. Open it before deciding.",
       "Not a specific app path under a folder where apps keep their data"},
      {"."
       "\xE2\x84\xAA"
       "ube",
       true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".kube/config", false, kPrivate, kPrivateFile, "Protected or out-of-home path"},
      {".local/share/kwalletd", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".moonchild productions/pale moon", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
      {".Moonchild Productions", true, kPrivate, kPrivateDir, "Protected or out-of-home path"},
  };
  // Built on the first call and shared from then on. The rows point at string literals, which live
  // as long as the program, so the reference and its texts stay valid.
  return table;
}

// Uses EXPECT throughout, so one changed answer doesn't hide the others: the loop goes on through
// the whole table, and each failure prints the relative path of its row.
TEST_F(ProtectedPlaceAnswers, StayAsRecorded) {
  for (const Row& row : rows()) {
    // Joined as plain text and not normalised, because the answers depend on it: ".config" is
    // Apps' settings, but ".config/" is App data. "Projects/../.ssh" likewise keeps its "..",
    // which the leftover check refuses as a relative component.
    const std::string path = home + "/" + row.relative;
    EXPECT_EQ(kindOf(path, row.isDir), row.kind) << row.relative;
    // The false and the empty optional are the same for every row, so the sentence varies here
    // with the path and the folder flag alone.
    EXPECT_EQ(findingExplanation(path, row.isDir, false, std::nullopt, context), row.explanation) << row.relative;
    // A path can break more than one rule, and the row records which refusal is reported. The
    // .thunderbird link is refused as protected and not as a symlink, so reordering the checks can
    // fail this line even if the same paths are still refused.
    EXPECT_EQ(leftoverAnswer(path), row.leftover) << row.relative;
  }
}

}  // namespace
}  // namespace bm
