#pragma once

#include <QCoreApplication>
#include <QString>
#include <string_view>

#include "platform/LoginItem.h"

namespace bm {

// The sentence shown when the autostart entry could not be written or
// removed: what happened, in which folder, and what the user can do.
class LoginItemWords {
  Q_DECLARE_TR_FUNCTIONS(LoginItemWords)

 public:
  static QString failure(const LoginItemFailure& failure, std::string_view home);
  // Any error a login-item change threw.
  static QString failure(const std::exception& error, std::string_view home);
};

}  // namespace bm
