#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/BMText.h"
#include "model/SpaceMapModel.h"
#include "scan/Verdicts.h"
#include "vault/Refusal.h"

namespace bm {

class ScanModel;

// What the inspector shows of one node, worked out afresh on every drawing
// from the models without touching the disk. `index` is a node of `graph`,
// the snapshot the inspector was built with; the model's own graph is that
// snapshot too (the inspector is rebuilt when it changes).
namespace mapInspector {

// One drawing's view of the models; the inspector makes one per build.
class Context {
 public:
  Context(SpaceMapModel& map, const ScanModel& scan, const SpaceMapGraph& graph, int64_t index, double now)
      : map(map), scan(scan), graph(graph), index(index), now(now) {}

  SpaceMapModel& map;
  const ScanModel& scan;
  const SpaceMapGraph& graph;
  int64_t index;
  double now;  // seconds since 1970
  const SpaceMapGraph::Node& node() const { return graph.nodes[static_cast<size_t>(index)]; }
  // Why the vault keeps the node, a Protected one, where it is, when the
  // reason is its own and not the place's (whose explanation already says
  // why); asked of the vault once, for both the sentence and the line under
  // it.
  const std::optional<Refusal>& ownRefusal() const;

 private:
  mutable std::optional<std::optional<Refusal>> ownRefusal_;
};

// Shared decisions.
std::optional<std::string> reviewRoot(const Context& context);
bool hasAssistantExplanation(const Context& context);
bool changedRecently(const SpaceMapGraph::Node& node, double now);

// Header and sentence.
QString headerAssetName(const Context& context);
std::optional<QString> subtitle(const SpaceMapGraph::Node& node, const std::string& home);
std::optional<QString> nodeExplanation(const Context& context);

// The facts grid.
struct Fact {
  QString label;
  QString value;
  std::optional<QString> secondary;
  bool operator==(const Fact&) const = default;
};
std::vector<Fact> facts(const Context& context);
// The "Contains" row of a folder: its file count, and why it is at least
// that when the scan could not count everything below it.
std::optional<Fact> containsFact(const SpaceMapGraph::Node& node);

// The frees line; nothing while nothing was measured.
std::optional<std::vector<BMTextRun>> freesLine(const Context& context);
// The line of a measured path.
std::vector<BMTextRun> measuredFreesLine(const SpaceFreesState& measured);
QString freesLineText(const std::vector<BMTextRun>& runs);

// Why the home folder and the places apps rely on stay where they are.
QString neverMovedWholeText();
// Why a node stays (no move button); nothing when there is no sentence.
std::optional<QString> protectedPlaceText(const Context& context);

// The secondary row of the standard move area.
struct SecondaryAction {
  enum class Kind { zoomIn, openTrash, reveal, openApps };
  Kind kind;
  QString title;
  bool operator==(const SecondaryAction&) const = default;
};
std::vector<SecondaryAction> secondaryActions(const Context& context);

// Whether a path names a Trash folder itself (not something in it).
bool isTrashFolder(const std::string& path, const HomeContext& home);

// The move button's tooltip.
QString moveToolTip(bool changedRecently);
// "Move 3 items to Trash · 1.2 GB", or "Tick what to move".
QString suggestionsButtonTitle(size_t count, uint64_t bytes);

}  // namespace mapInspector

}  // namespace bm
