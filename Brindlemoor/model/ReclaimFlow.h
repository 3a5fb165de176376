#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/BMSection.h"
#include "base/Uuid.h"
#include "model/ScanModelTypes.h"
#include "vault/Refusal.h"
#include "vault/VaultMeter.h"
#include "vault/VaultPlanItem.h"

namespace bm {

// Where a plan or move of the scan model stands: its stage, the checked
// items waiting for confirmation, the progress of the work and its job in
// the work center. Part of ScanModel, which drives it and relays its signals.
class ReclaimFlow : public QObject {
  Q_OBJECT
  Q_PROPERTY(bm::ScanStage stage READ stage NOTIFY stageChanged)
  Q_PROPERTY(std::vector<bm::VaultPlanItem> confirmItems READ confirmItems NOTIFY confirmItemsChanged)
  Q_PROPERTY(int64_t deniedCount READ deniedCount NOTIFY deniedCountChanged)
  Q_PROPERTY(std::set<bm::Refusal> deniedReasons READ deniedReasons NOTIFY deniedReasonsChanged)
  Q_PROPERTY(std::string planNonce READ planNonce NOTIFY planNonceChanged)
  Q_PROPERTY(std::optional<bm::ScanWork> work READ work NOTIFY workChanged)
  Q_PROPERTY(std::optional<bm::Uuid> workJob READ workJob NOTIFY workJobChanged)
  Q_PROPERTY(bm::VaultMeterRef meter READ meter NOTIFY meterChanged)
  Q_PROPERTY(std::string workLabel READ workLabel NOTIFY workLabelChanged)
  Q_PROPERTY(std::optional<bm::BMSection> workOrigin READ workOrigin NOTIFY workOriginChanged)
  Q_PROPERTY(bm::Uuid planningGeneration READ planningGeneration NOTIFY planningGenerationChanged)

 public:
  explicit ReclaimFlow(QObject* parent = nullptr);

  ScanStage stage() const { return stage_; }
  const std::vector<VaultPlanItem>& confirmItems() const { return confirmItems_; }
  int64_t deniedCount() const { return deniedCount_; }
  // Why the vault refused the paths of the plan waiting for confirmation.
  const std::set<Refusal>& deniedReasons() const { return deniedReasons_; }
  const std::string& planNonce() const { return planNonce_; }
  const std::optional<ScanWork>& work() const { return work_; }
  const std::optional<Uuid>& workJob() const { return workJob_; }
  const VaultMeterRef& meter() const { return meter_; }
  const std::string& workLabel() const { return workLabel_; }
  const std::optional<BMSection>& workOrigin() const { return workOrigin_; }
  const Uuid& planningGeneration() const { return planningGeneration_; }

  void setStage(ScanStage stage);
  void setWork(std::optional<ScanWork> work);
  void setWorkJob(std::optional<Uuid> job);
  void setMeter(VaultMeterRef meter);
  // A plan starts: its generation (results of older plans are dropped), what
  // the job calls the items and the page it came from.
  void beginPlan(const Uuid& generation, const std::string& workLabel, std::optional<BMSection> origin);
  // A newer plan's generation without a plan: what is in flight is dropped.
  void dropPlan();
  // The checked plan: the items that may move, how many were refused and why.
  void setChecked(std::vector<VaultPlanItem> allowed, int64_t deniedCount, std::set<Refusal> deniedReasons,
                  const std::string& nonce);
  void clearConfirmItems();

 signals:
  void stageChanged();
  void confirmItemsChanged();
  void deniedCountChanged();
  void deniedReasonsChanged();
  void planNonceChanged();
  void workChanged();
  void workJobChanged();
  void meterChanged();
  void workLabelChanged();
  void workOriginChanged();
  void planningGenerationChanged();

 private:
  ScanStage stage_ = ScanStage::browsing;
  std::vector<VaultPlanItem> confirmItems_;
  int64_t deniedCount_ = 0;
  std::set<Refusal> deniedReasons_;
  std::string planNonce_;
  std::optional<ScanWork> work_;
  std::optional<Uuid> workJob_;
  VaultMeterRef meter_;
  std::string workLabel_ = "Selected items";
  std::optional<BMSection> workOrigin_;
  Uuid planningGeneration_;
};

}  // namespace bm
