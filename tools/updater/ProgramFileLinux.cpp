/*
 * Does the updater's work on files and processes with POSIX calls and /proc. A new program passes
 * through LinuxPrivateFile: CreateAt opens it under an unused name, Write fills it and brings it
 * to the disk, and TakePlaceOf renames it over the program; if it never gets that far, its
 * destructor removes it. Running programs are found by their entries in /proc, and a started one
 * is followed there by its process id.
 */
#include "ProgramFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace keld::updater {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A write may take fewer bytes than offered, so it goes on from where the last one stopped. An
// interrupted call is repeated; a write of 0 bytes counts as a failure, so the loop cannot spin.
bool writeAll(int fd, QByteArrayView bytes)
{
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= n;
    }
    return true;
}

// Maps the owner, group and other bits only; Qt's separate User bits add nothing. Read, write and
// execute for the owner with read for the group gives 0740.
mode_t mode(QFileDevice::Permissions p)
{
    mode_t m = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [bit, m2] : bits)
        if (p & bit)
            m |= m2;
    return m;
}

class LinuxPrivateFile final : public PrivateFile
{
public:
    LinuxPrivateFile(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    ~LinuxPrivateFile() override
    {
        // After the move the descriptor is closed and the file lives on under the program's name,
        // so nothing is left to undo.
        if (m_placed)
            return;
        ::close(m_fd);
        ::unlink(encoded(m_path).constData());
    }
    QString path() const override { return m_path; }
    bool Write(QByteArrayView bytes, QFileDevice::Permissions permissions) override
    {
        // The order matters: the file becomes executable only once it is complete, and the sync
        // comes last so that bytes and mode are on the disk before a rename makes it the program.
        // fchmod, unlike the mode given to open, is not cut by the umask.
        return writeAll(m_fd, bytes) && ::fchmod(m_fd, mode(permissions)) == 0 && ::fsync(m_fd) == 0;
    }
    bool TakePlaceOf(const QString& program) override
    {
        m_placed = MoveOver(m_path, program);
        if (m_placed)
            ::close(m_fd); // a file open for writing cannot be run
        return m_placed;
    }

private:
    int m_fd;
    QString m_path;
    bool m_placed = false;
};

class LinuxStartedProgram final : public StartedProgram
{
public:
    explicit LinuxStartedProgram(qint64 pid) : m_pid(pid) {}
    bool Running() override
    {
        // Not this updater's child (the start detaches it): a process that ended may stay a
        // zombie of whoever adopted it for a while.
        QFile stat(u"/proc/%1/stat"_s.arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The line reads "pid (name) state ...", and the name may itself hold spaces and brackets,
        // so the last bracket counts: in "812 (a) b) S 1" it is at 9 and the state S at 11. Z is a
        // zombie and X a dead process; both count as ended.
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
    }
    void End() override
    {
        ::kill(pid_t(m_pid), SIGKILL);
        // Up to 50 waits of 100 ms, about 5 seconds, and none once the process is gone.
        for (int i = 0; i < 50 && Running(); ++i)
            QThread::msleep(100);
    }

private:
    qint64 m_pid;
};

} // namespace

bool ProgramRunning(const QString& program)
{
    const QDir proc(u"/proc"_s);
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        // A link that may not be read, as for another user's process, comes back empty and matches
        // nothing. The kernel adds " (deleted)" to the target once the file was replaced, so a
        // process still running the old file does not match either.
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
    // Neither way overwrites an existing backup; with one there, this returns false. A hard link
    // shares its content with the program, so it keeps the old version only because the program is
    // replaced by a rename and not written in place.
    return ::link(encoded(program).constData(), encoded(backup).constData()) == 0 ||
           QFile::copy(program, backup);
}

bool MoveOver(const QString& from, const QString& to)
{
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

bool IsPlainFile(const QString& path)
{
    struct stat st
    {
    };
    // lstat looks at the link itself, where stat would judge its target.
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderWithoutLinks(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The canonical path has its links resolved and is empty for a folder that does not exist, so
    // either case makes the two differ.
    return QFileInfo(folder).canonicalFilePath() == folder;
}

PlainFile ReadPlainFile(const QString& path, qint64 maxSize)
{
    PlainFile out;
    // O_NOFOLLOW makes a link fail with ELOOP. O_NONBLOCK keeps the open of a named pipe from
    // waiting for a writer; the check of the file type then turns it away.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.status =
            errno == ELOOP || errno == ENOENT ? PlainFile::Status::NotPlain : PlainFile::Status::Unreadable;
        return out;
    }
    struct stat st
    {
    };
    // Asked of the open descriptor, so the answer is about the very file that is read. A program
    // that KeepBackup has hard-linked has two names and is refused too.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        out.status = PlainFile::Status::NotPlain;
        return out;
    }
    if (st.st_size <= maxSize) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // The file may grow after its size was asked, so the limit is checked again before
            // each append. Leaving here keeps the status at Unreadable.
            if (n < 0 || out.bytes.size() + n > maxSize)
                break;
            if (n == 0) {
                out.status = PlainFile::Status::Read;
                break;
            }
            out.bytes.append(buffer, n);
        }
    }
    ::close(fd);
    if (out.status != PlainFile::Status::Read)
        out.bytes.clear();
    return out;
}

std::unique_ptr<PrivateFile> PrivateFile::CreateAt(const QString& path, bool& taken)
{
    const int fd =
        ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a taken name is worth another try by Create; a missing folder or missing rights would
    // fail under any name.
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0)
        return nullptr;
    return std::make_unique<LinuxPrivateFile>(fd, path);
}

std::unique_ptr<StartedProgram> StartProgram(const QString& program, bool)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {}, QFileInfo(program).path(), &pid))
        return nullptr;
    return std::make_unique<LinuxStartedProgram>(pid);
}

} // namespace keld::updater
