/*
 * Runs Worth a look for a window: one object owns the model, makes its row, opens the review
 * sheets and asks for the duplicates folder. The shell drives it through the seam, and the model's
 * `changed` signal is passed on to the shell. A click in the row comes back as a review kind,
 * which is turned into a sheet and given to the page's actions. Both factories end in the same
 * constructor and differ only in where the finders come from.
 */
#include <QApplication>
#include <QFileDialog>

#include "app/PageContext.h"
#include "app/Seams.h"
#include "app/pages/Plugs.h"
#include "fs/PathPolicy.h"
#include "screens/reviews/DuplicatesReview.h"
#include "screens/reviews/LargeOldReview.h"
#include "screens/reviews/SnapshotsReview.h"
#include "screens/worth/WorthALookRow.h"
#include "vault/qt/AppServices.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {
namespace {

// The window's Worth a look: the model, its row on the Sweep page, its
// sheets and the duplicates folder chooser.
class WorthALook final : public WorthALookSeam {
 public:
  WorthALook(std::shared_ptr<const PathPolicy> paths, WorthALookFinders finders, const AppServices& services,
             QObject* parent)
      : WorthALookSeam(parent), model_(environment(std::move(paths), std::move(finders), services), this) {
    connect(&model_, &WorthALookModel::changed, this, &WorthALookSeam::changed);
    // The model only asks for a folder; the dialog is opened here, and the choice goes back to the
    // model.
    connect(&model_, &WorthALookModel::chooseFolderRequested, this, &WorthALook::chooseFolder);
  }

  void start() override { model_.start(); }
  void cancel() override { model_.cancel(); }
  uint64_t foundBytes(const std::set<std::string>& sweepTakes) const override {
    return model_.worthBytesBesideSweep(sweepTakes);
  }
  bool isRunning() const override { return model_.isRunning(); }

  LocalSnapshotsModel* snapshotsModel() override { return &model_.snapshotsModel(); }

  QWidget* makeRow(const PageContext& context) override {
    // A copy, because the row's callback runs long after the context reference has gone. The
    // callback also holds `this`, so the row must not outlive this object.
    PageActions actions = context.actions;
    return new WorthALookRow(model_, true, [this, actions](WorthALookReview review) {
      // Tested before a sheet is made, as with nobody to present it the new widget would have no
      // owner.
      if (!actions.presentSheet) return;
      QWidget* sheet = nullptr;
      switch (review) {
        case WorthALookReview::largeOld:
          sheet = new LargeOldReview(model_.largeOldModel(), actions.dismissSheet);
          break;
        case WorthALookReview::duplicates:
          sheet = new DuplicatesReview(model_.duplicatesModel(), actions.dismissSheet);
          break;
        case WorthALookReview::snapshots:
          sheet = new SnapshotsReview(model_.snapshotsModel(), actions.dismissSheet);
          break;
      }
      actions.presentSheet(sheet, nullptr);
    });
  }

 private:
  // Static because it runs while the model is being constructed and so may not touch members. The
  // environment takes plain pointers to the services, which must stay alive as long as the model
  // uses them.
  static WorthALookModel::Environment environment(std::shared_ptr<const PathPolicy> paths, WorthALookFinders finders,
                                                  const AppServices& services) {
    WorthALookModel::Environment env;
    env.finders = std::move(finders);
    env.paths = std::move(paths);
    env.workCenter = &services.workCenter;
    env.journal = &services.journal;
    env.workers = &services.workers;
    env.trash = &services.trash;
    return env;
  }

  void chooseFolder() {
    QFileDialog dialog(
        QApplication::activeWindow(),
        QCoreApplication::translate("WorthALookPlug",
                                    "Choose a folder inside your home folder to look for exact duplicates in."),
        QString::fromStdString(model_.duplicateScope().root));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QCoreApplication::translate("WorthALookPlug", "Look Here"));
    // Cancelling, or accepting without a selection, leaves the model's folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // A folder outside the home folder is ignored.
    model_.pickDuplicateFolder(dialog.selectedFiles().front().toStdString());
  }

  // A member that also has `this` as its QObject parent: members are destroyed before the base
  // class deletes children, so it is not deleted twice.
  WorthALookModel model_;
};

}  // namespace

WorthALookSeam* makeWorthALook(std::shared_ptr<const PathPolicy> paths, const AppServices& services, QObject* parent) {
  // The finders are made first, while `paths` still holds its pointer; the next line moves it
  // away.
  WorthALookFinders finders = WorthALookFinders::live(paths);
  return makeWorthALookOver(std::move(paths), std::move(finders), services, parent);
}

WorthALookSeam* makeWorthALookOver(std::shared_ptr<const PathPolicy> paths, WorthALookFinders finders,
                                   const AppServices& services, QObject* parent) {
  return new WorthALook(std::move(paths), std::move(finders), services, parent);
}

}  // namespace bm
