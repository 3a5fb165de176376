#pragma once

#include <QByteArray>
#include <QObject>
#include <set>

namespace bm::test {

// For a model composed of parts (its direct children): each part's signal,
// raised on the part, is heard from the model once under the same name and
// no other signal with it; and every signal of the model but `ownSignals`
// comes from a part.
void expectPartsRelayed(QObject& model, const std::set<QByteArray>& ownSignals = {});

}  // namespace bm::test
