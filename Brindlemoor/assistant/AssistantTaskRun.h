#pragma once

#include <stop_token>
#include <string>

#include "assistant/IntelligenceProvider.h"
#include "assistant/IntelligenceTask.h"

namespace bm {

struct AssistantContext;
struct IntelligenceProbe;

// Runs one task with the provider's program, tools off, in a new private
// folder under the temporary folder that is removed again afterwards, within
// the time limit of the task's kind. Gives the answer text, still undecoded.
// Throws IntelligenceError (timedOut, providerFailed, cancelled) or
// std::runtime_error when the task folder cannot be made or written.
std::string runAssistantTask(const IntelligenceTask& task, IntelligenceProvider provider,
                             const IntelligenceProbe& probe, const AssistantContext& context,
                             std::stop_token stop = {});

}  // namespace bm
