#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "kit/BMText.h"

namespace bm {

// An informative note inside a screen: "info.circle", a styled text of at
// most four lines, and an optional quiet action at the trailing edge. The
// emphasised look has the canvas for ground and a rounded faint border.
class BMNoticeRow : public QWidget {
  Q_OBJECT

 public:
  BMNoticeRow(std::vector<BMTextRun> text, std::optional<QString> actionTitle = std::nullopt,
              std::function<void()> action = nullptr, bool emphasised = false, QWidget* parent = nullptr);
  BMNoticeRow(const QString& text, std::optional<QString> actionTitle = std::nullopt,
              std::function<void()> action = nullptr, bool emphasised = false, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool emphasised_;
};

// A note that what is shown is incomplete: "clock", a text of at most two
// lines and an optional quiet action, on a faint rounded ground.
class BMPartialBanner : public QWidget {
  Q_OBJECT

 public:
  BMPartialBanner(const QString& text, std::optional<QString> actionTitle = std::nullopt,
                  std::function<void()> action = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
