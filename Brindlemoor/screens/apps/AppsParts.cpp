/*
 * Holds the pieces the Apps screens share: a detail header, two kinds of note, and painting
 * routines for tick boxes and app icons. The routines take a painter and an environment and keep
 * no state, so a list row and a widget can draw the same look. AppsIcon is the widget form of
 * paintAppsIcon: it asks the cache while painting and repaints itself when its own key is
 * announced. Grounds and the shield are painted by the widgets, while their texts are laid out as
 * children.
 */
#include "screens/apps/AppsParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/apps/AppsIconCache.h"

namespace bm {

AppsDetailHeader::AppsDetailHeader(QWidget* art, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  // The header takes `art` over from whatever parent it had and deletes it along with itself.
  art->setParent(this);
  row->addWidget(art, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* heading = new BMText(title, BMType::system(24, QFont::DemiBold), BMPalette::ink(), this);
  heading->setTracking(-0.48);
  heading->setMonospacedDigits(true);
  heading->setMaxLines(2);
  // The heading may be cut after two lines; assistive tools still get the whole title.
  heading->setAccessibleName(title);
  auto* lines = new BMText(subtitle, BMType::system(13), BMPalette::inkAt(0.7), this);
  lines->setMonospacedDigits(true);
  lines->setMaxLines(3);
  lines->setAccessibleName(subtitle);
  texts->addWidget(heading);
  texts->addWidget(lines);
  row->addLayout(texts, 1);
}

// The outline is drawn on a 16 by 16 grid scaled by the shorter side: in a 32-point square a unit
// is 2, so the top point lands at (16, 3). A rect that isn't square gets the shield at its top
// left, not centred.
QPainterPath appsShieldPath(const QRectF& rect) {
  const double u = std::min(rect.width(), rect.height()) / 16;
  auto at = [&](double x, double y) { return QPointF(rect.left() + x * u, rect.top() + y * u); };
  QPainterPath path;
  path.moveTo(at(8, 1.5));
  path.lineTo(at(13.5, 3.5));
  path.lineTo(at(13.5, 7.5));
  // The two curves mirror each other about x = 8 and meet in the tip at (8, 14.5). A change to one
  // needs its counterpart in the other, such as 11.2 and 4.8.
  path.cubicTo(at(13.5, 10.9), at(11.2, 13.4), at(8, 14.5));
  path.cubicTo(at(4.8, 13.4), at(2.5, 10.9), at(2.5, 7.5));
  path.lineTo(at(2.5, 3.5));
  path.closeSubpath();
  return path;
}

AppsShieldNote::AppsShieldNote(const QString& text, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  // The shield is painted in the leading 16 points, 1 point down.
  row->setContentsMargins(14 + 16 + 10, 12, 14, 12);
  auto* words = new BMText(text, BMType::footnote(), BMPalette::inkAt(0.72), this);
  words->setMaxLines(0);
  words->setLineSpacing(4);
  row->addWidget(words, 1);
}

void AppsShieldNote::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(rect(), 14), BMPalette::lineEightTenths(0.04).in(environment));
  QPen pen(BMPalette::appsAccent().in(environment), 1.6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // These numbers repeat the constructor's margins, 14 from the left and 12 + 1 from the top, so
  // the two have to change together.
  painter.drawPath(appsShieldPath(QRectF(14, 13, 16, 16)));
}

AppsNotice::AppsNotice(const QString& text, std::optional<QString> actionTitle, std::function<void()> action,
                       QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(10);
  auto* symbol = new BMSymbolView("info.circle", 12, QFont::DemiBold, BMPalette::inkAt(0.6), this);
  symbol->setContentsMargins(0, 1, 0, 0);
  row->addWidget(symbol, 0, Qt::AlignTop);
  auto* words = new BMText(text, BMType::footnote(), BMPalette::inkAt(0.78), this);
  words->setMaxLines(0);
  words->setLineSpacing(3);
  row->addWidget(words, 1, Qt::AlignTop);
  // A button needs both its title and something to run; with either missing the notice is text
  // alone.
  if (actionTitle && action) {
    auto* button = new BMButton(*actionTitle, BMButton::Style::plain, this);
    button->setFontSize(12);
    button->setTitleColor(BMPalette::appsAccentText());
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    row->addWidget(button, 0, Qt::AlignTop);
  }
}

void AppsNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(rect(), 12), BMPalette::lineEightTenths(0.05).in(this));
}

void paintAppsCheckbox(QPainter& painter, const QRectF& box, bool isOn, bool isEnabled,
                       const BMEnvironment& environment) {
  painter.save();
  // Multiplies rather than sets, so a painter already at half opacity draws a disabled box at 0.5
  // * 0.4 = 0.2. The save and restore hand the caller its own opacity back.
  painter.setOpacity(painter.opacity() * (isEnabled ? 1.0 : 0.4));
  if (isOn) {
    painter.fillPath(continuousRoundedRect(box, 4), BMPalette::assistant().in(environment));
    BMSymbols::paint(painter, box, "checkmark", 9, QFont::Bold, BMPalette::tickInk().in(environment));
  } else {
    strokeInside(painter, box, 4, BMPalette::lineEightTenths(0.3).in(environment));
  }
  painter.restore();
}

void paintAppsIcon(QPainter& painter, const QRectF& box, const QImage& image, const QString& name, bool dimmed,
                   const BMEnvironment& environment, bool generic) {
  painter.save();
  if (dimmed) painter.setOpacity(painter.opacity() * 0.55);
  if (!image.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the image inside the box without stretching it: 100 by 50 in a 34-point box becomes 34
    // by 17, centred with 8.5 above and below. Small images are scaled up too.
    const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height()),
        image);
  } else {
    // The placeholder's corner, symbol and letter all scale with the width, so the box is expected
    // to be square.
    const double side = box.width();
    painter.fillPath(continuousRoundedRect(box, side * 0.26), BMPalette::accentTint(0.22).in(environment));
    const QColor ink = BMPalette::appsAccentText().in(environment);
    // The generic symbol outranks the initial, but both give way to a real image. An empty name
    // leaves the tinted ground bare.
    if (generic) {
      BMSymbols::paint(painter, box, "app.dashed", side * 0.5, QFont::Normal, ink);
    } else if (!name.isEmpty()) {
      QFont font = BMType::system(side * 0.44, QFont::Bold);
      painter.setFont(font);
      painter.setPen(ink);
      // A first character outside the basic plane, such as an emoji, takes two UTF-16 units;
      // taking one would split the pair.
      painter.drawText(box, Qt::AlignCenter, name.left(name.at(0).isHighSurrogate() ? 2 : 1));
    }
  }
  painter.restore();
}

AppsIcon::AppsIcon(AppsIconCache& icons, std::optional<QString> iconKey, QString name, int side, bool dimmed,
                   bool generic, QWidget* parent)
    : QWidget(parent),
      icons_(icons),
      key_(std::move(iconKey)),
      name_(std::move(name)),
      side_(side),
      dimmed_(dimmed),
      generic_(generic) {
  setFixedSize(side, side);
  // Without a key there is nothing to wait for, and the lambda may read *key_ because it is
  // connected just when a key exists.
  if (key_)
    connect(&icons_, &AppsIconCache::imageReady, this, [this](const QString& key) {
      // The cache announces every icon it finishes, so icons of other keys are passed over.
      if (key == *key_) update();
    });
}

void AppsIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QImage image;
  // An image still on its way reads as a null one and gives the placeholder; the update on
  // imageReady then brings this paint round again.
  if (key_) image = icons_.image(*key_).value_or(QImage());
  paintAppsIcon(painter, rect(), image, name_, dimmed_, renderContext::of(this), generic_);
}

}  // namespace bm
