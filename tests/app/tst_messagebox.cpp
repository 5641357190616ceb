// The boxes the user sees: Korean standard buttons, an icon that tells success from refusal,
// questions answered Yes or No (No the default and Escape's answer), and the setting that keeps the
// system's language instead.
#include "app/ClientLocale.h"
#include "base/Message.h"
#include "base/Settings.h"
#include "support/TestSupport.h"
#include "ui/MessageBoxUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

// Lets MessageAnswer travel as a test data column: question_data() stores it in its rows and
// question() fetches it back.
Q_DECLARE_METATYPE(keld::MessageAnswer)

class TestMessageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void realBox_data();
    void realBox();
    void question_data();
    void question();
    void locale_data();
    void locale();

private:
    struct Seen
    {
        QString caption;
        QString text;
        // No QMessageBox icon has the value -1, while NoIcon is 0, so a box that was never read
        // can't pass for one without an icon.
        int icon = -1;
        QStringList buttons;
        QString detail;
    };
    // Raises one box through the real handler and reads it while it is open.
    static Seen showAndRead(const std::function<void()>& raise);
};

// Qt Test calls this after each data row. Translators, default locale and message handler all
// belong to the whole process, so what one row installs would otherwise reach the next.
void TestMessageBox::cleanup()
{
    // findChildren() returns a list of its own, so deleting the translators inside the loop
    // doesn't disturb the iteration.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(QLocale::system());
    SetMessageHandler({});
}

// An open modal box runs its own event loop inside raise(), so the reading is done from a timer
// that fires in that loop. If no message box ever appears while raise() runs, the returned Seen
// keeps its defaults and its icon stays -1.
TestMessageBox::Seen TestMessageBox::showAndRead(const std::function<void()>& raise)
{
    Seen seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up yet; the timer repeats, so the next tick looks again 10 ms later.
        if (!box)
            return;
        poll.stop();
        // The texts are copied out here because the caller compares them after the box has closed.
        // The empty braces are the button list, filled by the loop below.
        seen = {box->windowTitle(), box->text(), int(box->icon()), {}, box->detailedText()};
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        // Closing the box ends its event loop and lets raise() return.
        box->accept();
    });
    // The timer has to run before raise() is called, since nothing after that call happens until
    // the box is closed.
    poll.start(10);
    InstallMessageBoxHandler();
    raise();
    return seen;
}

void TestMessageBox::realBox_data()
{
    QTest::addColumn<std::function<void()>>("raise");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("buttons");
    const QStringList ok{u"확인"_s};
    const QString done = u"접수 되었습니다. 잠시만 기다려 주세요."_s;
    // The row's function runs later, in realBox(), when this function's locals are gone; [=] gives
    // it its own copy of the text.
    QTest::newRow("something done: information")
        << std::function<void()>([=] { AppNotice(done); }) << ProgramName() << int(QMessageBox::Information)
        << QString() << ok;
    QTest::newRow("a refusal: warning")
        << std::function<void()>([] { AppMessage(u"아이디를 입력해 주세요."_s); }) << ProgramName()
        << int(QMessageBox::Warning) << QString() << ok;
    QTest::newRow("a connection diagnostic: no icon")
        << std::function<void()>([] { ShowMessage(u"SQLSTATE:08001"_s, u"진단 정보"_s, MessageIcon::None); })
        << u"진단 정보"_s << int(QMessageBox::NoIcon) << QString() << ok;
    // What the clerk needs in the box; the driver's words behind a button, for the operator.
    const QString driverText = u"SQLSTATE:01000, NativeError:0, 진단정보:Can't open lib 'SQL Server'"_s;
    // Setting a detail gives the box a second button, so this row expects two button texts where
    // the others expect one.
    QTest::newRow("a missing set-up: the driver's text behind the detail button")
        << std::function<void()>([=] {
               Message m;
               m.text = u"데이터베이스에 연결할 수 없습니다."_s;
               m.caption = ProgramName();
               m.icon = MessageIcon::Warning;
               m.detail = driverText;
               ShowMessage(m);
           })
        << ProgramName() << int(QMessageBox::Warning) << driverText
        << QStringList{u"확인"_s, u"자세한 정보 표시..."_s};
}

void TestMessageBox::realBox()
{
    QFETCH(std::function<void()>, raise);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QString, detail);
    QFETCH(QStringList, buttons);
    FreshSettings settings;
    // Stops the row here with a readable reason; without the translations the button comparisons
    // below would fail and not say why.
    QVERIFY2(InstallClientLocale(*qApp),
             "Qt's Korean translations are not installed (qt6-translations-l10n)");
    const Seen seen = showAndRead(raise);
    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.detail, detail);
#ifndef Q_OS_WIN // where Windows itself names the type
    // Qt's file dialog names a folder's type in Korean too (Qt's own file lacks it).
    QCOMPARE(QFileIconProvider().type(QFileInfo(QDir::tempPath())), u"폴더"_s);
#endif
}

void TestMessageBox::question_data()
{
    // One int holds either kind of value because they don't collide: QMessageBox::Yes is 0x4000
    // and No 0x10000, while Key_Escape is 0x01000000 and Key_Return 0x01000004.
    QTest::addColumn<int>("press"); // a button to click, or a key
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("예 clicked") << int(QMessageBox::Yes) << MessageAnswer::Yes;
    QTest::newRow("아니요 clicked") << int(QMessageBox::No) << MessageAnswer::No;
    QTest::newRow("Enter: the default") << int(Qt::Key_Return) << MessageAnswer::No;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << MessageAnswer::No;
}

void TestMessageBox::question()
{
    QFETCH(int, press);
    QFETCH(MessageAnswer, answer);
    FreshSettings settings;
    InstallClientLocale(*qApp);
    InstallMessageBoxHandler();
    QStringList buttons;
    int icon = -1;
    // Queued before AppQuestion() is called, so it fires once the box's event loop runs. Icon and
    // buttons are read before the answer, which closes the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // On failure this returns from the lambda alone; question() itself goes on to its own
        // comparisons.
        QVERIFY(box);
        icon = int(box->icon());
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        if (press == Qt::Key_Return || press == Qt::Key_Escape)
            QTest::keyClick(box, Qt::Key(press));
        else
            box->button(QMessageBox::StandardButton(press))->click();
    });
    QCOMPARE(AppQuestion(u"적립하시겠습니까?"_s), answer);
    QCOMPARE(icon, int(QMessageBox::Question));
    // Sorting makes the comparison independent of the order in which the box lists its buttons;
    // 아니요 sorts before 예.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"아니요(&N)"_s, u"예(&Y)"_s}));
}

void TestMessageBox::locale_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<bool>("korean");
    // An invalid QVariant stands for a setting that was never written; locale() then skips
    // SetSettingValue().
    QTest::newRow("no setting: Korean") << QVariant() << true;
    QTest::newRow("KoreanLocale=true") << QVariant(u"true"_s) << true;
    QTest::newRow("KoreanLocale=false: the system's") << QVariant(u"false"_s) << false;
}

void TestMessageBox::locale()
{
    QFETCH(QVariant, setting);
    QFETCH(bool, korean);
    FreshSettings settings;
    if (setting.isValid())
        SetSettingValue(QString::fromLatin1(kKoreanLocaleKey), setting);
    // The setting has to be written before this call, and the box built after it, so that the
    // button texts come from the locale just installed.
    InstallClientLocale(*qApp);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    if (korean) {
        QCOMPARE(QLocale().language(), QLocale::Korean);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), u"확인"_s);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"취소"_s);
    } else {
        // Button texts aren't compared here, as they depend on the language of the machine that
        // runs the test.
        QCOMPARE(QLocale(), QLocale::system());
    }
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
