#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "apps/qt/AppsScreenValues.h"
#include "screens/apps/AppsActionRow.h"

class QVBoxLayout;

namespace bm {

class AppsButton;
class AppsIconCache;
class AppsItemCard;
class BMScroll;
class UninstallViewModel;

// The right side of the Apps page: the result of the last move, the detail
// of the selected installed or left-behind app, or the empty detail, on a
// softly filled rounded panel. It reads the model on every change and
// rebuilds only when what it shows changed shape; ticks and the labels of
// the buttons change in place, so the scroll position stays.
class AppsDetailPane : public QWidget {
  Q_OBJECT

 public:
  enum class Shows { result, installed, leftBehind, empty };

  // `icons` outlives the pane.
  AppsDetailPane(UninstallViewModel& model, AppsIconCache& icons, AppsSheets sheets, QWidget* parent = nullptr);
  Shows shows() const { return shows_; }
  AppsActionRow* actionRow() const { return actionRow_; }
  AppsItemCard* itemCard() const { return card_; }

  // Reads the model again.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Everything a rebuild would show differently.
  struct Shape {
    Shows shows = Shows::empty;
    std::string id;
    QString title, subtitle;
    std::vector<AppsDetailItem> items;
    bool loading = false, running = false, kept = false, reading = false;
    std::optional<std::string> error;
    std::vector<AppsMovedLine> lines;
    std::vector<std::string> notes;
    std::optional<std::string> putBackNote;
    bool offersPutBack = false;
    bool operator==(const Shape&) const = default;
  };
  Shape shapeNow() const;
  void rebuild(const Shape& shape);
  void clear();
  void buildInstalled(const InstalledApp& app, const Shape& shape);
  void buildLeftBehind(const LeftBehindApp& app, const Shape& shape);
  void buildResult(const AppsMoveResult& result, const Shape& shape);
  void buildEmpty(const Shape& shape);
  BMScroll* addBody(QWidget*& column);
  void addErrorNotice(QWidget* column, const Shape& shape);

  UninstallViewModel& model_;
  AppsIconCache& icons_;
  AppsSheets sheets_;
  QVBoxLayout* stack_;
  std::optional<Shape> shown_;
  Shows shows_ = Shows::empty;
  BMScroll* scroll_ = nullptr;
  // The notice of the last error, brought into view when it appears.
  QWidget* errorNotice_ = nullptr;
  AppsItemCard* card_ = nullptr;
  AppsActionRow* actionRow_ = nullptr;
  AppsButton* putBackButton_ = nullptr;
  AppsButton* doneButton_ = nullptr;
};

}  // namespace bm
