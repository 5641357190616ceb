// An edit with a limit keeps what fits of every input and tells the clerk when some did not fit:
// pasted, typed, or committed by an input method; a character of two UTF-16 units is never split.
#include "support/TestSupport.h"
#include "ui/EditLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTest>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

class TestEditLimit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cutIsTold_data()
    {
        QTest::addColumn<QString>("before"); // in the edit, the cursor at its end
        QTest::addColumn<QString>("how");    // paste, type or commit
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("told");
        QTest::newRow("paste that fits") << u"ab"_s << u"paste"_s << u"cde"_s << u"abcde"_s << false;
        QTest::newRow("paste past the limit") << u"ab"_s << u"paste"_s << u"cdefgh"_s << u"abcde"_s << true;
        QTest::newRow("paste into a full edit") << u"abcde"_s << u"paste"_s << u"f"_s << u"abcde"_s << true;
        QTest::newRow("paste whose cut falls inside a character")
            << u"abcd"_s << u"paste"_s << u"😀"_s << u"abcd"_s << true;
        QTest::newRow("keys past the limit: one box")
            << u"abc"_s << u"type"_s << u"defgh"_s << u"abcde"_s << true;
        QTest::newRow("input method's syllables past the limit")
            << u"ab"_s << u"commit"_s << u"가나다라"_s << u"ab가나다"_s << true;
        QTest::newRow("input method's syllables that fit")
            << u"ab"_s << u"commit"_s << u"가나"_s << u"ab가나"_s << false;
    }
    void cutIsTold()
    {
        QFETCH(QString, before);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QFETCH(bool, told);
        MessageRecorder messages;
        QLineEdit edit;
        LimitEdit(&edit, 5, u"메모"_s);
        edit.show();
        edit.setText(before);
        edit.setFocus();
        if (how == u"paste"_s) {
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        } else if (how == u"type"_s) {
            QTest::keyClicks(&edit, input);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(input);
            QApplication::sendEvent(&edit, &commit);
        }
        QTRY_COMPARE(edit.text(), kept);
        QTest::qWait(20); // the box comes once the input has been handled
        QCOMPARE(messages.texts(),
                 told ? QStringList{u"메모 칸에는 5자까지 들어갑니다. 넘는 부분은 넣지 않았습니다."_s}
                      : QStringList{});
    }

    void refusedCharacterIsNoCut()
    {
        // A validator's refusal is no length cut: nothing to tell.
        MessageRecorder messages;
        QLineEdit edit;
        LimitEdit(&edit, 5, u"결제 금액"_s);
        edit.setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), &edit));
        QTest::keyClicks(&edit, u"12a"_s);
        QTest::qWait(20);
        QCOMPARE(edit.text(), u"12"_s);
        QCOMPARE(messages.texts(), QStringList{});
    }
};

QTEST_MAIN(TestEditLimit)
#include "tst_editlimit.moc"
