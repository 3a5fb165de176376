#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/BMFrameClock.h"
#include "kit/BMStorageBar.h"

namespace bm {

class BMButton;
class BMSymbolBadge;
class BMText;

// What the result card shows and offers; the card changes none of it.
struct BMResultInputs {
  uint64_t movedBytes = 0;              // the headline
  uint64_t freeNow = 0;                 // "Free space now"
  uint64_t freeAfterEmptyingTrash = 0;  // "After you empty the Trash"
  std::vector<BMStorageSegment> segments;
  std::function<void()> onPutBack;  // empty: nothing can go back, no "Put it all back"
  std::function<void()> onDone;     // "Back to the list"
  std::optional<QString> notice;    // one outcome line of the caller's
  bool isPuttingBack = false;       // "Putting files back…" in place of the notice
  std::string homeTrash;            // the trash folder Open Trash shows
};

// The free space once the Trash is emptied. When it reads the same as the
// free space now (a small move on a big disk), it says what emptying adds.
QString afterEmptyingText(uint64_t freeNow, uint64_t afterEmptying);

// The card after items went to the Trash: a checkmark that pops in once, how
// much moved, that nothing is gone yet, Open Trash and Put it all back, the
// status line, the free space now and after emptying the Trash over the
// storage bar, and Back to the list. It never disables its own buttons: a
// caller that must block input while a Put Back runs disables the card.
class BMResultView : public QWidget {
  Q_OBJECT

 public:
  explicit BMResultView(BMResultInputs inputs, QWidget* parent = nullptr);

  // New inputs for the same card (the checkmark does not pop in again).
  void setInputs(BMResultInputs inputs);
  const BMResultInputs& inputs() const { return inputs_; }
  // What "Open Trash" does; by default the home Trash opens in the file
  // manager.
  void setOpenTrash(std::function<void()> openTrash);

  // Parts, for tests and accessibility.
  BMText* headline() const { return headline_; }
  BMText* statusLine() const { return status_; }
  BMButton* openTrashButton() const { return openTrash_; }
  BMButton* putBackButton() const { return putBack_; }
  BMButton* doneButton() const { return done_; }
  QWidget* panel() const { return panel_; }
  // The checkmark's scale and opacity as drawn now (0.6 and 0 before it
  // popped in).
  double checkmarkProgress() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply();

  BMResultInputs inputs_;
  std::function<void()> openTrashAction_;
  BMAnimatedValue drawn_{0};
  BMSymbolBadge* badge_;
  BMText* headline_;
  BMButton* openTrash_;
  BMButton* putBack_;
  QWidget* statusHolder_;
  BMText* status_;
  QWidget* panel_;
  BMText* freeNow_;
  BMStorageBar* bar_;
  BMText* freeAfter_;
  BMButton* done_;
};

}  // namespace bm
