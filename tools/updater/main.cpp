// Zrrn, the updater: started by the client without a command line, from the folder that
// holds "zrup.ini". Writes what it does to standard error and to "zrup.log" in that folder.
#include "ClerkMessage.h"
#include "Updater.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
#ifdef SIGPIPE
    // Whoever read the client's output may be gone: a closed standard error must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const auto app = keld::updater::MakeApplication(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    QFile logFile(QDir(folder).filePath(u"zrup.log"_s));
    logFile.open(QIODevice::Append | QIODevice::Text);
    const auto log = [&](const QString& text) {
        const QByteArray line =
            (QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + text + u'\n').toUtf8();
        if (logFile.isOpen()) {
            logFile.write(line);
            logFile.flush();
        }
        std::fputs(line.constData(), stderr);
    };
    const auto tell = [&](const QString& text) {
        log(u"message: "_s + QString(text).replace(u'\n', u' '));
        keld::updater::ShowClerkMessage(text);
    };
    return keld::updater::Run(folder, {log, tell});
}
