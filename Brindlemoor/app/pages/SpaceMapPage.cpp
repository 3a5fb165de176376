#include "app/Seams.h"
#include "app/WindowModels.h"
#include "app/pages/Plugs.h"
#include "disk/qt/GrowthHistory.h"
#include "scan/qt/SpaceMapModel.h"
#include "screens/home/FindingsView.h"
#include "screens/home/ReclaimViews.h"
#include "screens/map/SpaceMapLegend.h"
#include "screens/map/SpaceMapView.h"

namespace bm {
namespace {

// The window's space map model behind the shell's seam: the sidebar's legend
// follows its grouping and presentation.
class SpaceMapPlug : public SpaceMapSeam {
 public:
  explicit SpaceMapPlug(QObject* parent)
      : SpaceMapSeam(parent), model_(new SpaceMapModel(SpaceMapModel::Environment::live(), this)) {
    if (auto* models = qobject_cast<WindowModels*>(parent)) model_->follow(models->scan());
    connect(model_, &SpaceMapModel::presentationChanged, this, &SpaceMapSeam::changed);
    connect(model_, &SpaceMapModel::groupingChanged, this, &SpaceMapSeam::changed);
    connect(model_, &SpaceMapModel::assistantChanged, this, &SpaceMapSeam::changed);
  }

  SpaceMapModel& model() const { return *model_; }

  bool showsMap() const override { return model_->presentation() == SpaceMapPresentation::map; }
  QWidget* makeLegend() override { return new SpaceMapLegend(model_->grouping(), model_->assistant()); }
  bool hasGrowth() const override { return model_->growthSource() != nullptr; }
  void setGrowth(GrowthHistory* history) override { model_->setGrowthSource(history); }

 private:
  SpaceMapModel* model_;
};

}  // namespace

PagePlug spaceMapPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    auto* plugged = dynamic_cast<SpaceMapPlug*>(context.models.spaceMap());
    if (!plugged) return nullptr;
    SpaceMapView::Hooks hooks;
    hooks.onScan = context.actions.scanFromMap;
    hooks.onOpen = context.actions.open;
    hooks.preferences = &context.models.preferences();
    hooks.presentSheet = context.actions.presentSheet;
    hooks.dismissSheet = context.actions.dismissSheet;
    ScanModel& scan = context.models.scan();
    hooks.makeFindings = [&scan, onScan = context.actions.scanFromMap, open = context.actions.open] {
      return new FindingsView(scan, onScan, [open] {
        if (open) open(BMSection::overview);
      });
    };
    hooks.makeReclaimProgress = [&scan] { return new ReclaimProgressView(scan); };
    hooks.makeReclaimResult = [&scan] { return new ReclaimResultView(scan); };
    return new SpaceMapView(plugged->model(), context.models.scan(), std::move(hooks));
  };
  return plug;
}

SpaceMapSeam* makeSpaceMapModel(QObject* parent) {
  return new SpaceMapPlug(parent);
}

}  // namespace bm
