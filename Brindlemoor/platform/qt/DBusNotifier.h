#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Notifier.h"

namespace bm {

// Desktop notifications through org.freedesktop.Notifications. Unavailable
// when the bus is not connected or no notification service is there.
// ActionInvoked answers (identifier, action); a notification the user
// dismissed answers (identifier, "dismiss"). Bodies are plain text: for a
// server that reads markup in bodies they are escaped, so names from the
// disk are never taken as markup or links.
class DBusNotifier final : public QObject, public Notifier {
  Q_OBJECT

 public:
  explicit DBusNotifier(QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  bool available() const override;
  // Thread-safe: the call goes out on this object's thread.
  void post(const Request& request) override;
  void setResponseHandler(ResponseHandler handler) override;

 private slots:
  void onActionInvoked(uint id, const QString& action);
  void onClosed(uint id, uint reason);

 private:
  void send(const Request& request);
  void respond(uint id, const std::string& action, bool forget);

  QDBusConnection connection_;
  bool available_ = false;
  // Whether the server reads bodies as markup; unknown until it answers,
  // and what is posted meanwhile waits.
  std::optional<bool> bodyMarkup_;
  std::vector<Request> waiting_;
  QHash<uint, QString> identifiers_;  // notification id → request identifier
  std::mutex handlerMutex_;
  ResponseHandler handler_;
};

}  // namespace bm
