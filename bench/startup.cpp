// Start-up time: from process start to the login pane shown, for the client's own start-up
// (bench_startup_client) next to a minimal Qt program that makes the same version call and shows
// one dialog with one Korean label in the client's font (bench_startup_minimal). Both run offscreen
// against the reference database, paired in rounds (each round starts both, taking turns to go
// first); the last line is the median of the rounds' ratios. Where the page cache may be dropped
// (root on Linux), a few runs of each start cold too.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "RoundRatio.h"

namespace {

constexpr int kWarmUp = 3;
constexpr int kRuns = 25;
constexpr int kColdRuns = 5;

// Milliseconds until the program printed "shown"; negative when it failed.
double runOnce(const QString& program, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(program, {});
    QByteArray out;
    double shownMs = -1;
    while (p.waitForReadyRead(30000)) {
        out += p.readAllStandardOutput();
        if (out.contains("shown\n")) {
            shownMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return shownMs;
}

void report(const char* name, const std::vector<double>& v)
{
    std::printf("%-8s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu runs)\n", name, Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), v.size());
}

// Writes back dirty pages and drops the page cache; false (with the reason) where that is refused.
bool dropPageCache(QString* reason)
{
    QProcess::execute(QStringLiteral("sync"), {});
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!drop.open(QIODevice::WriteOnly) || drop.write("3\n") != 2 || !drop.flush()) {
        *reason = drop.errorString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString connection = qEnvironmentVariable("KELD_BENCH_CONNECTION");
    if (connection.isEmpty()) {
        std::fprintf(stderr, "KELD_BENCH_CONNECTION is not set\n");
        return 2;
    }
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString client = bin.filePath(QStringLiteral("bench_startup_client"));
    const QString minimal = bin.filePath(QStringLiteral("bench_startup_minimal"));

    // The client's settings: the reference database, the clock left alone.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("instance"));
    QDir(home.path()).mkpath(QStringLiteral("run"));
    {
        QSettings settings(home.filePath(QStringLiteral("config/CKELDApp/bench_startup_client.conf")),
                           QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("SETTING"));
        settings.setValue(QStringLiteral("DB_CONNECTION"), connection);
        settings.setValue(QStringLiteral("SyncClock"), false);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("KELD_INSTANCE_DIR"), home.filePath(QStringLiteral("instance")));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    for (int i = 0; i < kWarmUp; ++i)
        if (runOnce(client, env) < 0 || runOnce(minimal, env) < 0)
            return 1;
    std::vector<double> clientMs, minimalMs, ratios;
    for (int i = 0; i < kRuns; ++i) {
        // Alternate which side goes first, so both see the same machine load.
        const bool clientFirst = i % 2 == 0;
        const double a = runOnce(clientFirst ? client : minimal, env);
        const double b = runOnce(clientFirst ? minimal : client, env);
        if (a < 0 || b < 0)
            return 1;
        clientMs.push_back(clientFirst ? a : b);
        minimalMs.push_back(clientFirst ? b : a);
        ratios.push_back(clientMs.back() / minimalMs.back());
    }
    std::vector<double> coldClientMs, coldMinimalMs;
    QString reason;
    for (int i = 0; i < kColdRuns; ++i) {
        for (const bool isClient : {true, false}) {
            if (!dropPageCache(&reason))
                break;
            const double ms = runOnce(isClient ? client : minimal, env);
            if (ms < 0)
                return 1;
            (isClient ? coldClientMs : coldMinimalMs).push_back(ms);
        }
    }
    report("client", clientMs);
    report("minimal", minimalMs);
    if (coldMinimalMs.size() == kColdRuns) {
        std::printf("after dropping the page cache before each run:\n");
        report("client", coldClientMs);
        report("minimal", coldMinimalMs);
    } else {
        std::printf("cold starts not measured: the page cache cannot be dropped here (%s)\n",
                    qPrintable(reason));
    }
    PrintRoundRatio(ratios);
    return 0;
}
