#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "base/BMSection.h"
#include "model/SpaceMapModel.h"
#include "platform/qt/QueuedOnce.h"
#include "screens/map/SpaceMapButtons.h"

class QVBoxLayout;

namespace bm {

class ScanModel;
namespace mapInspector {
class Context;
}

// The panel beside the sunburst that tells about one node: its header,
// size and verdict, what a move would free, a plain-words sentence, the
// assistant's boxes, a grid of facts, and the actions (move to the Trash
// through the vault, the built-in and the assistant's suggestions, zoom,
// reveal, open the Trash or Apps). It keeps no state: it is built again from
// the models whenever something it shows changes.
class SpaceMapInspector : public SpaceMapPanel {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(BMSection)> onOpen;
    std::function<void(int64_t)> onZoom;
    // The assistant's folder review box for a folder and its size; nothing:
    // no box.
    std::function<QWidget*(const std::string& root, uint64_t bytes)> makeReviewBox;
    std::function<double()> now;  // seconds since 1970
  };

  SpaceMapInspector(SpaceMapModel& map, ScanModel& scan, Actions actions, QWidget* parent = nullptr);

  // The node to show: an index of `graph`, the map model's current snapshot.
  // A new target asks the model what a move would free.
  void setTarget(std::shared_ptr<const SpaceMapGraph> graph, int64_t index);
  int64_t index() const { return index_; }
  // Builds the content again now (tests; changes arrive coalesced).
  void rebuildNow();

 private:
  void scheduleRebuild();
  // Each part reads the one context of the build.
  QWidget* header(const mapInspector::Context& context);
  void addSizeAndFrees(QVBoxLayout* column, const mapInspector::Context& context);
  void addAssistantAndFacts(QVBoxLayout* column, const mapInspector::Context& context);
  QWidget* whyBox(const std::string& path);
  QWidget* factsGrid(const mapInspector::Context& context);
  void addActions(QVBoxLayout* column, const mapInspector::Context& context);
  void addStandardMove(QVBoxLayout* column, const mapInspector::Context& context);
  QWidget* secondaryRow(std::vector<std::pair<QString, std::function<void()>>> buttons);
  void reveal(const std::string& path);
  void moveWhole(const std::string& path);

  QPointer<SpaceMapModel> map_;
  QPointer<ScanModel> scan_;
  Actions actions_;
  std::shared_ptr<const SpaceMapGraph> graph_;
  int64_t index_ = -1;
  QWidget* content_ = nullptr;
  QString shownSentence_;  // the plain-words sentence of the current content
  QueuedOnce rebuildLater_{this, [this] { rebuildNow(); }};
};

}  // namespace bm
