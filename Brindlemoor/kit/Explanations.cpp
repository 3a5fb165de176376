/*
 * Turns a path, finding, refusal or cleaning target into an explaining sentence or a short label.
 * findingExplanation() and findingKind() are ordered chains in which the first rule that fits
 * answers, down to a plain "doesn't recognise", so moving a test changes what is said. Both use
 * the same private checks for program folders, private stores and backups, which keeps a path's
 * label and its sentence in line. The checks draw on the home path, the protection table and the
 * vault in HomeContext, and several rules drop out when one of the latter two is absent.
 */
#include "kit/Explanations.h"

#include <algorithm>

#include "base/HomePath.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "fs/Protection.h"
#include "kit/ExplanationWords.h"
#include "vault/Refusal.h"
#include "vault/VaultPolicy.h"
#include "vault/qt/RefusalWords.h"

namespace bm {

namespace {

// "/home/u/notes" gives "/home/u", "/notes" gives "/", and a text without a slash gives an empty
// string.
std::string parentPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// A folder directly in the home whose name begins with "." belongs to a
// program: every Linux program keeps its own there. Secret stores and what
// the vault protects as personal are never taken for one.
bool isProgramFolder(std::string_view path, bool isDir, const HomeContext& context) {
  const std::string_view home = context.home;
  // The size test asks for a slash, a dot and at least one more character: with the home "/home/u"
  // (7), "/home/u/.x" (10) passes and "/home/u/." (9) doesn't. It also makes reading
  // path[home.size()] valid, and that slash keeps out a sibling such as "/home/u2/.x".
  if (!isDir || home.empty() || path.size() <= home.size() + 2 || !path.starts_with(home) || path[home.size()] != '/')
    return false;
  const std::string_view name = path.substr(home.size() + 1);
  // A further slash means the path lies deeper, so ".foo" counts and ".foo/bar" doesn't.
  if (name.front() != '.' || name == ".." || name.find('/') != std::string_view::npos) return false;
  if (PathPolicy::isSensitiveName(name)) return false;
  // Without a vault the personal-data check is skipped, and the tests above decide alone.
  return !context.vault || !isPersonalDataPath(path, context);
}

// Whether a component of the path below the home, folded, is one `matches`
// takes.
template <typename Matches>
bool anyHomeComponent(std::string_view path, const std::string& home, Matches matches) {
  // The home itself has no component below it, so it never matches.
  if (path.size() <= home.size() + 1 || !path.starts_with(home)) return false;
  // Components reach `matches` already folded, so the names it compares with must be written in
  // folded form, as "backup" is below.
  const std::string folded = Protection::folded(std::string(path.substr(home.size() + 1)));
  // Walks one component at a time: ".ssh/old" gives ".ssh", then "old". For the last one find()
  // returns npos, which min() turns into the end of the text; `at` then passes the end and the
  // loop stops.
  for (size_t at = 0; at < folded.size();) {
    const size_t slash = std::min(folded.find('/', at), folded.size());
    if (matches(std::string_view(folded).substr(at, slash - at))) return true;
    at = slash + 1;
  }
  return false;
}

// Where keys, passwords, mail or browser profiles are kept: a secret name in
// the path, or a place of the protected table that no review or assistant
// looks into and that is not one of the user's own folders.
bool isPrivateStore(std::string_view path, const HomeContext& context) {
  // Without paths there is no judge and no table to ask, so the answer is false even for a telling
  // name.
  if (!context.paths || path.size() <= context.home.size() + 1 || !path.starts_with(context.home)) return false;
  if (context.paths->protection().judge(path, ProtectionUse::vault) == ProtectionReason::secretName) return true;
  // The judge gives a single reason for a path, so a secret name could stand behind another
  // reason; this asks again by the components alone.
  if (anyHomeComponent(path, context.home, isSecretComponent)) return true;
  using enum PlaceUse;
  return context.paths->protection()
      .placeHolding(path, {vault, duplicatesExclusion, assistantHidden}, {userFolder})
      .has_value();
}

// A folder of backups (or something in one) is kept like a secret store:
// it may hold copies of keys and passwords. It says what it is.
bool isBackupPath(std::string_view path, const HomeContext& context) {
  // Whole components are compared: "docs/backup/a" matches, "docs/backup-old" doesn't.
  return anyHomeComponent(path, context.home,
                          [](std::string_view name) { return name == "backup" || name == "backups"; });
}

// Why a path the vault refuses stays, in the judge's words.
std::optional<std::string> protectedExplanation(std::string_view path, bool isDir, const HomeContext& context) {
  // Nothing is returned unless paths and vault are both present and the path counts as personal;
  // findingExplanation() then goes on to its next rule.
  if (!context.paths || !context.vault || !isPersonalDataPath(path, context)) return std::nullopt;
  // Backups are asked for before the plain private store, whose branch would otherwise take them
  // too. A backup path that is no private store gets neither sentence and goes on to the judge's
  // reason.
  if (isPrivateStore(path, context) && isBackupPath(path, context))
    return (isDir ? ExplanationWords::tr("Backups: copies you keep on purpose, perhaps of keys or passwords, so "
                                         "Brindlemoor never moves them.")
                  : ExplanationWords::tr("A backup: a copy you keep on purpose, perhaps of keys or passwords, so "
                                         "Brindlemoor never moves it."))
        .toStdString();
  if (isPrivateStore(path, context))
    return (isDir ? ExplanationWords::tr("Private: keys, passwords, mail or browser profiles are kept here, so "
                                         "Brindlemoor never moves it.")
                  : ExplanationWords::tr("Private: keys, passwords, mail or browser profiles are kept here, so "
                                         "Brindlemoor never moves this file."))
        .toStdString();
  const std::optional<ProtectionReason> reason = context.paths->protection().judge(path, ProtectionUse::vault);
  if (!reason) {
    // A place the judge lets pass that the vault still refuses (a system
    // folder): one sentence beside the row's "Protected", never "a folder
    // Brindlemoor doesn't recognise".
    const std::optional<Refusal> refusal = context.vault->denyReasonForPath(std::string(path));
    // A path that neither the judge nor the vault objects to has nothing to explain.
    return refusal ? std::optional<std::string>(refusalExplanation(*refusal, isDir)) : std::nullopt;
  }
  switch (*reason) {
    // A secret name below the home was already answered as private above, so this pair chiefly
    // serves personal places.
    case ProtectionReason::personalPlace:
    case ProtectionReason::secretName:
      return ExplanationWords::tr("In one of your own folders, where Brindlemoor moves nothing picked by hand.")
          .toStdString();
    case ProtectionReason::cloudStorage:
      return ExplanationWords::tr("In a cloud drive's folder, which Brindlemoor never moves things from.")
          .toStdString();
    case ProtectionReason::photoLibrary:
      return (isDir ? ExplanationWords::tr("Inside a photo library, which keeps its own order, so Brindlemoor never "
                                           "moves it.")
                    : ExplanationWords::tr("Inside a photo library, which keeps its own order, so Brindlemoor never "
                                           "moves this file."))
          .toStdString();
    // Uses the shared function rather than a text of its own, so the sentence reads the same
    // wherever a folder stays whole.
    case ProtectionReason::staysWhole:
      return neverMovedWholeSentence();
    case ProtectionReason::systemFile:
      return ExplanationWords::tr(
                 "Swap space: Linux moves memory out to this file when it runs short, so it is the system's and "
                 "Brindlemoor never moves it.")
          .toStdString();
    // Neither gets a sentence here: findingExplanation() words the Trash before it asks this
    // function, and a path outside the home is left to its later rules.
    case ProtectionReason::trash:
    case ProtectionReason::outsideHome:
      return std::nullopt;
  }
  return std::nullopt;
}

// A missing `inside` and one with an empty app name both give the general label.
// findingExplanation() also sets the result at the head of a longer sentence, so it carries no
// full stop.
std::string programFolderKind(const std::optional<KnownInside>& inside) {
  if (inside && !inside->app.empty())
    return ExplanationWords::tr("%1's own folder").arg(QString::fromStdString(inside->app)).toStdString();
  return ExplanationWords::tr("A program's own folder").toStdString();
}

// The short counterpart of the sentences in locationExplanation(); a new place needs a case in
// both, or it gets an empty label here and no explanation there.
std::string placeKind(KnownPlace place) {
  switch (place) {
    case KnownPlace::downloads:
      return ExplanationWords::tr("Your downloads").toStdString();
    case KnownPlace::ownFiles:
      return ExplanationWords::tr("Your own files").toStdString();
    case KnownPlace::flatpakAppsFolder:
      return ExplanationWords::tr("Flatpak apps' own files").toStdString();
    case KnownPlace::snapAppsFolder:
      return ExplanationWords::tr("Snap apps' own files").toStdString();
    case KnownPlace::flatpakInstallation:
      return ExplanationWords::tr("Your Flatpak installation").toStdString();
    case KnownPlace::settingsFolder:
      return ExplanationWords::tr("Apps' settings").toStdString();
    case KnownPlace::dataFolder:
      return ExplanationWords::tr("Apps' data").toStdString();
    case KnownPlace::stateFolder:
      return ExplanationWords::tr("Apps' state").toStdString();
    case KnownPlace::appImageFolder:
      return ExplanationWords::tr("Folder of AppImages").toStdString();
    case KnownPlace::appImage:
      // The format's own name, the same in every language, so it isn't passed through tr().
      return "AppImage";
    case KnownPlace::packageDependencies:
      return ExplanationWords::tr("Package dependencies").toStdString();
    case KnownPlace::repositoryHistory:
      return ExplanationWords::tr("Repository history").toStdString();
    case KnownPlace::appContainer:
      return ExplanationWords::tr("App container").toStdString();
    case KnownPlace::appData:
      return ExplanationWords::tr("App data").toStdString();
    case KnownPlace::cacheFolder:
      return ExplanationWords::tr("Cache").toStdString();
  }
  return {};
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // With the trailing slashes gone, "/a/b/" gives "b". The loop leaves a lone "/" standing, and
  // for that the result is empty.
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string abbreviateHomePath(std::string_view path, const HomeContext& context) {
  return abbreviatedHomePath(path, context.home);
}

// Goes by the path and the home alone, so it can answer even when the vault and the protection
// table are absent.
std::optional<std::string> locationExplanation(std::string_view path, const HomeContext& context) {
  const std::optional<KnownPlace> place = knownPlace(path, context.home);
  if (!place) return std::nullopt;
  switch (*place) {
    case KnownPlace::downloads:
      return ExplanationWords::tr(
                 "Everything you've downloaded. Installers you've already run are the usual win here — but they're "
                 "yours, so glance first.")
          .toStdString();
    case KnownPlace::ownFiles:
      return ExplanationWords::tr("Your own files. Brindlemoor points at them and never decides for you.")
          .toStdString();
    case KnownPlace::flatpakAppsFolder:
      return ExplanationWords::tr(
                 "Where Flatpak apps keep their settings, caches and data, each app in a folder of "
                 "its own.")
          .toStdString();
    case KnownPlace::snapAppsFolder:
      return ExplanationWords::tr("Where snap apps keep their settings and data, each app in a folder of its own.")
          .toStdString();
    case KnownPlace::flatpakInstallation:
      return ExplanationWords::tr(
                 "The Flatpak apps you installed for yourself, with the runtimes they run on. Remove an app with "
                 "your software centre rather than moving files from here.")
          .toStdString();
    case KnownPlace::settingsFolder:
      return ExplanationWords::tr("Where apps keep their settings, each app in a folder of its own.").toStdString();
    case KnownPlace::dataFolder:
      return ExplanationWords::tr("Where apps keep their data. Your Trash lives here too.").toStdString();
    case KnownPlace::stateFolder:
      return ExplanationWords::tr("Where apps keep their state — histories, recent files and logs.").toStdString();
    case KnownPlace::appImageFolder:
      return ExplanationWords::tr(
                 "Your AppImages — apps kept as single files. Uninstall them from Apps, which also finds the settings "
                 "each one keeps.")
          .toStdString();
    case KnownPlace::appImage:
      return ExplanationWords::tr(
                 "An app kept as a single file (an AppImage). Uninstall it from Apps, which also finds the settings it "
                 "keeps.")
          .toStdString();
    case KnownPlace::packageDependencies:
      return ExplanationWords::tr("Package dependencies — one npm install rebuilds them.").toStdString();
    case KnownPlace::repositoryHistory:
      return ExplanationWords::tr("This repository's history. Removing it loses local commits.").toStdString();
    case KnownPlace::appContainer:
      return ExplanationWords::tr("One app's private container. Clearing it resets that app to a fresh install.")
          .toStdString();
    case KnownPlace::appData:
      return ExplanationWords::tr("One app's saved data — settings, accounts and libraries live here.").toStdString();
    case KnownPlace::cacheFolder:
      return ExplanationWords::tr(
                 "A cache folder. Apps rebuild what they need from it, so it fills up again over time.")
          .toStdString();
  }
  return std::nullopt;
}

std::string findingExplanation(std::string_view path, bool isDir, bool isUserData,
                               const std::optional<std::string>& narration, const HomeContext& context,
                               const std::optional<KnownInside>& inside, const std::optional<std::string>& owner) {
  // An empty narration counts as none, so that the later rules still supply a sentence.
  if (narration && !narration->empty()) return *narration;
  // Asked ahead of the place and protection rules, since protectedExplanation() has no words for
  // the Trash.
  if (isTrashPath(path, context))
    return ExplanationWords::tr("Space you've already decided about — emptying the Trash is what frees it.")
        .toStdString();
  // A secret store says so before its place does ("One app's saved data").
  if (isPrivateStore(path, context))
    if (auto kept = protectedExplanation(path, isDir, context)) return *kept;
  // A private store also comes here when protectedExplanation() had nothing to say, for instance
  // without a vault; its place then speaks for it.
  if (auto location = locationExplanation(path, context)) return *location;
  // For a protected path that is no private store, the known place has had the first word; the
  // reason for protection follows when there is no such place.
  if (auto kept = protectedExplanation(path, isDir, context)) return *kept;
  if (isUserData)
    return isDir ? ExplanationWords::tr("Looks like your own files. Review before touching.").toStdString()
                 : ExplanationWords::tr("Looks like one of your own files. Review before touching.").toStdString();
  if (isProgramFolder(path, isDir, context)) {
    // With nothing catalogued inside, there is no title to name, so the general sentence stands.
    if (!inside)
      return ExplanationWords::tr(
                 "A program's own folder, where it keeps its settings and data. Open it before deciding.")
          .toStdString();
    // For an app "Foo" and the title "Foo cache" this begins "Foo's own folder. Part of it is
    // catalogued (Foo cache)". Both texts go into one arg() call, which fills the markers in a
    // single pass, so a "%2" within a name isn't taken for a marker.
    return ExplanationWords::tr("%1. Part of it is catalogued (%2); open it before deciding on the rest.")
        .arg(QString::fromStdString(programFolderKind(inside)), QString::fromStdString(inside->title))
        .toStdString();
  }
  // The owner is used when no rule above has recognised the path, and an empty name counts as
  // none, as it would leave a gap in the sentence.
  if (owner && !owner->empty())
    return (isDir ? ExplanationWords::tr("A folder %1 keeps — open it before deciding.")
                  : ExplanationWords::tr("A file %1 keeps — open it before deciding."))
        .arg(QString::fromStdString(*owner))
        .toStdString();
  return isDir ? ExplanationWords::tr("A folder Brindlemoor doesn't recognise — open it before deciding.").toStdString()
               : ExplanationWords::tr("A file Brindlemoor doesn't recognise — open it before deciding.").toStdString();
}

std::string findingLocationLine(std::string_view path, const std::optional<std::string>& catalogTitle,
                                const HomeContext& context) {
  const std::string name = lastPathComponent(path);
  const std::string title = catalogTitle ? *catalogTitle : name;
  // When the title is just the item's name, the folder is enough and the name isn't repeated. For
  // "/home/u/a/b", the title "b" gives the line for "/home/u/a", while the title "Foo" gives it
  // for the whole path.
  if (title == name) return abbreviateHomePath(parentPath(path), context);
  return abbreviateHomePath(path, context);
}

std::string refusalExplanation(const Refusal& refusal, bool isDir) {
  // The kinds listed have sentences of their own, two of them in a folder and a file form; isDir
  // has no effect on the others.
  switch (refusal.kind) {
    case RefusalKind::gitWorkingTree:
      return (isDir ? ExplanationWords::tr("Part of %1, so Brindlemoor never moves it. Clean it with the "
                                           "project's own tools.")
                    : ExplanationWords::tr("Part of %1, so Brindlemoor never moves this file. Clean it with the "
                                           "project's own tools."))
          .arg(RefusalWords::project(refusal.versionControl))
          .toStdString();
    case RefusalKind::protectedDescendant:
      return ExplanationWords::tr(
                 "It holds something Brindlemoor never moves (a version-control project or private files), so it "
                 "never moves as a whole. Open it to see what can go.")
          .toStdString();
    case RefusalKind::multiplyLinked:
      return ExplanationWords::tr(
                 "It has other names on this disk (hard links), so moving it would free nothing; Brindlemoor "
                 "leaves it.")
          .toStdString();
    case RefusalKind::othersItem:
      return (isDir ? ExplanationWords::tr("It belongs to another account, and yours may not move it, so it isn't "
                                           "yours to clear; Brindlemoor leaves it.")
                    : ExplanationWords::tr("It belongs to another account, and yours may not move this file, so it "
                                           "isn't yours to clear; Brindlemoor leaves it."))
          .toStdString();
    // A kind added later lands here too, so its RefusalWords::sentence() must read on into ", so
    // Brindlemoor doesn't move it" and bring no full stop.
    default:
      return ExplanationWords::tr("%1, so Brindlemoor doesn't move it.")
          .arg(RefusalWords::sentence(refusal))
          .toStdString();
  }
}

std::string plainExplanation(const Finding& finding, const HomeContext& context,
                             const std::optional<std::string>& owner) {
  return findingExplanation(finding.url, finding.isDir, finding.isUserData, finding.narration, context,
                            finding.knownInside, owner);
}

std::string neverMovedWholeSentence() {
  return ExplanationWords::tr("A folder Linux and your apps rely on, so Brindlemoor never moves it whole.")
      .toStdString();
}

bool isSwapInUse(std::string_view path, const HomeContext& context) {
  // Rests on the judge's systemFile reason, the one protectedExplanation() words as swap space.
  // The judge may return no reason, which compares unequal, so a path it lets pass gives false.
  return context.paths && context.paths->protection().judge(path, ProtectionUse::vault) == ProtectionReason::systemFile;
}

std::string findingKind(const Finding& finding, const HomeContext& context) {
  // First here as in findingExplanation(), so an item in the Trash is labelled as such even if it
  // is also catalogued or private.
  if (isTrashPath(finding.url, context)) return ExplanationWords::tr("Your Trash").toStdString();
  // A catalogued finding keeps this label whatever its place is; one without a title reads
  // "Catalogued — known cache".
  if (finding.verdict == CatalogVerdict::catalogued)
    return ExplanationWords::tr("Catalogued — %1")
        .arg(finding.catalogTitle ? QString::fromStdString(*finding.catalogTitle) : ExplanationWords::tr("known cache"))
        .toStdString();
  // Asks for both a private store and personal data, the same pair protectedExplanation() needs
  // before it calls a path private, so label and sentence go together.
  if (!isTrashPath(finding.url, context) && isPrivateStore(finding.url, context) &&
      isPersonalDataPath(finding.url, context))
    return isBackupPath(finding.url, context) ? ExplanationWords::tr("Backups").toStdString()
                                              : ExplanationWords::tr("Keys and private data").toStdString();
  if (isSwapInUse(finding.url, context)) return ExplanationWords::tr("Swap file").toStdString();
  if (!finding.isUserData && !isTrashPath(finding.url, context)) {
    // A known place outranks a program folder, in the same order as in findingExplanation(), so a
    // dot folder that is a known place is labelled by its place.
    if (const std::optional<KnownPlace> place = knownPlace(finding.url, context.home)) return placeKind(*place);
    if (isProgramFolder(finding.url, finding.isDir, context)) return programFolderKind(finding.knownInside);
  }
  return finding.isDir ? ExplanationWords::tr("Folder Brindlemoor doesn't recognise").toStdString()
                       : ExplanationWords::tr("File Brindlemoor doesn't recognise").toStdString();
}

std::string locationLine(const Finding& finding, const HomeContext& context) {
  return findingLocationLine(finding.url, finding.catalogTitle, context);
}

// Texts the target brings come first. The stock sentences follow, so an irreplaceable target gets
// its warning here only when it has neither narration nor subtitle, and comesBack counts only for
// the other tiers.
std::string plainExplanation(const Target& target) {
  if (target.narration && !target.narration->empty()) return *target.narration;
  if (!target.subtitle.empty()) return target.subtitle;
  if (target.riskTier == RiskTier::irreplaceable)
    return ExplanationWords::tr(
               "This sits with your personal data, so Brindlemoor won't remove it automatically — in any build, at "
               "any price.")
        .toStdString();
  switch (target.comesBack) {
    case ComesBack::rebuildsHere:
      return ExplanationWords::tr(
                 "It rebuilds itself the next time the app needs it. You won't notice this one is gone.")
          .toStdString();
    case ComesBack::downloadsAgain:
      return ExplanationWords::tr(
                 "You'll feel this once: the app re-downloads or rebuilds what it needs. Nothing is lost, you just "
                 "wait on it.")
          .toStdString();
    // Leaves the switch for the sentence after it, which also serves as the cautious answer for a
    // value outside the three cases.
    case ComesBack::goneForGood:
      break;
  }
  return ExplanationWords::tr("Once it's gone it doesn't come back, so look at it before it goes.").toStdString();
}

std::optional<BMCacheGroup> cacheGroupFromRawValue(int value) {
  // The bounds are written out by hand, so a group numbered above 5 would be turned away until
  // they are raised: 5 converts, while 6 and -1 give nothing.
  if (value < 0 || value > 5) return std::nullopt;
  return static_cast<BMCacheGroup>(value);
}

BMCacheGroup cacheGroupOf(const Target& target) {
  // There is no default case, so a compiler that warns about unhandled enumerators will point here
  // when a family is added; until then such a family falls to BMCacheGroup::other.
  switch (target.family) {
    case CacheFamily::browsers:
      return BMCacheGroup::browsers;
    case CacheFamily::messaging:
      return BMCacheGroup::messaging;
    case CacheFamily::developer:
      return BMCacheGroup::developer;
    case CacheFamily::media:
      return BMCacheGroup::media;
    case CacheFamily::system:
      return BMCacheGroup::system;
    case CacheFamily::other:
      break;
  }
  return BMCacheGroup::other;
}

}  // namespace bm
