#include <gtest/gtest.h>

#include <QMetaMethod>
#include <set>

#include "ScanModelHarness.h"

namespace bm {
namespace {

using test::ScanModelHarness;

// Notes the name of each signal it hears.
class Listener : public QObject {
  Q_OBJECT

 public:
  std::vector<QByteArray> heard;

 public slots:
  void note() { heard.push_back(sender()->metaObject()->method(senderSignalIndex()).name()); }
};

// A part's signal is the model's signal of the same name, once, and no
// other; every signal of the model but the page notice's comes from a part.
TEST(ScanModelPartsTest, EachPartSignalIsTheModelsSignalOfTheSameName) {
  ScanModelHarness h;
  ScanModel& m = *h.model;
  Listener listener;
  const QMetaMethod note = listener.metaObject()->method(listener.metaObject()->indexOfSlot("note()"));
  const QMetaObject* meta = m.metaObject();
  std::set<QByteArray> own;
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    if (meta->method(i).methodType() != QMetaMethod::Signal) continue;
    own.insert(meta->method(i).name());
    QObject::connect(&m, meta->method(i), &listener, note);
  }
  std::set<QByteArray> relayed{"pageNoticeChanged"};
  for (QObject* part : m.findChildren<QObject*>(Qt::FindDirectChildrenOnly)) {
    const QMetaObject* partMeta = part->metaObject();
    for (int i = partMeta->methodOffset(); i < partMeta->methodCount(); ++i) {
      const QMetaMethod signal = partMeta->method(i);
      if (signal.methodType() != QMetaMethod::Signal) continue;
      listener.heard.clear();
      ASSERT_TRUE(signal.invoke(part, Qt::DirectConnection)) << signal.name().constData();
      EXPECT_EQ(listener.heard, std::vector<QByteArray>{signal.name()}) << partMeta->className();
      relayed.insert(signal.name());
    }
  }
  EXPECT_EQ(relayed, own);
}

}  // namespace
}  // namespace bm

#include "ScanModelPartsTest.moc"
