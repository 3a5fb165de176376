#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <list>
#include <optional>
#include <string>

namespace bm {

struct InstalledApp;

// The decoded icons of one Apps screen. An icon the user's icon theme has
// by the app's icon name is drawn from the theme, once per name (themes are
// read on the main thread); else the app's icon file is read and decoded by
// the runner it is handed (a worker), never while a row paints. At most
// `capacity` images are kept, the least recently used going first. Main
// thread only.
class AppsIconCache : public QObject {
  Q_OBJECT

 public:
  static constexpr int capacity = 256;
  // Icons are kept at most this many pixels on a side (84 points at 2x).
  static constexpr int maxSide = 168;

  using Runner = std::function<void(std::function<void()>)>;
  // `runner` outlives the cache (tests run the decoding in place).
  explicit AppsIconCache(Runner runner, QObject* parent = nullptr);

  // An image file (an app's icon file).
  static QString fileKey(const std::string& path);
  // An app's icon: its name in the icon theme, else its file; none without
  // either.
  static std::optional<QString> appKey(const InstalledApp& app);

  // The image once decoded (a null image when there is none to be had);
  // nothing while it is on its way, after which imageReady tells.
  std::optional<QImage> image(const QString& key);
  int size() const { return static_cast<int>(entries_.size()); }
  // No decoding is on its way.
  bool idle() const { return pending_.isEmpty(); }

  void clear();

 signals:
  void imageReady(const QString& key);

 private:
  void store(const QString& key, QImage image);
  void keep(const QString& key, QImage image);
  static QImage decode(const QString& file);
  static QImage fitted(QImage image);

  struct Entry {
    QImage image;
    std::list<QString>::iterator use;
  };
  QHash<QString, Entry> entries_;
  std::list<QString> uses_;  // most recent first
  QSet<QString> pending_;
  Runner runner_;
};

}  // namespace bm
