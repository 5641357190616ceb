// keld-geo-standin: the demo's geocoding service on loopback.
//   keld-geo-standin [--port N] [--key KEY]
// Prints "listening on http://127.0.0.1:PORT" once it accepts requests (port 0 picks a free one).
#include "StandinServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// Reads the port and key from the command line, starts the server and stays in the event loop,
// where all requests are handled. A bad port ends the program with 2, a failure to listen with 1.
// The ready line is printed only after Listen has succeeded.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("keld-geo-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Geocoding stand-in for the demo, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port (default 8806; 0 = any)."),
                                        QStringLiteral("port"), QStringLiteral("8806"));
    const QCommandLineOption keyOption(
        QStringLiteral("key"),
        QStringLiteral("The service key requests must carry (default: the client's "
                       "default GEO_API_KEY)."),
        QStringLiteral("key"), QStringLiteral("3a0b7c1d5e2f94a8b6c0d3e7f1a2b5c8d9e0f4a7"));
    parser.addOption(portOption);
    parser.addOption(keyOption);
    // Handles the help option and unknown options by itself and exits, so the code below sees only
    // options that parsed.
    parser.process(app);

    bool ok = false;
    // Text that is no number, or a negative one, clears ok. 70000 does parse, and without the
    // range check the cast to 16 bits would turn it into 4464.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "keld-geo-standin: bad port %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    standin::StandinServer server(parser.value(keyOption));
    if (!server.Listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "keld-geo-standin: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(server.ErrorString()));
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%u\n", server.Port());
    // Output to a pipe is usually held back in a buffer, and a script waiting for this line would
    // not see it.
    std::fflush(stdout);
    return app.exec();
}
