// The wait cursor and the boxes: a box takes every wait cursor away while it shows and puts them
// back for the rest of the wait; a wait that starts and ends inside the box leaves it as it was.
#include "base/Message.h"
#include "support/TestSupport.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QTest>
#include <optional>

using namespace keld;
using namespace keld::test;

namespace {
// How many override cursors are set (Qt keeps a stack of them).
int cursorsSet()
{
    int n = 0;
    QList<QCursor> popped;
    for (; QGuiApplication::overrideCursor(); ++n) {
        popped.prepend(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
    }
    for (const QCursor& c : popped)
        QGuiApplication::setOverrideCursor(c);
    return n;
}
} // namespace

class TestWaitCursor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxesShowWithoutIt_data()
    {
        QTest::addColumn<int>("waits");      // wait cursors set when the box comes
        QTest::addColumn<bool>("waitInBox"); // a wait that runs while the box shows
        QTest::newRow("one wait") << 1 << false;
        QTest::newRow("nested waits") << 2 << false;
        QTest::newRow("no wait") << 0 << false;
        QTest::newRow("a wait inside the box") << 1 << true;
    }
    void boxesShowWithoutIt()
    {
        QFETCH(int, waits);
        QFETCH(bool, waitInBox);
        QList<int> atBox;
        SetMessageHandler([&](const Message&) {
            atBox << cursorsSet();
            if (waitInBox) {
                WaitCursor inside; // a timer's work inside the box's own event loop
                atBox << cursorsSet();
            }
            atBox << cursorsSet();
            return MessageAnswer::Ok;
        });
        {
            std::optional<WaitCursor> outer[2];
            for (int i = 0; i < waits; ++i)
                outer[i].emplace();
            AppMessage(QStringLiteral("box"));
            QCOMPARE(cursorsSet(), waits); // back for the rest of the wait
        }
        QCOMPARE(cursorsSet(), 0);
        QCOMPARE(atBox, (waitInBox ? QList<int>{0, 1, 0} : QList<int>{0, 0}));
        SetMessageHandler({});
    }
};

QTEST_MAIN(TestWaitCursor)
#include "tst_waitcursor.moc"
