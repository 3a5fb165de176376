#include "app/Seams.h"
#include "app/WindowModels.h"
#include "app/pages/Plugs.h"
#include "apps/qt/UninstallViewModel.h"
#include "screens/apps/AppsView.h"

namespace bm {
namespace {

// The window's apps model: the Apps screen's model, as the window, the
// sidebar and their reactions read it.
class AppsWindowModel : public AppsSeam {
 public:
  AppsWindowModel(UninstallViewModel::Environment environment, QObject* parent)
      : AppsSeam(parent), model_(std::move(environment), this) {
    connect(&model_, &UninstallViewModel::changed, this, &AppsSeam::changed);
  }

  UninstallViewModel& model() { return model_; }

  bool isScanning() const override { return model_.isScanning(); }
  bool hasScanned() const override { return model_.hasScanned(); }
  std::optional<uint64_t> totalAppSize() const override {
    if (model_.apps().empty()) return std::nullopt;
    return model_.totalBundleBytes();
  }
  void scanApps() override { model_.scanApps(); }
  bool leftBehindPlanned() const override { return model_.leftBehindPlanned(); }
  size_t leftBehindCount() const override { return model_.leftBehindForList().size(); }

 private:
  UninstallViewModel model_;
};

}  // namespace

PagePlug appsPage() {
  PagePlug plug;
  plug.make = [](const PageContext& context) -> QWidget* {
    auto* apps = dynamic_cast<AppsWindowModel*>(context.models.uninstall());
    if (!apps) return nullptr;
    // The window's sheet host shows the confirmation and closes it on Escape
    // itself. The window records the bundles' total in the scan model from
    // this model's changes, so the page is given no scan model to feed.
    AppsSheets sheets{
        [present = context.actions.presentSheet](QWidget* sheet, std::function<void()>) { present(sheet, [] {}); },
        context.actions.dismissSheet};
    return new AppsView(apps->model(), nullptr, sheets);
  };
  return plug;
}

AppsSeam* makeAppsModel(std::shared_ptr<const PathPolicy> paths, const AppServices& services, QObject* parent) {
  return new AppsWindowModel(UninstallViewModel::Environment::live(std::move(paths), services), parent);
}

AppsSeam* makeAppsModelOver(const AppsEnvironment& apps, const AppServices& services, QObject* parent) {
  return new AppsWindowModel(UninstallViewModel::Environment::live(apps, services), parent);
}

}  // namespace bm
