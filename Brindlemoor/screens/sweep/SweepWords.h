#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

namespace bm {

// The Sweep's words (its page, reclaim bar and moment), in one translation
// context.
class SweepWords {
  Q_DECLARE_TR_FUNCTIONS(SweepWords)
};

// The Sweep's texts are handed on as std::string: its words into one, and
// a std::string into an argument of its words.
inline std::string sweepText(const QString& text) {
  return text.toStdString();
}

inline QString sweepArg(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace bm
