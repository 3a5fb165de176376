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
    if (!app.empty()) spec.app = app;
    spec.templatePath = templatePath;
    t.paths.push_back(spec);
  }
  return t;
}

SpaceOwnerResolver::AppName installed(std::map<std::string, std::string> apps) {
  return [apps](const std::string& bundleID) -> std::optional<std::string> {
    auto found = apps.find(bundleID);
    if (found == apps.end()) return std::nullopt;
    return found->second;
  };
}

SpaceNode node(const std::string& relative, uint64_t bytes, uint64_t other = 0, std::vector<SpaceNode> children = {}) {
  SpaceNode n;
  n.path = relative.empty() ? home : home + "/" + relative;
  n.name = SpaceNode::nameForPath(n.path);
  n.bytes = bytes;
  n.otherBytes = other;
  n.children = std::move(children);
  return n;
}

TEST(SpaceOwner, Keys) {
  EXPECT_EQ((SpaceOwner{"Linux", "com.apple.Safari", true}).key(), "system:macos");
  EXPECT_EQ((SpaceOwner{"Safari", "com.apple.Safari", false}).key(), "bundle:com.apple.safari");
  EXPECT_EQ((SpaceOwner{"Ötzi App", std::nullopt, false}).key(), "name:ötzi app");
}

TEST(SpaceOwnerResolver, ContainerIdentifiers) {
  using R = SpaceOwnerResolver;
  EXPECT_EQ(R::containerIdentifier({"Library", "Containers", "com.example.app"}), "com.example.app");
  EXPECT_EQ(R::containerIdentifier({"Library", "Preferences", "com.example.app.plist"}), "com.example.app");
  EXPECT_EQ(R::containerIdentifier({"Library", "Saved Application State", "com.example.app.savedState"}),
            "com.example.app");
  EXPECT_EQ(R::containerIdentifier({"Library", "Cookies", "com.example.app.binarycookies"}), "com.example.app");
  EXPECT_EQ(R::containerIdentifier({"Library", "Group Containers", "group.com.example.app"}), "com.example.app");
  EXPECT_EQ(R::containerIdentifier({"Library", "Group Containers", "ABCDE12345.com.example.app"}), "com.example.app");
  EXPECT_EQ(R::containerIdentifier({"Library", "Group Containers", "ABCDe12345.com.example.app"}), std::nullopt);
  EXPECT_EQ(R::containerIdentifier({"Library", "Caches", "com.example.app", "data"}), std::nullopt);
  EXPECT_EQ(R::containerIdentifier({"Library", "Developer", "com.example.app"}), std::nullopt);
  EXPECT_EQ(R::containerIdentifier({"Library", "Caches", "NotABundle"}), std::nullopt);
}

TEST(SpaceOwnerResolver, NameMatchingAndSharedLocations) {
  using R = SpaceOwnerResolver;
  EXPECT_TRUE(R::nameMatches("Google Chrome Canary", "chrome", "Chrome"));
  EXPECT_TRUE(R::nameMatches("JetBrains-Toolbox", "x", "Jet Brains"));
  EXPECT_FALSE(R::nameMatches("ab", "ab", "ab"));           // candidate under 3 characters
  EXPECT_FALSE(R::nameMatches("Zoom", "zo", "Zo"));         // id and name under 3
  EXPECT_TRUE(R::nameMatches("Größe-Daten", "", "GRÖẞE"));  // letters beyond ASCII count
  EXPECT_TRUE(R::isSharedLocation({"Library"}));
  EXPECT_TRUE(R::isSharedLocation({".config"}));
  EXPECT_TRUE(R::isSharedLocation({"Library", "Caches"}));
  EXPECT_TRUE(R::isSharedLocation({"Library", "Developer"}));
  EXPECT_FALSE(R::isSharedLocation({"Library", "Mail"}));
  EXPECT_FALSE(R::isSharedLocation({}));
  EXPECT_FALSE(R::isSharedLocation({".cache", "x"}));
}

TEST(SpaceOwnerResolver, AppleContainerIsTheSystemUnlessTheAppIsInstalled) {
  SpaceOwnerResolver bare(home, {}, installed({}));
  auto owner = bare.ownerAt(home + "/Library/Caches/com.apple.Safari");
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->name, "Linux");
  EXPECT_EQ(owner->bundleID, "com.apple.Safari");
  EXPECT_TRUE(owner->isSystem);
  EXPECT_EQ(owner->key(), "system:macos");

  SpaceOwnerResolver withApp(home, {}, installed({{"com.apple.Safari", "Safari"}}));
  owner = withApp.ownerAt(home + "/Library/Caches/com.apple.Safari");
  ASSERT_TRUE(owner);
  EXPECT_EQ(*owner, (SpaceOwner{"Safari", "com.apple.Safari", false}));
  EXPECT_EQ(owner->key(), "bundle:com.apple.safari");

  // Unknown, not Apple: the identifier names itself.
  EXPECT_EQ(bare.ownerAt(home + "/Library/Containers/org.example.tool"),
            (SpaceOwner{"org.example.tool", "org.example.tool", false}));
}

TEST(SpaceOwnerResolver, DeeperPathsAnswerAtTheirContainer) {
  std::atomic<int> lookups{0};
  SpaceOwnerResolver resolver(home, {}, [&](const std::string&) -> std::optional<std::string> {
    ++lookups;
    return std::nullopt;
  });
  auto owner = resolver.owner(home + "/Library/Caches/org.example.tool/sub/dir");
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->bundleID, "org.example.tool");
  EXPECT_EQ(lookups.load(), 1);  // only the container level has an identifier
  EXPECT_EQ(resolver.ownerAt(home + "/Library/Caches/org.example.tool/sub/dir"), std::nullopt);
  EXPECT_EQ(resolver.ownerAt(home), std::nullopt);
  EXPECT_EQ(resolver.owner(home), std::nullopt);
  EXPECT_EQ(resolver.ownerAt("/home/other/Library/Caches/org.example.tool"), std::nullopt);
  EXPECT_EQ(resolver.owner("/home/other/Library/Caches/org.example.tool"), std::nullopt);
}

TEST(SpaceOwnerResolver, CataloguePrefixes) {
  std::vector<Target> targets = {
      target("t1", {{"slack", "Slack"}},
             {{"slack", "~/Library/Application Support/Slack/Cache"},  // adds the 4- and 3-component prefixes
              {"slack", "~/Library/Caches"},                           // shared: nothing
              {"", "~/Library/Unowned"},                               // no app: nothing
              {"nosuch", "~/Library/Ghost"},                           // no such group: nothing
              {"slack", "/opt/slack"}}),                               // not below home: nothing
      target("t2", {{"a", "Alpha"}, {"b", "Beta"}},
             {{"a", "~/.cache/alpha-tool/blobs"},  // dot folder: adds .cache/alpha-tool
              {"a", "~/Library/Shared Thing"},
              {"b", "~/Library/Shared Thing"},  // claimed twice: refused
              {"a", "~/Library/Shared Thing"},  // refused for good
              {"b", "~/Library/Mail"}}),        // the catalogue claims Library/Mail first
      target("t3", {{"z", "Zed"}}, {{"z", "~/Library/Containers/dev.zed.Zed/Data"}}),
  };
  SpaceOwnerResolver resolver(home, targets, installed({}));
  const auto& prefixes = resolver.prefixes();
  EXPECT_EQ(prefixes.at("Library/Application Support/Slack/Cache").name, "Slack");
  EXPECT_EQ(prefixes.at("Library/Application Support/Slack").name, "Slack");
  EXPECT_FALSE(prefixes.count("Library/Caches"));
  EXPECT_FALSE(prefixes.count("Library/Unowned"));
  EXPECT_FALSE(prefixes.count("Library/Ghost"));
  EXPECT_EQ(prefixes.at(".cache/alpha-tool").name, "Alpha");
  EXPECT_FALSE(prefixes.count("Library/Shared Thing"));
  EXPECT_EQ(prefixes.at("Library/Mail").name, "Beta");  // the built-in row does not replace it
  EXPECT_EQ(prefixes.at("Library/Safari").name, "Safari");
  EXPECT_EQ(prefixes.at("Library/Containers/dev.zed.Zed/Data").bundleID, "dev.zed.Zed");
  EXPECT_EQ(resolver.catalogNames().at("dev.zed.zed"), "Zed");
  EXPECT_EQ(resolver.longestPrefix(), 4);

  // A container named by a catalogued identifier takes the catalogue's name.
  EXPECT_EQ(resolver.ownerAt(home + "/Library/Caches/dev.zed.Zed"), (SpaceOwner{"Zed", "dev.zed.Zed", false}));
  EXPECT_EQ(resolver.owner(home + "/Library/Application Support/Slack/logs/today"),
            (SpaceOwner{"Slack", std::nullopt, false}));
  EXPECT_EQ(resolver.owner(home + "/Library/Shared Thing/x"), std::nullopt);
}

TEST(SpaceOwnerResolver, PrefixOwnerTakesTheInstalledName) {
  SpaceOwnerResolver resolver(home, {}, installed({{"com.apple.mail", "Mail Plus"}}));
  EXPECT_EQ(resolver.ownerAt(home + "/Library/Mail/V10"), (SpaceOwner{"Mail Plus", "com.apple.mail", false}));
  EXPECT_EQ(resolver.ownerAt(home + "/Movies/TV/Media"), (SpaceOwner{"TV", "com.apple.TV", false}));
}

TEST(SpaceOwnerResolver, BuiltFromTheRealCatalogue) {
  SpaceOwnerResolver resolver(home, catalogTargets(DistributionMode::direct), installed({}));
  EXPECT_GE(resolver.longestPrefix(), 2);
  for (const auto& [prefix, owner] : resolver.prefixes()) {
    EXPECT_FALSE(prefix.empty());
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
      {".var/app/org.example.Unknown/cache", nullptr},
      {".local/share", nullptr},
      {".local/share/recently-used.xbel", nullptr},
      {"snap", nullptr},
      {".cache", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<SpaceOwner> owner = resolver.owner(home + "/" + c.relative);
    if (!c.owner) {
      EXPECT_EQ(owner, std::nullopt) << c.relative << " owned by " << owner->name;
    } else {
      ASSERT_TRUE(owner.has_value()) << c.relative;
      EXPECT_EQ(owner->name, c.owner) << c.relative;
    }
  }
  EXPECT_EQ(resolver.owner(home + "/.var/app/com.google.Chrome")->bundleID, "com.google.Chrome");
}

TEST(SpaceOwnership, GroupsTopMostOwnedNodes) {
  SpaceOwnerResolver resolver(home, {}, installed({{"com.example.one", "One"}}));
  // Library (partly owned): Containers (partly owned): one (owned), two (other name, same key), junk.
  SpaceNode root =
      node("", 1000, 50,
           {node("Library", 700, 100,
                 {node("Library/Containers", 450, 10,
                       {node("Library/Containers/com.example.one", 300),
                        node("Library/Containers/com.example.ONE", 100), node("Library/Containers/stuff", 40)}),
                  node("Library/Mail", 150)}),
            node("Documents", 250)});
  SpaceOwnership ownership = SpaceOwnership::build(root, resolver);

  ASSERT_EQ(ownership.groups.size(), 2u);
  EXPECT_EQ(ownership.groups[0].owner.name, "One");  // named after the owner met first
  EXPECT_EQ(ownership.groups[0].bytes, 400u);
  ASSERT_EQ(ownership.groups[0].nodes.size(), 2u);
  EXPECT_EQ(ownership.groups[0].nodes[0].bytes, 300u);
  EXPECT_EQ(ownership.groups[1].owner.name, "Mail");
  EXPECT_EQ(ownership.groups[1].bytes, 150u);

  ASSERT_EQ(ownership.unattributed.size(), 2u);
  EXPECT_EQ(ownership.unattributed[0].name, "Documents");
  EXPECT_EQ(ownership.unattributed[1].name, "stuff");
  EXPECT_EQ(ownership.unattributedRemainder, 50u + 100u + 10u);
  EXPECT_EQ(ownership.unattributedBytes, 160u + 250u + 40u);
  EXPECT_EQ(ownership.totalBytes, 1000u);
  EXPECT_EQ(ownership.groups[0].bytes + ownership.groups[1].bytes + ownership.unattributedBytes, 1000u);
}

TEST(SpaceOwnership, RootIsNeverGroupedAndTiesGoByName) {
  SpaceOwnerResolver resolver(home, {}, installed({}));
  SpaceNode root = node("", 200, 0, {node("Library/Safari", 100), node("Library/Mail", 100)});
  SpaceOwnership ownership = SpaceOwnership::build(root, resolver);
  ASSERT_EQ(ownership.groups.size(), 2u);
  EXPECT_EQ(ownership.groups[0].owner.name, "Mail");
  EXPECT_EQ(ownership.groups[1].owner.name, "Safari");
  EXPECT_TRUE(ownership.unattributed.empty());
  EXPECT_EQ(ownership.unattributedBytes, 0u);

  SpaceOwnership empty = SpaceOwnership::build(node("", 10, 10), resolver);
  EXPECT_TRUE(empty.groups.empty());
  EXPECT_EQ(empty.unattributedBytes, 10u);
}

}  // namespace
}  // namespace bm
