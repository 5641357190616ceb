/*
 * Finds running programs through /proc and replaces files by link and rename, which change names
 * and leave the content of an open file alone.
 */
#include "ProgramFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace keld::updater {

bool ProgramRunning(const QString& program)
{
    const QDir proc(u"/proc"_s);
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        // A link that cannot be read gives an empty target, which equals no absolute path.
        if (QFileInfo(proc.filePath(pid + u"/exe"_s)).symLinkTarget() == program)
            return true;
    }
    return false;
}

bool CanReplace(const QString&)
{
    return true; // a rename replaces a file whoever has it open
}

bool KeepBackup(const QString& program, const QString& backup)
{
    // Neither call overwrites an existing backup, so the caller removes an old one first.
    return ::link(QFile::encodeName(program).constData(), QFile::encodeName(backup).constData()) == 0 ||
           QFile::copy(program, backup);
}

bool MoveOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace keld::updater
