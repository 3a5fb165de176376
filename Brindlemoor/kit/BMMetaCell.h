#pragma once

#include <QWidget>
#include <optional>

namespace bm {

// A small label-and-value cell: the label in capitals (10.5 pt bold, tracking
// 0.5, tertiary ink) over the value, emphasised with a trailing note when one
// is given.
class BMMetaCell : public QWidget {
  Q_OBJECT

 public:
  BMMetaCell(const QString& label, const QString& value, std::optional<QString> trailing = std::nullopt,
             QWidget* parent = nullptr);
};

}  // namespace bm
