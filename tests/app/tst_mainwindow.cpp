// The main window: section switching, the resize layout, its least and restored sizes, Escape and
// the top-bar buttons.
#include "app/CKELDDlg.h"
#include "app/MainLayout.h"
#include "app/Sections.h"
#include "login/CChildLogin.h"
#include "session/Session.h"
#include "support/TestSupport.h"
#include "ui/DialogTemplate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// A pane that counts its refreshes and holds an edit to type into.
class CountingPane : public SectionPane
{
public:
    explicit CountingPane(QWidget* parent) : SectionPane(parent), edit(new QLineEdit(this)) {}
    void OnSearch() override { ++searches; }
    int searches = 0;
    QLineEdit* edit;
};

// The main window with test panes for the mileage and order sections only.
class TestDlg : public CKELDDlg
{
public:
    explicit TestDlg(Session& session) : CKELDDlg(session) {}
    int created = 0;

protected:
    SectionPane* CreatePane(int section) override
    {
        if (section != kSectionMileage && section != kSectionOrder)
            return nullptr;
        ++created;
        return new CountingPane(this);
    }
};

CountingPane* pane(const CKELDDlg& dlg, int section)
{
    return static_cast<CountingPane*>(dlg.Pane(section));
}

QList<int> shownSectionButtons(const CKELDDlg& dlg)
{
    QList<int> shown;
    for (int id : {1000, 1001, 1002, 1003})
        if (Control(&dlg, id)->isVisibleTo(&dlg))
            shown << id;
    return shown;
}

const QList<int> kAllButtons{1000, 1001, 1002, 1003};

Shop signedInShop()
{
    Shop shop;
    shop.nPartnerId = 1001;
    shop.nGroupId = 10;
    shop.strPhone = u"0518081234"_s;
    return shop;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void loginPanePlace_data();
    void loginPanePlace();
    void restoreRect_data();
    void restoreRect();
    void leastSizeFromEveryPane();
    void windowFollowsLayout();
    void logoBeforeSignInKeepsLogin();
    void switchingSections();
    void sectionWithoutPaneLeavesHome();
    void paneReachesItsHost();
    void escapeKeepsWindowOpen_data();
    void escapeKeepsWindowOpen();
    void startState();
    void maximiseButtonToggles();
    void closeButtonEndsDialog();

private:
    void signIn() { m_session->SignIn(signedInShop()); }

    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<Session> m_session;
};

void TestMainWindow::init()
{
    m_settings = std::make_unique<FreshSettings>();
    m_messages = std::make_unique<MessageRecorder>();
    m_session = std::make_unique<Session>();
}

void TestMainWindow::cleanup()
{
    QCOMPARE(m_messages->texts(), QStringList{});
    m_messages.reset();
    m_settings.reset();
}

void TestMainWindow::layout_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QList<QRect>>("sections");
    QTest::addColumn<QRect>("paneArea");
    QTest::addColumn<QList<QRect>>("topButtons"); // 3, 4, 2
    QTest::addColumn<QPoint>("version");
    QTest::newRow("1100 x 630") << QSize(1100, 630)
                                << QList<QRect>{{100, 130, 400, 200},
                                                {600, 130, 400, 200},
                                                {100, 380, 400, 200},
                                                {600, 380, 400, 200}}
                                << QRect(2, 82, 1096, 546)
                                << QList<QRect>{{884, 0, 62, 44}, {956, 0, 62, 44}, {1028, 0, 67, 44}}
                                << QPoint(956, 60);
    // Parts of eleven that do not come out even are cut, never rounded up.
    QTest::newRow("1919 x 1079") << QSize(1919, 1079)
                                 << QList<QRect>{{174, 170, 696, 360},
                                                 {1044, 170, 696, 360},
                                                 {174, 620, 696, 360},
                                                 {1044, 620, 696, 360}}
                                 << QRect(2, 82, 1915, 995)
                                 << QList<QRect>{{1703, 0, 62, 44}, {1775, 0, 62, 44}, {1847, 0, 67, 44}}
                                 << QPoint(1775, 60);
}

void TestMainWindow::layout()
{
    QFETCH(QSize, client);
    QFETCH(QList<QRect>, sections);
    QFETCH(QRect, paneArea);
    QFETCH(QList<QRect>, topButtons);
    QFETCH(QPoint, version);
    const MainLayout l = ComputeMainLayout(client, QSize(62, 44));
    QCOMPARE(QList<QRect>(l.sections.begin(), l.sections.end()), sections);
    QCOMPARE(l.paneArea, paneArea);
    QCOMPARE((QList<QRect>{l.minimize, l.maximize, l.close}), topButtons);
    QCOMPARE(l.version, version);
}

void TestMainWindow::loginPanePlace_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("pane");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("1100 x 630") << QSize(1100, 630) << QSize(465, 315) << QRect(317, 198, 465, 315);
    QTest::newRow("first placing, template size")
        << QSize(1000, 586) << QSize(562, 380) << QRect(219, 144, 465, 315);
    // Halves of negative room are rounded towards zero.
    QTest::newRow("client narrower than the pane")
        << QSize(400, 300) << QSize(465, 315) << QRect(-32, 34, 465, 315);
}

void TestMainWindow::loginPanePlace()
{
    QFETCH(QSize, client);
    QFETCH(QSize, pane);
    QFETCH(QRect, placed);
    QCOMPARE(LoginPaneRect(client, pane), placed);
}

void TestMainWindow::restoreRect_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("restored");
    QTest::newRow("four fifths, centred")
        << QRect(0, 0, 1920, 1040) << QSize(800, 700) << QRect(192, 104, 1536, 832);
    QTest::newRow("at least the least size")
        << QRect(0, 0, 1280, 770) << QSize(830, 680) << QRect(128, 45, 1024, 680);
    QTest::newRow("never beyond the screen")
        << QRect(0, 30, 1024, 570) << QSize(830, 680) << QRect(97, 30, 830, 570);
    QTest::newRow("a second screen's area")
        << QRect(1920, 0, 1000, 1000) << QSize(100, 100) << QRect(2020, 100, 800, 800);
}

void TestMainWindow::restoreRect()
{
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    QFETCH(QRect, restored);
    QCOMPARE(RestoreRect(available, minimum), restored);
}

void TestMainWindow::leastSizeFromEveryPane()
{
    // Every section that has a pane names its template, so a new pane counts in the least size.
    for (const SectionInfo& s : Sections())
        QVERIFY2(!s.create || s.layout, qPrintable(s.caption));
    const QSize area = MinimumPaneArea();
    for (const SectionInfo& s : Sections()) {
        if (!s.layout)
            continue;
        const QSize need = TemplateMinimumSize(s.layout());
        QVERIFY(need.isValid());
        QVERIFY(area.width() >= need.width() && area.height() >= need.height());
    }
    // Around the pane area: 2 pixels at the sides and below, the top bar above; the login pane
    // fits too.
    QCOMPARE(MinimumClientSize(QSize(900, 600)), QSize(904, 684));
    QCOMPARE(MinimumClientSize(QSize(100, 100)), QSize(465, 397));

    TestDlg dlg(*m_session);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QCOMPARE(dlg.minimumSize(), MinimumClientSize(area).boundedTo(screen));
}

void TestMainWindow::windowFollowsLayout()
{
    signIn();
    TestDlg dlg(*m_session);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.ShowSection(kSectionOrder);
    dlg.setWindowState(Qt::WindowNoState);
    dlg.setMinimumSize(0, 0); // the layout at any size, here below the panes' least size
    dlg.resize(1100, 630);
    QTRY_COMPARE(dlg.size(), QSize(1100, 630));

    QCOMPARE(Control(&dlg, 1000)->geometry(), QRect(100, 130, 400, 200));
    QCOMPARE(Control(&dlg, 1003)->geometry(), QRect(600, 380, 400, 200));
    QCOMPARE(Control(&dlg, 1007)->geometry(), QRect(2, 82, 1096, 546));
    const auto* scroll = dlg.findChild<QScrollArea*>();
    QCOMPARE(scroll->geometry(), QRect(2, 82, 1096, 546));
    // The pane starts at the area's corner and fills it, but never gets smaller than the panes'
    // least size: 546 pixels are too few in height, so it scrolls.
    CountingPane* order = pane(dlg, kSectionOrder);
    QCOMPARE(order->mapTo(&dlg, QPoint(0, 0)), QPoint(2, 82));
    QVERIFY(MinimumPaneArea().height() > 546);
    QCOMPARE(order->height(), MinimumPaneArea().height());
    QCOMPARE(order->width(), scroll->viewport()->width());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QCOMPARE(Control(&dlg, 3)->geometry(), QRect(884, 0, 62, 44));
    QCOMPARE(Control(&dlg, 2)->geometry(), QRect(1028, 0, 67, 44));
    QCOMPARE(Control(&dlg, 1049)->pos(), QPoint(956, 60));
}

void TestMainWindow::logoBeforeSignInKeepsLogin()
{
    TestDlg dlg(*m_session);
    QTest::mouseClick(Control<QPushButton>(&dlg, 1004), Qt::LeftButton);
    QCOMPARE(dlg.Section(), kSectionHome);
    QVERIFY(dlg.LoginPane()->isVisibleTo(&dlg));
    QCOMPARE(shownSectionButtons(dlg), QList<int>{});

    signIn();
    dlg.LoginPane()->hide();
    QTest::mouseClick(Control<QPushButton>(&dlg, 1004), Qt::LeftButton);
    QCOMPARE(shownSectionButtons(dlg), kAllButtons);
}

void TestMainWindow::switchingSections()
{
    signIn();
    TestDlg dlg(*m_session);
    dlg.LoginPane()->hide();
    dlg.ShowSection(kSectionHome);

    QTest::mouseClick(Control<QPushButton>(&dlg, kSectionMileage), Qt::LeftButton);
    CountingPane* mileage = pane(dlg, kSectionMileage);
    QVERIFY(mileage);
    QCOMPARE(SectionHost(mileage), static_cast<ISectionHost*>(&dlg));
    QCOMPARE(mileage->window(), &dlg);
    QVERIFY(mileage->isVisibleTo(&dlg));
    QCOMPARE(mileage->searches, 1);
    QCOMPARE(dlg.SectionCaption(), u"마일리지"_s);
    QCOMPARE(shownSectionButtons(dlg), QList<int>{});

    // The section already shown: the same pane again, refreshed.
    dlg.ShowSection(kSectionMileage);
    QCOMPARE(pane(dlg, kSectionMileage), mileage);
    QVERIFY(mileage->isVisibleTo(&dlg));
    QCOMPARE(mileage->searches, 2);

    dlg.ShowSection(kSectionOrder);
    QVERIFY(!mileage->isVisibleTo(&dlg));
    QVERIFY(pane(dlg, kSectionOrder)->isVisibleTo(&dlg));
    QCOMPARE(dlg.SectionCaption(), u"대리접수"_s);

    // Back and forth: created once each, refreshed on every switch.
    dlg.ShowSection(kSectionMileage);
    QCOMPARE(dlg.created, 2);
    QCOMPARE(mileage->searches, 3);
    QCOMPARE(pane(dlg, kSectionOrder)->searches, 1);

    QTest::mouseClick(Control<QPushButton>(&dlg, 1004), Qt::LeftButton);
    QCOMPARE(dlg.Section(), kSectionHome);
    QVERIFY(!mileage->isVisibleTo(&dlg));
    QCOMPARE(dlg.SectionCaption(), QString());
    QCOMPARE(shownSectionButtons(dlg), kAllButtons);
    QVERIFY(!dlg.LoginPane()->isVisibleTo(&dlg));
}

void TestMainWindow::sectionWithoutPaneLeavesHome()
{
    // Every section of the table has its pane now; the test window leaves the history without one.
    // From a section with a pane, a section without one changes nothing.
    TestDlg dlg(*m_session);
    dlg.ShowSection(kSectionOrder);
    dlg.ShowSection(kSectionHistory);
    QCOMPARE(dlg.Section(), kSectionOrder);
    QVERIFY(pane(dlg, kSectionOrder)->isVisibleTo(&dlg));
    QCOMPARE(dlg.SectionCaption(), u"대리접수"_s);
}

void TestMainWindow::paneReachesItsHost()
{
    TestDlg dlg(*m_session);
    dlg.ShowSection(kSectionOrder);
    CountingPane* order = pane(dlg, kSectionOrder);
    ISectionHost* host = SectionHost(order);
    QCOMPARE(host, static_cast<ISectionHost*>(&dlg));
    QCOMPARE(SectionHost(order->edit), static_cast<ISectionHost*>(&dlg));
    // The session the window was given is the one its panes work for.
    QCOMPARE(&host->GetSession(), m_session.get());
    signIn();
    QCOMPARE(HostShop(order->edit), signedInShop());
    host->ShowSection(kSectionMileage);
    QCOMPARE(dlg.Section(), kSectionMileage);
    QVERIFY(!order->isVisibleTo(&dlg));
}

void TestMainWindow::escapeKeepsWindowOpen_data()
{
    QTest::addColumn<int>("focus"); // 0: the window itself, 1013: the login ID edit, 1002: a pane's edit
    QTest::newRow("section buttons shown") << 0;
    QTest::newRow("in the login pane") << 1013;
    QTest::newRow("in a section pane") << 1002;
}

void TestMainWindow::escapeKeepsWindowOpen()
{
    QFETCH(int, focus);
    TestDlg dlg(*m_session);
    QWidget* target = &dlg;
    if (focus == 0) {
        signIn();
        dlg.LoginPane()->hide();
        dlg.ShowSection(kSectionHome);
    } else if (focus == 1013) {
        target = Control(dlg.LoginPane(), 1013);
    } else {
        dlg.ShowSection(kSectionOrder);
        target = pane(dlg, kSectionOrder)->edit;
    }
    dlg.setResult(-1);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), -1);
}

void TestMainWindow::startState()
{
    TestDlg dlg(*m_session);
    QCOMPARE(dlg.windowTitle(), u"CKELDApp"_s);
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dlg.windowState() & Qt::WindowMaximized);
    QCOMPARE(Control<QLabel>(&dlg, 1049)->text(), u"Ver 1. 06"_s);
    QCOMPARE(dlg.Section(), kSectionHome);
    QCOMPARE(shownSectionButtons(dlg), QList<int>{});
    QCOMPARE(dlg.LoginPane()->size(), kLoginPaneSize);

    // Timer 10001 hands the focus to the login pane, that is its ID edit.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTRY_COMPARE(QApplication::focusWidget(), Control(dlg.LoginPane(), 1013));
}

void TestMainWindow::maximiseButtonToggles()
{
    TestDlg dlg(*m_session);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QRect screen = dlg.screen()->availableGeometry();
    QTRY_COMPARE(dlg.geometry(), screen);

    // Restore gives four fifths of the screen, or the least size when that is more, however the
    // window was started.
    QTest::mouseClick(Control<QPushButton>(&dlg, 4), Qt::LeftButton);
    QVERIFY(!dlg.isMaximized());
    QTRY_COMPARE(dlg.geometry(), RestoreRect(screen, dlg.minimumSize()));
    QVERIFY(dlg.width() >= dlg.minimumWidth() && dlg.height() >= dlg.minimumHeight());
    QTest::mouseClick(Control<QPushButton>(&dlg, 4), Qt::LeftButton);
    QVERIFY(dlg.isMaximized());
    QTRY_COMPARE(dlg.geometry(), screen);

    // Covering the screen without the maximised state (a window manager that keeps it to
    // itself): the button restores all the same.
    dlg.setWindowState(Qt::WindowNoState);
    dlg.setGeometry(screen);
    QTRY_COMPARE(dlg.geometry(), screen);
    QTest::mouseClick(Control<QPushButton>(&dlg, 4), Qt::LeftButton);
    QTRY_COMPARE(dlg.geometry(), RestoreRect(screen, dlg.minimumSize()));
    QTest::mouseClick(Control<QPushButton>(&dlg, 4), Qt::LeftButton);
    QVERIFY(dlg.isMaximized());
    QTRY_COMPARE(dlg.geometry(), screen);
    // The layout followed: the close button sits at the right edge.
    QCOMPARE(Control(&dlg, 2)->geometry().right(), screen.width() - 6);
}

void TestMainWindow::closeButtonEndsDialog()
{
    TestDlg dlg(*m_session);
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(Control<QPushButton>(&dlg, 2), Qt::LeftButton); });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
