#include "Updater.h"

#include "ProgramFile.h"

#include "update/Download.h"
#include "update/ProductVersion.h"
#include "update/Signature.h"
#include "update/UpdateProtocol.h"
#include "update/UpdateSettings.h"
#include "update/UpdateState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace Qt::StringLiterals;

namespace keld::updater {

namespace {

// Removes a file that another program may let go of in a moment (on Windows a link to a file that
// is held open cannot be removed until it is closed).
bool removeSoon(const QString& path)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!QFileInfo(path).isFile() || QFile::remove(path))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Puts `from` over `to`, again for up to 30 s while something still holds `to` (a program that
// has just been ended, the system's error report, a virus scanner looking at a new program).
bool moveOverSoon(const QString& from, const QString& to)
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (MoveOver(from, to))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Waits for the sign of the new program while it, or another copy of it, runs.
bool cameUp(int version, StartedProgram& started, const QString& program, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (update::CameUp(version))
            return true;
        if (!started.Running() && !ProgramRunning(program))
            break;
        QThread::msleep(100);
    }
    return update::CameUp(version);
}

} // namespace

bool IsNewFileOf(const QString& newFile, const QString& program, const Log& log)
{
    const QString clean = QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(program)));
    const auto refuse = [&](const QString& why) {
        log(u"%1; %2 is not the new file of %3: nothing is changed"_s.arg(why, newFile, program));
        return false;
    };
    if (!QFileInfo(program).isAbsolute() || clean != program)
        return refuse(u"the program's path is not absolute and plain"_s);
    if (!update::SamePath(newFile, update::DownloadTargetPath(program)) ||
        QFileInfo(newFile).fileName().isEmpty() ||
        QFileInfo(newFile).absolutePath() != QFileInfo(program).absolutePath())
        return refuse(u"zrup.ini names another file"_s);
    if (!IsPlainFile(program) || !IsPlainFile(newFile))
        return refuse(u"not a plain file (a folder, a link or missing)"_s);
    if (!FolderWithoutLinks(program))
        return refuse(u"the program's folder is reached through a link"_s);
    return true;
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

bool CheckProgram(const QByteArray& bytes, const QByteArray& signature, int version, bool verify,
                  const QString& publicKey, const Log& log)
{
    const auto own = update::FileProductVersion(bytes);
    if (!update::OwnVersionAgrees(own, version)) {
        log(u"the program carries version %1, not %2"_s.arg(update::FormatProductVersion(*own)).arg(version));
        return false;
    }
    if (!verify) {
        log(u"signature not checked (UPDATE_VERIFY is off)"_s);
        return true;
    }
    const auto key = update::ParsePublicKey(publicKey.toLatin1());
    const auto sig = update::ParseSignature(signature);
    if (!key || !sig) {
        log(u"the key or the signature is malformed or missing"_s);
        return false;
    }
    // Signed for exactly what the client checked: a file signed for another version, however good
    // the signature, is not installed.
    if (sig->trustedComment != update::ExpectedComment(update::kKindProgram, version)) {
        log(u"the signature is not for program version %1: %2"_s.arg(version).arg(
            QString::fromUtf8(sig->trustedComment)));
        return false;
    }
    if (update::Verify(*key, *sig, bytes) != update::Verdict::Good) {
        log(u"the signature does not match the file"_s);
        return false;
    }
    log(u"signature good: %1"_s.arg(QString::fromUtf8(sig->trustedComment)));
    return true;
}

void Discard(const QString& newFile)
{
    update::RemoveWithSignature(newFile);
}

bool ReplaceAndStart(const QByteArray& bytes, const QString& newFile, const QString& program, int version,
                     const Report& report, const Waits& waits)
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
    // What becomes the program is what was checked: the bytes in memory, written into a file only
    // this updater writes; the new file is not read again.
    const std::unique_ptr<PrivateFile> copy = PrivateFile::Create(program);
    if (!copy || !copy->Write(bytes, QFile::permissions(program)))
        return notReplaced(u"cannot write the checked program beside %1"_s.arg(program));
    if (!CanReplace(program))
        return notReplaced(u"another program holds %1 open"_s.arg(program));
    QFile::remove(backup);
    // The old program stays under its name until the new one replaces it in one rename.
    if (!KeepBackup(program, backup))
        return notReplaced(u"cannot keep the old program as %1"_s.arg(backup));
    if (!copy->TakePlaceOf(program))
        return notReplaced(u"cannot move %1 to %2"_s.arg(copy->path(), program));
    Discard(newFile);
    report.log(u"replaced %1 with version %2 (old one kept as %3)"_s.arg(program).arg(version).arg(backup));

    update::ClearCameUp();
    const std::unique_ptr<StartedProgram> started = StartProgram(program, true);
    if (started) {
        report.log(u"started %1; waiting for it to come up"_s.arg(program));
        if (cameUp(version, *started, program, waits.comeUpMs)) {
            report.log(u"version %1 came up"_s.arg(version));
            if (!removeSoon(backup))
                report.log(u"cannot remove %1"_s.arg(backup));
            return true;
        }
        report.log(started->Running() ? u"no sign within %1 ms; ending it"_s.arg(waits.comeUpMs)
                                      : u"it ended without coming up"_s);
        started->End();
    } else {
        report.log(u"cannot start %1"_s.arg(program));
    }

    // Not up: the old program goes back whole, is remembered as the one to keep, and starts. It
    // tells the clerk over its own window, where the word cannot hide behind it; only when it
    // cannot be started is the word the updater's.
    const QString appName = QFileInfo(program).completeBaseName();
    if (!moveOverSoon(backup, program)) {
        update::RecordFailure(appName, version, true);
        report.log(u"cannot put %1 back; the old program is %2"_s.arg(program, backup));
        report.tell(msg::OldVersionKeptAs(backup));
        return false;
    }
    report.log(u"put the old program back; version %1 is remembered as failed"_s.arg(version));
    if (StartProgram(program, false)) {
        update::RecordFailure(appName, version, false);
        report.log(u"started the old program again; it tells the clerk"_s);
    } else {
        update::RecordFailure(appName, version, true);
        report.log(u"cannot start the old program"_s);
        report.tell(msg::NewVersionDidNotStart());
    }
    return false;
}

int Run(const QString& folder, const Report& report, const Waits& waits)
{
    const auto stop = [&](const QString& why, const QString& message) {
        report.log(why);
        report.tell(message);
        return 1;
    };
    // The hand-off is for this one run, whatever becomes of it (the new program reads it to give
    // its sign meanwhile).
    const auto handOff = update::ReadHandOff();
    const struct ClearAfterRun
    {
        std::optional<update::HandOff> handOff;
        ~ClearAfterRun() { update::ClearHandOff(handOff); }
    } clearAfterRun{handOff};
    QFile ini(QDir(folder).filePath(u"zrup.ini"_s));
    if (!ini.open(QIODevice::ReadOnly))
        return stop(u"no zrup.ini in %1"_s.arg(folder), msg::NothingToUpdate());
    const auto newFile = update::ParseHandOff(ini.read(64 * 1024));
    if (!newFile)
        return stop(u"zrup.ini does not name a file"_s, msg::NothingToUpdate());
    if (!handOff)
        return stop(u"no hand-off names the program and the version"_s, msg::NothingToUpdate());
    if (!IsNewFileOf(*newFile, handOff->program, report.log))
        return stop(u"refused %1"_s.arg(*newFile), msg::NotThisProgram());
    const QString program = handOff->program;
    report.log(u"updating %1 to version %2 from %3"_s.arg(program).arg(handOff->version).arg(*newFile));
    if (!WaitForExit(program, waits.exitMs)) {
        Discard(*newFile);
        return stop(u"%1 is still running"_s.arg(program), msg::ProgramStillRunning());
    }
    const auto settings = update::ReadUpdateSettings(QFileInfo(program).completeBaseName());
    // Read once: what is checked below is what becomes the program.
    const PlainFile read = ReadPlainFile(*newFile, update::kMaxFileSize);
    if (read.status == PlainFile::Status::NotPlain)
        return stop(u"%1 is no plain file of its own (a link, or a second name of a file elsewhere): "
                    u"nothing is changed"_s.arg(*newFile),
                    msg::NotThisProgram());
    const PlainFile signature = ReadPlainFile(update::SignaturePath(*newFile), update::kMaxSignatureSize);
    if (read.status != PlainFile::Status::Read ||
        !CheckProgram(read.bytes, signature.bytes, handOff->version, settings.verify, settings.publicKey,
                      report.log)) {
        Discard(*newFile);
        return stop(u"refused %1"_s.arg(*newFile), msg::NotVerified());
    }
    report.log(u"checked the %1 bytes read from %2"_s.arg(read.bytes.size()).arg(*newFile));
    return ReplaceAndStart(read.bytes, *newFile, program, handOff->version, report, waits) ? 0 : 1;
}

namespace msg {

QString NothingToUpdate()
{
    return u"업데이트할 파일을 찾지 못했습니다.\nKELD를 다시 실행하세요."_s;
}

QString NotThisProgram()
{
    return u"업데이트할 파일이 KELD 프로그램 폴더의 것이 아니어서 아무것도 바꾸지 않았습니다. 이전 버전은 "
           u"그대로 있습니다.\nKELD를 다시 실행하세요. 같은 일이 되풀이되면 본사에 알려 주세요."_s;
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

QString NewVersionDidNotStart()
{
    return u"새 버전이 제대로 시작되지 않아 이전 버전으로 되돌렸습니다.\nKELD를 다시 실행하면 이전 버전으로 "
           u"쓸 수 있습니다. 본사에 알려 주세요."_s;
}

QString OldVersionKeptAs(const QString& backup)
{
    return u"새 버전이 시작되지 않았고 이전 버전을 되돌리지 못했습니다.\n이전 버전은 %1 에 있습니다. "
           u"본사에 알려 주세요."_s.arg(QDir::toNativeSeparators(backup));
}

} // namespace msg

} // namespace keld::updater
