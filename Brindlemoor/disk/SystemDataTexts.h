#pragma once

#include <string>

#include "disk/SystemDataPart.h"

namespace bm::SystemData {

// The source texts of a part's name, explanation and note: English, marked
// for translation in the "SystemDataWording" context. The System Data
// screens translate them; the assistant's facts send them as they are.
struct PartTexts {
  const char* label;
  const char* explanation;
  const char* note;  // nullptr when the part has none
  // The label holds %n, the part's count (several other accounts).
  bool countedLabel = false;
  // The explanation holds %n (the snapshots snapper keeps).
  bool countedExplanation = false;
  // The label holds %1, the system's name (systemNameOf).
  bool systemNamed = false;
};
PartTexts partTexts(const SystemDataPart& part);

// The name of the system itself: the distribution's, else "Linux".
std::string systemNameOf(const SystemDataPart& part);

// The English label and explanation with the count in place of %n.
std::string englishLabel(const SystemDataPart& part);
std::string englishExplanation(const SystemDataPart& part);

}  // namespace bm::SystemData
