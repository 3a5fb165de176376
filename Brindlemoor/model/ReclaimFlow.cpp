/*
 * Holds the state of one plan or move and sends a signal for each field through the notifying
 * assignment. A plan begins with a generation and a label, and its checked outcome is filled in
 * later by a separate call. Nothing here compares generations or enforces that order; the driver
 * does both.
 */
#include "model/ReclaimFlow.h"

#include "platform/qt/NotifyOnChange.h"

namespace bm {

// Starts with a random generation, so the field holds a usable identifier before the first plan.
ReclaimFlow::ReclaimFlow(QObject* parent) : QObject(parent), planningGeneration_(Uuid::random()) {}

void ReclaimFlow::setStage(ScanStage stage) {
  assignNotifying(this, stage_, stage, &ReclaimFlow::stageChanged);
}

void ReclaimFlow::setWork(std::optional<ScanWork> work) {
  assignNotifying(this, work_, std::move(work), &ReclaimFlow::workChanged);
}

void ReclaimFlow::setWorkJob(std::optional<Uuid> job) {
  assignNotifying(this, workJob_, std::move(job), &ReclaimFlow::workJobChanged);
}

void ReclaimFlow::setMeter(VaultMeterRef meter) {
  assignNotifying(this, meter_, std::move(meter), &ReclaimFlow::meterChanged);
}

void ReclaimFlow::beginPlan(const Uuid& generation, const std::string& workLabel, std::optional<BMSection> origin) {
  assignNotifying(this, planningGeneration_, generation, &ReclaimFlow::planningGenerationChanged);
  assignNotifying(this, workLabel_, workLabel, &ReclaimFlow::workLabelChanged);
  assignNotifying(this, workOrigin_, origin, &ReclaimFlow::workOriginChanged);
}

// A fresh random generation matches no plan already started. The label, origin and checked items
// stay as they were.
void ReclaimFlow::dropPlan() {
  assignNotifying(this, planningGeneration_, Uuid::random(), &ReclaimFlow::planningGenerationChanged);
}

// Replaces the whole outcome, one field and signal at a time. The nonce goes last, so the items
// and refusals are already in place when its change is announced.
void ReclaimFlow::setChecked(std::vector<VaultPlanItem> allowed, int64_t deniedCount, std::set<Refusal> deniedReasons,
                             const std::string& nonce) {
  assignNotifying(this, confirmItems_, std::move(allowed), &ReclaimFlow::confirmItemsChanged);
  assignNotifying(this, deniedCount_, deniedCount, &ReclaimFlow::deniedCountChanged);
  assignNotifying(this, deniedReasons_, std::move(deniedReasons), &ReclaimFlow::deniedReasonsChanged);
  assignNotifying(this, planNonce_, nonce, &ReclaimFlow::planNonceChanged);
}

// Empties only the item list; the refusal figures and the nonce remain.
void ReclaimFlow::clearConfirmItems() {
  assignNotifying(this, confirmItems_, {}, &ReclaimFlow::confirmItemsChanged);
}

}  // namespace bm
