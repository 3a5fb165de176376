#pragma once

#include <QMetaType>
#include <map>
#include <optional>
#include <string>

namespace bm {

// An on/off flag per key; a missing key means on.
using FlagMap = std::map<std::string, bool>;

// The JSON object of Booleans that a flag map is stored as; nothing when the
// bytes are not such an object.
std::optional<FlagMap> decodeFlagMap(const std::string& bytes);
std::string encodeFlagMap(const FlagMap& flags);

}  // namespace bm

Q_DECLARE_METATYPE(bm::FlagMap)
