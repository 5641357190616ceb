#pragma once
// The update dialog: half a second after it opens it fetches the updater (unless the one in the
// cache folder is current and, with checking on, still carries its good signature), fetches the new
// program file beside the running program (each download counted; a file that carries another
// version of its own than the one to install is dropped), writes "zrup.ini" and the hand-off
// (update/UpdateState.h), starts the updater and closes. An updater that cannot be started is told
// to the clerk, and nothing of the update stays.
#include "ui/DialogTemplate.h"

#include <QDialog>
#include <QTimer>

class QProgressBar;

class CDlgUpdate : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        IDD = 147,
        IDC_PROGRESS = 1048,
        IDC_CANCEL = 2, // the dialog's cancel button (Windows' IDCANCEL)
        IDT_UPDATE = 100
    };
    static const keld::DialogTemplate& Template();

    CDlgUpdate();
    ~CDlgUpdate() override;

    // The update sequence: 1 when the updater was started, 0 otherwise.
    int RunUpdate();
    // Whether the file carries the product version the database expects, character for character.
    bool IsUpdaterCurrent(const QString& path) const;
    // One download into path; shows its own messages.
    bool DownloadFile(quint16 kind, const QString& path, int version);

    QProgressBar* m_wndProgress = nullptr;
    // What start-up hands over: the version to fetch, the version the updater must carry (as the
    // database names it) and the update server's address.
    int m_nTargetVersion = 0;
    QString m_strUpdaterVersion;
    QString m_strUpdateServer = QStringLiteral("127.0.0.1");

protected:
    void showEvent(QShowEvent* event) override;
    // Cancel ends the dialog only before the sequence starts; during it the sequence runs to its end.
    void reject() override;

    // The running program's full path.
    virtual QString ModuleFileName() const;
    // Starts the updater as a detached process without a command line; false when it could not be
    // started.
    virtual bool StartUpdater(const QString& path);

private:
    void OnInitDialog();
    void OnTimer();

    QTimer m_timer;
    bool m_bInitialised = false;
    bool m_bRunning = false;
};
