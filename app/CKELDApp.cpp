#include "app/CKELDApp.h"

#include "app/CKELDDlg.h"
#include "base/Message.h"
#include "base/Settings.h"
#include "res/Resources.h"
#include "update/CDlgUpdate.h"

#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

CKELDApp::CKELDApp(int& argc, char** argv)
    : QApplication(argc, argv), m_clock(std::make_unique<keld::SystemClock>()),
      m_instance(new keld::SingleInstance({}, this))
{
}

CKELDApp::~CKELDApp()
{
    keld::FinishPreparingResources();
}

CKELDApp* theApp()
{
    return qobject_cast<CKELDApp*>(QCoreApplication::instance());
}

void CKELDApp::SetClock(std::unique_ptr<keld::IClock> clock)
{
    m_clock = std::move(clock);
}

QString CKELDApp::GetUpdateServer() const
{
    return keld::SettingValue(u"UPDATE_SERVER"_s, u"127.0.0.1"_s).toString();
}

bool CKELDApp::RaiseMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() && !w->isMinimized())
            continue;
        if (w->windowTitle() != u"CKELDApp")
            continue;
        if (w->isMinimized())
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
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
    m_pMainWindow = std::make_unique<CKELDDlg>(nullptr, CKELDDlg::Build::AheadOfVersion);
    m_instance->Listen(&CKELDApp::RaiseMainWindow);

    const int version = TakeVersion(check.Result());
    const keld::StartBranch branch = keld::ChooseStartBranch(version);
    if (branch != keld::StartBranch::MainWindow)
        m_pMainWindow.reset();
    switch (branch) {
    case keld::StartBranch::Exit:
        keld::AppMessage(u"프로그램을 종료 합니다."_s);
        return false;
    case keld::StartBranch::Update:
        RunUpdate(version);
        return true;
    case keld::StartBranch::MainWindow:
        RunMainWindow();
        m_pMainWindow.reset();
        return false;
    }
    return false;
}

std::unique_ptr<CKELDDlg> CKELDApp::TakeMainWindow()
{
    if (!m_pMainWindow)
        return std::make_unique<CKELDDlg>();
    m_pMainWindow->CompleteBuild();
    return std::move(m_pMainWindow);
}

void CKELDApp::RunMainWindow()
{
    TakeMainWindow()->exec();
}

void CKELDApp::RunUpdate(int version)
{
    CDlgUpdate dialog;
    dialog.m_nTargetVersion = version;
    dialog.exec();
}
