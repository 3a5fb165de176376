#pragma once

#include <QWidget>

namespace bm {

// One of the map's object illustrations ("ObjectEmblem", "ObjectApps",
// "ObjectTrash", "ObjectDeveloper", "ObjectCleanup"), drawn by us as SVG and
// scaled to fit a square.
class SpaceMapArtwork : public QWidget {
  Q_OBJECT

 public:
  explicit SpaceMapArtwork(const QString& name, double side = 54, QWidget* parent = nullptr);
  void setName(const QString& name);
  QString name() const { return name_; }
  static bool exists(const QString& name);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  double side_;
};

}  // namespace bm
