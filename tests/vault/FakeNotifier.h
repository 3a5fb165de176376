#pragma once

#include <vector>

#include "platform/Notifier.h"

namespace bm::test {

// Records what is posted; available unless told otherwise.
class FakeNotifier : public Notifier {
 public:
  bool isAvailable = true;
  std::vector<Request> posted;

  bool available() const override { return isAvailable; }
  void post(const Request& request) override { posted.push_back(request); }
  void setResponseHandler(ResponseHandler) override {}
};

}  // namespace bm::test
