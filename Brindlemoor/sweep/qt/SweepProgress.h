#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/ProgressEvent.h"
#include "sweep/SweepHighlight.h"
#include "sweep/SweepTile.h"

namespace bm {

// How far the measuring run is: each kind's share, count and bytes, the path
// being read, the kinds finished, the warnings and the biggest finds. Part of
// SweepModel, which drives it and relays its signals.
class SweepProgress : public QObject {
  Q_OBJECT

 public:
  using Kind = SweepTile::Kind;
  using KindSet = std::set<Kind>;
  using KindBytes = std::map<Kind, uint64_t>;
  using KindFractions = std::map<Kind, double>;

 private:
  Q_PROPERTY(double fraction READ fraction NOTIFY fractionChanged)
  Q_PROPERTY(std::optional<std::string> currentPath READ currentPath NOTIFY currentPathChanged)
  Q_PROPERTY(bm::SweepProgress::KindSet finishedKinds READ finishedKinds NOTIFY finishedKindsChanged)
  Q_PROPERTY(uint64_t measuredBytes READ measuredBytes NOTIFY measuredBytesChanged)
  Q_PROPERTY(uint64_t itemsSeen READ itemsSeen NOTIFY itemsSeenChanged)
  Q_PROPERTY(std::vector<std::string> warnings READ warnings NOTIFY warningsChanged)
  Q_PROPERTY(std::vector<bm::SweepHighlight> highlights READ highlights NOTIFY highlightsChanged)
  Q_PROPERTY(bm::SweepProgress::KindFractions moduleFractions READ moduleFractions NOTIFY moduleFractionsChanged)
  Q_PROPERTY(bm::SweepProgress::KindBytes moduleBytes READ moduleBytes NOTIFY moduleBytesChanged)
  Q_PROPERTY(bm::SweepProgress::KindBytes moduleItems READ moduleItems NOTIFY moduleItemsChanged)

 public:
  explicit SweepProgress(QObject* parent = nullptr) : QObject(parent) {}

  double fraction() const { return fraction_; }
  const std::optional<std::string>& currentPath() const { return currentPath_; }
  const KindSet& finishedKinds() const { return finishedKinds_; }
  uint64_t measuredBytes() const { return measuredBytes_; }
  uint64_t itemsSeen() const { return itemsSeen_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  const std::vector<SweepHighlight>& highlights() const { return highlights_; }
  const KindFractions& moduleFractions() const { return moduleFractions_; }
  const KindBytes& moduleBytes() const { return moduleBytes_; }
  const KindBytes& moduleItems() const { return moduleItems_; }

  // A new measuring run: every kind at nought, nothing found yet.
  void begin();
  // A report of `kind`'s measuring: its share only grows, and so does its count.
  void report(Kind kind, const ProgressEvent& event);
  // What a finished kind found: its bytes and items, its new warnings and
  // its biggest targets among the three biggest finds.
  void addFound(const SweepTile& tile);
  void addWarning(const std::string& warning);
  // `kind` is measured (or failed): its share is whole.
  void finishKind(Kind kind);
  void setFraction(double fraction);
  // A stopped run: the shares of the kinds not finished go.
  void keepFinishedFractions();

 signals:
  void fractionChanged();
  void currentPathChanged();
  void finishedKindsChanged();
  void measuredBytesChanged();
  void itemsSeenChanged();
  void warningsChanged();
  void highlightsChanged();
  void moduleFractionsChanged();
  void moduleBytesChanged();
  void moduleItemsChanged();

 private:
  void setModuleFractions(KindFractions fractions);
  void setModuleItems(KindBytes items);

  double fraction_ = 0;
  std::optional<std::string> currentPath_;
  KindSet finishedKinds_;
  uint64_t measuredBytes_ = 0;
  uint64_t itemsSeen_ = 0;
  std::vector<std::string> warnings_;
  std::vector<SweepHighlight> highlights_;
  KindFractions moduleFractions_;
  KindBytes moduleBytes_;
  KindBytes moduleItems_;
};

}  // namespace bm
