#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

#include "vault/Refusal.h"

namespace bm {

// The words of the vault's refusals, in one translation context.
class RefusalWords {
  Q_DECLARE_TR_FUNCTIONS(RefusalWords)

 public:
  // The one short sentence (no full stop) a screen shows for a refusal.
  static QString sentence(const Refusal& reason);
  // The working tree a refusal met, named by the tool its marker showed
  // ("a Git project", "a Mercurial project"), or "a version-control
  // project" where the record does not say.
  static QString project(std::optional<VersionControl> tool);
};

}  // namespace bm
