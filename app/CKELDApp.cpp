/*
 * Takes the program from launch to its end: InitInstance() admits one instance, then
 * RunVersionGate() starts the version query, builds the main window unseen and picks a branch by
 * the answer. The window waits in m_pMainWindow until a branch destroys it or TakeMainWindow()
 * completes it and moves it out. The main window runs its own event loop through exec(), so only
 * the update branch reports true and queues a quit. Apart from this, MirrorSession() copies the
 * shop session into plain fields at each change.
 */
#include "app/CKELDApp.h"

#include "app/CKELDDlg.h"
#include "base/Message.h"
#include "base/Settings.h"
#include "res/Resources.h"
#include "update/CDlgUpdate.h"
#include "update/UpdateMessages.h"
#include "update/UpdateState.h"

#include <QDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

using namespace Qt::StringLiterals;

CKELDApp::CKELDApp(int& argc, char** argv)
    : QApplication(argc, argv), m_clock(std::make_unique<keld::SystemClock>()),
      m_instance(new keld::SingleInstance({}, this))
{
    connect(&m_session, &keld::Session::Changed, this, &CKELDApp::MirrorSession);
}

CKELDApp::~CKELDApp()
{
    // The destructor also runs when InitInstance() stopped before PrepareResources(), as in a
    // second instance.
    keld::FinishPreparingResources();
}

CKELDApp* theApp()
{
    // Null when there is no application object or it is of another class.
    return qobject_cast<CKELDApp*>(QCoreApplication::instance());
}

namespace {
template <size_t N> void copyText(char16_t (&field)[N], const QString& text)
{
    // At most N - 1 units are copied: a 64-unit field keeps the first 63 of a 70-unit text and
    // ends in a zero. Filling the rest wipes what a longer earlier text left behind.
    const qsizetype n = std::min<qsizetype>(text.size(), N - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, field);
    std::fill(field + n, field + N, u'\0');
}
} // namespace

void CKELDApp::MirrorSession()
{
    const keld::Shop& shop = m_session.GetShop();
    m_nPartnerId = shop.nPartnerId;
    m_nPosX = shop.nPosX;
    m_nPosY = shop.nPosY;
    m_nGroupId = shop.nGroupId;
    m_nMileage = shop.nMileage;
    m_fCardRate = shop.fCardRate;
    m_fCashRate = shop.fCashRate;
    m_fMileageRate = shop.fMileageRate;
    m_fRate4 = shop.fRate4;
    copyText(m_szExtra1, shop.strExtra1);
    copyText(m_szExtra2, shop.strExtra2);
    copyText(m_szExtra3, shop.strExtra3);
    copyText(m_szExtra4, shop.strExtra4);
    copyText(m_szPhone, shop.strPhone);
    copyText(m_szAddress, shop.strAddress);
    m_bSignedIn = m_session.IsSignedIn() ? 1 : 0;
}

void CKELDApp::SetClock(std::unique_ptr<keld::IClock> clock)
{
    // The former clock is destroyed here, while ClockToSync() hands out a bare pointer to it:
    // replace it only when no version check still uses it.
    m_clock = std::move(clock);
}

QString CKELDApp::GetUpdateServer() const
{
    return keld::SettingValue(u"UPDATE_SERVER"_s, u"127.0.0.1"_s).toString();
}

bool CKELDApp::RaiseMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A main window still waiting for the version already bears the title but is not shown;
        // skipping it keeps a second start from opening it early.
        if (!w->isVisible() && !w->isMinimized())
            continue;
        if (w->windowTitle() != u"CKELDApp")
            continue;
        if (w->isMinimized())
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        // An open dialog blocks the main window, so the dialog is raised instead. With none open,
        // the active modal widget is the main window itself, as it runs through exec().
        QWidget* popup = QApplication::activeModalWidget();
        if (!popup || popup->window() != popup)
            popup = w;
        popup->show();
        popup->raise();
        popup->activateWindow();
        return true;
    }
    return false;
}

int CKELDApp::QueryVersion()
{
    return TakeVersion(keld::VersionCheck(ClockToSync()).Result());
}

keld::IClock* CKELDApp::ClockToSync() const
{
    return keld::SyncClockEnabled() ? m_clock.get() : nullptr;
}

int CKELDApp::TakeVersion(const keld::VersionInfo& info)
{
    // Stored before any branch is taken, because RunUpdate() reads m_strUpdaterVersion.
    m_nVersion = info.version;
    m_strUpdaterVersion = info.updaterVersion;
    return m_nVersion;
}

bool CKELDApp::InitInstance()
{
    if (!m_instance->Acquire()) {
        if (!m_instance->AskFirstToRaise())
            keld::AppMessage(u"가맹점 관리 APP가 실행중입니다. 강제 종료 해주세요."_s);
        return false;
    }
    if (!RunVersionGate())
        return false;
    // The update ran: a posted QEvent::Quit does not end the event loop in Qt 6; a queued quit() does.
    QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}

bool CKELDApp::RunVersionGate()
{
    // While the database answers the version query, the main window is built but not shown;
    // the database's boxes, the remembered sign-in and the window itself wait for the answer.
    keld::PrepareResources();
    keld::VersionCheck check(ClockToSync());
    m_pMainWindow = std::make_unique<CKELDDlg>(m_session, CKELDDlg::Build::AheadOfVersion);
    m_instance->Listen(&CKELDApp::RaiseMainWindow);
    // Sent before the answer is awaited, so a waiting updater hears of it even if the branch turns
    // out to be Exit.
    GiveCameUpSign();

    const keld::VersionInfo info = check.Result();
    const int version = TakeVersion(info);
    const keld::StartBranch branch = keld::ChooseStartBranch(version);
    switch (branch) {
    case keld::StartBranch::Exit:
        m_pMainWindow.reset();
        // A PC without its database set-up has just been told what is missing: one box is enough.
        if (!info.setupMissing)
            keld::AppMessage(u"프로그램을 종료 합니다."_s);
        return false;
    case keld::StartBranch::Update: {
        const keld::update::HoldBack hold = keld::update::HoldBackUpdate(version);
        if (hold == keld::update::HoldBack::None) {
            m_pMainWindow.reset();
            RunUpdate(version);
            return true;
        }
        // This PC keeps its own version for now: the counter works on, and the clerk hears why once.
        if (keld::update::TellOnce(version))
            m_strNotice = keld::update::msg::RunsOwnVersion(keld::VersionLabel(version),
                                                            keld::VersionLabel(keld::kOwnVersion),
                                                            hold == keld::update::HoldBack::Failed);
        // Goes on as if no update were due; m_strNotice, when set, waits for RunMainWindow().
        break;
    }
    case keld::StartBranch::MainWindow:
        keld::update::ForgetUpdates();
        break;
    }
    RunMainWindow();
    // Does nothing after TakeMainWindow() has moved the window out; it matters when a replaced
    // RunMainWindow() left it here.
    m_pMainWindow.reset();
    return false;
}

void CKELDApp::GiveCameUpSign()
{
    keld::update::GiveCameUpSign(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                                 keld::kOwnVersion);
}

std::unique_ptr<CKELDDlg> CKELDApp::TakeMainWindow()
{
    // The label shows the version that runs, also when the database names another one.
    if (!m_pMainWindow)
        return std::make_unique<CKELDDlg>(m_session, CKELDDlg::Build::Whole, keld::kOwnVersion);
    m_pMainWindow->CompleteBuild(keld::kOwnVersion);
    return std::move(m_pMainWindow);
}

void CKELDApp::RunMainWindow()
{
    const std::unique_ptr<CKELDDlg> window = TakeMainWindow();
    // The zero timer fires once exec() runs its event loop, so the box comes up over the window.
    // Emptying m_strNotice keeps it from being shown twice.
    if (!m_strNotice.isEmpty())
        QTimer::singleShot(0, window.get(),
                           [text = std::exchange(m_strNotice, {})] { keld::AppMessage(text); });
    window->exec();
}

void CKELDApp::RunUpdate(int version)
{
    CDlgUpdate dialog;
    // The dialog needs these fields before exec(). Its result is not looked at: the program ends
    // after the update dialog either way.
    dialog.m_nTargetVersion = version;
    dialog.m_strUpdaterVersion = m_strUpdaterVersion;
    dialog.m_strUpdateServer = GetUpdateServer();
    dialog.exec();
}
