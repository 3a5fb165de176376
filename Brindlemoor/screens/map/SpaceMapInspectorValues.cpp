/*
 * Works out the words, figures and choices shown for one map node and returns them as plain
 * values: text, fact rows, styled runs and action kinds, with no widgets. Context ties a node
 * index to its graph, the map and scan models and a clock reading, and the node's kind picks the
 * branch in much of the code. The main sentence (nodeExplanation) and the advice for a protected
 * item (protectedPlaceText) both ask Context::ownRefusal, which keeps its first answer, so the two
 * agree. What a move would free comes from the map's frees() states, which may be missing or still
 * measuring, and the code then says less.
 */
#include "screens/map/SpaceMapInspectorValues.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "assistant/IntelligenceFacts.h"
#include "base/HomePath.h"
#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "kit/BMPalette.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "model/RelativeTimeText.h"
#include "model/ScanModel.h"
#include "scan/Verdicts.h"
#include "screens/map/MapWords.h"
#include "screens/map/SpaceMapShared.h"
#include "screens/reviews/ReviewKit.h"
#include "vault/VaultPolicy.h"

namespace bm::mapInspector {

namespace {

using spaceMap::formCount;
using spaceMap::isTreeNode;
using spaceMap::qs;

using Kind = SpaceMapGraph::Kind;
using Node = SpaceMapGraph::Node;

// The smallest folder that reviewRoot offers for review, counted in binary units (1024 cubed).
constexpr uint64_t gib = 1073741824ULL;
// The smallest kept share that measuredFreesLine names; anything below it would be noise in the
// sentence.
constexpr uint64_t mib = 1048576ULL;

// Caps the number before the cast, because groupedCount is given a signed value and a larger count
// would turn negative.
QString count(uint64_t n) {
  return groupedCount(static_cast<int64_t>(std::min<uint64_t>(n, INT64_MAX)));
}

// Gives null for an index outside the graph, such as the -1 of a node with no parent, so callers
// test the pointer instead of the index.
const Node* nodeOf(const SpaceMapGraph& graph, int64_t index) {
  if (index < 0 || static_cast<size_t>(index) >= graph.nodes.size()) return nullptr;
  return &graph.nodes[static_cast<size_t>(index)];
}

// Splits a path at its slashes and drops empty parts, so leading, doubled and trailing slashes
// leave no trace: "/a//b/" gives "a" and "b". The loop lets start equal the size, which substr
// accepts, so a trailing slash ends it with one empty part that is skipped.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find('/', start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Compared with whole path components and with case, so "Developer" matches while "developer" or
// "Developer2" does not.
const std::array<std::string_view, 10> developerFolderNames = {
    "Developer", "Development", "node_modules", ".gradle", ".cargo", ".rustup", ".npm", ".m2", ".android", ".build"};

}  // namespace

// Finds the specific reason a protected node can't be moved, or nothing when it isn't protected or
// has only the general reason. There are two optionals: the outer one says the answer was worked
// out, the inner one holds it, so "no reason" is remembered too. The returned reference points
// into this Context and must not outlive it.
const std::optional<Refusal>& Context::ownRefusal() const {
  if (ownRefusal_) return *ownRefusal_;
  // The empty inner value is stored before any test, so each early return below also leaves a
  // finished answer behind.
  std::optional<Refusal>& refusal = ownRefusal_.emplace();
  const std::optional<std::string>& path = node().path;
  if (!path || map.pathVerdict(index, scan) != BMVerdict::protectedItem) return refusal;
  // The plan for this very path is asked first. A refused plan may carry no reason, and then the
  // scan's denial and the vault's path rule are tried in that order.
  if (const auto found = map.frees().find(*path);
      found != map.frees().end() && found->second.kind == SpaceFreesState::Kind::refused)
    refusal = found->second.refusal;
  if (!refusal) refusal = scan.denial(*path);
  // The home folder is left out here because it has its own sentence, neverMovedWholeText.
  if (!refusal && scan.homeContext().vault && !map.isHomeFolderPath(*path))
    refusal = scan.homeContext().vault->denyReasonForPath(*path);
  // A protected place is the general case, which plainExplanation already words, so it is dropped
  // and callers treat the node as having no reason of its own.
  if (refusal && refusal->kind == RefusalKind::protectedPlace) refusal.reset();
  return refusal;
}

// Recent means less than ten minutes ago: 599 seconds counts, 600 does not. A time of zero or
// below means no known change, and a time ahead of the clock counts as recent because the
// difference is negative.
bool changedRecently(const Node& node, double now) {
  return node.latestChange > 0 && now - static_cast<double>(node.latestChange) < 600;
}

// Picks the folder the assistant may review, or nothing. The check for an earlier review comes
// before the size and place tests, so a box already in use doesn't vanish when the folder shrinks
// below the limit.
std::optional<std::string> reviewRoot(const Context& context) {
  if (!context.map.assistant().assistantName()) return std::nullopt;
  const Node& node = context.node();
  if (node.kind != Kind::folder || !node.path) return std::nullopt;
  const std::string& path = *node.path;
  // A folder once sent for review keeps its box.
  if (context.map.assistant().hasReviewState(path)) return path;
  const std::string& home = context.map.home();
  // A folder of exactly 1073741824 bytes qualifies and one byte less does not. It must lie inside
  // the home folder without being the home folder itself.
  if (node.bytes < gib || path == home || !pathIsWithin(path, home)) return std::nullopt;
  if (!context.map.isExplainable(path)) return std::nullopt;
  if (isTrashPath(path, context.scan.homeContext())) return std::nullopt;
  // A catalogued folder already has a known explanation, so it needs no review.
  const std::optional<Finding> entry = context.map.catalogEntry(context.index);
  if (entry && entry->verdict == CatalogVerdict::catalogued) return std::nullopt;
  return path;
}

// True only once an explanation has finished; one still running or failed counts as none. Reading
// the path without a check relies on isTreeNode having passed.
bool hasAssistantExplanation(const Context& context) {
  if (!context.map.assistant().assistantName()) return false;
  const Node& node = context.node();
  if (!isTreeNode(node)) return false;
  const auto found = context.map.explanations().find(*node.path);
  return found != context.map.explanations().end() && found->second.kind == SpaceExplainState::Kind::done;
}

// Chooses the header picture, and the order of the tests decides when several fit. The Trash wins
// over all, then developer folders, then caches and catalogued items, then an owning app. A path
// such as "~/.cache/node_modules" therefore shows the developer picture, not the cleanup one.
QString headerAssetName(const Context& context) {
  const Node& node = context.node();
  switch (node.kind) {
    case Kind::apps:
    case Kind::owner:
      return QStringLiteral("ObjectApps");
    case Kind::folder:
    case Kind::file:
      break;
    default:
      return QStringLiteral("ObjectEmblem");
  }
  if (!node.path) return QStringLiteral("ObjectEmblem");
  const std::string& path = *node.path;
  if (isTrashPath(path, context.scan.homeContext())) return QStringLiteral("ObjectTrash");
  const std::vector<std::string> parts = components(abbreviatedHomePath(path, context.map.home()));
  for (const std::string& part : parts)
    if (std::find(developerFolderNames.begin(), developerFolderNames.end(), part) != developerFolderNames.end())
      return QStringLiteral("ObjectDeveloper");
  const std::optional<Finding> entry = context.map.catalogEntry(context.index);
  // A cache folder anywhere along the path counts, so items deep inside one get the same picture
  // as the folder.
  const bool cacheNamed = std::find_if(parts.begin(), parts.end(), [](const std::string& part) {
                            return part == "Caches" || part == ".cache";
                          }) != parts.end();
  if ((entry && entry->verdict == CatalogVerdict::catalogued) || cacheNamed) return QStringLiteral("ObjectCleanup");
  if (context.map.owner(context.index)) return QStringLiteral("ObjectApps");
  return QStringLiteral("ObjectEmblem");
}

// The small line under the title. An owner without an app ID gets none, and neither do the kinds
// that have no place on disk to name.
std::optional<QString> subtitle(const Node& node, const std::string& home) {
  switch (node.kind) {
    case Kind::volume:
      return QStringLiteral("/");
    case Kind::folder:
    case Kind::file:
    case Kind::smaller:
      if (!node.path) return std::nullopt;
      return qs(abbreviatedHomePath(*node.path, home));
    case Kind::owner:
      if (!node.owner) return std::nullopt;
      if (!node.owner->appId) return std::nullopt;
      return qs(*node.owner->appId);
    default:
      return std::nullopt;
  }
}

// Builds the plain-words sentence for the node. For a folder or file it returns nothing when the
// model has no entry, so callers must cope with a missing sentence.
std::optional<QString> nodeExplanation(const Context& context) {
  const Node& node = context.node();
  const QString os = QStringLiteral("Linux");
  const QString computer = MapWords::tr("computer");
  switch (node.kind) {
    case Kind::volume: {
      // The volume's own size is its used part, so the available part is summed from its free
      // children, with an addition that stops at the maximum instead of wrapping.
      uint64_t available = 0;
      for (int64_t child : node.children)
        if (const Node* part = nodeOf(context.graph, child); part && part->kind == Kind::free)
          available = saturatingAdd(available, part->bytes);
      return MapWords::tr("%1 used, %2 available. The rings show what fills it.")
          .arg(byteText(node.bytes), byteText(available));
    }
    case Kind::folder:
    case Kind::file: {
      const std::optional<Finding> entry = context.map.catalogEntry(context.index);
      if (!entry) return std::nullopt;
      // The home folder and the places apps rely on: the sentence says why
      // they stay, as their pill does, instead of calling them unknown.
      const bool staysWhole = context.map.isHomeFolderPath(entry->url) &&
                              context.map.pathVerdict(context.index, context.scan) == BMVerdict::protectedItem;
      // A node the vault refuses for a reason of its own says that reason,
      // one verdict beside its "Protected", as a refused finding's row does.
      const std::optional<Refusal> refused = staysWhole ? std::nullopt : context.ownRefusal();
      // The app its "Owner" row names: the sentence beside it never calls
      // the item unrecognised.
      const std::optional<SpaceOwner> owner = context.map.owner(context.index);
      // The three wordings are tried from the most specific: the home folder's fixed sentence,
      // then the vault's own reason, then the general explanation, which is given the owner's name
      // if there is one.
      QString sentence = staysWhole ? neverMovedWholeText()
                         : refused
                             ? qs(refusalExplanation(*refused, node.kind == Kind::folder))
                             : qs(plainExplanation(*entry, context.scan.homeContext(),
                                                   owner ? std::optional<std::string>(owner->name) : std::nullopt));
      if (node.isCollapsed) sentence += " " + MapWords::tr("Measured whole \u2014 the map stops six levels down.");
      return sentence;
    }
    // formCount only chooses the plural form, while count supplies the figure that is printed,
    // with its digits grouped.
    case Kind::smaller: {
      const Node* parent = nodeOf(context.graph, node.parent);
      return MapWords::tr("%1 item(s) in %2, each too small to draw on its own.", nullptr, formCount(node.otherCount))
          .arg(count(node.otherCount), parent ? qs(parent->name) : MapWords::tr("this folder"));
    }
    case Kind::used:
      return MapWords::tr("Used space, not yet broken down. Map your home folder to see what's inside.");
    case Kind::apps:
      return MapWords::tr(
                 "Apps installed on this %1 outside your home folder, as Apps measured them. Apps shows what each "
                 "keeps and who can remove it.")
          .arg(computer);
    case Kind::system:
      return MapWords::tr(
                 "%1 itself, other accounts on this %2, and anything Brindlemoor can't read. Nothing here is offered "
                 "for removal.")
          .arg(os, computer);
    case Kind::free:
      return MapWords::tr("Free space on this volume.");
    case Kind::owner:
      // Both values go into one arg call, which fills the places in a single pass. With two
      // chained calls, a name that itself contained "%2" would be taken for a place to fill.
      return MapWords::tr("What %1 keeps in your home folder, in %2 place(s).", nullptr, formCount(node.otherCount))
          .arg(qs(node.name), count(node.otherCount));
    case Kind::unattributed:
      return MapWords::tr(
          "Folders no app could be matched to \u2014 mostly your own files. Nothing here is grouped by guesswork.");
  }
  // The switch has no default, so a compiler can warn when a new kind is added without a sentence;
  // this return covers the way out.
  return std::nullopt;
}

// The file count of a folder, left out when it is zero. An incomplete count is a lower bound: 12
// files found in a scan that stopped early become "at least 12", with the cause as the second
// line.
std::optional<Fact> containsFact(const Node& node) {
  if (node.kind != Kind::folder || node.fileCount == 0) return std::nullopt;
  QString value = MapWords::tr("%1 file(s)", nullptr, formCount(node.fileCount)).arg(count(node.fileCount));
  std::optional<QString> secondary;
  if (!node.isComplete) {
    value = MapWords::tr("at least %1").arg(value);
    // Why it is short: the time limit, or folders the user may not list.
    secondary = node.stoppedEarly ? MapWords::tr("the scan stopped early") : MapWords::tr("some folders unreadable");
  }
  return Fact{MapWords::tr("Contains"), value, secondary};
}

// Collects the rows of the facts grid in the order they are shown. A row whose value is unknown is
// left out, so a node can end up with no rows at all.
std::vector<Fact> facts(const Context& context) {
  const Node& node = context.node();
  std::vector<Fact> rows;
  switch (node.kind) {
    case Kind::volume:
      for (int64_t child : node.children)
        if (const Node* part = nodeOf(context.graph, child))
          rows.push_back({qs(part->name), byteText(part->bytes), {}});
      break;
    case Kind::folder:
    case Kind::file: {
      if (const std::optional<SpaceOwner> owner = context.map.owner(context.index)) {
        Fact row{MapWords::tr("Owner"), qs(owner->name), {}};
        // The app ID is added only when it differs from the name, so an app known just by its ID
        // isn't shown twice.
        if (owner->appId && *owner->appId != owner->name) row.secondary = qs(*owner->appId);
        rows.push_back(row);
      }
      if (node.latestChange > 0) {
        QString when = qs(relativeTimeText(node.latestChange, Date::fromSeconds(context.now)));
        if (changedRecently(node, context.now)) when += " " + MapWords::tr("\u2014 still changing, so we\u2019ll wait");
        rows.push_back({MapWords::tr("Last change"), when, {}});
      }
      if (std::optional<Fact> contains = containsFact(node)) rows.push_back(std::move(*contains));
      // The title is optional even for a catalogued entry, so it is tested before it is read.
      if (const std::optional<Finding> entry = context.map.catalogEntry(context.index);
          entry && entry->verdict == CatalogVerdict::catalogued && entry->catalogTitle)
        rows.push_back({MapWords::tr("Catalog"), qs(*entry->catalogTitle), {}});
      if (const std::optional<int64_t> growth = context.map.growth(context.index)) {
        // Takes the size of the change in unsigned arithmetic, because negating the lowest int64_t
        // would overflow. For -5 the cast gives 2^64 - 5, and zero minus that wraps round to 5.
        const uint64_t magnitude =
            *growth < 0 ? uint64_t(0) - static_cast<uint64_t>(*growth) : static_cast<uint64_t>(*growth);
        // The sign is written separately since the magnitude has lost it; no change at all shows
        // as plus.
        rows.push_back({MapWords::tr("This week"),
                        (*growth >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + byteText(magnitude),
                        {}});
      }
      break;
    }
    case Kind::smaller:
      if (const Node* parent = nodeOf(context.graph, node.parent))
        rows.push_back({MapWords::tr("In"), qs(parent->name), {}});
      break;
    case Kind::owner:
      if (node.owner && node.owner->appId) rows.push_back({MapWords::tr("App ID"), qs(*node.owner->appId), {}});
      if (node.latestChange > 0)
        rows.push_back(
            {MapWords::tr("Last change"), qs(relativeTimeText(node.latestChange, Date::fromSeconds(context.now))), {}});
      if (node.fileCount != 0) rows.push_back({MapWords::tr("Files"), count(node.fileCount), {}});
      break;
    default:
      break;
  }
  return rows;
}

// Tells what a move would free, or why it won't happen. Nothing is returned until the model holds
// a finished state for the path, so the line stays absent during measuring.
std::optional<std::vector<BMTextRun>> freesLine(const Context& context) {
  const Node& node = context.node();
  if (!isTreeNode(node)) return std::nullopt;
  const auto found = context.map.frees().find(*node.path);
  if (found == context.map.frees().end() || found->second.kind == SpaceFreesState::Kind::measuring) return std::nullopt;
  const BMAdaptiveColor soft = BMPalette::ink().opacity(0.7);
  // Another account's item is refused for itself, as the sentence above says.
  if (found->second.kind == SpaceFreesState::Kind::refused && found->second.refusal &&
      found->second.refusal->kind == RefusalKind::othersItem)
    return std::nullopt;
  // Tested after the case of another account's item, because the wording here blames something
  // inside the folder, which would be untrue there.
  if (found->second.kind == SpaceFreesState::Kind::refused)
    return std::vector<BMTextRun>{
        {MapWords::tr("The vault won't move this \u2014 something inside is protected."), std::nullopt, soft}};
  return measuredFreesLine(found->second);
}

// Splits the space that stays behind into a hard-linked and a shared part. With 10 MiB on disk, 6
// MiB freeable and 3 MiB linked, 4 MiB are kept: 3 MiB by hard links and the remaining 1 MiB by
// reflinked copies.
std::vector<BMTextRun> measuredFreesLine(const SpaceFreesState& measured) {
  const BMAdaptiveColor soft = BMPalette::ink().opacity(0.7);
  // What it does not free stays with other hard links or is shared with
  // reflinked copies: each is named for what it is.
  const uint64_t kept = measured.physical > measured.freeable ? measured.physical - measured.freeable : 0;
  // Held to the kept amount so that the subtraction on the next line can't wrap below zero.
  const uint64_t linked = std::min(kept, measured.linked);
  const uint64_t reflinked = kept - linked;
  // One sentence to translate; its figure is the bold run inside it.
  const QString sentence = MapWords::tr("Frees %1 once the Trash is emptied");
  // The place of the figure is looked up in the translated text, since another language may put it
  // elsewhere. A translation without the marker is shown whole and without a figure.
  const qsizetype at = sentence.indexOf(QStringLiteral("%1"));
  std::vector<BMTextRun> runs;
  if (at < 0) {
    runs.push_back({sentence, std::nullopt, soft});
  } else {
    runs = {{sentence.left(at), std::nullopt, soft},
            {byteText(measured.freeable), BMType::system(12, QFont::Bold), BMPalette::ink()},
            {sentence.mid(at + 2), std::nullopt, soft}};
  }
  // Each part is judged by itself, so two shares just under 1 MiB are both left unsaid.
  if (reflinked >= mib)
    runs.push_back(
        {MapWords::tr(" \u00B7 %1 is shared with reflinked copies").arg(byteText(reflinked)), std::nullopt, soft});
  if (linked >= mib)
    runs.push_back(
        {MapWords::tr(" \u00B7 %1 stays with its other hard links").arg(byteText(linked)), std::nullopt, soft});
  return runs;
}

// Joins the runs without a separator, because each run already carries its own spaces.
QString freesLineText(const std::vector<BMTextRun>& runs) {
  QString text;
  for (const BMTextRun& run : runs) text += run.text;
  return text;
}

// True for a Trash folder itself or its files folder, not for an item inside.
// "/media/x/.Trash-1000/files" loses its last part, and ".Trash-1000" then matches, while a path
// ending in "files/old" does not.
bool isTrashFolder(const std::string& path, const HomeContext& home) {
  if (endsWith(path, "/.Trash")) return true;
  if (path == home.homeTrash || path == home.homeTrash + "/files") return true;
  // A per-device Trash: ".Trash-<uid>" (or its files/ folder).
  std::vector<std::string> parts = components(path);
  if (!parts.empty() && parts.back() == "files") parts.pop_back();
  if (parts.empty()) return false;
  const std::string& name = parts.back();
  // The prefix is seven characters long. At least one more is required, because all_of is true for
  // an empty range and a bare ".Trash-" would otherwise pass.
  return name.size() > 7 && name.starts_with(".Trash-") &&
         std::all_of(name.begin() + 7, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

QString neverMovedWholeText() {
  return QString::fromStdString(neverMovedWholeSentence()) + " " + MapWords::tr("Zoom in to see what's inside.");
}

// Says what the user can do about an item that won't be moved. The order matters: the home folder
// and swap space are settled first, then the node's own refusal, then protected contents, and the
// Trash only near the end.
std::optional<QString> protectedPlaceText(const Context& context) {
  const Node& node = context.node();
  if (!node.path) return std::nullopt;
  const std::string& path = *node.path;
  const QString files = MapWords::tr("Files", "the file manager");
  if (context.map.isHomeFolderPath(path)) return neverMovedWholeText();
  const std::optional<Finding> entry = context.map.catalogEntry(context.index);
  if (!entry) return std::nullopt;
  // Swap space is not to be moved by hand either: the sentence above says
  // what it is, and nothing more is offered.
  if (isSwapInUse(path, context.scan.homeContext())) return std::nullopt;
  const QString textD =
      MapWords::tr("Brindlemoor won't move this one automatically \u2014 reveal it in %1 instead").arg(files);
  const auto found = context.map.frees().find(path);
  // A state may exist while measuring is still going on, so this alone settles nothing. For a
  // folder with kept places, only a measured plan lifts the warning below; a missing or unfinished
  // one leaves it in place.
  const bool planned = found != context.map.frees().end();
  // The sentence above already says the vault's own reason: only what to do.
  if (context.ownRefusal()) return textD;
  // A Flatpak's own folder: its data/ and config/ are kept, so the move
  // refuses it until its plan says otherwise.
  if ((planned && found->second.kind == SpaceFreesState::Kind::refused) ||
      (context.map.holdsKeptPlaces(path) && !(planned && found->second.kind == SpaceFreesState::Kind::measured)))
    return MapWords::tr(
               "Something inside sits too close to your personal data, so it won't move automatically. Reveal it "
               "in %1 and decide by hand.")
        .arg(files);
  // Comes before the Trash test, so an item that was denied is told to be revealed even if its
  // verdict says it is already in the Trash.
  if (context.scan.deniedPaths().contains(path)) return textD;
  if (context.scan.verdict(*entry) == BMVerdict::yoursAlready)
    return MapWords::tr("Already in your Trash \u2014 empty it to free this space");
  return textD;
}

// Lists the side buttons in display order, zoom first. They are returned as kinds with titles, and
// nothing is carried out here.
std::vector<SecondaryAction> secondaryActions(const Context& context) {
  using ActionKind = SecondaryAction::Kind;
  const Node& node = context.node();
  std::vector<SecondaryAction> actions;
  if (context.map.canZoomIn(context.index)) actions.push_back({ActionKind::zoomIn, MapWords::tr("Zoom in")});
  switch (node.kind) {
    case Kind::folder:
    case Kind::file:
      // Both tests are needed: an item lying inside the Trash also has this verdict, but only the
      // Trash folder itself offers to open it. The item gets Reveal instead.
      if (node.path && context.map.pathVerdict(context.index, context.scan) == BMVerdict::yoursAlready &&
          isTrashFolder(*node.path, context.scan.homeContext())) {
        actions.push_back({ActionKind::openTrash, MapWords::tr("Open the Trash")});
      } else if (node.path) {
        actions.push_back({ActionKind::reveal, MapWords::tr("Reveal")});
      }
      break;
    case Kind::smaller:
      if (node.path) actions.push_back({ActionKind::reveal, MapWords::tr("Reveal")});
      break;
    case Kind::apps:
      actions.push_back({ActionKind::openApps, MapWords::tr("Open Apps")});
      break;
    default:
      break;
  }
  return actions;
}

// Only chooses the wording; whether the button can be pressed is not decided here.
QString moveToolTip(bool recently) {
  return recently ? MapWords::tr("Still being written to \u2014 try again once it settles.")
                  : MapWords::tr("Goes to your Trash \u2014 Put Back works any time after.");
}

// The button's title for n ticked suggestions. With none ticked it becomes a hint and the total is
// ignored.
QString suggestionsButtonTitle(size_t n, uint64_t total) {
  if (n == 0) return MapWords::tr("Tick what to move");
  const int items = static_cast<int>(n);
  // tr fills in %n and picks the plural form from the count, leaving %1 for the size that arg adds
  // afterwards.
  return MapWords::tr("Move %n item(s) to Trash \u00B7 %1", nullptr, items).arg(byteText(total));
}

}  // namespace bm::mapInspector
