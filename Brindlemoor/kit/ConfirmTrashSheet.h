#pragma once

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace bm {

// The one confirmation before anything moves to the Trash: how many items,
// each with its size, their total, the reassurance that Put Back works, and
// Cancel / Move to Trash. It decides and moves nothing; the caller's actions
// close it. Escape cancels; Return does nothing.
class ConfirmTrashSheet : public QWidget {
  Q_OBJECT

 public:
  struct Item {
    QUuid id = QUuid::createUuid();
    QString name;
    uint64_t bytes = 0;
  };

  ConfirmTrashSheet(std::vector<Item> items, std::optional<QString> lead, std::optional<QString> deniedNote,
                    std::function<void()> onCancel, std::function<void()> onConfirm, QWidget* parent = nullptr);

  // "Move 1 item to your Trash?", "Move 3 items to your Trash?".
  static QString title(size_t count);
  // The sum of the items' bytes (saturating).
  static uint64_t total(const std::vector<Item>& items);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onCancel_;
  std::function<void()> onConfirm_;
};

}  // namespace bm
