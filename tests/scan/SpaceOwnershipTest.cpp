/*
 * Checks how folders below a home are matched to the applications that own them, and how a scanned
 * tree is then divided among those owners. The resolver draws on catalogue targets, Flatpak folder
 * names and a lookup of installed names; SpaceOwnership::build walks a tree with it, producing
 * groups and an unattributed rest. The helpers supply small fake catalogues, lookups and trees,
 * while two tests run against the real catalogue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "SpaceNodePrinter.h"
#include "cleanup/Catalog.h"
#include "scan/SpaceOwnerResolver.h"
#include "scan/SpaceOwnership.h"

namespace bm {
namespace {

const std::string home = "/home/u";

Target target(std::string id, std::vector<AppGroup> apps, std::vector<std::pair<std::string, std::string>> paths) {
  Target t;
  t.id = id;
  t.title = id;
  t.apps = std::move(apps);
  for (auto& [app, templatePath] : paths) {
    PathSpec spec;
    // An empty app text leaves the field unset, which stands for a path that names no owner.
    if (!app.empty()) spec.app = app;
    spec.templatePath = templatePath;
    t.paths.push_back(spec);
  }
  return t;
}

SpaceOwnerResolver::AppName installed(std::map<std::string, std::string> apps) {
  // The closure keeps its own copy of the map, so it outlives the call. Its lookup is exact,
  // including case.
  return [apps](const std::string& appId) -> std::optional<std::string> {
    auto found = apps.find(appId);
    if (found == apps.end()) return std::nullopt;
    return found->second;
  };
}

SpaceNode node(const std::string& relative, uint64_t bytes, uint64_t other = 0, std::vector<SpaceNode> children = {}) {
  SpaceNode n;
  // Paths are given relative to the home folder, and an empty one means the home itself.
  n.path = relative.empty() ? home : home + "/" + relative;
  n.name = SpaceNode::nameForPath(n.path);
  n.bytes = bytes;
  n.otherBytes = other;
  n.children = std::move(children);
  return n;
}

TEST(SpaceOwner, Keys) {
  // The key folds case, so two spellings of one identifier fall into the same group. Without an
  // identifier the name is used, and the "app:" and "name:" prefixes keep the two sorts from
  // colliding.
  EXPECT_EQ((SpaceOwner{"Firefox", "org.mozilla.Firefox"}).key(), "app:org.mozilla.firefox");
  // Case folding has to reach beyond ASCII: Ö becomes ö.
  EXPECT_EQ((SpaceOwner{"Ötzi App", std::nullopt}).key(), "name:ötzi app");
}

TEST(SpaceOwnerResolver, ContainerIdentifiers) {
  using R = SpaceOwnerResolver;
  // Only the folder directly below .var/app counts, at exactly three components, and its name must
  // look like a dotted identifier. Deeper paths are left to the caller that climbs.
  EXPECT_EQ(R::containerIdentifier({".var", "app", "org.example.Tool"}), "org.example.Tool");
  EXPECT_EQ(R::containerIdentifier({".var", "app", "org.example.Tool", "data"}), std::nullopt);
  EXPECT_EQ(R::containerIdentifier({".var", "app", "NotAnId"}), std::nullopt);
  EXPECT_EQ(R::containerIdentifier({".var", "lib", "org.example.Tool"}), std::nullopt);
  EXPECT_EQ(R::containerIdentifier({".cache", "org.example.Tool"}), std::nullopt);
}

TEST(SpaceOwnerResolver, NameMatchingAndSharedLocations) {
  using R = SpaceOwnerResolver;
  // The folder name comes first, then the identifier and name to look for in it. Case is ignored,
  // and so are spaces and punctuation: "JetBrains-Toolbox" contains "Jet Brains" once both are
  // reduced to letters.
  EXPECT_TRUE(R::nameMatches("Google Chrome Canary", "chrome", "Chrome"));
  EXPECT_TRUE(R::nameMatches("JetBrains-Toolbox", "x", "Jet Brains"));
  EXPECT_FALSE(R::nameMatches("ab", "ab", "ab"));           // candidate under 3 characters
  EXPECT_FALSE(R::nameMatches("Zoom", "zo", "Zo"));         // id and name under 3
  EXPECT_TRUE(R::nameMatches("Größe-Daten", "", "GRÖẞE"));  // letters beyond ASCII count
  EXPECT_TRUE(R::isSharedLocation({".config"}));
  EXPECT_TRUE(R::isSharedLocation({".var", "app"}));
  EXPECT_TRUE(R::isSharedLocation({".local", "share"}));
  // The home folder itself, with no components, isn't a shared location, nor is a folder inside
  // one.
  EXPECT_FALSE(R::isSharedLocation({}));
  EXPECT_FALSE(R::isSharedLocation({".cache", "x"}));
}

// A Flatpak's folder is named by its app id; the installed app's name wins.
// Folders the other system keeps in a home are nobody's here.
TEST(SpaceOwnerResolver, AFlatpakFolderIsNamedByItsAppId) {
  // With no catalogue and nothing installed, the identifier has to serve as the name too.
  SpaceOwnerResolver bare(home, {}, installed({}));
  EXPECT_EQ(bare.ownerAt(home + "/.var/app/org.example.Tool"), (SpaceOwner{"org.example.Tool", "org.example.Tool"}));
  SpaceOwnerResolver withApp(home, {}, installed({{"org.example.Tool", "Tool"}}));
  EXPECT_EQ(withApp.ownerAt(home + "/.var/app/org.example.Tool"), (SpaceOwner{"Tool", "org.example.Tool"}));
  for (const char* other : {"/Library/Caches/com.apple.Safari", "/Library/Containers/org.example.Tool", "/Library/Mail",
                            "/Library/Developer"})
    EXPECT_EQ(withApp.owner(home + other), std::nullopt) << other;
}

TEST(SpaceOwnerResolver, DeeperPathsAnswerAtTheirContainer) {
  // Counts the calls to the installed-name lookup, to show that climbing doesn't ask at levels
  // without an identifier.
  std::atomic<int> lookups{0};
  SpaceOwnerResolver resolver(home, {}, [&](const std::string&) -> std::optional<std::string> {
    ++lookups;
    return std::nullopt;
  });
  auto owner = resolver.owner(home + "/.var/app/org.example.tool/data/sub");
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->appId, "org.example.tool");
  EXPECT_EQ(lookups.load(), 1);  // only the container level has an identifier
  // ownerAt judges exactly the path it is given, whereas owner climbs towards the home folder
  // until some level answers. Here only the climb gets from data/sub up to the container.
  EXPECT_EQ(resolver.ownerAt(home + "/.var/app/org.example.tool/data/sub"), std::nullopt);
  EXPECT_EQ(resolver.ownerAt(home), std::nullopt);
  EXPECT_EQ(resolver.owner(home), std::nullopt);
  // Paths outside this home get no owner, even where their tail looks like a container.
  EXPECT_EQ(resolver.ownerAt("/home/other/.var/app/org.example.tool"), std::nullopt);
  EXPECT_EQ(resolver.owner("/home/other/.var/app/org.example.tool"), std::nullopt);
}

TEST(SpaceOwnerResolver, CataloguePrefixes) {
  std::vector<Target> targets = {
      target("t1", {{"slack", "Slack"}},
             {{"slack", "~/.config/Slack/Service Worker/CacheStorage"},  // adds the 4- and 2-component prefixes
              {"slack", "~/.cache"},                                     // shared: nothing
              {"", "~/.unowned"},                                        // no app: nothing
              {"nosuch", "~/.ghost"},                                    // no such group: nothing
              {"slack", "/opt/slack"}}),                                 // not below home: nothing
      target("t2", {{"a", "Alpha"}, {"b", "Beta"}},
             {{"a", "~/.cache/alpha-tool/blobs"},  // dot folder: adds .cache/alpha-tool
              {"a", "~/.shared-thing"},
              {"b", "~/.shared-thing"},    // claimed twice: refused
              {"a", "~/.shared-thing"}}),  // refused for good
      target("t3", {{"z", "Zed"}}, {{"z", "~/.var/app/dev.zed.Zed/cache"}}),
  };
  // An empty installed list makes the names below come from the catalogue alone.
  SpaceOwnerResolver resolver(home, targets, installed({}));
  const auto& prefixes = resolver.prefixes();
  EXPECT_EQ(prefixes.at(".config/Slack/Service Worker/CacheStorage").name, "Slack");
  EXPECT_EQ(prefixes.at(".config/Slack").name, "Slack");
  EXPECT_FALSE(prefixes.count(".cache"));
  EXPECT_FALSE(prefixes.count(".unowned"));
  EXPECT_FALSE(prefixes.count(".ghost"));
  EXPECT_EQ(prefixes.at(".cache/alpha-tool").name, "Alpha");
  // Two groups claim this path, so neither gets it, and the later repeat by the first group
  // doesn't bring it back.
  EXPECT_FALSE(prefixes.count(".shared-thing"));
  // The identifier is read from the folder name below .var/app and keeps its case here, while the
  // keys of catalogNames are lower-cased.
  EXPECT_EQ(prefixes.at(".var/app/dev.zed.Zed/cache").appId, "dev.zed.Zed");
  EXPECT_EQ(prefixes.at(".var/app/dev.zed.Zed").name, "Zed");
  EXPECT_EQ(resolver.catalogNames().at("dev.zed.zed"), "Zed");
  // Counted in path components, not characters: .config, Slack, Service Worker and CacheStorage
  // make 4.
  EXPECT_EQ(resolver.longestPrefix(), 4);

  // A Flatpak folder named by a catalogued identifier takes the catalogue's name.
  EXPECT_EQ(resolver.ownerAt(home + "/.var/app/dev.zed.Zed"), (SpaceOwner{"Zed", "dev.zed.Zed"}));
  // The climb drops "today" and "logs" and then meets the prefix .config/Slack. That owner has no
  // identifier because the path lies outside the Flatpak folders.
  EXPECT_EQ(resolver.owner(home + "/.config/Slack/logs/today"), (SpaceOwner{"Slack", std::nullopt}));
  EXPECT_EQ(resolver.owner(home + "/.shared-thing/x"), std::nullopt);
}

TEST(SpaceOwnerResolver, PrefixOwnerTakesTheInstalledName) {
  SpaceOwnerResolver resolver(home, {target("t", {{"z", "Zed"}}, {{"z", "~/.var/app/dev.zed.Zed/cache"}})},
                              installed({{"dev.zed.Zed", "Zed Preview"}}));
  // The catalogue says "Zed", but an installed application with the same identifier supplies the
  // name shown.
  EXPECT_EQ(resolver.ownerAt(home + "/.var/app/dev.zed.Zed/cache"), (SpaceOwner{"Zed Preview", "dev.zed.Zed"}));
}

TEST(SpaceOwnerResolver, BuiltFromTheRealCatalogue) {
  SpaceOwnerResolver resolver(home, catalogTargets(DistributionMode::direct), installed({}));
  // A lower bound and general rules, not exact entries, let the catalogue grow without breaking
  // this test.
  EXPECT_GE(resolver.longestPrefix(), 2);
  for (const auto& [prefix, owner] : resolver.prefixes()) {
    EXPECT_FALSE(prefix.empty());
    // Prefixes are relative to the home folder. A slash at either end would keep them from
    // matching a path joined from its components.
    EXPECT_NE(prefix.front(), '/');
    EXPECT_NE(prefix.back(), '/');
    EXPECT_FALSE(owner.name.empty());
  }
}

// An app's native, Flatpak and Snap folders belong to it; the folders that
// hold many apps' folders, and a shared folder whose children a pattern
// picks by name, belong to none.
TEST(SpaceOwnerResolver, LinuxFoldersOfTheRealCatalogue) {
  SpaceOwnerResolver resolver(home, catalogTargets(DistributionMode::direct), installed({}));
  struct Case {
    const char* relative;
    const char* owner;  // nullptr: nobody
  };
  const Case cases[] = {
      {".config/google-chrome/Default/History", "Chrome"},
      {".cache/google-chrome/Default/Cache", "Chrome"},
      {".var/app/com.google.Chrome/data/x", "Chrome"},
      {"snap/firefox/common/.mozilla/firefox", "Firefox"},
      {".local/share/Steam/steamapps/common/Game", "Steam"},
      {".local/share/TelegramDesktop/tdata/key_datas", "Telegram"},
      {".cache/JetBrains/IntelliJIdea2024.3/LocalHistory", "JetBrains IDEs"},
      {".var/app/com.sublimetext.three/config", "Sublime Text"},
      {".cache/Google/Other", nullptr},
      {".var/app", nullptr},
      {".var/app/org.example.Unknown/cache", "org.example.Unknown"},  // a Flatpak named by its id
      {".local/share", nullptr},
      {".local/share/recently-used.xbel", nullptr},
      {"snap", nullptr},
      {".cache", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<SpaceOwner> owner = resolver.owner(home + "/" + c.relative);
    if (!c.owner) {
      // The streamed text is evaluated only when the check fails, which means an owner exists, so
      // reading its name is valid there.
      EXPECT_EQ(owner, std::nullopt) << c.relative << " owned by " << owner->name;
    } else {
      // This must be an ASSERT, because the next line reads through the optional.
      ASSERT_TRUE(owner.has_value()) << c.relative;
      EXPECT_EQ(owner->name, c.owner) << c.relative;
    }
  }
  EXPECT_EQ(resolver.owner(home + "/.var/app/com.google.Chrome")->appId, "com.google.Chrome");
}

TEST(SpaceOwnership, GroupsTopMostOwnedNodes) {
  SpaceOwnerResolver resolver(home, {target("t", {{"m", "Mail"}}, {{"m", "~/.var/app/org.example.Mail/cache"}})},
                              installed({{"com.example.one", "One"}}));
  // .var (partly owned): app (partly owned): one (owned), ONE (other name, same key), junk, Mail.
  SpaceNode root = node("", 1000, 50,
                        {node(".var", 700, 100,
                              {node(".var/app", 600, 10,
                                    {node(".var/app/com.example.one", 300), node(".var/app/com.example.ONE", 100),
                                     node(".var/app/stuff", 40), node(".var/app/org.example.Mail", 150)})}),
                         node("Documents", 250)});
  // Each branch is followed down to its first owned folder, and the whole of that folder goes to
  // its owner. A folder without an owner is opened if something below it is owned, and otherwise
  // listed whole as unattributed.
  SpaceOwnership ownership = SpaceOwnership::build(root, resolver);

  ASSERT_EQ(ownership.groups.size(), 2u);
  EXPECT_EQ(ownership.groups[0].owner.name, "One");  // named after the owner met first
  // 300 + 100: the two spellings share one key, so their folders add up in a single group.
  EXPECT_EQ(ownership.groups[0].bytes, 400u);
  ASSERT_EQ(ownership.groups[0].nodes.size(), 2u);
  EXPECT_EQ(ownership.groups[0].nodes[0].bytes, 300u);
  EXPECT_EQ(ownership.groups[1].owner.name, "Mail");
  EXPECT_EQ(ownership.groups[1].bytes, 150u);

  ASSERT_EQ(ownership.unattributed.size(), 2u);
  // Sorted by size: Documents with 250 precedes stuff with 40, although .var is the root's first
  // child.
  EXPECT_EQ(ownership.unattributed[0].name, "Documents");
  EXPECT_EQ(ownership.unattributed[1].name, "stuff");
  // Opened folders aren't listed themselves, so their unshown bytes are gathered here: 50 from the
  // root, 100 from .var and 10 from app.
  EXPECT_EQ(ownership.unattributedRemainder, 50u + 100u + 10u);
  EXPECT_EQ(ownership.unattributedBytes, 160u + 250u + 40u);
  EXPECT_EQ(ownership.totalBytes, 1000u);
  // Nothing is lost or counted twice: 400 + 150 + 450 gives back the root's 1000.
  EXPECT_EQ(ownership.groups[0].bytes + ownership.groups[1].bytes + ownership.unattributedBytes, 1000u);
}

TEST(SpaceOwnership, RootIsNeverGroupedAndTiesGoByName) {
  SpaceOwnerResolver resolver(home, {}, installed({}));
  // Zeta is placed first at equal size, so the expected order can only come from comparing names.
  SpaceNode root = node("", 200, 0, {node(".var/app/org.example.Zeta", 100), node(".var/app/org.example.Alpha", 100)});
  SpaceOwnership ownership = SpaceOwnership::build(root, resolver);
  ASSERT_EQ(ownership.groups.size(), 2u);
  EXPECT_EQ(ownership.groups[0].owner.name, "org.example.Alpha");
  EXPECT_EQ(ownership.groups[1].owner.name, "org.example.Zeta");
  EXPECT_TRUE(ownership.unattributed.empty());
  EXPECT_EQ(ownership.unattributedBytes, 0u);

  // A root without children yields no groups, and its 10 unshown bytes still count as
  // unattributed.
  SpaceOwnership empty = SpaceOwnership::build(node("", 10, 10), resolver);
  EXPECT_TRUE(empty.groups.empty());
  EXPECT_EQ(empty.unattributedBytes, 10u);
}

}  // namespace
}  // namespace bm
