// A 50 MB program file from the update server on loopback: through DownloadFile (1,024-byte
// blocks, the file written beside its target and its signature checked, as the product does) and
// the same request answered over a plain TCP socket read in 64 KiB pieces and written to a file,
// with the same check and without. The last line compares the two doing the same job, the median
// of the rounds' own ratios (the sides paired per round, so both see the same machine); the lines
// before it show what the check costs, from the best round of each.
#include "update/Download.h"
#include "update/Signature.h"
#include "update/UpdateProtocol.h"

#include "RoundRatio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace keld::update;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kFileSize = 50'000'000;
constexpr int kRounds = 11;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_download: %s\n", what);
    std::exit(1);
}

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The same request, answered into a file with plain system calls in 64 KiB pieces; with a hash,
// each piece is also fed to it, as DownloadFile does when it checks the signature.
qint64 plainDownload(quint16 port, const QString& path, StreamingHash* hash)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        fail("plain connect");
    const QByteArray request = MakeRequest(kKindProgram, 107);
    if (::send(fd, request.constData(), size_t(request.size()), 0) != request.size())
        fail("plain send");
    char header[kHeaderSize];
    for (qint64 got = 0; got < kHeaderSize;) {
        const ssize_t r = ::recv(fd, header + got, size_t(kHeaderSize - got), 0);
        if (r <= 0)
            fail("plain header");
        got += r;
    }
    const qint64 size = *ParseAnswerHeader(QByteArrayView(header, kHeaderSize));
    const int out = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buffer(64 * 1024);
    qint64 received = 0;
    while (received < size) {
        const ssize_t r =
            ::recv(fd, buffer.data(), size_t(std::min<qint64>(qint64(buffer.size()), size - received)), 0);
        if (r <= 0)
            fail("plain receive");
        if (::write(out, buffer.data(), size_t(r)) != r)
            fail("plain write");
        if (hash)
            hash->Feed(QByteArray(buffer.data(), r));
        received += r;
    }
    ::close(out);
    ::close(fd);
    return received;
}

double mbPerSecond(qint64 ns)
{
    return double(kFileSize) / 1e6 / (double(ns) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    QTemporaryDir work;
    QDir().mkpath(root.filePath(u"program"_s));
    const QString served = root.filePath(u"program/107"_s);
    {
        QByteArray bytes(kFileSize, Qt::Uninitialized);
        QRandomGenerator gen(107);
        gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QFile f(served);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            fail("cannot write the program file");
    }
    if (!run(u"minisign"_s, {u"-S"_s, u"-s"_s, QStringLiteral(KELD_DEMO_KEY_DIR "/minisign.key"), u"-t"_s,
                             u"kind:2223 version:107"_s, u"-m"_s, served}))
        fail("minisign failed");

    QProcess server;
    server.start(QStringLiteral(KELD_UPDATE_SERVER_PATH),
                 {u"--root"_s, root.path(), u"--listen"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s});
    if (!server.waitForStarted() || !server.waitForReadyRead(10000))
        fail("the update server does not start");
    const QByteArray first = server.readLine().trimmed();
    const quint16 port = quint16(first.mid(first.lastIndexOf(':') + 1).toUInt());

    DownloadJob job;
    job.host = u"127.0.0.1"_s;
    job.port = port;
    job.kind = kKindProgram;
    job.version = 107;
    job.path = work.filePath(u"KEL"_s);
    {
        QFile pub(QStringLiteral(KELD_DEMO_KEY_DIR "/minisign.pub"));
        pub.open(QIODevice::ReadOnly);
        job.publicKey = QString::fromLatin1(pub.readAll());
    }
    int progressCalls = 0;
    DownloadHooks hooks;
    hooks.progress = [&](int) { ++progressCalls; };
    hooks.pump = [] { QCoreApplication::processEvents(); };

    QFile sigFile(served + u".minisig"_s);
    sigFile.open(QIODevice::ReadOnly);
    const auto sig = ParseSignature(sigFile.readAll());
    const auto key = ParsePublicKey(job.publicKey.toLatin1());
    if (!sig || !key)
        fail("cannot read the signature or the key");

    std::vector<qint64> checked, unchecked, plainChecked, plain, hashOnly;
    // Each side writes a file that is not there yet, as an update normally does (replacing a
    // 50 MB file costs the file system more than writing one).
    const auto clear = [&] {
        QFile::remove(job.path);
        QFile::remove(SignaturePath(job.path));
        QFile::remove(work.filePath(u"plain"_s));
    };
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        clear();
        job.verify = true;
        t.start();
        if (!DownloadFile(job, hooks))
            fail("DownloadFile failed");
        checked.push_back(t.nsecsElapsed());

        t.start();
        {
            StreamingHash hash;
            if (plainDownload(port, work.filePath(u"plain"_s), &hash) != kFileSize)
                fail("plain download short");
            if (VerifyHashed(*key, *sig, hash.Finish()) != Verdict::Good)
                fail("plain signature check failed");
        }
        plainChecked.push_back(t.nsecsElapsed());

        clear();
        job.verify = false;
        t.start();
        if (!DownloadFile(job, hooks))
            fail("DownloadFile failed");
        unchecked.push_back(t.nsecsElapsed());

        t.start();
        if (plainDownload(port, work.filePath(u"plain"_s), nullptr) != kFileSize)
            fail("plain download short");
        plain.push_back(t.nsecsElapsed());

        t.start();
        if (VerifyFile(*key, *sig, job.path) != Verdict::Good)
            fail("signature check failed");
        hashOnly.push_back(t.nsecsElapsed());
    }
    server.terminate();
    server.waitForFinished();

    const auto best = [](const std::vector<qint64>& v) { return *std::min_element(v.begin(), v.end()); };
    const auto line = [&](const char* what, const std::vector<qint64>& v) {
        std::printf("%-44s %7.1f MB/s  (%lld ms)\n", what, mbPerSecond(best(v)),
                    static_cast<long long>(best(v) / 1000000));
    };
    std::printf("file: %lld bytes from the update server on loopback, %d rounds, best round of each\n",
                static_cast<long long>(kFileSize), kRounds);
    line("DownloadFile, 1 KiB blocks, signature checked:", checked);
    line("plain socket, 64 KiB pieces, same check:", plainChecked);
    line("DownloadFile, 1 KiB blocks, checking off:", unchecked);
    line("plain socket, 64 KiB pieces, no check:", plain);
    std::printf("%-44s %7s       (%lld ms, BLAKE2b-512 of the file + Ed25519)\n",
                "the signature check alone:", "", static_cast<long long>(best(hashOnly) / 1000000));
    std::printf("progress updates per download: %d\n", progressCalls / (2 * kRounds));
    std::printf("ratio, checking off: %.2f\n", double(best(plain)) / double(best(unchecked)));
    std::printf("ratio, checked, against a plain socket without any check: %.2f\n",
                double(best(plain)) / double(best(checked)));
    // DownloadFile as the product runs it against a plain socket doing the same job.
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round)
        ratios.push_back(double(plainChecked[round]) / double(checked[round]));
    PrintRoundRatio(ratios);
    return 0;
}
