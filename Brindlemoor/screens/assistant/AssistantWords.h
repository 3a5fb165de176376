#pragma once

#include <QCoreApplication>

namespace bm {

// The assistant's and Ask's words, in one translation context.
class AssistantWords {
  Q_DECLARE_TR_FUNCTIONS(AssistantWords)
};

}  // namespace bm
