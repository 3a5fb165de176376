#pragma once

#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

class AppsIconCache;
class BMText;

// The small pieces the Apps screen's list and details are built from.

// The header of a detail: art at the leading side, a title of up to two
// lines and a subtitle of up to three.
class AppsDetailHeader : public QWidget {
  Q_OBJECT

 public:
  AppsDetailHeader(QWidget* art, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

// A shield outline in the top-leading square of `rect` (side: the shorter
// edge), mirror-symmetric about its middle.
QPainterPath appsShieldPath(const QRectF& rect);

// A note marked with the shield: how items were matched to the app.
class AppsShieldNote : public QWidget {
  Q_OBJECT

 public:
  explicit AppsShieldNote(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A notice with the information symbol and, when both are given, a quiet
// action at its trailing edge. The text may hold several lines.
class AppsNotice : public QWidget {
  Q_OBJECT

 public:
  AppsNotice(const QString& text, std::optional<QString> actionTitle = std::nullopt,
             std::function<void()> action = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The tick box of a detail row: pink when ticked, a thin border otherwise,
// faded when ticking is not possible now.
void paintAppsCheckbox(QPainter& painter, const QRectF& box, bool isOn, bool isEnabled,
                       const BMEnvironment& environment);

// An app's icon in a square, or, without one, a violet tile with the first
// character of its name (`generic`: the generic application mark); faded
// when dimmed.
void paintAppsIcon(QPainter& painter, const QRectF& box, const QImage& image, const QString& name, bool dimmed,
                   const BMEnvironment& environment, bool generic = false);

class AppsIcon : public QWidget {
  Q_OBJECT

 public:
  // `iconKey` is an icon cache key, asked while painting (the cache decodes
  // on a worker); nothing: the monogram tile, or the generic mark.
  AppsIcon(AppsIconCache& icons, std::optional<QString> iconKey, QString name, int side, bool dimmed,
           bool generic = false, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppsIconCache& icons_;
  std::optional<QString> key_;
  QString name_;
  int side_;
  bool dimmed_;
  bool generic_;
};

}  // namespace bm
