// keld-update-server --root DIR [--port 8805] [--listen ADDRESS]
// Prints "listening on ADDRESS:PORT" first (with --port 0 the system picks the port), then one line
// per request.
#include "UpdateServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Serves the updater, the program files and their signatures."_s);
    parser.addHelpOption();
    const QCommandLineOption root(u"root"_s, u"The folder served (updater/, program/)."_s, u"dir"_s);
    const QCommandLineOption port(u"port"_s, u"The port (default 8805; 0 = any free port)."_s, u"port"_s,
                                  u"8805"_s);
    const QCommandLineOption listen(u"listen"_s, u"The address to listen on (default: all)."_s, u"address"_s,
                                    u"0.0.0.0"_s);
    parser.addOptions({root, port, listen});
    parser.process(app);
    if (!parser.isSet(root)) {
        std::fprintf(stderr, "keld-update-server: --root is required\n");
        return 2;
    }
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    const QHostAddress address(parser.value(listen));
    if (!ok || portNumber > 65535 || address.isNull()) {
        std::fprintf(stderr, "keld-update-server: bad --port or --listen\n");
        return 2;
    }
    const QDir dir(parser.value(root));
    if (!dir.exists()) {
        std::fprintf(stderr, "keld-update-server: %s does not exist\n", qUtf8Printable(dir.path()));
        return 2;
    }
    keld::update::UpdateServer server(dir);
    if (!server.listen(address, quint16(portNumber))) {
        std::fprintf(stderr, "keld-update-server: %s\n", qUtf8Printable(server.errorString()));
        return 1;
    }
    std::printf("listening on %s:%u\n", qUtf8Printable(server.serverAddress().toString()),
                server.serverPort());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
