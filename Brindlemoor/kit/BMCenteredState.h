#pragma once

#include <QWidget>

class QVBoxLayout;

namespace bm {

class BMSymbolBadge;
class BMText;

// A page's message state, centred in all the space it is given: a round
// badge with a symbol, a headline, an explanation whose centred lines are at
// most 360 points wide, and one action under it (usually a button), with 36
// points to every edge. Title and message are shown as given (plain text).
class BMCenteredState : public QWidget {
  Q_OBJECT

 public:
  // The state takes `action` (nullptr: no action).
  BMCenteredState(const QString& symbol, const QString& title, const QString& message, QWidget* action = nullptr,
                  QWidget* parent = nullptr);

  void setSymbol(const QString& symbol);
  void setTitle(const QString& title);
  void setMessage(const QString& message);
  // Replaces the action (the old one is deleted).
  void setAction(QWidget* action);

  QString symbol() const;
  BMText* titleText() const { return title_; }
  BMText* messageText() const { return message_; }
  QWidget* action() const { return action_; }
  QWidget* badge() const;

 private:
  BMSymbolBadge* badge_;
  BMText* title_;
  BMText* message_;
  QWidget* action_ = nullptr;
  QVBoxLayout* column_;
};

}  // namespace bm
