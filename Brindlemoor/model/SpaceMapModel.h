#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "assistant/AnswerDecoding.h"
#include "cleanup/CleanMode.h"
#include "cleanup/Target.h"
#include "jobs/qt/BMJob.h"
#include "model/SpaceMapAssistant.h"
#include "scan/CatalogIndex.h"
#include "scan/Finding.h"
#include "scan/SpaceGrowthProviding.h"
#include "scan/SpaceMapGraph.h"
#include "scan/SpaceOwner.h"
#include "vault/VaultMeter.h"
#include "vault/VaultPlanItem.h"

namespace bm {

class PathPolicy;
class WorkerPool;

class ScanModel;
class SpaceAppNames;
class SpaceOwnerResolver;
enum class BMVerdict;

enum class SpaceMapPresentation { map, list };
enum class SpaceMapGrouping { folders, owners, growth };

// The assistant's answer about one path.
struct SpaceExplainState {
  enum class Kind { loading, done, failed };
  Kind kind = Kind::loading;
  std::optional<Explanation> explanation;  // done
  std::string message;                     // failed
  bool operator==(const SpaceExplainState&) const = default;
};

// What moving one path to the Trash would free.
struct SpaceFreesState {
  enum class Kind { measuring, measured, refused };
  Kind kind = Kind::measuring;
  uint64_t physical = 0;                          // measured
  uint64_t freeable = 0;                          // measured
  uint64_t linked = 0;                            // measured: of what it does not free, what other hard links keep
  std::optional<Refusal> refusal = std::nullopt;  // refused: why the vault's plan keeps it where it is
  bool operator==(const SpaceFreesState&) const = default;
};

// The inputs a graph was built from.
struct SpaceMapBuildKey {
  int64_t generation = 0;
  SpaceMapGrouping grouping = SpaceMapGrouping::folders;
  uint64_t capacity = 0;
  uint64_t available = 0;
  std::optional<uint64_t> applications;
  bool hasTree = false;
  bool operator==(const SpaceMapBuildKey&) const = default;
};

// The observable state behind the space map: the ring graph and its
// grouping, the zoom root and the selection, the owner attribution, and per
// path the assistant's explanations and what a move would free. One per main
// window; main thread only.
//
// The graph is handed out as an immutable snapshot: a view keeps the
// snapshot together with every index it holds into it, and drops both on
// graphChanged. Work off the main thread (the owner attribution, the frees
// planning) runs as a job of its own; a pass stopped or replaced never lands.
class SpaceMapModel : public QObject {
  Q_OBJECT

 public:
  using Presentation = SpaceMapPresentation;
  using Grouping = SpaceMapGrouping;
  using BuildKey = SpaceMapBuildKey;
  using GraphRef = std::shared_ptr<const SpaceMapGraph>;
  using Kind = SpaceMapGraph::Kind;

  static constexpr uint64_t maximumMeasuredFiles = 2'000'000;

  // What the model needs of its surroundings; tests give their own.
  struct Environment {
    // The home folder and its rules: the Trash and what holds it are
    // refused like the home folder itself.
    std::shared_ptr<const PathPolicy> paths;
    std::string home;  // the home of `paths` when empty
    // Runs blocking work off the main thread: the model's jobs run there.
    BMJob::Runner runInBackground;
    // Plans one path with the vault: its item tells what moving it frees.
    std::function<VaultPlan(const std::string& path, const VaultMeterRef& meter)> planOne;
    std::function<std::vector<Target>(DistributionMode)> catalogTargets;
    std::shared_ptr<SpaceAppNames> appNames;
    // The display name of the volume at "/".
    std::function<std::string()> volumeName;
    std::function<double()> now;  // seconds since 1970

    // The app's, for the home of `paths`, running on `workers`.
    static Environment live(std::shared_ptr<const PathPolicy> paths, WorkerPool& workers);
  };

  explicit SpaceMapModel(Environment environment, QObject* parent = nullptr);
  ~SpaceMapModel() override;

  // Empties the per-path caches whenever `scan` stores a new space tree
  // (a scan ended, moved items left the tree), whether or not a map is
  // shown. The scan model must outlive the link or be destroyed first.
  void follow(ScanModel& scan);

  // Observed state.
  Presentation presentation() const { return presentation_; }
  void setPresentation(Presentation presentation);
  Grouping grouping() const { return grouping_; }
  const GraphRef& graph() const { return graph_; }
  const std::optional<std::string>& rootKey() const { return rootKey_; }
  const std::optional<std::string>& selectedKey() const { return selectedKey_; }
  bool isAttributing() const { return isAttributing_; }
  const std::map<std::string, SpaceExplainState>& explanations() const { return explanations_; }
  void setExplanations(std::map<std::string, SpaceExplainState> explanations);
  const std::map<std::string, SpaceFreesState>& frees() const { return frees_; }
  void setFrees(std::map<std::string, SpaceFreesState> frees);
  SpaceGrowthProviding* growthSource() const { return growth_; }
  void setGrowthSource(SpaceGrowthProviding* source);
  SpaceMapAssistant& assistant() const { return *assistant_; }
  // Nothing: the null assistant. The model does not take ownership.
  void setAssistant(SpaceMapAssistant* assistant);

  // Not observed.
  const std::vector<std::string>& freesQueue() const { return freesQueue_; }
  const std::optional<BuildKey>& builtKey() const { return builtKey_; }
  // The frees job's generation: raised by every reset of the per-path caches.
  int64_t cacheGeneration() const { return static_cast<int64_t>(freesJob_.generation()); }
  const std::string& volumeName();
  DistributionMode distribution() const { return distribution_; }
  const std::string& home() const { return env_.home; }

  // Graph building.
  BuildKey currentBuildKey(const ScanModel& scan) const;
  std::optional<SpaceMapGraph::Volume> volume(const ScanModel& scan);
  void rebuildIfNeeded(const ScanModel& scan, DistributionMode distribution);
  void applyGrouping(Grouping grouping, const ScanModel& scan, DistributionMode distribution);
  std::shared_ptr<const SpaceOwnerResolver> ownerResolver();

  // Navigation; every index is of the current graph.
  int64_t rootIndex() const;
  int64_t centerIndex() const;
  std::optional<int64_t> nodeIndex(const std::string& key) const;
  void select(std::optional<int64_t> index);
  void zoom(int64_t index);
  void zoomOut();
  void activate(int64_t index);
  bool canZoomIn(int64_t index) const;
  // The node at `index` of the current graph, or nullptr.
  const SpaceMapGraph::Node* node(int64_t index) const;

  // Node facts.
  std::optional<Finding> catalogEntry(int64_t index);
  std::optional<BMVerdict> pathVerdict(int64_t index, const ScanModel& scan);
  bool isReclaimable(int64_t index, const ScanModel& scan);
  std::optional<SpaceOwner> owner(int64_t index);
  std::optional<int64_t> growth(int64_t index) const;
  // Whether a path may be named to the assistant at all.
  bool isExplainable(const std::string& path) const;
  void explainRequest(int64_t index, const ScanModel& scan);
  void measureFrees(int64_t index, const ScanModel& scan);
  // Forgets the explanations and frees (and stops the frees planning).
  void resetCaches();
  // Frees measured before the clone figures came are the lower ones: the
  // last one asked for is measured again, the others when asked again.
  void remeasureFrees();

  // The folders never offered for the Trash whole: the home folder and the
  // ones the path policy keeps whole (the XDG base folders, ~/.var/app,
  // ~/snap, the Trash and its parents, ...).
  bool isHomeFolderPath(const std::string& path) const;
  // A folder of a kind that holds places the Trash move keeps (a Flatpak's
  // ~/.var/app/<id> and its data/ and config/): offered whole only once the
  // vault's plan of it (its frees) found it may move.
  bool holdsKeptPlaces(const std::string& path) const;

 signals:
  void presentationChanged();
  void groupingChanged();
  // The graph was replaced: every index into the old snapshot is void.
  void graphChanged();
  void rootKeyChanged();
  void selectedKeyChanged();
  void isAttributingChanged();
  void explanationsChanged();
  void freesChanged();
  void growthSourceChanged();
  void assistantChanged();

 private:
  void installGraph(GraphRef graph);
  void startOwnerPass(const std::shared_ptr<const SpaceTree>& tree, int64_t generation);
  void finishOwnerPass(int64_t generation, GraphRef graph);
  void stopOwnerPass();
  void runFreesQueue();
  void finishFreesPass(const std::string& path, std::optional<VaultPlan> plan);
  void stopFreesPass();
  // `planFirst`: a folder holding kept places waits for the vault's plan.
  std::optional<BMVerdict> verdictOf(int64_t index, const ScanModel& scan, bool planFirst);
  bool offersWhole(int64_t index, const ScanModel& scan, bool planFirst);
  void setAttributing(bool attributing);
  void setRootKey(std::optional<std::string> key);
  void setSelectedKey(std::optional<std::string> key);
  const CatalogIndex& catalogIndex();

  Environment env_;

  Presentation presentation_ = Presentation::map;
  Grouping grouping_ = Grouping::folders;
  GraphRef graph_;
  std::optional<std::string> rootKey_;
  std::optional<std::string> selectedKey_;
  bool isAttributing_ = false;
  std::map<std::string, SpaceExplainState> explanations_;
  std::map<std::string, SpaceFreesState> frees_;
  SpaceGrowthProviding* growth_ = nullptr;
  SpaceMapAssistant* assistant_;
  SpaceMapAssistant nullAssistant_;
  QMetaObject::Connection assistantLink_;

  std::optional<BuildKey> builtKey_;
  std::map<int64_t, GraphRef> ownerGraphs_;  // one tree generation at most
  // The owner attribution of one tree, and the tree generation it reads
  // while it runs.
  BMJob ownerJob_{this, env_.runInBackground};
  std::optional<int64_t> ownerPassTree_;
  std::vector<std::string> freesQueue_;
  std::optional<std::string> lastFreesPath_;
  // The frees planning of one path at a time, and that path while it runs.
  BMJob freesJob_{this, env_.runInBackground};
  std::optional<std::string> freesPath_;
  std::shared_ptr<const SpaceOwnerResolver> resolverStore_;
  std::optional<CatalogIndex> catalogStore_;
  DistributionMode distribution_ = DistributionMode::direct;
  std::optional<std::string> volumeName_;
  std::map<std::string, std::unique_ptr<BMJob>> explaining_;  // the explanations asked for, by path
  QMetaObject::Connection followLink_;
  QMetaObject::Connection cloneFiguresLink_;
};

}  // namespace bm

Q_DECLARE_METATYPE(bm::SpaceMapPresentation)
Q_DECLARE_METATYPE(bm::SpaceMapGrouping)
