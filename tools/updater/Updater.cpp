/*
 * Carries one update from the hand-off file to the started new program. Run finds the new file and
 * the program it replaces, waits for the program to exit, checks the signature if the settings ask
 * for it, and only then lets ReplaceAndStart change anything. That order matters: until the final
 * rename the old program is untouched, and afterwards its backup is the only way back. A run that
 * stops logs the reason and gives the clerk one message.
 */
#include "Updater.h"

#include "ProgramFile.h"

#include "update/Download.h"
#include "update/Signature.h"
#include "update/UpdateProtocol.h"
#include "update/UpdateSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using namespace Qt::StringLiterals;

namespace keld::updater {

std::optional<QString> FindProgram(const QString& newFile)
{
    const QFileInfo info(newFile);
    const QString name = info.fileName();
    // The filter is only a first sieve: it ignores case and would treat wildcard characters in the
    // name as such. The loop then compares exactly, so for KEL it keeps KELD and drops kelx.
    const QStringList candidates = info.dir().entryList({name + u'?'}, QDir::Files);
    QStringList matches;
    for (const QString& c : candidates)
        if (c.size() == name.size() + 1 && c.startsWith(name))
            matches << c;
    if (matches.size() != 1)
        return std::nullopt;
    return info.dir().absoluteFilePath(matches.front());
}

bool WaitForExit(const QString& program, int timeoutMs)
{
    // ProgramRunning compares with the path the system reports for a process, so links in the path
    // must be resolved first.
    const QString running = QFileInfo(program).canonicalFilePath();
    QElapsedTimer waited;
    waited.start();
    // Looks before it sleeps, so a program already gone costs no wait.
    while (ProgramRunning(running)) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

bool CheckSignature(const QString& newFile, const QString& publicKey, const Log& log)
{
    QFile file(update::SignaturePath(newFile));
    if (!file.open(QIODevice::ReadOnly)) {
        log(u"no signature beside %1"_s.arg(newFile));
        return false;
    }
    const auto key = update::ParsePublicKey(publicKey.toLatin1());
    // The read is bounded, so an oversized file is never loaded whole.
    const auto sig = update::ParseSignature(file.read(16 * 1024));
    if (!key || !sig) {
        log(u"the key or the signature is malformed"_s);
        return false;
    }
    // VerifyFile is not told which kind of file is expected, so a signature made with the same key
    // for another kind has to be refused here.
    const auto signedFor = update::ParseTrustedComment(sig->trustedComment);
    if (!signedFor || signedFor->kind != update::kKindProgram) {
        log(u"the signature is not for a program file: %1"_s.arg(QString::fromUtf8(sig->trustedComment)));
        return false;
    }
    if (update::VerifyFile(*key, *sig, newFile) != update::Verdict::Good) {
        log(u"the signature of %1 does not match"_s.arg(newFile));
        return false;
    }
    log(u"signature good: %1"_s.arg(QString::fromUtf8(sig->trustedComment)));
    return true;
}

namespace {
// Removes a file that another program may let go of in a moment (on Windows a link to a file that
// is held open cannot be removed until it is closed).
bool removeSoon(const QString& path)
{
    // 50 tries 100 ms apart: gives up after about 5 seconds.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // A missing file counts as removed, so this may be called before a backup exists.
        if (!QFileInfo(path).isFile() || QFile::remove(path))
            return true;
        QThread::msleep(100);
    }
    return false;
}
} // namespace

void Discard(const QString& newFile)
{
    QFile::remove(newFile);
    QFile::remove(update::SignaturePath(newFile));
}

// Failures up to the rename go through notReplaced, which cleans up; after it, a failure has to
// bring the backup back.
bool ReplaceAndStart(const QString& newFile, const QString& program, const Report& report)
{
    const QString backup = program + u".old"_s;
    // The program was not touched: nothing of the update stays.
    const auto notReplaced = [&](const QString& why) {
        report.log(why);
        if (!removeSoon(backup))
            report.log(u"cannot remove %1"_s.arg(backup));
        Discard(newFile);
        report.tell(msg::NotReplaced());
        return false;
    };
    if (!CanReplace(program))
        return notReplaced(u"another program holds %1 open"_s.arg(program));
    // A backup left by an earlier run would make KeepBackup fail, as it does not overwrite.
    QFile::remove(backup);
    // The old program stays under its name until the new one replaces it in one rename.
    if (!KeepBackup(program, backup))
        return notReplaced(u"cannot keep the old program as %1"_s.arg(backup));
    // The rename keeps the new file's own permissions. Without the old program's execute bit it
    // could not be started on Linux.
    QFile::setPermissions(newFile, QFile::permissions(program));
    if (!MoveOver(newFile, program))
        return notReplaced(u"cannot move %1 to %2"_s.arg(newFile, program));
    QFile::remove(update::SignaturePath(newFile)); // it signed the file now in place
    report.log(u"replaced %1 (old one kept as %2)"_s.arg(program, backup));
    // True means that the process was launched, not that it keeps running. Its working directory
    // is the program's folder.
    if (QProcess::startDetached(program, {}, QFileInfo(program).path())) {
        report.log(u"started %1"_s.arg(program));
        QFile::remove(backup);
        return true;
    }
    report.log(u"cannot start %1; putting the old program back"_s.arg(program));
    // This one rename restores the old program and also disposes of both the new file and the
    // backup name.
    if (MoveOver(backup, program)) {
        report.tell(msg::NewVersionDidNotStart());
    } else {
        // The backup is now the only copy of the old program, so it stays and the clerk is told
        // its path.
        report.log(u"cannot put %1 back; the old program is %2"_s.arg(program, backup));
        report.tell(msg::OldVersionKeptAs(backup));
    }
    return false;
}

int Run(const QString& folder, const Report& report, int waitMs)
{
    const auto stop = [&](const QString& why, const QString& message) {
        report.log(why);
        report.tell(message);
        return 1;
    };
    QFile ini(QDir(folder).filePath(u"zrup.ini"_s));
    if (!ini.open(QIODevice::ReadOnly))
        return stop(u"no zrup.ini in %1"_s.arg(folder), msg::NothingToUpdate());
    const auto newFile = update::ParseHandOff(ini.read(64 * 1024));
    // Also refuses a name that is missing on disk or is a folder.
    if (!newFile || !QFileInfo(*newFile).isFile())
        return stop(u"zrup.ini does not name a file"_s, msg::NothingToUpdate());
    const auto program = FindProgram(*newFile);
    if (!program)
        return stop(u"no single program beside %1"_s.arg(*newFile), msg::NothingToUpdate());
    report.log(u"updating %1 from %2"_s.arg(*program, *newFile));
    // From here on a stop also discards the new file and its signature.
    if (!WaitForExit(*program, waitMs)) {
        Discard(*newFile);
        return stop(u"%1 is still running"_s.arg(*program), msg::ProgramStillRunning());
    }
    // The settings go by the program's name without its last suffix: Client.exe gives Client, KELD
    // stays KELD.
    const auto settings = update::ReadUpdateSettings(QFileInfo(*program).completeBaseName());
    // CheckSignature has logged its own reason, so only the clerk's message is added.
    if (settings.verify && !CheckSignature(*newFile, settings.publicKey, report.log)) {
        Discard(*newFile);
        report.tell(msg::NotVerified());
        return 1;
    }
    return ReplaceAndStart(*newFile, *program, report) ? 0 : 1;
}

namespace msg {

QString NothingToUpdate()
{
    return u"업데이트할 파일을 찾지 못했습니다.\nKELD를 다시 실행하세요."_s;
}

QString ProgramStillRunning()
{
    return u"KELD가 끝나지 않아 업데이트하지 못했습니다. 이전 버전은 그대로 있습니다.\n"
           u"KELD 창을 모두 닫은 뒤 KELD를 다시 실행하세요."_s;
}

QString NotVerified()
{
    return u"받은 파일이 올바른 업데이트 파일이 아니어서 업데이트하지 않았습니다. 이전 버전은 그대로 "
           u"있습니다.\nKELD를 다시 실행하세요. 같은 일이 되풀이되면 본사에 알려 주세요."_s;
}

// Tells the clerk that the old version is unchanged, so it fits only before the rename has
// succeeded.
QString NotReplaced()
{
    return u"프로그램 파일을 바꾸지 못해 업데이트하지 않았습니다. 이전 버전은 그대로 있습니다.\n"
           u"KELD 파일을 쓰는 프로그램(백신 검사 등)이 끝난 뒤, 또는 디스크 공간을 확보한 뒤 KELD를 "
           u"다시 실행하세요."_s;
}

// Says that the old version is back, so it may be told only after the backup was moved into place.
QString NewVersionDidNotStart()
{
    return u"새 버전이 시작되지 않아 이전 버전으로 되돌렸습니다.\n본사에 알려 주세요."_s;
}

QString OldVersionKeptAs(const QString& backup)
{
    return u"새 버전이 시작되지 않았고 이전 버전을 되돌리지 못했습니다.\n이전 버전은 %1 에 있습니다. "
           u"본사에 알려 주세요."_s.arg(QDir::toNativeSeparators(backup));
}

} // namespace msg

} // namespace keld::updater
