/*
 * Pins the exact English sentences, kinds, verdicts and location lines that the explanation code
 * gives for paths in a Linux home. The early tests pass plain path strings with a fixed home, and
 * the later ones build Finding and Target objects and, where a policy matters, a temporary home.
 * Many tests walk a table of cases, each pairing an input with the wording it must yield, so a
 * changed sentence has to change here too. Precedence is the main thing guarded: several rules can
 * match one path, and the cases show which one wins.
 */
#include <gtest/gtest.h>

#include "fs/ProtectedPlaces.h"
#include "kit/Explanations.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// The home comes first and its Trash second; the other two members stay empty. Tests that use it
// spell their paths out under /home/ann, so what they expect does not depend on who runs them.
const HomeContext kAnn{"/home/ann", "/home/ann/.local/share/Trash", {}, {}};
// Compared character for character. Several tables below expect this one sentence for quite
// different paths, so it is written once for them.
const std::string kCache = "A cache folder. Apps rebuild what they need from it, so it fills up again over time.";

// The home must match as a whole folder, not as leading characters: /home/annex/x begins with
// "/home/ann" yet stays as it is, while the home itself becomes a bare "~" with no slash after it.
TEST(Explanations, AbbreviatesOnlyTheHomeFolder) {
  EXPECT_EQ(abbreviateHomePath("/home/ann", kAnn), "~");
  EXPECT_EQ(abbreviateHomePath("/home/ann/Documents", kAnn), "~/Documents");
  EXPECT_EQ(abbreviateHomePath("/home/annex/x", kAnn), "/home/annex/x");
  EXPECT_EQ(abbreviateHomePath("/opt/tool", kAnn), "/opt/tool");
}

// Some rules match one folder exactly and say nothing of what it holds: Downloads has a sentence,
// Downloads/setup.dmg has none. Others go by the last name wherever it lies, as with node_modules,
// .git and Caches, the last two shown outside the home as well.
TEST(Explanations, LocationRulesInOrder) {
  struct Case {
    const char* path;
    // Empty means that no location rule matched. It is not an error: findingExplanation then falls
    // back to a more general sentence.
    std::optional<std::string> text;
  };
  // Where two rules could match, the row fixes the winner. /opt/thing/Caches is a cache by its
  // name, but Library/Caches in the home gets no text, so the name alone must not decide there.
  // The lower-case .gradle/caches reads the same as the upper-case form.
  const Case cases[] = {
      {"/home/ann/Downloads",
       "Everything you've downloaded. Installers you've already run are the usual win here — but they're yours, so "
       "glance first."},
      {"/home/ann/Downloads/setup.dmg", std::nullopt},
      {"/home/ann/Music", "Your own files. Brindlemoor points at them and never decides for you."},
      {"/home/ann/.var/app",
       "Where Flatpak apps keep their settings, caches and data, each app in a folder of its own."},
      {"/home/ann/Projects/app/node_modules", "Package dependencies — one npm install rebuilds them."},
      {"/srv/repo/.git", "This repository's history. Removing it loses local commits."},
      {"/home/ann/.var/app/com.x", "One app's private container. Clearing it resets that app to a fresh install."},
      {"/home/ann/.local/share/Foo", "One app's saved data — settings, accounts and libraries live here."},
      {"/opt/thing/Caches", kCache},
      {"/home/ann/.gradle/caches", kCache},
      {"/home/ann/.cache", kCache},
      {"/home/ann/.cache/google-chrome", kCache},
      {"/home/ann/Videos", "Your own files. Brindlemoor points at them and never decides for you."},
      // Folders another system left in the home are nothing known here.
      {"/home/ann/Library", std::nullopt},
      {"/home/ann/Library/Caches", std::nullopt},
      {"/home/ann/Library/Caches/com.example.Tool", std::nullopt},
      {"/home/ann/Library/Application Support/Foo", std::nullopt},
      {"/home/ann/Library/Mobile Documents/x", std::nullopt},
  };
  // One expectation serves the whole table, so the path is printed on failure; without it the
  // message would not tell which row broke.
  for (const Case& c : cases) EXPECT_EQ(locationExplanation(c.path, kAnn), c.text) << c.path;
}

// The folders every Linux home has are known by what they hold, never "a
// folder Brindlemoor doesn't recognise"; a cache inside one stays a cache.
TEST(Explanations, LinuxAppFoldersAreKnown) {
  // Expected for both .var and .var/app, because the outer folder is explained by what the inner
  // one holds. One level deeper, .var/app/org.mozilla.firefox becomes a single app's container.
  const std::string library =
      "Where Flatpak apps keep their settings, caches and data, each app in a folder of its own.";
  const std::string snaps = "Where snap apps keep their settings and data, each app in a folder of its own.";
  const std::string container = "One app's private container. Clearing it resets that app to a fresh install.";
  const std::string appData = "One app's saved data — settings, accounts and libraries live here.";
  // Shared by .local and .local/share. Their neighbour .local/bin gets no text, so the rule must
  // not spread to everything under .local.
  const std::string data = "Where apps keep their data. Your Trash lives here too.";
  struct Case {
    const char* path;
    std::optional<std::string> text;
  };
  // Depth and exact names decide here. A .cache inside a snap is a cache, yet .config/Code/Cache
  // still counts as that app's saved data. The name .configs is not .config, and /opt/.config/x
  // lies outside the home, so neither gets a sentence.
  const Case cases[] = {
      {"/home/ann/.config", "Where apps keep their settings, each app in a folder of its own."},
      {"/home/ann/.config/obsidian", appData},
      {"/home/ann/.local", data},
      {"/home/ann/.local/share", data},
      {"/home/ann/.local/share/TelegramDesktop", appData},
      {"/home/ann/.var", library},
      {"/home/ann/.var/app", library},
      {"/home/ann/.var/app/org.mozilla.firefox", container},
      {"/home/ann/snap", snaps},
      // The user's own Flatpak installation is every app's, not one app's data.
      {"/home/ann/.local/share/flatpak",
       "The Flatpak apps you installed for yourself, with the runtimes they run on. Remove an app with your software "
       "centre rather than moving files from here."},
      {"/home/ann/snap/firefox", container},
      {"/home/ann/snap/firefox/common/.cache", kCache},
      {"/home/ann/.config/Code/Cache", appData},
      {"/home/ann/.configs", std::nullopt},
      {"/home/ann/.local/bin", std::nullopt},
      {"/opt/.config/x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(locationExplanation(c.path, kAnn), c.text) << c.path;
  // This path is the Trash folder that kAnn names, not something inside it, and it must win over
  // the app-data sentence that other folders in .local/share receive.
  EXPECT_EQ(findingExplanation("/home/ann/.local/share/Trash", true, false, std::nullopt, kAnn),
            "Space you've already decided about — emptying the Trash is what frees it.");
}

// The arguments after the path are whether it is a folder, whether it is the user's own data, the
// narration and the home. The checks go down the order of precedence: narration, Trash, location
// rule, own files, owner, and last the unrecognised wording.
TEST(Explanations, FindingExplanationPrefersNarrationThenTrash) {
  // The path lies in a Trash folder, yet the narration is returned word for word.
  EXPECT_EQ(findingExplanation("/home/ann/.Trash/x", false, false, std::string("Told."), kAnn), "Told.");
  const std::string trash = "Space you've already decided about — emptying the Trash is what frees it.";
  // An empty narration counts as none; otherwise the row would show a blank line. The folder is
  // called Caches too, so this also proves that the Trash is asked before the cache rule.
  EXPECT_EQ(findingExplanation("/home/ann/.Trash/Caches", true, false, std::string(), kAnn), trash);
  // The same holds in the Trash that kAnn names, here two levels down in its files folder.
  EXPECT_EQ(findingExplanation("/home/ann/.local/share/Trash/files/Caches", true, false, std::nullopt, kAnn), trash);
  // The same folder name outside the Trash falls through to the location rule, which shows that
  // the two results above came from the Trash check.
  EXPECT_EQ(findingExplanation("/home/ann/x/Caches", true, false, std::nullopt, kAnn), kCache);
  // The folder flag changes only the grammar here: "your own files" for a folder, "one of your own
  // files" for a single file.
  EXPECT_EQ(findingExplanation("/home/ann/x/y", true, true, std::nullopt, kAnn),
            "Looks like your own files. Review before touching.");
  EXPECT_EQ(findingExplanation("/home/ann/x/y", false, true, std::nullopt, kAnn),
            "Looks like one of your own files. Review before touching.");
  // The last resort, when nothing explains the item and no owner is given. The folder flag picks
  // the first noun.
  EXPECT_EQ(findingExplanation("/home/ann/x/y", true, false, std::nullopt, kAnn),
            "A folder Brindlemoor doesn't recognise — open it before deciding.");
  EXPECT_EQ(findingExplanation("/home/ann/x/y", false, false, std::nullopt, kAnn),
            "A file Brindlemoor doesn't recognise — open it before deciding.");
  // An owner the map names beside it: that app's, not unrecognised; what
  // explains the item itself still comes first.
  const std::string lutris = "Lutris";
  // The last argument is the owner's name. It replaces just the unrecognised wording, so a folder
  // Lutris keeps is named as such but still asks to be opened first.
  EXPECT_EQ(findingExplanation("/home/ann/Games", true, false, std::nullopt, kAnn, std::nullopt, lutris),
            "A folder Lutris keeps — open it before deciding.");
  EXPECT_EQ(findingExplanation("/home/ann/Games/a.iso", false, false, std::nullopt, kAnn, std::nullopt, lutris),
            "A file Lutris keeps — open it before deciding.");
  // A cache stays a cache even with an owner given, because the location rule says more about the
  // item than the owner does.
  EXPECT_EQ(findingExplanation("/home/ann/x/Caches", true, false, std::nullopt, kAnn, std::nullopt, lutris), kCache);
  // The user's own data also comes before the owner, so an app's name never hides that the files
  // may be personal.
  EXPECT_EQ(findingExplanation("/home/ann/x/y", true, true, std::nullopt, kAnn, std::nullopt, lutris),
            "Looks like your own files. Review before touching.");
}

// The line avoids saying the name twice. With the title "Foo", or with no title, the row already
// shows the name, so the line gives the parent, ~/.cache. The title "Foo caches" differs from the
// name, so the full path is shown.
TEST(Explanations, LocationLineShowsTheFolderWhenTheTitleIsTheName) {
  EXPECT_EQ(findingLocationLine("/home/ann/.cache/Foo", std::string("Foo"), kAnn), "~/.cache");
  EXPECT_EQ(findingLocationLine("/home/ann/.cache/Foo", std::nullopt, kAnn), "~/.cache");
  EXPECT_EQ(findingLocationLine("/home/ann/.cache/Foo", std::string("Foo caches"), kAnn), "~/.cache/Foo");
  // The parent is the home itself, which shortens to "~".
  EXPECT_EQ(findingLocationLine("/home/ann/x", std::nullopt, kAnn), "~");
}

// One target gathers fields as the test goes on, so each step shows the newly set field winning
// over those set before it. From strongest to weakest the order is narration, subtitle,
// irreplaceable tier, then how it comes back. Moving a step would change what the later ones
// prove.
TEST(Explanations, TargetsByNarrationSubtitleAndHowTheyComeBack) {
  Target target;
  target.comesBack = ComesBack::rebuildsHere;
  target.risk = RiskLevel::disruptive;  // the risk says nothing of how it comes back
  EXPECT_EQ(plainExplanation(target),
            "It rebuilds itself the next time the app needs it. You won't notice this one is gone.");
  target.comesBack = ComesBack::downloadsAgain;
  // Set but empty, so it must be passed over and the sentence for downloadsAgain still appear.
  target.narration = "";
  EXPECT_EQ(plainExplanation(target),
            "You'll feel this once: the app re-downloads or rebuilds what it needs. Nothing is lost, you just wait on "
            "it.");
  target.comesBack = ComesBack::goneForGood;
  EXPECT_EQ(plainExplanation(target), "Once it's gone it doesn't come back, so look at it before it goes.");
  // comesBack is still goneForGood at this point, so the tier is shown to override it.
  target.riskTier = RiskTier::irreplaceable;
  EXPECT_EQ(plainExplanation(target),
            "This sits with your personal data, so Brindlemoor won't remove it automatically — in any build, at any "
            "price.");
  // The tier is still irreplaceable, and the subtitle replaces even that sentence.
  target.subtitle = "Sub";
  EXPECT_EQ(plainExplanation(target), "Sub");
  target.narration = "Story";
  EXPECT_EQ(plainExplanation(target), "Story");
}

// The group is the family a row declares, never read from its words.
TEST(Explanations, CacheGroupIsTheDeclaredFamily) {
  Target target;
  // The id and title are full of words that suggest media, browsers and developer tools. No family
  // is set yet, so the group must stay other.
  target.id = "video_player";
  target.title = "Chrome and Go build";
  EXPECT_EQ(cacheGroupOf(target), BMCacheGroup::other);
  // Each family is paired with the group of the same name. The target keeps its misleading id and
  // title during the loop, so the family alone moves the group.
  const std::vector<std::pair<CacheFamily, BMCacheGroup>> families = {
      {CacheFamily::browsers, BMCacheGroup::browsers},   {CacheFamily::messaging, BMCacheGroup::messaging},
      {CacheFamily::developer, BMCacheGroup::developer}, {CacheFamily::media, BMCacheGroup::media},
      {CacheFamily::system, BMCacheGroup::system},       {CacheFamily::other, BMCacheGroup::other}};
  for (const auto& [family, group] : families) {
    target.family = family;
    EXPECT_EQ(cacheGroupOf(target), group);
  }
  // Raw numbers are checked before they become a group: 3 gives media, while 6 and -1 give nothing
  // rather than an enum value outside the known ones.
  EXPECT_EQ(cacheGroupFromRawValue(3), BMCacheGroup::media);
  EXPECT_EQ(cacheGroupFromRawValue(6), std::nullopt);
  EXPECT_EQ(cacheGroupFromRawValue(-1), std::nullopt);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

TEST(Explanations, FindingsUseTheHomeTheyAreGiven) {
  // A home other than kAnn, taken from the test process's own paths. The finding is built beneath
  // it, so a function that used some fixed home would fail to shorten the path.
  const HomeContext home = HomeContext::of(test::processPaths());
  Finding finding;
  finding.url = home.home + "/.cache/Foo";
  finding.isDir = true;
  EXPECT_EQ(plainExplanation(finding, home),
            "A cache folder. Apps rebuild what they need from it, so it fills up again over time.");
  EXPECT_EQ(locationLine(finding, home), "~/.cache");
  // Until now there was no title, so the line gave the parent folder. This title differs from the
  // name Foo, so the whole path follows.
  finding.catalogTitle = "Foo caches";
  EXPECT_EQ(locationLine(finding, home), "~/.cache/Foo");
  // Judged against Ann's home the same path lies outside, so it comes back in full, without a "~".
  EXPECT_EQ(locationLine(finding, kAnn), finding.url);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// What a Linux home's folders are, said once: the explanation, the kind and
// the pill agree, a program's hidden folder is its own (what the catalogue
// knows inside it named), and a secret store never reads as one.
TEST(Explanations, ALinuxHomesFoldersAreToldAsTheyAre) {
  // Just the home folder is made. The paths in the table are never created, so the answers must
  // come from the path, the folder flag and the finding's fields, not from what is on the disk.
  test::TempTree tree;
  const HomeContext context = HomeContext::of(test::pathsOf(tree.dir("home")));
  const std::string unknownFolder = "A folder Brindlemoor doesn't recognise — open it before deciding.";
  const std::string unknownKind = "Folder Brindlemoor doesn't recognise";
  const std::string appImages =
      "Your AppImages — apps kept as single files. Uninstall them from Apps, which also finds the settings each one "
      "keeps.";
  const std::string program = "A program's own folder, where it keeps its settings and data. Open it before deciding.";
  const std::string privateStore =
      "Private: keys, passwords, mail or browser profiles are kept here, so Brindlemoor never moves it.";
  const std::string privateKind = "Keys and private data";
  // The owner's name first, then the title of the catalogued part. A row below leaves the name
  // blank, and the sentence then says "A program's own folder" in its place.
  const KnownInside ollama{"Ollama", "Local LLM models"};
  struct Case {
    const char* relative;
    bool isDir;
    std::optional<KnownInside> inside;
    std::string explanation;
    std::string kind;
    BMVerdict verdict;
  };
  // Neighbouring rows mark where a rule ends. An AppImage directly in Applications is known, but
  // one in Applications/old is not. The .cache folder is protected while .cache/foo may be
  // rebuilt, and .var/app is protected while one app's container in it is the user's to decide.
  // The private rows win over the hidden-folder wording, and .local/share/keyrings wins over saved
  // app data.
  const Case cases[] = {
      {"Applications", true, std::nullopt, appImages, "Folder of AppImages", BMVerdict::yours},
      {"AppImages", true, std::nullopt, appImages, "Folder of AppImages", BMVerdict::yours},
      {"Applications/Obsidian-1.6.7.AppImage", false, std::nullopt,
       "An app kept as a single file (an AppImage). Uninstall it from Apps, which also finds the settings it keeps.",
       "AppImage", BMVerdict::yours},
      {"Applications/old/Tool.AppImage", false, std::nullopt,
       "A file Brindlemoor doesn't recognise — open it before deciding.", "File Brindlemoor doesn't recognise",
       BMVerdict::yours},
      {".ollama", true, ollama,
       "Ollama's own folder. Part of it is catalogued (Local LLM models); open it before deciding on the rest.",
       "Ollama's own folder", BMVerdict::yours},
      {".lmstudio", true, KnownInside{"", "Local LLM models"},
       "A program's own folder. Part of it is catalogued (Local LLM models); open it before deciding on the rest.",
       "A program's own folder", BMVerdict::yours},
      {".cargo", true, std::nullopt, program, "A program's own folder", BMVerdict::yours},
      // Firefox's profiles: bookmarks, logins and history.
      {".mozilla", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      {".bash_history", false, std::nullopt, "A file Brindlemoor doesn't recognise — open it before deciding.",
       "File Brindlemoor doesn't recognise", BMVerdict::yours},
      {".mozilla/firefox", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      // Keys and secrets are never a program's folder to look into, and say why they stay.
      {".ssh", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      {".gnupg", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      {".aws", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      {".pki", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      {".password-store", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      {".my-secrets", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      // A keyring is a secret store before it is one app's saved data.
      {".local/share/keyrings", true, std::nullopt, privateStore, privateKind, BMVerdict::protectedItem},
      {".ssh/id_ed25519", false, std::nullopt,
       "Private: keys, passwords, mail or browser profiles are kept here, so Brindlemoor never moves this file.",
       privateKind, BMVerdict::protectedItem},
      // The folders every app relies on stay whole; what lies in them may go.
      {".local/state", true, std::nullopt, "Where apps keep their state — histories, recent files and logs.",
       "Apps' state", BMVerdict::protectedItem},
      {".cache", true, std::nullopt, kCache, "Cache", BMVerdict::protectedItem},
      {".cache/foo", true, std::nullopt, kCache, "Cache", BMVerdict::rebuilds},
      {".config", true, std::nullopt, "Where apps keep their settings, each app in a folder of its own.",
       "Apps' settings", BMVerdict::protectedItem},
      {".var/app", true, std::nullopt,
       "Where Flatpak apps keep their settings, caches and data, each app in a folder of its own.",
       "Flatpak apps' own files", BMVerdict::protectedItem},
      // A folder named for backups says it holds backups, not mail or profiles.
      {"Backups", true, std::nullopt,
       "Backups: copies you keep on purpose, perhaps of keys or passwords, so Brindlemoor never moves them.", "Backups",
       BMVerdict::protectedItem},
      {".var/app/org.example.Notes", true, std::nullopt,
       "One app's private container. Clearing it resets that app to a fresh install.", "App container",
       BMVerdict::yours},
      // A folder nothing names promises nothing.
      {"Projects/App/out", true, std::nullopt, unknownFolder, unknownKind, BMVerdict::yours},
  };
  for (const Case& c : cases) {
    Finding finding;
    finding.url = context.home + "/" + c.relative;
    finding.isDir = c.isDir;
    // Worked out from the path instead of being written in each row, so the case passes through
    // the real test for personal content before it is explained.
    finding.isUserData = isPersonalContentPath(finding.url);
    finding.knownInside = c.inside;
    // The three answers come from one finding, so a change that moves the sentence but not the
    // kind or the verdict fails at the path it affects.
    EXPECT_EQ(plainExplanation(finding, context), c.explanation) << c.relative;
    EXPECT_EQ(findingKind(finding, context), c.kind) << c.relative;
    EXPECT_EQ(displayVerdict(finding, context), c.verdict) << c.relative;
  }
}

// A row the vault refuses says why in one sentence beside its "Protected",
// never "a folder Brindlemoor doesn't recognise"; the Trash's row says what
// it is.
// A swap file Linux uses is the system's wherever it lies in the home: its
// pill says it stays, its sentence says what it is, and it is never taken
// for a file the user keeps; the same file once swapoff let it go is the
// user's again.
TEST(Explanations, ASwapFileInUseIsToldAsTheSystems) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  // A real file of 4096 bytes with an ordinary name in the home. The name decides nothing: the
  // second half of the test uses the same file and gets another answer.
  const std::string swap = tree.sizedFile("home/swapfile", 4096);
  HomePaths paths = HomePaths::forFixture(home);
  // In use means listed here. The list has to be filled before the policy is built from these
  // paths, since the context reads the policy.
  paths.swapFiles = {swap};
  const HomeContext context = HomeContext::of(std::make_shared<const PathPolicy>(paths));
  Finding finding;
  finding.url = swap;
  finding.physicalBytes = 4096;
  // The verdict, sentence, kind, swap check and path policy are all asked, so the pill and the
  // rule that really blocks a move cannot drift apart.
  EXPECT_EQ(displayVerdict(finding, context), BMVerdict::protectedItem);
  EXPECT_EQ(plainExplanation(finding, context),
            "Swap space: Linux moves memory out to this file when it runs short, so it is the system's and "
            "Brindlemoor never moves it.");
  EXPECT_EQ(findingKind(finding, context), "Swap file");
  EXPECT_TRUE(isSwapInUse(swap, context));
  EXPECT_TRUE(context.paths->isProtectedPath(swap, false));

  // The same home and the same finding, but a policy that lists no swap file, as after swapoff.
  // Any difference below can come from that list alone.
  const HomeContext unused = HomeContext::of(test::pathsOf(home));
  EXPECT_EQ(displayVerdict(finding, unused), BMVerdict::yours);
  EXPECT_FALSE(isSwapInUse(swap, unused));
  EXPECT_EQ(plainExplanation(finding, unused), "A file Brindlemoor doesn't recognise \u2014 open it before deciding.");
}

// The sentence depends on the reason and, for a project, on the item: a folder reads "never moves
// it", a single file "never moves this file".
TEST(Explanations, ARefusedRowSaysWhyItStays) {
  struct Case {
    Refusal refusal;
    bool isDir;
    std::string text;
  };
  // A refusal is made either from a version-control tool or from a general reason. With the tool
  // known the project is called Git, Mercurial or Subversion. The general gitWorkingTree reason
  // does not name one, so even its text must not say Git.
  const Case cases[] = {
      {VersionControl::git, true,
       "Part of a Git project, so Brindlemoor never moves it. Clean it with the project's own tools."},
      {VersionControl::git, false,
       "Part of a Git project, so Brindlemoor never moves this file. Clean it with the project's own tools."},
      // Another tool's working tree is named by its tool; one whose tool is
      // not told, and what a folder holds, as a version-control project.
      {VersionControl::mercurial, true,
       "Part of a Mercurial project, so Brindlemoor never moves it. Clean it with the project's own tools."},
      {VersionControl::subversion, false,
       "Part of a Subversion project, so Brindlemoor never moves this file. Clean it with the project's own tools."},
      {RefusalKind::gitWorkingTree, true,
       "Part of a version-control project, so Brindlemoor never moves it. Clean it with the project's own tools."},
      {RefusalKind::protectedDescendant, true,
       "It holds something Brindlemoor never moves (a version-control project or private files), so it never moves "
       "as a whole. Open it to see what can go."},
      {RefusalKind::multiplyLinked, false,
       "It has other names on this disk (hard links), so moving it would free nothing; Brindlemoor leaves it."},
      {RefusalKind::systemPath, true, "Outside what Brindlemoor may move, so Brindlemoor doesn't move it."},
  };
  // No path is involved, so the expected sentence itself marks the row that failed.
  for (const Case& c : cases) EXPECT_EQ(refusalExplanation(c.refusal, c.isDir), c.text) << c.text;

  test::TempTree tree;
  const HomeContext context = HomeContext::of(test::pathsOf(tree.dir("home")));
  Finding trash;
  // The Trash is recognised by the path the context holds, so the finding takes it from there
  // instead of spelling out a folder.
  trash.url = context.homeTrash;
  trash.isDir = true;
  EXPECT_EQ(findingKind(trash, context), "Your Trash");
}

}  // namespace
}  // namespace bm
