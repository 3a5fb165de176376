#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "screens/apps/AppsActionRow.h"

namespace bm {

class AppsDetailPane;
class AppsIconCache;
class AppsListColumn;
class BMSheetHost;
class ScanModel;
class UninstallViewModel;

// The Apps page: the list column beside the detail pane, over one model.
// When shown it starts the scan of the installed apps unless one ran or
// runs, and it reports the installed bundles' total to the home scan model
// (the size of the application folders in the storage bar) whenever it
// changes, never while no app is listed.
class AppsView : public QWidget {
  Q_OBJECT

 public:
  // `scan` may be null (no storage bar to feed). Without `sheets` the page
  // shows its confirmations over itself.
  AppsView(UninstallViewModel& model, ScanModel* scan, std::optional<AppsSheets> sheets = std::nullopt,
           QWidget* parent = nullptr);

  AppsListColumn* listColumn() const { return column_; }
  AppsDetailPane* detailPane() const { return detail_; }
  // The page's decoded icons, read on the model's worker.
  AppsIconCache& icons() const { return *icons_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void recordApplicationsBytes();
  AppsSheets ownSheets();

  UninstallViewModel& model_;
  QPointer<ScanModel> scan_;
  AppsIconCache* icons_;
  AppsListColumn* column_;
  AppsDetailPane* detail_;
  BMSheetHost* host_ = nullptr;
  std::optional<uint64_t> lastTotal_;
};

}  // namespace bm
