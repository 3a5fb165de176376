#pragma once

#include <QCoreApplication>
#include <QString>

#include "vault/Refusal.h"

namespace bm {

// The words of the vault's refusals, in one translation context.
class RefusalWords {
  Q_DECLARE_TR_FUNCTIONS(RefusalWords)

 public:
  // The one short sentence (no full stop) a screen shows for a refusal.
  static QString sentence(const Refusal& reason);
};

}  // namespace bm
