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
    const QString running = QFileInfo(program).canonicalFilePath();
    QElapsedTimer waited;
    waited.start();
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
    const auto sig = update::ParseSignature(file.read(16 * 1024));
    if (!key || !sig) {
        log(u"the key or the signature is malformed"_s);
        return false;
    }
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

bool ReplaceAndStart(const QString& newFile, const QString& program, const Log& log)
{
    const QString backup = program + u".old"_s;
    QFile::remove(backup);
    // The old program stays under its name until the new one replaces it in one rename.
    if (!KeepBackup(program, backup)) {
        log(u"cannot keep the old program as %1"_s.arg(backup));
        return false;
    }
    QFile::setPermissions(newFile, QFile::permissions(program));
    if (!MoveOver(newFile, program)) {
        log(u"cannot move %1 to %2"_s.arg(newFile, program));
        return false;
    }
    log(u"replaced %1 (old one kept as %2)"_s.arg(program, backup));
    if (QProcess::startDetached(program, {}, QFileInfo(program).path())) {
        log(u"started %1"_s.arg(program));
        return true;
    }
    log(u"cannot start %1; putting the old program back"_s.arg(program));
    if (MoveOver(backup, program))
        QProcess::startDetached(program, {}, QFileInfo(program).path());
    return false;
}

int Run(const QString& folder, const Log& log, int waitMs)
{
    QFile ini(QDir(folder).filePath(u"zrup.ini"_s));
    if (!ini.open(QIODevice::ReadOnly)) {
        log(u"no zrup.ini in %1"_s.arg(folder));
        return 1;
    }
    const auto newFile = update::ParseHandOff(ini.read(64 * 1024));
    if (!newFile || !QFileInfo(*newFile).isFile()) {
        log(u"zrup.ini does not name a file"_s);
        return 1;
    }
    const auto program = FindProgram(*newFile);
    if (!program) {
        log(u"no single program beside %1"_s.arg(*newFile));
        return 1;
    }
    log(u"updating %1 from %2"_s.arg(*program, *newFile));
    if (!WaitForExit(*program, waitMs)) {
        log(u"%1 is still running"_s.arg(*program));
        return 1;
    }
    const auto settings = update::ReadUpdateSettings(QFileInfo(*program).completeBaseName());
    if (settings.verify && !CheckSignature(*newFile, settings.publicKey, log))
        return 1;
    return ReplaceAndStart(*newFile, *program, log) ? 0 : 1;
}

} // namespace keld::updater
