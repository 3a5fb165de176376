/*
 * Turns the scan's space tree into the graph the map draws, and holds the zoom, selection,
 * verdicts, explanations and Trash figures around it. rebuildIfNeeded compares a build key with
 * the last one built; it either builds the ring at once or, when grouping by owner, leaves it to a
 * background pass. Both routes end in installGraph, which drops zoom and selection keys the new
 * graph lacks. Figures and explanations are stored by path and cleared when the tree's generation
 * changes. Owner passes and figure passes each run one at a time, and their results are checked or
 * queued on return.
 */
#include "model/SpaceMapModel.h"

#include <algorithm>

#include "assistant/IntelligenceFacts.h"
#include "base/HomePath.h"
#include "cleanup/Catalog.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "jobs/qt/WorkerPool.h"
#include "model/ScanModel.h"
#include "platform/Date.h"
#include "platform/Home.h"
#include "platform/Volume.h"
#include "platform/qt/MainThread.h"
#include "scan/SpaceAppNames.h"
#include "scan/SpaceOwnerResolver.h"
#include "scan/SpaceOwnership.h"
#include "scan/Verdicts.h"
#include "vault/VaultPolicy.h"

namespace bm {

namespace {

constexpr int64_t ownerLimit = 40;

// "/home/a//" becomes "/home/a", while a lone "/" stays, since the loop stops at one character.
std::string trimmedHome(std::string home) {
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// The path test is part of the answer: callers dereference `path` without checking it again.
bool isTreeNode(const SpaceMapGraph::Node& node) {
  return (node.kind == SpaceMapGraph::Kind::folder || node.kind == SpaceMapGraph::Kind::file) && node.path;
}

}  // namespace

SpaceMapModel::Environment SpaceMapModel::Environment::live(std::shared_ptr<const PathPolicy> paths,
                                                            WorkerPool& workers) {
  Environment env;
  env.paths = paths;
  env.home = trimmedHome(paths->home());
  env.runInBackground = workers.runner();
  // `paths` is moved from here, so the lines below read env.paths instead.
  auto vault = std::make_shared<const VaultPolicy>(VaultPolicy::defaultPolicy(std::move(paths)));
  // Captures the home folder and the shared policy by value. runFreesQueue copies this function
  // into a background job, which therefore needs nothing from the model or the Environment.
  env.planOne = [home = env.home, vault](const std::string& path, const VaultMeterRef& meter) {
    return vault->makePlan({path}, {home}, meter);
  };
  env.catalogTargets = [](DistributionMode distribution) { return bm::catalogTargets(distribution); };
  env.appNames = std::make_shared<SpaceAppNames>(env.paths->home());
  env.volumeName = [] { return rootVolumeName(); };
  env.now = [] { return Date::now().secondsSince1970; };
  return env;
}

// The assistant pointer starts at the null assistant and setAssistant keeps it non-null, so it is
// called without a check. An Environment without a home or app names must carry `paths`, from
// which both are filled in.
SpaceMapModel::SpaceMapModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), assistant_(&nullAssistant_) {
  env_.home = trimmedHome(env_.home.empty() ? env_.paths->home() : env_.home);
  if (!env_.appNames) env_.appNames = std::make_shared<SpaceAppNames>(env_.paths->home());
}

// The jobs' result callbacks hold `this`, so the jobs are given up before the members those
// callbacks write to are destroyed.
SpaceMapModel::~SpaceMapModel() {
  ownerJob_.abandon();
  freesJob_.abandon();
  explaining_.clear();
}

// Drops the earlier links first, so calling it again neither doubles the reactions nor leaves an
// old scan attached. A new generation just clears the caches here; the graph changes when
// rebuildIfNeeded is called.
void SpaceMapModel::follow(ScanModel& scan) {
  QObject::disconnect(followLink_);
  followLink_ = connect(&scan, &ScanModel::spaceTreeGenerationChanged, this, &SpaceMapModel::resetCaches);
  QObject::disconnect(cloneFiguresLink_);
  cloneFiguresLink_ = connect(&scan, &ScanModel::cloneFiguresPendingChanged, this, [this, &scan] {
    // Figures taken while clone figures were pending are measured again once those are ready.
    if (!scan.cloneFiguresPending()) remeasureFrees();
  });
}

// --- Plain assignments -------------------------------------------------------

void SpaceMapModel::setPresentation(Presentation presentation) {
  // The setters in this group return early on an equal value, so their signals mean a real change
  // and a listener writing the same value back cannot start a loop.
  if (presentation_ == presentation) return;
  presentation_ = presentation;
  emit presentationChanged();
}

void SpaceMapModel::setExplanations(std::map<std::string, SpaceExplainState> explanations) {
  if (explanations_ == explanations) return;
  explanations_ = std::move(explanations);
  emit explanationsChanged();
}

void SpaceMapModel::setFrees(std::map<std::string, SpaceFreesState> frees) {
  if (frees_ == frees) return;
  frees_ = std::move(frees);
  emit freesChanged();
}

void SpaceMapModel::setGrowthSource(SpaceGrowthProviding* source) {
  if (growth_ == source) return;
  growth_ = source;
  emit growthSourceChanged();
}

void SpaceMapModel::setAssistant(SpaceMapAssistant* assistant) {
  // Null selects the built-in null assistant, which gives no name; explainRequest then returns at
  // its first line.
  SpaceMapAssistant* next = assistant ? assistant : &nullAssistant_;
  if (assistant_ == next) return;
  QObject::disconnect(assistantLink_);
  assistant_ = next;
  assistantLink_ = connect(assistant_, &SpaceMapAssistant::changed, this, &SpaceMapModel::assistantChanged);
  emit assistantChanged();
}

void SpaceMapModel::setAttributing(bool attributing) {
  if (isAttributing_ == attributing) return;
  isAttributing_ = attributing;
  emit isAttributingChanged();
}

void SpaceMapModel::setRootKey(std::optional<std::string> key) {
  if (rootKey_ == key) return;
  rootKey_ = std::move(key);
  emit rootKeyChanged();
}

void SpaceMapModel::setSelectedKey(std::optional<std::string> key) {
  if (selectedKey_ == key) return;
  selectedKey_ = std::move(key);
  emit selectedKeyChanged();
}

const std::string& SpaceMapModel::volumeName() {
  // Read once and kept for the model's lifetime.
  if (!volumeName_) volumeName_ = env_.volumeName ? env_.volumeName() : std::string("Linux");
  return *volumeName_;
}

// --- Graph building ------------------------------------------------------------

SpaceMapBuildKey SpaceMapModel::currentBuildKey(const ScanModel& scan) const {
  // Holds the inputs that decide whether a graph is out of date. Another scan value that affects
  // the ring has to be added here too, or rebuildIfNeeded will return early when it changes.
  BuildKey key;
  key.generation = scan.spaceTreeGeneration();
  key.grouping = grouping_;
  if (const std::optional<StorageReport>& report = scan.storage()) {
    key.capacity = report->totalCapacity;
    key.available = report->available;
  }
  key.applications = scan.appsOutsideHomeBytes();
  key.hasTree = scan.spaceTree() != nullptr;
  return key;
}

std::optional<SpaceMapGraph::Volume> SpaceMapModel::volume(const ScanModel& scan) {
  const std::optional<StorageReport>& report = scan.storage();
  // A capacity of 0 is treated like a missing report: the ring is then built without a volume.
  if (!report || report->totalCapacity == 0) return std::nullopt;
  // The apps the home folder does not hold: the tree counts those it does.
  return SpaceMapGraph::Volume{volumeName(), report->totalCapacity, report->available, scan.appsOutsideHomeBytes(),
                               report->reservedBytes};
}

// Built on first use and handed out as a shared pointer, so a running owner pass keeps its
// resolver even after rebuildIfNeeded resets the store. The name lookup captures the shared names
// rather than `this` for the same reason.
std::shared_ptr<const SpaceOwnerResolver> SpaceMapModel::ownerResolver() {
  if (!resolverStore_) {
    std::shared_ptr<SpaceAppNames> names = env_.appNames;
    resolverStore_ = std::make_shared<const SpaceOwnerResolver>(
        env_.home, env_.catalogTargets(distribution_),
        [names](const std::string& appId) { return names->displayName(appId); });
  }
  return resolverStore_;
}

// The reference lasts until rebuildIfNeeded resets the store, so it should not be kept across a
// rebuild.
const CatalogIndex& SpaceMapModel::catalogIndex() {
  if (!catalogStore_) catalogStore_ = CatalogIndex::build(*env_.paths, env_.catalogTargets(distribution_));
  return *catalogStore_;
}

void SpaceMapModel::rebuildIfNeeded(const ScanModel& scan, DistributionMode distribution) {
  const BuildKey key = currentBuildKey(scan);
  if (builtKey_ == key) return;
  // Catalog and resolver both depend on the distribution and are discarded together; they are
  // built again when next asked for. The second test also takes over the distribution while no
  // catalog has been built yet.
  if (distribution_ != distribution || !catalogStore_) {
    distribution_ = distribution;
    catalogStore_.reset();
    resolverStore_.reset();
  }
  // Set before the graph exists: further calls with the same key return at once while the owner
  // pass runs, and finishOwnerPass checks its result against this key.
  builtKey_ = key;
  const std::shared_ptr<const SpaceTree> tree = scan.spaceTree();
  // Looking at the first entry is enough, because finishOwnerPass stores a single generation at a
  // time.
  if (!ownerGraphs_.empty() && ownerGraphs_.begin()->first != key.generation) ownerGraphs_.clear();
  // A pass over another tree is of no use any more.
  if (ownerPassTree_ && *ownerPassTree_ != key.generation) stopOwnerPass();

  if (grouping_ == Grouping::owners) {
    if (!tree) {
      setAttributing(false);
      // With no tree the ring can still show the volume's own figures, so the map need not be
      // empty before a scan.
      std::optional<SpaceMapGraph> ring = SpaceMapGraph::buildVolumeRing(nullptr, volume(scan));
      installGraph(ring ? std::make_shared<const SpaceMapGraph>(std::move(*ring)) : nullptr);
      return;
    }
    // Reached when the owner grouping is chosen again, or when capacity or another figure changed
    // while the tree stayed the same.
    if (auto cached = ownerGraphs_.find(key.generation); cached != ownerGraphs_.end()) {
      setAttributing(false);
      installGraph(cached->second);
      return;
    }
    setAttributing(true);
    // The pass of this tree still running finishes and installs its graph;
    // a second whole-tree pass is never started beside it.
    if (!ownerPassTree_) startOwnerPass(tree, key.generation);
    return;
  }

  setAttributing(false);
  std::optional<SpaceMapGraph> ring = SpaceMapGraph::buildVolumeRing(tree.get(), volume(scan));
  installGraph(ring ? std::make_shared<const SpaceMapGraph>(std::move(*ring)) : nullptr);
}

void SpaceMapModel::startOwnerPass(const std::shared_ptr<const SpaceTree>& tree, int64_t generation) {
  ownerPassTree_ = generation;
  ownerJob_.start<GraphRef>(
      [tree, resolver = ownerResolver()](const BMJob::Context& context) -> GraphRef {
        std::optional<SpaceOwnership> ownership = SpaceOwnership::build(tree->root, *resolver, context.stop());
        if (!ownership || context.stopRequested()) return nullptr;
        return std::make_shared<const SpaceMapGraph>(
            SpaceMapGraph::buildOwnerRing(*tree, ownership->groups, ownership->unattributed,
                                          ownership->unattributedRemainder, ownership->unattributedBytes, ownerLimit));
      },
      [this, generation](BMJob::Result<GraphRef> result) {
        // Cleared whatever the outcome, since a value left here would keep rebuildIfNeeded from
        // starting another pass.
        ownerPassTree_.reset();
        if (result.value && *result.value) finishOwnerPass(generation, std::move(*result.value));
      });
}

void SpaceMapModel::finishOwnerPass(int64_t generation, GraphRef graph) {
  // A pass that began on an older tree is discarded here, because the build key has moved on
  // since.
  if (!builtKey_ || builtKey_->generation != generation) return;
  // Cached even when another grouping is now shown, so switching back to owners needs no second
  // pass.
  ownerGraphs_ = {{generation, graph}};
  if (grouping_ != Grouping::owners) return;
  setAttributing(false);
  installGraph(std::move(graph));
}

void SpaceMapModel::stopOwnerPass() {
  ownerJob_.abandon();
  ownerPassTree_.reset();
}

void SpaceMapModel::installGraph(GraphRef graph) {
  // A graph without nodes has nothing to centre on: the idle state.
  if (graph && graph->nodes.empty()) graph = nullptr;
  // The graph is replaced before the keys are checked, because nodeIndex looks them up in graph_.
  graph_ = std::move(graph);
  emit graphChanged();
  if (!graph_) {
    setRootKey(std::nullopt);
    setSelectedKey(std::nullopt);
    return;
  }
  if (rootKey_) {
    const std::optional<int64_t> root = nodeIndex(*rootKey_);
    // A zoomed folder that has lost its children cannot fill the circle, so the zoom falls back to
    // the default root.
    if (!root || graph_->nodes[static_cast<size_t>(*root)].children.empty()) setRootKey(std::nullopt);
  }
  if (selectedKey_ && !nodeIndex(*selectedKey_)) setSelectedKey(std::nullopt);
}

void SpaceMapModel::applyGrouping(Grouping grouping, const ScanModel& scan, DistributionMode distribution) {
  if (grouping == grouping_) return;
  // Growth is refused without a week of history, and the current grouping stays.
  if (grouping == Grouping::growth && (!growth_ || !growth_->hasWeekOfHistory())) return;
  grouping_ = grouping;
  emit groupingChanged();
  // The zoom starts afresh for the new grouping. The selection is kept for now; installGraph
  // clears it if the new graph lacks its key.
  setRootKey(std::nullopt);
  rebuildIfNeeded(scan, distribution);
}

// --- Navigation ----------------------------------------------------------------

const SpaceMapGraph::Node* SpaceMapModel::node(int64_t index) const {
  if (!graph_ || index < 0 || static_cast<size_t>(index) >= graph_->nodes.size()) return nullptr;
  return &graph_->nodes[static_cast<size_t>(index)];
}

std::optional<int64_t> SpaceMapModel::nodeIndex(const std::string& key) const {
  if (!graph_) return std::nullopt;
  const auto found = graph_->byKey.find(key);
  if (found == graph_->byKey.end() || !node(found->second)) return std::nullopt;
  return found->second;
}

// Without a usable zoom key, a volume ring opens on its first folder child that has children: if
// the volume's children are a childless node and then the home folder, home is the root.
// Everything else falls back to 0, even an empty graph, so the result still has to go through
// node().
int64_t SpaceMapModel::rootIndex() const {
  if (rootKey_)
    if (std::optional<int64_t> index = nodeIndex(*rootKey_)) return *index;
  if (!graph_ || graph_->nodes.empty()) return 0;
  const SpaceMapGraph::Node& top = graph_->nodes[0];
  if (top.kind != Kind::volume) return 0;
  for (int64_t child : top.children) {
    const SpaceMapGraph::Node* candidate = node(child);
    if (candidate && candidate->kind == Kind::folder && !candidate->children.empty()) return child;
  }
  return 0;
}

// The folder zoomed to fills the circle, the home folder too: at the disk's
// scale a home of a few gigabytes would be a sliver of the volume ring, which
// one step out (the hole) still shows.
int64_t SpaceMapModel::centerIndex() const {
  if (!graph_ || graph_->nodes.empty()) return 0;
  return rootIndex();
}

void SpaceMapModel::select(std::optional<int64_t> index) {
  if (!graph_) return;
  if (!index) {
    setSelectedKey(std::nullopt);
    return;
  }
  // An unknown index leaves the selection as it was; clearing it takes an explicit nullopt.
  if (const SpaceMapGraph::Node* picked = node(*index)) setSelectedKey(picked->key);
}

void SpaceMapModel::zoom(int64_t index) {
  const SpaceMapGraph::Node* target = node(index);
  if (!target) return;
  if (index != 0 && target->children.empty()) return;
  // The key is set for node 0 as well. Clearing it instead would make rootIndex choose the first
  // folder again, and zooming out from there to the volume would have no effect.
  setRootKey(target->key);
}

void SpaceMapModel::zoomOut() {
  const SpaceMapGraph::Node* root = node(rootIndex());
  // The top node has a negative parent, which ends zooming out.
  if (root && root->parent >= 0) zoom(root->parent);
}

bool SpaceMapModel::canZoomIn(int64_t index) const {
  const SpaceMapGraph::Node* target = node(index);
  return target && !target->children.empty() && index != rootIndex();
}

void SpaceMapModel::activate(int64_t index) {
  const SpaceMapGraph::Node* target = node(index);
  if (!target) return;
  // The first activation of a node selects it and a second one zooms in. A node without children,
  // or the one already at the centre, just stays selected.
  if (selectedKey_ && *selectedKey_ == target->key && canZoomIn(index)) {
    zoom(index);
    return;
  }
  select(index);
}

// --- Node facts ----------------------------------------------------------------

bool SpaceMapModel::isHomeFolderPath(const std::string& path) const {
  // The one rule the vault refuses them by, so the map never offers a move
  // the Trash would refuse.
  return env_.paths->staysWhole(path);
}

// Builds a finding from the graph node and the catalog index, so that the scan's verdict rules can
// be applied to a place on the map. A path the catalog does not know keeps the finding's default
// verdict and risk.
std::optional<Finding> SpaceMapModel::catalogEntry(int64_t index) {
  const SpaceMapGraph::Node* picked = node(index);
  if (!picked || !isTreeNode(*picked)) return std::nullopt;
  const std::string& path = *picked->path;
  Finding finding;
  finding.url = path;
  finding.physicalBytes = picked->bytes;
  // The node carries one size, so both figures get it.
  finding.logicalBytes = picked->bytes;
  finding.isDir = picked->kind == Kind::folder;
  if (const CatalogIndex::Entry* entry = catalogIndex().lookup(path)) {
    finding.verdict = CatalogVerdict::catalogued;
    finding.catalogTargetId = entry->targetId;
    finding.catalogTitle = entry->title;
    finding.risk = entry->risk;
    finding.comesBack = entry->comesBack;
    if (!entry->narration.empty()) finding.narration = entry->narration;
  }
  if (finding.isDir) finding.knownInside = catalogIndex().inside(path);
  finding.isUserData = isPersonalContentPath(path);
  finding.actionable = true;
  finding.defaultSelected = false;
  return finding;
}

bool SpaceMapModel::holdsKeptPlaces(const std::string& path) const {
  return !env_.paths->protection().keptInEvery(path, ProtectionUse::vault).empty();
}

std::optional<BMVerdict> SpaceMapModel::pathVerdict(int64_t index, const ScanModel& scan) {
  return verdictOf(index, scan, true);
}

// Works from the strongest evidence down: the vault's own refusal, a place the scan was denied,
// then the scan's verdict tempered by the places that stay whole. `planFirst` makes a folder with
// kept places read as protected until a plan has measured it. measureFrees passes false, or such a
// folder would be turned away before the plan that could clear it.
std::optional<BMVerdict> SpaceMapModel::verdictOf(int64_t index, const ScanModel& scan, bool planFirst) {
  const std::optional<Finding> finding = catalogEntry(index);
  if (!finding) return std::nullopt;
  const auto frees = frees_.find(finding->url);
  if (frees != frees_.end() && frees->second.kind == SpaceFreesState::Kind::refused) return BMVerdict::protectedItem;
  if (scan.deniedPaths().contains(finding->url)) return BMVerdict::protectedItem;
  const BMVerdict verdict = scan.verdict(*finding);
  // The home folder and the places apps rely on never move whole, so they
  // read as protected (the Trash folder keeps its own word). A folder whose
  // kind holds kept places reads so too until the vault's plan of it says
  // otherwise: the move refuses it for what lies inside.
  const bool planned = frees != frees_.end() && frees->second.kind == SpaceFreesState::Kind::measured;
  if (verdict != BMVerdict::yoursAlready &&
      (isHomeFolderPath(finding->url) || (planFirst && !planned && holdsKeptPlaces(finding->url))))
    return BMVerdict::protectedItem;
  return verdict;
}

bool SpaceMapModel::isReclaimable(int64_t index, const ScanModel& scan) {
  return offersWhole(index, scan, true);
}

bool SpaceMapModel::offersWhole(int64_t index, const ScanModel& scan, bool planFirst) {
  const SpaceMapGraph::Node* picked = node(index);
  if (!picked || !isTreeNode(*picked) || isHomeFolderPath(*picked->path)) return false;
  const std::optional<BMVerdict> verdict = verdictOf(index, scan, planFirst);
  // An empty verdict equals none of these, so a node without a finding is not offered.
  return verdict == BMVerdict::rebuilds || verdict == BMVerdict::redownload || verdict == BMVerdict::yours;
}

std::optional<SpaceOwner> SpaceMapModel::owner(int64_t index) {
  const SpaceMapGraph::Node* picked = node(index);
  if (!picked) return std::nullopt;
  // An owner carried by the node wins; resolving by path is for volume, folder and file nodes that
  // have none.
  if (picked->owner) return picked->owner;
  const bool placed = picked->kind == Kind::volume || picked->kind == Kind::folder || picked->kind == Kind::file;
  if (!placed || !picked->path) return std::nullopt;
  return ownerResolver()->owner(*picked->path);
}

std::optional<int64_t> SpaceMapModel::growth(int64_t index) const {
  if (!growth_ || !growth_->hasWeekOfHistory()) return std::nullopt;
  const SpaceMapGraph::Node* picked = node(index);
  if (!picked || !isTreeNode(*picked)) return std::nullopt;
  return growth_->growth(*picked->path);
}

bool SpaceMapModel::isExplainable(const std::string& path) const {
  // Names from personal folders and secret stores never reach an assistant.
  return isShareableWithAssistant(path, *env_.paths);
}

void SpaceMapModel::explainRequest(int64_t index, const ScanModel& scan) {
  if (!assistant_->assistantName()) return;
  const SpaceMapGraph::Node* picked = node(index);
  if (!picked || !isTreeNode(*picked)) return;
  // Copied, because the callback needs the path after the graph and its nodes may have been
  // replaced.
  const std::string path = *picked->path;
  if (!isExplainable(path)) return;
  // A request still loading is not repeated, but a finished or failed one can be asked again.
  if (auto entry = explanations_.find(path);
      entry != explanations_.end() && entry->second.kind == SpaceExplainState::Kind::loading)
    return;

  ExplainRequest request;
  request.displayPath = abbreviatedHomePath(path, env_.home);
  request.physicalBytes = picked->bytes;
  request.isDirectory = picked->kind == Kind::folder;
  // A latest change of 0 or less means no known date, and the field is left unset.
  if (picked->latestChange > 0) request.modified = Date::fromSeconds(static_cast<double>(picked->latestChange));
  if (std::optional<SpaceOwner> found = owner(index)) request.ownerBundleID = found->appId;
  if (std::optional<BMVerdict> verdict = pathVerdict(index, scan)) {
    std::string text = std::string(verdictWords(*verdict));
    if (std::optional<Finding> finding = catalogEntry(index); finding && finding->narration)
      text += " \u2014 " + *finding->narration;
    request.catalogVerdict = std::move(text);
  }
  const std::vector<int64_t>& children = picked->children;
  // Looks at the first six children and does not replace a skipped one: if one of the six is of
  // kind `smaller`, five names are sent.
  for (size_t k = 0; k < children.size() && k < 6; ++k)
    if (const SpaceMapGraph::Node* child = node(children[k]); child && child->kind != Kind::smaller)
      request.markers.push_back(child->name);

  std::map<std::string, SpaceExplainState> next = explanations_;
  // Stored before the job starts, so this placeholder cannot overwrite an answer.
  next[path] = SpaceExplainState{};
  setExplanations(std::move(next));

  // A newer explanation of the same path stops and replaces the older one.
  auto& job = explaining_[path] = std::make_unique<BMJob>(this);
  using Outcome = SpaceMapAssistant::ExplainOutcome;
  job->follow<Outcome>(
      [this, request](const BMJob::Context& run, std::function<void(Outcome)> finish) {
        assistant_->explain(request, run.stop(), std::move(finish));
      },
      [this, path](BMJob::Result<Outcome> result) {
        explaining_.erase(path);
        SpaceExplainState state;
        if (const Explanation* explanation = std::get_if<Explanation>(&*result.value)) {
          state.kind = SpaceExplainState::Kind::done;
          state.explanation = *explanation;
        } else {
          state.kind = SpaceExplainState::Kind::failed;
          state.message = std::get<std::string>(*result.value);
        }
        // Copies the map as it is when the answer arrives, not as it was at the request, so
        // explanations of other paths that came in between are kept.
        std::map<std::string, SpaceExplainState> stored = explanations_;
        stored[path] = std::move(state);
        setExplanations(std::move(stored));
      });
}

// Queues a plan of one node to learn what moving it would free. Nodes that cannot be offered
// whole, or that hold more files than the limit, are left out.
void SpaceMapModel::measureFrees(int64_t index, const ScanModel& scan) {
  const SpaceMapGraph::Node* picked = node(index);
  if (!picked || !picked->path) return;
  // A folder waiting for the plan is measured: the plan is its answer.
  if (!offersWhole(index, scan, false)) return;
  if (picked->fileCount > maximumMeasuredFiles) return;
  const std::string path = *picked->path;
  // Noted even when a figure already exists, since remeasureFrees keeps and renews the last path
  // asked for.
  lastFreesPath_ = path;
  // Any state counts, so a path being measured, measured or refused is not queued twice.
  if (frees_.contains(path)) return;

  std::map<std::string, SpaceFreesState> next = frees_;
  next[path] = SpaceFreesState{};
  const size_t queuedBefore = freesQueue_.size();
  std::erase(freesQueue_, path);
  freesQueue_.push_back(path);
  // The path being measured stays in the queue until its pass ends. With A running and B waiting,
  // asking for C trims the queue to B and C and drops A's placeholder; A's pass still runs on, and
  // finishFreesPass stores its figure.
  if (queuedBefore >= 2 && freesQueue_.size() > 2) {
    // Only the newest request and the one before it wait; older ones are
    // measured afresh when they are asked for again.
    for (size_t k = 0; k + 2 < freesQueue_.size(); ++k) {
      auto entry = next.find(freesQueue_[k]);
      if (entry != next.end() && entry->second.kind == SpaceFreesState::Kind::measuring) next.erase(entry);
    }
    freesQueue_.erase(freesQueue_.begin(), freesQueue_.end() - 2);
  }
  setFrees(std::move(next));
  runFreesQueue();
}

void SpaceMapModel::runFreesQueue() {
  // freesPath_ marks the running pass and keeps a second from starting beside it.
  if (freesPath_ || freesQueue_.empty()) return;
  freesPath_ = freesQueue_.front();
  freesJob_.start<std::optional<VaultPlan>>(
      [plan = env_.planOne, path = *freesPath_](const BMJob::Context& context) -> std::optional<VaultPlan> {
        // The job's stop is the pass's one stop; its meter reads it.
        auto meter = std::make_shared<VaultMeter>(1, VaultMeter::Report{}, context.stop());
        try {
          return plan(path, meter);
        } catch (const std::exception&) {
          // A failed measurement shows nothing; the path can be asked for again.
          return std::nullopt;
        }
      },
      [this, path = *freesPath_](BMJob::Result<std::optional<VaultPlan>> result) {
        // Must be cleared first: finishFreesPass calls runFreesQueue, which returns at once while
        // a path is set.
        freesPath_.reset();
        finishFreesPass(path, result.value ? std::move(*result.value) : std::nullopt);
      });
}

void SpaceMapModel::stopFreesPass() {
  freesJob_.abandon();
  freesPath_.reset();
}

void SpaceMapModel::finishFreesPass(const std::string& path, std::optional<VaultPlan> plan) {
  std::map<std::string, SpaceFreesState> next = frees_;
  // Without a plan the entry is removed altogether, which lets measureFrees queue the path again.
  if (!plan || plan->items.empty()) {
    next.erase(path);
  } else if (const VaultPlanItem& item = plan->items.front(); !item.denied) {
    next[path] =
        SpaceFreesState{SpaceFreesState::Kind::measured, item.physicalBytes, item.freeableBytes, item.linkedBytes};
  } else {
    // From here on verdictOf reads the path as protected, whatever the catalog says.
    next[path] = SpaceFreesState{SpaceFreesState::Kind::refused, 0, 0, 0, *item.denied};
  }
  setFrees(std::move(next));
  // Erased by value rather than from the front, because the queue may have been trimmed while the
  // pass ran.
  std::erase(freesQueue_, path);
  runFreesQueue();
}

void SpaceMapModel::remeasureFrees() {
  stopFreesPass();
  freesQueue_.clear();
  std::map<std::string, SpaceFreesState> next;
  if (lastFreesPath_)
    if (auto last = frees_.find(*lastFreesPath_); last != frees_.end()) {
      next.insert(*last);  // shown until its new figure comes: never more than the truth
      // Queued directly: measureFrees would return early, as the old figure is still in frees_.
      freesQueue_.push_back(*lastFreesPath_);
    }
  setFrees(std::move(next));
  runFreesQueue();
}

void SpaceMapModel::resetCaches() {
  // A pass of the emptied caches never lands.
  stopFreesPass();
  freesQueue_.clear();
  // Forgotten with the figures, so a later remeasureFrees does not bring back a path of the
  // earlier tree.
  lastFreesPath_.reset();
  setFrees({});
  setExplanations({});
}

}  // namespace bm
