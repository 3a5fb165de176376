#include <gtest/gtest.h>

#include "fs/PathPolicy.h"
#include "scan/Verdicts.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

// Ann's home, with a translated XDG folder.
const HomeContext kAnn = HomeContext::of(std::make_shared<const PathPolicy>(
    HomePaths{"/home/ann", "/home/ann/.local/share/Trash"}, std::vector<std::string>{"/home/ann/Dokumente"}));

TEST(Verdicts, TheTrashComesBeforeEverythingElse) {
  EXPECT_EQ(displayVerdict("/home/ann/.Trash", true, ComesBack::rebuildsHere, false, kAnn), BMVerdict::yoursAlready);
  EXPECT_EQ(displayVerdict("/home/ann/.Trash/old.dmg", false, std::nullopt, true, kAnn), BMVerdict::yoursAlready);
  EXPECT_EQ(displayVerdict("/home/ann/.local/share/Trash/files/a.iso", false, std::nullopt, true, kAnn),
            BMVerdict::yoursAlready);
  EXPECT_EQ(displayVerdict("/home/ann/.local/share/Trash", false, std::nullopt, false, kAnn), BMVerdict::yoursAlready);
  EXPECT_EQ(displayVerdict("/media/usb/.Trash-1000/files/x", false, std::nullopt, false, kAnn),
            BMVerdict::yoursAlready);
  // Not a Trash: a name that only starts like one.
  EXPECT_EQ(displayVerdict("/media/usb/.Trash-old/x", false, std::nullopt, false, kAnn), BMVerdict::yours);
  EXPECT_EQ(displayVerdict("/home/ann/.local/share/Trashcan", false, std::nullopt, false, kAnn),
            BMVerdict::protectedItem);  // below .local/share, but not the Trash
}

TEST(Verdicts, HowTheCatalogueSaysItComesBackDecidesForItemsThatAreNotTheUsers) {
  EXPECT_EQ(displayVerdict("/home/ann/.cache/Foo", true, ComesBack::rebuildsHere, false, kAnn), BMVerdict::rebuilds);
  EXPECT_EQ(displayVerdict("/home/ann/.cache/Foo", true, ComesBack::downloadsAgain, false, kAnn),
            BMVerdict::redownload);
  // Logs are gone for good: never promised back.
  EXPECT_EQ(displayVerdict("/home/ann/.cache/Foo", true, ComesBack::goneForGood, false, kAnn), BMVerdict::yours);
  EXPECT_EQ(
      displayVerdict("/home/ann/.var/app/org.example.Foo/cache/models", true, ComesBack::rebuildsHere, true, kAnn),
      BMVerdict::yours);
  // A Flatpak's own data folder is app data, as ~/.local/share is.
  EXPECT_EQ(displayVerdict("/home/ann/.var/app/org.example.Foo/data", true, ComesBack::rebuildsHere, true, kAnn),
            BMVerdict::protectedItem);
  EXPECT_EQ(displayVerdict("/home/ann/Projects/big.bin", false, std::nullopt, false, kAnn), BMVerdict::yours);
}

TEST(Verdicts, PersonalDataByHomeFolderAndMarkers) {
  struct Case {
    const char* path;
    bool personal;
  };
  const Case cases[] = {
      {"/home/ann/Documents", true},
      {"/home/ann/Documents/report.pdf", true},
      {"/home/ann/DocumentsOld", false},
      {"/home/ann/documents", true},  // names are compared folded, as the vault does
      {"/home/ann/.config/Foo/settings.json", true},
      {"/home/ann/.cache/Foo", false},
      {"/media/ann/Photos/Family.photoslibrary", true},
      {"/home/ann/code/.environment", false},  // the vault moves it: no secret's name
      {"/home/ann/code/.envrc", true},
      {"/opt/SECRETS/x", true},
      {"/opt/My Credentials", true},
      {"/home/ann/.local/share/x", true},
      {"/home/ann/.local/state", true},  // stays whole, as the home folder does
      {"/home/ann/.local/state/app", false},
      {"/home/ann/.local", true},  // an ancestor of the Trash, not what lies below it
      {"/home/ann/.local/lib/python3/x", false},
      {"/home/ann/.pki/nssdb", true},
      {"/home/ann", false},
      {"/home/ann/Dokumente/brief.odt", true},
      {"/home/ann/.password-store/mail.gpg", true},
      {"/home/annex/Documents", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPersonalDataPath(c.path, kAnn), c.personal) << c.path;
}

// A pill never contradicts the explanation beside it: the places whose
// sentence says they come back get that verdict.
TEST(Verdicts, KnownPlacesKeepTheirExplanationsPromise) {
  struct Case {
    const char* path;
    bool userData;
    BMVerdict verdict;
  };
  const Case cases[] = {
      {"/home/ann/Projects/site/node_modules", false, BMVerdict::redownload},
      {"/home/ann/Projects/site/node_modules", true, BMVerdict::redownload},
      {"/home/ann/.cache", false, BMVerdict::protectedItem},  // never moved whole
      {"/home/ann/.cache/foo", false, BMVerdict::rebuilds},
      // What another system left in the home is promised nothing.
      {"/home/ann/Library/Caches", false, BMVerdict::yours},
      {"/home/ann/Library/Caches/Foo", true, BMVerdict::yours},
      {"/home/ann/Projects/site/.git", false, BMVerdict::yours},
      {"/home/ann/Downloads/node_modules", false, BMVerdict::protectedItem},
  };
  for (const Case& c : cases)
    EXPECT_EQ(displayVerdict(c.path, false, std::nullopt, c.userData, kAnn), c.verdict) << c.path;
  EXPECT_EQ(knownPlace("/home/ann/Videos", "/home/ann"), KnownPlace::ownFiles);
  EXPECT_EQ(promisedVerdict(KnownPlace::ownFiles), std::nullopt);
}

TEST(Verdicts, ContainsAnyTriesEveryFragment) {
  EXPECT_FALSE(containsAny({}, "anything"));
  EXPECT_TRUE(containsAny({"zz", "ny"}, "anything"));
  EXPECT_FALSE(containsAny({"zz"}, "anything"));
}

// A context made for another home judges by that home's Trash, not the
// process's.
TEST(Verdicts, ContextOfAnotherHomeUsesItsOwnTrash) {
  const HomeContext ann = HomeContext::of({"/nowhere/ann", "/nowhere/ann/.data/Trash"});
  EXPECT_EQ(ann.homeTrash, "/nowhere/ann/.data/Trash");
  EXPECT_TRUE(isPersonalDataPath("/nowhere/ann/.data", ann));
  EXPECT_FALSE(isPersonalDataPath("/nowhere/ann/.data/other", ann));
  EXPECT_EQ(displayVerdict("/nowhere/ann/.data/Trash/files/a.iso", false, std::nullopt, true, ann),
            BMVerdict::yoursAlready);
  EXPECT_EQ(displayVerdict("/nowhere/ann/.data", false, std::nullopt, true, ann), BMVerdict::protectedItem);
  // Another home's Trash is not hers: it reads as anything else outside her
  // home.
  EXPECT_EQ(displayVerdict("/nowhere/bob/.local/share/Trash/files/a.iso", false, std::nullopt, true, ann),
            BMVerdict::yours);
  // Nor is the process's, wherever the program's home lies at the moment (a
  // home below a system root is refused by her vault for that reason alone).
  EXPECT_NE(displayVerdict(HomePaths::ofProcess().trash + "/files/a.iso", false, std::nullopt, true, ann),
            BMVerdict::yoursAlready);
}

TEST(Verdicts, XdgUserDirectoriesBelowHomeOnly) {
  const char* file =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
      "XDG_MUSIC_DIR=\"/srv/music\"\n"
      "XDG_PICTURES_DIR=\"/home/ann/Bilder/\"\n";
  EXPECT_EQ(parseXdgUserDirectories(file, "/home/ann"), (std::vector<std::string>{"Dokumente", "Bilder"}));
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

TEST(Verdicts, FindingsUseTheHomeTheyAreGiven) {
  const HomeContext context = HomeContext::of(test::processPaths());
  const std::string& home = context.home;
  Finding finding;
  finding.url = home + "/Documents/report.pdf";
  EXPECT_EQ(displayVerdict(finding, context), BMVerdict::protectedItem);
  EXPECT_TRUE(isPersonalDataPath(finding, context));
  finding.url = context.homeTrash + "/files/old.iso";
  EXPECT_EQ(displayVerdict(finding, context), BMVerdict::yoursAlready);
  finding.url = home + "/.cache/Foo";
  finding.verdict = CatalogVerdict::catalogued;
  finding.comesBack = ComesBack::rebuildsHere;
  EXPECT_EQ(displayVerdict(finding, context), BMVerdict::rebuilds);
}

}  // namespace
}  // namespace bm
