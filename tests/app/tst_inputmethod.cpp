// Hangul through an input method: the last syllable is composing (shown, not yet in the field's
// text) when the clerk presses Enter, Tab or Ctrl+Enter, clicks another field or clicks a row of
// the picker. The events are those ibus with its Hangul engine sends (seen under Xvfb): it commits
// the syllable before the key; on a click into another field Qt commits it for the old field and
// the engine's reset commits it once more, a moment later, into the field that has the focus then;
// after a pick the same late copy comes for a field whose text the pick replaced. The searches and
// the stored texts hold each syllable once, in its field; the keys stay where the clerk types.
#include "grid/ReportControl.h"
#include "order/OrderTemplate.h"
#include "pay/CChildPay.h"
#include "pay/PayTemplate.h"
#include "search/CAutoDong.h"
#include "support/WindowFixture.h"
#include "support/WindowKeys.h"
#include "ui/DialogTemplate.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kBujeon = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
                           "<item><title>부산 부산진구 부전동 503-15</title><localName_3>부전동</localName_3>"
                           "<lng>129.0625</lng><lat>35.1875</lat></item>"
                           "<item><title>부산 부산진구 부전동 168-1</title><localName_3>부전동</localName_3>"
                           "<lng>129.0626</lng><lat>35.1876</lat></item></result>";

// What the input method sends to the object with the focus.
void composing(const QString& syllable)
{
    QInputMethodEvent event(syllable, {{QInputMethodEvent::Cursor, int(syllable.size()), 1, {}}});
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &event);
}
void committed(const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &event);
}
// The engine's late copy after a reset: the composing syllable cleared, then committed.
void echoed(const QString& syllable)
{
    QInputMethodEvent cleared;
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &cleared);
    committed(syllable);
}

// Remembers the last composing syllable each field was told to show.
class PreeditWatch : public QObject
{
public:
    PreeditWatch() { qApp->installEventFilter(this); }
    ~PreeditWatch() override { qApp->removeEventFilter(this); }
    QHash<QObject*, QString> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod)
            shown[watched] = static_cast<QInputMethodEvent*>(event)->preeditString();
        return false;
    }
};

} // namespace

class TestInputMethod : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(kBujeon); }
    void cleanup() { m_fx.reset(); }

    // Enter, Tab and Ctrl+Enter come after the method committed: the search and the order hold
    // the syllable once.
    void keysAfterTheSyllable()
    {
        QWidget* order = open(kSectionOrder);
        field(order, order::kEditStart)->clear();
        field(order, order::kEditStart)->setFocus();
        type(u"부전"_s);
        composing(u"동"_s);
        committed(u"동"_s);
        PressKey(Qt::Key_Return);
        QTRY_COMPARE(m_fx->geo.requestLines().size(), 1);
        QVERIFY2(m_fx->geo.requestLines().first().contains(GeoTestServer::queryOf(u"부전동"_s)),
                 m_fx->geo.requestLines().first().constData());
        QTRY_VERIFY(pickerShows());
        PressKey(Qt::Key_Escape);

        field(order, order::kEditMemo)->setFocus();
        type(u"뒷"_s);
        composing(u"문"_s);
        committed(u"문"_s);
        PressKey(Qt::Key_Tab);
        QCOMPARE(field(order, order::kEditMemo)->text(), u"뒷문"_s);
        field(order, order::kEditMemo)->setFocus();
        field(order, order::kEditMemo)->end(false);
        composing(u"앞"_s);
        committed(u"앞"_s);
        PressKey(Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(m_fx->messages.texts(), QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s});
        QCOMPARE(
            RefDb::Psql(u"SELECT departure || '|' || memo FROM keld.orders ORDER BY order_no DESC LIMIT 1"_s),
            u"부전동|뒷문앞"_s);
    }

    // A click into another field: Qt commits the syllable for its field, the method's late copy
    // must not land in the field clicked.
    void clickIntoAnotherField()
    {
        QWidget* order = open(kSectionOrder);
        field(order, order::kEditMemo)->setFocus();
        type(u"뒷"_s);
        composing(u"문"_s);
        committed(u"문"_s); // Qt, as the focus leaves
        click(field(order, order::kEditPhone));
        QCOMPARE(QApplication::focusWidget(), field(order, order::kEditPhone));
        echoed(u"문"_s);
        QCOMPARE(field(order, order::kEditMemo)->text(), u"뒷문"_s);
        QCOMPARE(field(order, order::kEditPhone)->text(), u"051-808-1234"_s);
        // The same syllable typed again in the new field is the clerk's.
        composing(u"문"_s);
        committed(u"문"_s);
        QCOMPARE(field(order, order::kEditPhone)->text(), u"051-808-1234문"_s);
    }

    // A click on a picker row while a syllable composes: the pick replaces the field's text, the
    // syllable goes with it (the field shows it no more) and lands nowhere else; the keys go on in
    // the next field, in the window they were in.
    void clickOnThePicker_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("searched");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("next");
        QTest::addColumn<QString>("picked");
        QTest::newRow("order: destination") << int(kSectionOrder) << int(order::kEditDest) << u"부전"_s
                                            << int(order::kEditMemo) << u"부산 부산진구 부전동 503-15"_s;
        QTest::newRow("payment: customer lookup") << int(kSectionPay) << int(pay::kEditCustomer) << u"baek"_s
                                                  << int(pay::kEditAmount) << u"baeksw"_s;
    }
    void clickOnThePicker()
    {
        QFETCH(int, section);
        QFETCH(int, searched);
        QFETCH(QString, typed);
        QFETCH(int, next);
        QFETCH(QString, picked);
        QWidget* pane = open(section);
        QLineEdit* edit = field(pane, searched);
        edit->clear();
        edit->setFocus();
        type(typed);
        PressKey(Qt::Key_Return);
        QTRY_VERIFY(pickerShows());
        CAutoDong* picker = m_fx->ShownPicker();
        PreeditWatch watch;
        composing(u"동"_s);
        CReportControl* rows = picker->Report();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(0, 1)).center());
        QTRY_VERIFY(!picker->isVisible());
        QCOMPARE(edit->text(), picked);
        QCOMPARE(watch.shown.value(edit), QString()); // it shows the pick, no syllable in it
        QCOMPARE(QApplication::focusWidget(), field(pane, next));
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_fx->dlg.get()));
        echoed(u"동"_s);
        QCOMPARE(field(pane, next)->text(), QString());
        QCOMPARE(edit->text(), picked);
    }

private:
    QWidget* open(int section)
    {
        if (!m_fx->Open() || !m_fx->SignInAndShow(section))
            return nullptr;
        return m_fx->dlg->Pane(section);
    }
    static QLineEdit* field(QWidget* pane, int id) { return Control<QLineEdit>(pane, id); }
    // Syllables typed and committed one by one, as the method does while the clerk types on.
    static void type(const QString& text)
    {
        for (const QChar c : text) {
            composing(QString(c));
            committed(QString(c));
        }
    }
    void click(QWidget* widget)
    {
        QTest::mouseClick(m_fx->dlg->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(m_fx->dlg.get(), widget->rect().center()));
    }
    bool pickerShows() const { return m_fx->ShownPicker() != nullptr; }

    std::unique_ptr<WindowFixture> m_fx;
};

QTEST_MAIN(TestInputMethod)
#include "tst_inputmethod.moc"
