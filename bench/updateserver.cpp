// A normal client's download of a 50 MB program file through DownloadFile (checking off) from this
// build's update server on loopback, against the same download from a baseline server (another
// build's keld-update-server, named as the first argument; by default this build's again, which
// shows how far two runs of the same server differ). Rounds alternate the two and their order; the
// last line is the median of the per-round ratios of the times, this server's over the baseline's.
// The lines before it show the same beside a crowd of 900 idle connections from 63 other addresses
// that both servers hold (and serve the client beside), and this server's download while idle
// connections hold all 16 places of the client's own address (which only this server makes room
// for). The crowds run in this process, so the machine's work for them is beside the client's.
#include "Flood.h"
#include "update/Download.h"
#include "update/UpdateProtocol.h"

#include "RoundRatio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

using namespace keld::update;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kFileSize = 50'000'000;
constexpr int kRounds = 41;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_updateserver: %s\n", what);
    std::exit(1);
}

class Server
{
public:
    Server(const QString& program, const QString& root)
    {
        m_process.start(program, {u"--root"_s, root, u"--listen"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s});
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(10000))
            fail("an update server does not start");
        const QByteArray first = m_process.readLine().trimmed();
        m_port = quint16(first.mid(first.lastIndexOf(':') + 1).toUInt());
        if (!m_port)
            fail("an update server does not say where it listens");
        // Its log is not read: let it go.
        m_process.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_process.readAllStandardOutput(); });
    }
    ~Server()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

qint64 download(quint16 port, const QString& path)
{
    DownloadJob job;
    job.host = u"127.0.0.1"_s;
    job.port = port;
    job.kind = kKindProgram;
    job.version = 107;
    job.path = path;
    job.verify = false;
    DownloadHooks hooks;
    hooks.pump = [] { QCoreApplication::processEvents(); };
    QFile::remove(path);
    QElapsedTimer t;
    t.start();
    if (!DownloadFile(job, hooks))
        fail("a download failed");
    return t.nsecsElapsed();
}

double mbPerSecond(double ns)
{
    return double(kFileSize) / 1e6 / (ns / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString thisServer = QStringLiteral(KELD_UPDATE_SERVER_PATH);
    const QString baseline = argc > 1 ? QString::fromLocal8Bit(argv[1]) : thisServer;
    if (!QFile::exists(baseline))
        fail("the baseline server does not exist");
    AllowManyOpenFiles();

    QTemporaryDir root;
    QTemporaryDir work;
    QDir().mkpath(root.filePath(u"program"_s));
    {
        QByteArray bytes(kFileSize, Qt::Uninitialized);
        QRandomGenerator gen(107);
        gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QFile f(root.filePath(u"program/107"_s));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            fail("cannot write the program file");
    }
    const QString target = work.filePath(u"KEL"_s);

    // Rounds alternate the two servers and their order; each side's time and the per-round ratio.
    struct Sides
    {
        std::vector<double> mine, theirs, ratios;
    };
    const auto compare = [&](quint16 a, quint16 b, int rounds) {
        Sides out;
        download(a, target); // both warm, the file in the page cache
        download(b, target);
        for (int round = 0; round < rounds; ++round) {
            double ta = 0, tb = 0;
            if (round % 2 == 0) {
                ta = double(download(a, target));
                tb = double(download(b, target));
            } else {
                tb = double(download(b, target));
                ta = double(download(a, target));
            }
            out.mine.push_back(ta);
            out.theirs.push_back(tb);
            out.ratios.push_back(ta / tb);
        }
        return out;
    };
    const auto idleFrom = [](int connections, int addresses, const QString& first) {
        FloodPlan plan;
        plan.connections = connections;
        plan.from = ConsecutiveAddresses(QHostAddress(first), addresses);
        return plan;
    };
    const auto waitFor = [](const Flood& flood, int count) {
        if (!flood.WaitUntilConnected(count, 60000))
            fail("a flood does not get its places");
    };

    Sides alone;
    {
        Server a(thisServer, root.path());
        Server b(baseline, root.path());
        alone = compare(a.port(), b.port(), kRounds);
    }
    // A crowd below the caps, which both servers hold: 900 idle connections from 63 other
    // addresses (each its own flood, coming back when the server closes one).
    Sides crowd;
    {
        Server a(thisServer, root.path());
        Server b(baseline, root.path());
        const Flood fa(a.port(), idleFrom(900, 63, u"127.0.8.1"_s));
        const Flood fb(b.port(), idleFrom(900, 63, u"127.0.9.1"_s));
        waitFor(fa, 900);
        waitFor(fb, 900);
        crowd = compare(a.port(), b.port(), 9);
    }
    // Every place of the client's own address held by idle connections: this server only (it
    // makes room).
    std::vector<double> besideOwn;
    {
        Server a(thisServer, root.path());
        const Flood flood(a.port(), idleFrom(16, 1, u"127.0.0.1"_s));
        waitFor(flood, 16);
        for (int round = 0; round < 9; ++round)
            besideOwn.push_back(double(download(a.port(), target)));
    }

    const auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("%-62s %7.1f MB/s  (median %5.1f ms, p25 %5.1f, p75 %5.1f)\n", what,
                    mbPerSecond(Median(v)), Median(v) / 1e6, Quantile(v, 0.25) / 1e6,
                    Quantile(v, 0.75) / 1e6);
    };
    const auto ratio = [](const char* what, const std::vector<double>& v) {
        std::printf("%s%.2f (p25 %.2f, p75 %.2f, %zu rounds)\n", what, Median(v), Quantile(v, 0.25),
                    Quantile(v, 0.75), v.size());
    };
    std::printf("file: %lld bytes through DownloadFile (checking off) on loopback\n",
                static_cast<long long>(kFileSize));
    std::printf("baseline server: %s\n", qUtf8Printable(baseline));
    line("this server, alone:", alone.mine);
    line("the baseline server, alone:", alone.theirs);
    line("this server beside 900 idle connections from 63 addresses:", crowd.mine);
    line("the baseline server beside the same:", crowd.theirs);
    line("this server, all 16 places of the client's address held idle:", besideOwn);
    ratio("ratio beside the crowd, this server over the baseline: ", crowd.ratios);
    ratio("ratio: ", alone.ratios);
    return 0;
}
