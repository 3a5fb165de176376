/*
 * Holds the state of one review run and signals its changes. Setters compare first and store
 * before they emit, so a slot reads the new value and an equal one stays silent. Toggling,
 * cancelling and confirming test the stage; setStage itself accepts any order, which leaves the
 * sequence to the host.
 */
#include "reviews/qt/VaultReviewSession.h"

namespace bm {

void VaultReviewSession::toggle(const std::string& path) {
  if (stage_ != Stage::browsing) return;
  std::set<std::string> next = selection_;
  // erase returns 0 when the path was not ticked, and only then is it inserted.
  if (!next.erase(path)) next.insert(path);
  setSelection(std::move(next));
}

void VaultReviewSession::setSelection(std::set<std::string> selection) {
  if (selection == selection_) return;
  selection_ = std::move(selection);
  emit selectionChanged();
}

void VaultReviewSession::setStage(Stage stage) {
  if (stage == stage_) return;
  stage_ = stage;
  emit stageChanged();
}

void VaultReviewSession::setNotice(std::optional<Notice> notice) {
  if (notice == notice_) return;
  notice_ = std::move(notice);
  emit noticeChanged();
}

void VaultReviewSession::setMoveProgress(MoveProgress progress) {
  if (progress == moveProgress_) return;
  moveProgress_ = progress;
  emit moveProgressChanged();
}

void VaultReviewSession::setConfirmation(Confirmation confirmation) {
  if (confirmation == confirmation_) return;
  confirmation_ = confirmation;
  emit confirmationChanged();
}

void VaultReviewSession::cancelConfirm() {
  if (stage_ == Stage::confirming) setStage(Stage::browsing);
}

void VaultReviewSession::confirmMove() {
  // The stage stays confirming until the host changes it; a second call before that emits again.
  if (stage_ == Stage::confirming) emit moveConfirmed();
}

void VaultReviewSession::finish() {
  // Works from any stage. Slots of stageChanged still see the old notice, which is cleared
  // afterwards.
  setStage(Stage::browsing);
  setNotice(std::nullopt);
}

void VaultReviewSession::retainOnly(const std::unordered_set<std::string>& listed) {
  std::set<std::string> kept;
  for (const std::string& path : selection_)
    if (listed.count(path)) kept.insert(path);
  setSelection(std::move(kept));
}

std::map<std::string, VaultReviewSession::Expected> VaultReviewSession::tickedWithExpected(
    const std::map<std::string, Expected>& expected) {
  std::map<std::string, Expected> ticked;
  std::set<std::string> kept;
  for (const std::string& path : selection_) {
    auto it = expected.find(path);
    if (it == expected.end()) continue;
    ticked.insert(*it);
    kept.insert(path);
  }
  // Replaced only after the loop that reads it. With a, b and c ticked and only a and c expected,
  // b loses its tick.
  setSelection(std::move(kept));
  return ticked;
}

}  // namespace bm
