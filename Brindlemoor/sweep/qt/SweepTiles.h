#pragma once

#include <QObject>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sweep/SweepTile.h"

namespace bm {

// The tiles a run found, in kind order, and the kinds ticked among them.
// Part of SweepModel, which drives it and relays its signals.
class SweepTiles : public QObject {
  Q_OBJECT

 public:
  using KindSet = std::set<SweepTile::Kind>;

 private:
  Q_PROPERTY(std::vector<bm::SweepTile> tiles READ tiles NOTIFY tilesChanged)
  Q_PROPERTY(bm::SweepTiles::KindSet selection READ selection NOTIFY selectionChanged)

 public:
  explicit SweepTiles(QObject* parent = nullptr) : QObject(parent) {}

  const std::vector<SweepTile>& tiles() const { return tiles_; }
  const KindSet& selection() const { return selection_; }

  void setTiles(std::vector<SweepTile> tiles);
  void setSelection(KindSet selection);
  // Adds `tile` in kind order, ticked when `tick`.
  void add(SweepTile tile, bool tick);
  void remove(const KindSet& kinds);
  // The tile of `kind` becomes `tile` (none: it goes), in one change.
  void replace(SweepTile::Kind kind, std::optional<SweepTile> tile);
  // Ticks or unticks `kind`; only a tile that is there and may be ticked.
  void toggle(SweepTile::Kind kind);
  // The tiles leave out the `skipped` targets; a tick stays only on a tile
  // that still has bytes.
  void applySkipped(const std::set<std::string>& skipped);

 signals:
  void tilesChanged();
  void selectionChanged();

 private:
  std::vector<SweepTile> tiles_;
  KindSet selection_;
};

}  // namespace bm
