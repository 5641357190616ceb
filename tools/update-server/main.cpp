// keld-update-server --root DIR [--port 8805] [--listen ADDRESS] [limits]
// Prints "listening on ADDRESS:PORT" first (with --port 0 the system picks the port), then one line
// per connection.
#include "UpdateServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Every connection may hold a socket and a file open at once: take the descriptors the system
// allows, and no more connections than they cover.
int connectionsTheSystemAllows(int wanted)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        // A process may raise its soft limit up to the hard one without special rights. Whether
        // that worked is not checked here; the limit is read again instead, so the sum below uses
        // what really holds.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
        // Takes off 64 descriptors for everything else and halves the rest, two for each
        // connection: a limit of 1024 gives (1024 - 64) / 2 = 480, so 1000 wanted connections
        // become 480 and 200 stay 200.
        if (limit.rlim_cur != RLIM_INFINITY)
            return int(std::min<rlim_t>(rlim_t(wanted), (limit.rlim_cur - 64) / 2));
    }
#endif
    return wanted;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The help and the option defaults are built from the same struct the server uses, so they
    // cannot drift apart from it.
    const keld::update::ServerLimits defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Serves the updater, the program files and their signatures."_s);
    parser.addHelpOption();
    const QCommandLineOption root(u"root"_s, u"The folder served (updater/, program/)."_s, u"dir"_s);
    const QCommandLineOption port(u"port"_s, u"The port (default 8805; 0 = any free port)."_s, u"port"_s,
                                  u"8805"_s);
    const QCommandLineOption listen(u"listen"_s, u"The address to listen on (default: all)."_s, u"address"_s,
                                    u"0.0.0.0"_s);
    // The limits are kept in milliseconds but given in seconds: 1500 is shown as 1.5, and
    // positiveMs turns it back.
    const auto seconds = [](int ms) { return QString::number(ms / 1000.0); };
    const QCommandLineOption requestSeconds(u"request-seconds"_s, u"Time for the whole request."_s,
                                            u"seconds"_s, seconds(defaults.requestMs));
    const QCommandLineOption minRate(u"min-rate"_s, u"Bytes a second a client must take (0: no floor)."_s,
                                     u"bytes"_s, QString::number(defaults.minRate));
    const QCommandLineOption rateWindow(u"rate-window-seconds"_s,
                                        u"The window the rate is averaged over, and its grace period."_s,
                                        u"seconds"_s, seconds(defaults.rateWindowMs));
    const QCommandLineOption maxSeconds(u"max-seconds"_s, u"Time for a whole connection."_s, u"seconds"_s,
                                        seconds(defaults.connectionMs));
    const QCommandLineOption stallSeconds(u"stall-seconds"_s,
                                          u"Time a client may take none of the file while it goes out."_s,
                                          u"seconds"_s, seconds(defaults.stallMs));
    const QCommandLineOption perAddress(u"per-address"_s, u"Connections at once from one address."_s,
                                        u"count"_s, QString::number(defaults.perAddress));
    const QCommandLineOption slowRate(
        u"slow-rate"_s,
        u"Bytes a second below which a connection counts as slow when a full server makes room (0: only by taking nothing)."_s,
        u"bytes"_s, QString::number(defaults.slowRate));
    const QCommandLineOption maxConnections(u"max-connections"_s, u"Connections at once in all."_s,
                                            u"count"_s, QString::number(defaults.maxConnections));
    parser.addOptions({root, port, listen, requestSeconds, minRate, rateWindow, maxSeconds, stallSeconds,
                       perAddress, slowRate, maxConnections});
    // Prints the help or an error and exits by itself on --help or an unknown option, so the code
    // below sees known options only.
    parser.process(app);
    if (!parser.isSet(root)) {
        std::fprintf(stderr, "keld-update-server: --root is required\n");
        // Exit code 2 stands for bad arguments or a missing folder, 1 for a failure to listen.
        return 2;
    }
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    // Parses numeric addresses only and looks up no names, so a host name leaves it null and is
    // refused below.
    const QHostAddress address(parser.value(listen));
    // The range is checked before the cast to quint16, where 65536 would turn into 0 and so into
    // any free port.
    if (!ok || portNumber > 65535 || address.isNull()) {
        std::fprintf(stderr, "keld-update-server: bad --port or --listen\n");
        return 2;
    }

    // Gathers the verdict on all limits: each helper can only turn it false, and one test after
    // the last of them decides.
    bool limitsOk = true;
    // Accepts fractions, up to a day: 2.5 gives 2500 ms, and the highest value, 86400, gives
    // 86400000, which still fits an int. A value that fails the test is returned all the same, but
    // limitsOk keeps it from reaching the server.
    const auto positiveMs = [&](const QCommandLineOption& o) {
        bool good = false;
        const double v = parser.value(o).toDouble(&good);
        limitsOk = limitsOk && good && v > 0 && v <= 86400;
        return int(v * 1000);
    };
    // The lowest value differs by option: the rates may be 0, which switches them off, while the
    // caps need at least 1 for anyone to be served.
    const auto count = [&](const QCommandLineOption& o, int lowest) {
        bool good = false;
        const int v = parser.value(o).toInt(&good);
        limitsOk = limitsOk && good && v >= lowest;
        return v;
    };
    keld::update::ServerLimits limits;
    limits.requestMs = positiveMs(requestSeconds);
    limits.minRate = count(minRate, 0);
    limits.rateWindowMs = positiveMs(rateWindow);
    limits.connectionMs = positiveMs(maxSeconds);
    limits.stallMs = positiveMs(stallSeconds);
    limits.perAddress = count(perAddress, 1);
    limits.slowRate = count(slowRate, 0);
    // May end up lower than what was asked for, without a message, when the system's descriptors
    // do not cover it.
    limits.maxConnections = connectionsTheSystemAllows(count(maxConnections, 1));
    if (!limitsOk) {
        std::fprintf(stderr, "keld-update-server: bad limit\n");
        return 2;
    }

    const QDir dir(parser.value(root));
    if (!dir.exists()) {
        std::fprintf(stderr, "keld-update-server: %s does not exist\n", qUtf8Printable(dir.path()));
        return 2;
    }
    // Made after the application object, which its timer and sockets need for their events, and
    // destroyed before it.
    keld::update::UpdateServer server(dir, limits);
    if (!server.listen(address, quint16(portNumber))) {
        std::fprintf(stderr, "keld-update-server: %s\n", qUtf8Printable(server.errorString()));
        return 1;
    }
    std::printf("listening on %s:%u\n", qUtf8Printable(server.serverAddress().toString()),
                server.serverPort());
    // Standard output to a pipe or a file is buffered in blocks; without the flush, a program
    // waiting for this line to learn the port could wait for long.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
