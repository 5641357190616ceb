#include "update/CDlgUpdate.h"

#include "base/Message.h"
#include "ui/ButtonKeys.h"
#include "update/Download.h"
#include "update/ProductVersion.h"
#include "update/UpdateMessages.h"
#include "update/UpdateProtocol.h"
#include "update/UpdateSettings.h"
#include "update/UpdateState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace keld;
using namespace keld::update;

const DialogTemplate& CDlgUpdate::Template()
{
    static const DialogTemplate tmpl{
        IDD,
        u"MS Shell Dlg"_s,
        8,
        {293, 28},
        u"프로그램 업그레이드 중입니다."_s,
        {{IDC_CANCEL, ControlKind::PushButton, u"취소"_s, {236, 7, 50, 14}, style::TabStop},
         {IDC_PROGRESS, ControlKind::Progress, {}, {7, 7, 216, 14}, 0}}};
    return tmpl;
}

CDlgUpdate::CDlgUpdate() : QDialog(nullptr), m_timer(this)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    BuildTemplate(Template(), this);
    setFixedSize(size());
    m_wndProgress = Control<QProgressBar>(this, IDC_PROGRESS);
    auto* cancel = Control<QPushButton>(this, IDC_CANCEL);
    // Button, Escape and the window's close box all end in reject(), so the check there covers
    // each of them.
    connect(cancel, &QPushButton::clicked, this, &CDlgUpdate::reject);
    NameButtonKey(cancel, QKeySequence(Qt::Key_Escape), u"취소"_s);
    m_timer.setObjectName(QString::number(IDT_UPDATE));
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &CDlgUpdate::OnTimer);
}

CDlgUpdate::~CDlgUpdate() = default;

void CDlgUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog is shown again; the flag keeps the sequence from
    // being scheduled twice.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
}

void CDlgUpdate::OnInitDialog()
{
    m_wndProgress->setRange(0, 100);
    m_wndProgress->setValue(0);
    m_timer.start();
}

void CDlgUpdate::reject()
{
    // Clicks still arrive during a download through its event loops. Closing here would end the
    // dialog while RunUpdate is still using it.
    if (m_bRunning)
        return;
    m_timer.stop();
    QDialog::reject();
}

void CDlgUpdate::OnTimer()
{
    // The timer repeats every 500 ms. Left running, it would fire inside the download's event
    // loops and start a second sequence within the first.
    m_timer.stop();
    m_bRunning = true;
    RunUpdate();
    m_bRunning = false;
    // The dialog closes as accepted whichever value RunUpdate returned.
    accept();
}

QString CDlgUpdate::ModuleFileName() const
{
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

bool CDlgUpdate::StartUpdater(const QString& path)
{
    // No handles are inherited: the updater outlives this process and whatever read its output.
    QProcess process;
    process.setProgram(path);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    // The updater runs from the cache folder; the libraries it loads (Qt's, the runtime's) lie
    // beside this program, which Windows searches only when PATH names it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program's folder goes in front of the old PATH, so its libraries are found before others
    // of the same name.
    environment.insert(u"PATH"_s, QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + u';' +
                                      environment.value(u"PATH"_s));
    process.setProcessEnvironment(environment);
#endif
    return process.startDetached();
}

bool CDlgUpdate::IsUpdaterCurrent(const QString& path) const
{
    const auto version = ReadProductVersion(path);
    return version && *version == m_strUpdaterVersion;
}

bool CDlgUpdate::DownloadFile(quint16 kind, const QString& path, int version)
{
    const UpdateSettings settings = ReadUpdateSettings();
    DownloadJob job;
    job.host = m_strUpdateServer;
    job.port = settings.port;
    job.kind = kind;
    job.version = version;
    job.path = path;
    job.verify = settings.verify;
    job.publicKey = settings.publicKey;
    job.stallMs = settings.stallSeconds * 1000;
    if (kind == kKindUpdater)
        job.permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (kind == kKindProgram)
        job.accept = [version](const QString& downloaded) {
            // A program that names its own version must be the version it is installed as.
            const auto own = FileProductVersionAt(downloaded);
            if (OwnVersionAgrees(own, version))
                return true;
            AppMessage(msg::VersionDisagrees(
                FormatProductVersion(*own),
                u"%1.%2.%3"_s.arg(version / 100).arg(version / 10 % 10).arg(version % 10)));
            return false;
        };
    DownloadHooks hooks;
    hooks.progress = [this](int percent) { m_wndProgress->setValue(percent); };
    hooks.pump = [] { QCoreApplication::processEvents(); };
    return update::DownloadFile(job, hooks);
}

int CDlgUpdate::RunUpdate()
{
    // Every try counts, whatever becomes of it, so that nothing can fetch one version without end.
    if (!RecordAttempt(m_nTargetVersion)) {
        AppMessage(msg::HandOffFailed());
        return 0;
    }
    const UpdateSettings settings = ReadUpdateSettings();
    // Unlike the Internet cache folder of Windows, a per-user cache folder may not exist yet.
    QDir().mkpath(settings.cacheDir);
    const QDir folder(settings.cacheDir);
    const QString updater = QDir::toNativeSeparators(folder.filePath(u"Zrrn.exe"_s));

    // The updater in the cache folder is run only while its kept signature still holds.
    const bool updaterReady =
        IsUpdaterCurrent(updater) &&
        (!settings.verify || HasGoodSignature(updater, settings.publicKey, kKindUpdater, 0));
    if (!updaterReady && !DownloadFile(kKindUpdater, updater, 0)) {
        AppMessage(msg::ServerUnreachableSequence());
        return 0;
    }

    const QString program = ModuleFileName();
    const QString target = DownloadTargetPath(program);
    if (!DownloadFile(kKindProgram, target, m_nTargetVersion)) {
        AppMessage(msg::ServerUnreachableSequence());
        return 0;
    }

    QFile ini(folder.filePath(u"zrup.ini"_s));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AppMessage(msg::HandOffFailed());
        return 0;
    }
    ini.write(HandOffContent(target));
    ini.close();
    // What zrup.ini cannot say: the program it replaces and the version checked.
    if (!WriteHandOff({program, m_nTargetVersion})) {
        ini.remove();
        AppMessage(msg::HandOffFailed());
        return 0;
    }

    // An updater that cannot start would leave the clerk with a program that vanished and no word.
    if (!StartUpdater(updater)) {
        // Nothing of the update is kept: the next start fetches the updater again.
        ini.remove();
        ClearHandOff();
        for (const QString& file : {target, updater})
            RemoveWithSignature(file);
        AppMessage(msg::UpdaterNotStarted());
        return 0;
    }
    return 1;
}
