#pragma once

#include <QObject>
#include <map>
#include <optional>
#include <vector>

#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"
#include "platform/Date.h"
#include "sweep/SweepTile.h"

namespace bm {

// The catalogue a run measured: its targets, each catalogue kind's
// measurement, and the whole catalogue's once every kind is in. Part of
// SweepModel, which drives it and relays its signals.
class SweepCatalogMeasure : public QObject {
  Q_OBJECT

 public:
  using CatalogParts = std::map<SweepTile::Kind, ScanResult>;

 private:
  Q_PROPERTY(std::vector<bm::Target> allTargets READ allTargets NOTIFY allTargetsChanged)
  Q_PROPERTY(bm::SweepCatalogMeasure::CatalogParts catalogParts READ catalogParts NOTIFY catalogPartsChanged)
  Q_PROPERTY(std::optional<bm::ScanResult> catalogResult READ catalogResult NOTIFY catalogResultChanged)
  Q_PROPERTY(std::optional<bm::Date> catalogMeasuredAt READ catalogMeasuredAt NOTIFY catalogMeasuredAtChanged)

 public:
  explicit SweepCatalogMeasure(QObject* parent = nullptr) : QObject(parent) {}

  const std::vector<Target>& allTargets() const { return allTargets_; }
  const CatalogParts& catalogParts() const { return catalogParts_; }
  const std::optional<ScanResult>& catalogResult() const { return catalogResult_; }
  std::optional<Date> catalogMeasuredAt() const { return catalogMeasuredAt_; }

  void setAllTargets(const std::vector<Target>& targets);
  void clearParts();
  void addPart(SweepTile::Kind kind, const ScanResult& result);
  // The parts joined into the whole catalogue's measurement, taken `at`;
  // the last whole one stays while they do not join.
  void assemble(Date at);

 signals:
  void allTargetsChanged();
  void catalogPartsChanged();
  void catalogResultChanged();
  void catalogMeasuredAtChanged();

 private:
  std::vector<Target> allTargets_;
  CatalogParts catalogParts_;
  std::optional<ScanResult> catalogResult_;
  std::optional<Date> catalogMeasuredAt_;
};

}  // namespace bm
