// Every control of every pane takes the mouse: a click at its centre, sent to the window the way
// the window system sends it, reaches that control (it takes the focus or does what it does), and
// every date field opens its calendar from its arrow. A control that another one covers, or that
// lies outside its pane, fails here by name.
#include "login/CChildLogin.h"
#include "search/CAutoDong.h"
#include "support/WindowFixture.h"
#include "ui/DialogTemplate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWindow>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kOneAddress = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>"
                               "<item><title>부산광역시 부산진구 부전동 168-1</title>"
                               "<localName_3>부전동</localName_3><lng>129.0625</lng><lat>35.1875</lat>"
                               "</item></result>";

// Whether w is a control the clerk works with (and not a part of another one: the line inside a
// date field, the header of a list).
bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w);
}

QList<QWidget*> controlsOf(QWidget* root)
{
    QList<QWidget*> found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!isControl(w) || w->isWindow() || !w->isVisibleTo(root->window()) || !w->isEnabled())
            continue;
        bool part = false;
        for (QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget())
            part = part || isControl(up);
        if (!part)
            found << w;
    }
    return found;
}

QString nameOf(const QWidget* w)
{
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    return u"%1 %2%3"_s.arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                            text.isEmpty() ? QString() : u" \"%1\""_s.arg(text));
}

// The arrow of a date field with a calendar, where the field itself hit-tests it.
QPoint dateArrow(QDateEdit* edit)
{
    QStyleOptionComboBox option;
    option.initFrom(edit);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    return edit->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit)
        .center();
}

// Records the widget each mouse press goes to, as the application picks it for the window's click.
class PressWatch : public QObject
{
public:
    PressWatch() { qApp->installEventFilter(this); }
    ~PressWatch() override { qApp->removeEventFilter(this); }
    QWidget* first = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && !first && watched->isWidgetType())
            first = static_cast<QWidget*>(watched);
        return false;
    }
};

} // namespace

class TestEveryControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_fx = std::make_unique<WindowFixture>(kOneAddress); }
    void cleanup() { m_fx.reset(); }

    void clickEveryControl_data()
    {
        QTest::addColumn<int>("section"); // 0: the sign-in, before anyone signed in
        QTest::addColumn<QSize>("size");  // empty: the least the window lets itself be made
        const std::pair<const char*, int> screens[]{{"sign-in", 0},
                                                    {"home", kSectionHome},
                                                    {"orders", kSectionOrder},
                                                    {"payment", kSectionPay},
                                                    {"mileage", kSectionMileage},
                                                    {"coupons", kSectionCoupon},
                                                    {"history", kSectionHistory}};
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080), QSize()})
            for (auto [name, section] : screens)
                QTest::addRow("%s %s", name,
                              size.isEmpty() ? "least"
                                             : qPrintable(u"%1x%2"_s.arg(size.width()).arg(size.height())))
                    << section << size;
    }
    void clickEveryControl()
    {
        QFETCH(int, section);
        QFETCH(QSize, size);
        if (const QScreen* screen = QGuiApplication::primaryScreen();
            QGuiApplication::platformName() != u"offscreen"_s && screen) {
            const QSize available = screen->availableGeometry().size();
            if (available.width() < size.width() || available.height() < size.height())
                QSKIP("the screen is smaller than the window");
        }
        QVERIFY(m_fx->Open(size));
        m_dlg = m_fx->dlg.get();
        m_size = size.isEmpty() ? m_dlg->minimumSize() : size;
        if (size.isEmpty()) {
            m_dlg->setWindowState(Qt::WindowNoState);
            m_dlg->setGeometry(QRect(QPoint(0, 0), m_size));
            QTRY_COMPARE(m_dlg->size(), m_size);
        }
        QWidget* root = m_dlg->LoginPane();
        if (section != 0) {
            QVERIFY(m_fx->SignInAndShow(section));
            root = section == kSectionHome ? static_cast<QWidget*>(m_dlg) : m_dlg->Pane(section);
        }

        QStringList missed;
        int clicked = 0;
        for (QWidget* control : controlsOf(root)) {
            if (!control->isVisible() || !control->isEnabled())
                continue; // an earlier click hid or disabled it
            const QString fault = click(control, control->rect().center());
            if (!fault.isEmpty())
                missed << u"%1: %2"_s.arg(nameOf(control), fault);
            ++clicked;
            settle(section);
            if (auto* date = qobject_cast<QDateEdit*>(control); date && date->calendarPopup()) {
                if (const QString calendar = openCalendar(date); !calendar.isEmpty())
                    missed << u"%1: %2"_s.arg(nameOf(control), calendar);
                settle(section);
            }
        }
        QVERIFY2(clicked > 0, "no control to click");
        QVERIFY2(missed.isEmpty(), qPrintable(u"\n  "_s + missed.join(u"\n  "_s)));
    }

private:
    // Clicks control at pos (its own coordinates) through the window; what went wrong, or empty.
    QString click(QWidget* control, QPoint pos)
    {
        if (auto* scroll = m_dlg->findChild<QScrollArea*>();
            scroll && scroll->widget()->isAncestorOf(control))
            scroll->ensureWidgetVisible(control, 0, 0);
        const QPoint inWindow = control->mapTo(m_dlg, pos);
        if (!m_dlg->rect().contains(inWindow))
            return u"its centre lies outside the window"_s;
        auto* button = qobject_cast<QAbstractButton*>(control);
        std::unique_ptr<QSignalSpy> clicks;
        if (button)
            clicks = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
        PressWatch watch;
        QTest::mouseClick(m_dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
        QWidget* hit = watch.first;
        if (hit != control && !control->isAncestorOf(hit))
            return u"the click went to %1"_s.arg(hit ? nameOf(hit) : u"nothing"_s);
        if (button) {
            if (clicks->isEmpty())
                return u"no click signal"_s;
            return {};
        }
        // A list that drops down from the control takes the focus with it.
        QWidget* focus = QApplication::focusWidget();
        const QWidget* dropped = nullptr;
        if (const auto* combo = qobject_cast<const QComboBox*>(control))
            dropped = combo->view();
        const auto within = [focus](const QWidget* w) { return w && (w == focus || w->isAncestorOf(focus)); };
        if (!within(control) && !within(dropped))
            return u"the focus is in %1"_s.arg(focus ? nameOf(focus) : u"nothing"_s);
        return {};
    }

    QString openCalendar(QDateEdit* date)
    {
        const QPoint inWindow = date->mapTo(m_dlg, dateArrow(date));
        PressWatch watch;
        QTest::mouseClick(m_dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
        if (watch.first != date)
            return u"its arrow: the click went to %1"_s.arg(watch.first ? nameOf(watch.first) : u"nothing"_s);
        const QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !popup->isAncestorOf(date->calendarWidget()))
            return u"its arrow opens no calendar"_s;
        return {};
    }

    // Puts the window back as the row had it: popups, pickers and the window state the clicks left.
    void settle(int section)
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (CAutoDong* picker : m_dlg->findChildren<CAutoDong*>())
            picker->hide();
        if (!m_dlg->isVisible() || m_dlg->isMinimized() || m_dlg->windowState() != Qt::WindowNoState) {
            m_dlg->setWindowState(Qt::WindowNoState);
            m_dlg->show();
        }
        if (m_dlg->geometry() != QRect(QPoint(0, 0), m_size))
            m_dlg->setGeometry(QRect(QPoint(0, 0), m_size));
        if (section != 0 && m_dlg->Section() != section)
            m_dlg->ShowSection(section);
        m_dlg->activateWindow();
        if (!QTest::qWaitForWindowActive(m_dlg))
            qWarning("the window did not become active again");
        m_fx->messages.clear();
    }

    std::unique_ptr<WindowFixture> m_fx;
    CKELDDlg* m_dlg = nullptr;
    QSize m_size;
};

QTEST_MAIN(TestEveryControl)
#include "tst_everycontrol.moc"
