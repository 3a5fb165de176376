/*
 * Checks through Qt's meta-objects that a model passes on what its parts emit. A recording
 * listener is connected to the signals the model's own class declares, then the signals of each
 * direct child are raised one by one and the names heard are compared with the one raised. At the
 * end, the names raised plus the caller's exceptions must equal the names the model declares.
 */
#include "support/PartRelays.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <vector>

namespace bm::test {
namespace {

// Notes the name of each signal it hears.
class Listener : public QObject {
  Q_OBJECT

 public:
  std::vector<QByteArray> heard;

 public slots:
  // sender() and senderSignalIndex() hold only while a signal is calling this slot; they let one
  // slot serve every connection.
  void note() { heard.push_back(sender()->metaObject()->method(senderSignalIndex()).name()); }
};

}  // namespace

void expectPartsRelayed(QObject& model, const std::set<QByteArray>& ownSignals) {
  Listener listener;
  const QMetaMethod note = listener.metaObject()->method(listener.metaObject()->indexOfSlot("note()"));
  const QMetaObject* meta = model.metaObject();
  std::set<QByteArray> own;
  // Starting at methodOffset() leaves out inherited signals such as QObject's destroyed.
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    if (meta->method(i).methodType() != QMetaMethod::Signal) continue;
    own.insert(meta->method(i).name());
    QObject::connect(&model, meta->method(i), &listener, note);
  }
  std::set<QByteArray> relayed = ownSignals;
  for (QObject* part : model.findChildren<QObject*>(Qt::FindDirectChildrenOnly)) {
    const QMetaObject* partMeta = part->metaObject();
    for (int i = partMeta->methodOffset(); i < partMeta->methodCount(); ++i) {
      const QMetaMethod signal = partMeta->method(i);
      if (signal.methodType() != QMetaMethod::Signal) continue;
      listener.heard.clear();
      // The direct connection fills `heard` before invoke returns. A signal that needs arguments
      // makes invoke return false, which ends the check here.
      ASSERT_TRUE(signal.invoke(part, Qt::DirectConnection)) << signal.name().constData();
      EXPECT_EQ(listener.heard, std::vector<QByteArray>{signal.name()}) << partMeta->className();
      relayed.insert(signal.name());
    }
  }
  EXPECT_EQ(relayed, own);
}

}  // namespace bm::test

#include "PartRelays.moc"
