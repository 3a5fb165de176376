#pragma once

#include <QCoreApplication>

namespace bm {

// The settings window's and the permissions panel's words, in one translation context.
class SettingsWords {
  Q_DECLARE_TR_FUNCTIONS(SettingsWords)
};

}  // namespace bm
