#pragma once
// The application object: start-up (single instance, version gate) and the state of the run. The
// shop's fields and m_bSignedIn mirror the shop session, which the main window hands to its panes;
// m_nVersion and m_strUpdaterVersion are what the version query received; the brush and the line
// colour are the theme's.
#include "app/SingleInstance.h"
#include "app/VersionQuery.h"
#include "base/Clock.h"
#include "session/Session.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <memory>

class CKELDDlg;

class CKELDApp : public QApplication
{
    Q_OBJECT
public:
    CKELDApp(int& argc, char** argv);
    ~CKELDApp() override;

    // The start-up sequence. True only when the update branch ran (the caller then lets the event
    // loop end the process); false in every other case.
    bool InitInstance();
    // Start-up after the single-instance check: the version query, and with its answer the main
    // window, the update or the end. True when the update ran.
    bool RunVersionGate();
    int QueryVersion();
    QString GetUpdateServer() const;

    // The clock start-up sets; the system clock unless replaced (tests use a recorder).
    void SetClock(std::unique_ptr<keld::IClock> clock);
    keld::SingleInstance& Instance() { return *m_instance; }

    // Restores and raises the shown window titled "CKELDApp"; false when there is none.
    static bool RaiseMainWindow();

    // The shop session the main window hands to its panes.
    keld::Session& GetSession() { return m_session; }

    QBrush m_brushBack{QColor::fromRgb(keld::theme::kPaneBack)};
    QColor m_clrLine{QColor::fromRgb(keld::theme::kTopBarLine)};
    int m_nPartnerId = 0;
    int m_nPosX = 0;
    int m_nPosY = 0;
    int m_nGroupId = 0;
    int m_nMileage = 0;
    float m_fCardRate = 0;
    float m_fCashRate = 0;
    float m_fMileageRate = 0;
    float m_fRate4 = 0;
    char16_t m_szExtra1[64] = {};
    char16_t m_szExtra2[64] = {};
    char16_t m_szExtra3[64] = {};
    char16_t m_szExtra4[64] = {};
    char16_t m_szPhone[64] = {};
    char16_t m_szAddress[64] = {};
    int m_bSignedIn = 0;
    QString m_strUpdaterVersion;
    int m_nVersion = 0;

protected:
    // The two modal windows of the version gate; tests replace them. The main window opens also
    // while the database names another version that this PC holds back (update/UpdateState.h),
    // with m_strNotice, when set, shown over it once.
    virtual void RunMainWindow();
    virtual void RunUpdate(int version);
    QString m_strNotice;
    // The main window start-up built, completed, while the version query ran (a new one when
    // there is none).
    std::unique_ptr<CKELDDlg> TakeMainWindow();

private:
    int TakeVersion(const keld::VersionInfo& info);
    // Tells an updater that waits for this program that it came up (its main window is built).
    static void GiveCameUpSign();
    // Copies the session into the fields above.
    void MirrorSession();
    // The clock the version query sets: none when the "SyncClock" setting is off.
    keld::IClock* ClockToSync() const;

    keld::Session m_session;
    std::unique_ptr<CKELDDlg> m_pMainWindow; // built ahead of the version, shown only if it matches
    std::unique_ptr<keld::IClock> m_clock;
    keld::SingleInstance* m_instance = nullptr;
};

// The one application object.
CKELDApp* theApp();
