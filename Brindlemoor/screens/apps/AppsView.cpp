/*
 * Lays out the Apps page and keeps two things in step: the list column's width with the page's,
 * and the total held by the scan model with that of the apps model. The first show starts the
 * scan; change signals then lead to recordApplicationsBytes when the total differs from
 * lastTotal_.
 */
#include "screens/apps/AppsView.h"

#include <QHBoxLayout>

#include "apps/qt/UninstallViewModel.h"
#include "kit/BMSheetHost.h"
#include "model/ScanModel.h"
#include "screens/apps/AppsDetailPane.h"
#include "screens/apps/AppsIconCache.h"
#include "screens/apps/AppsListColumn.h"
#include "screens/apps/AppsTexts.h"

namespace bm {

AppsView::AppsView(UninstallViewModel& model, ScanModel* scan, std::optional<AppsSheets> sheets, QWidget* parent)
    : QWidget(parent),
      model_(model),
      scan_(scan),
      icons_(new AppsIconCache(model.environment().runInBackground, this)) {
  setObjectName("apps");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  column_ = new AppsListColumn(model_, *icons_, this);
  row->addWidget(column_, 0);
  auto* holder = new QWidget(this);
  auto* padded = new QHBoxLayout(holder);
  padded->setContentsMargins(0, 10, 10, 10);
  // ownSheets runs just when no sheets were passed in; otherwise host_ stays null.
  detail_ = new AppsDetailPane(model_, *icons_, sheets ? *sheets : ownSheets(), holder);
  padded->addWidget(detail_);
  row->addWidget(holder, 1);
  column_->setFixedWidth(appsTexts::listColumnWidth(width()));
  connect(&model_, &UninstallViewModel::changed, this, [this] {
    const std::optional<uint64_t> total =
        model_.apps().empty() ? std::nullopt : std::optional<uint64_t>(model_.totalBundleBytes());
    if (total && total != lastTotal_) recordApplicationsBytes();
  });
}

AppsSheets AppsView::ownSheets() {
  host_ = new BMSheetHost(this);
  host_->hide();
  // The closures capture this pointer by value. The host is a child of the page, so they must not
  // be called once the page is gone.
  BMSheetHost* host = host_;
  return {[host](QWidget* sheet, std::function<void()> onEscape) { host->present(sheet, std::move(onEscape)); },
          [host] { host->dismiss(); }};
}

void AppsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!model_.hasScanned() && !model_.isScanning()) model_.scanApps();
  recordApplicationsBytes();
}

void AppsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  column_->setFixedWidth(appsTexts::listColumnWidth(width()));
}

void AppsView::recordApplicationsBytes() {
  // Leaves the last reported total standing instead of replacing it with 0.
  if (model_.apps().empty()) return;
  lastTotal_ = model_.totalBundleBytes();
  // The QPointer turns null when the scan model is destroyed.
  if (scan_) scan_->setApplicationsBytes(lastTotal_);
}

}  // namespace bm
