#include "app/CKELDApp.h"

#include "app/CKELDDlg.h"
#include "app/Message.h"
#include "app/Settings.h"
#include "app/VersionQuery.h"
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
    const keld::VersionInfo info = keld::QueryVersion(keld::SyncClockEnabled() ? m_clock.get() : nullptr);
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
    m_instance->Listen(&CKELDApp::RaiseMainWindow);
    // Pictures and fonts load while the database answers the version query.
    keld::PrepareResources();

    const int version = QueryVersion();
    switch (keld::ChooseStartBranch(version)) {
    case keld::StartBranch::Exit:
        keld::AppMessage(u"프로그램을 종료 합니다."_s);
        return false;
    case keld::StartBranch::Update:
        RunUpdate(version);
        // A posted QEvent::Quit does not end the event loop in Qt 6; a queued quit() does.
        QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
        return true;
    case keld::StartBranch::MainWindow:
        RunMainWindow();
        return false;
    }
    return false;
}

void CKELDApp::RunMainWindow()
{
    CKELDDlg window;
    window.exec();
}

void CKELDApp::RunUpdate(int version)
{
    CDlgUpdate dialog;
    dialog.m_nTargetVersion = version;
    dialog.exec();
}
