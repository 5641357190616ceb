// Minisign signatures as the operator makes them with the minisign tool, checked with libsodium.
#include "UpdateTestSupport.h"
#include "update/Signature.h"
#include "update/UpdateSettings.h"

#include <QDir>
#include <QTest>

using namespace keld::update;
using namespace keld::test;
using namespace Qt::StringLiterals;

// Runs public keys, signatures and trusted comments through the parsers and verifiers and compares
// each outcome with the one its row expects. Qt calls initTestCase() first; it makes a second key
// pair and a 5,003-byte file, which later functions reach through the members. Each function
// ending in _data fills a table, and Qt runs the function of the same name once per row. The rows
// for verify() and malformed() mostly start from real signatures over that file and damage one
// part of them.
class TestSignature : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void demoKeyIsTheDefault();
    void publicKey_data();
    void publicKey();
    void verify_data();
    void verify();
    void malformed_data();
    void malformed();
    void trustedComment_data();
    void trustedComment();

private:
    QTemporaryDir m_dir;
    KeyPair m_other;
    QString m_file;
    QByteArray m_content;
};

void TestSignature::initTestCase()
{
    m_other = MakeKeyPair(m_dir.path());
    m_file = m_dir.filePath(u"program"_s);
    m_content = QByteArray(5000, 'p') + "end";
    WriteFile(m_file, m_content);
}

void TestSignature::demoKeyIsTheDefault()
{
    // The other tests use only DemoPublicKey(), so without this comparison they would not notice
    // if kDemoPublicKey held a different key.
    QCOMPARE(QString::fromLatin1(kDemoPublicKey), DemoPublicKey());
}

void TestSignature::publicKey_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    const QByteArray line = DemoPublicKey().toLatin1();
    QTest::newRow("base64 line") << line << true;
    QTest::newRow("whole .pub file") << ReadFile(QStringLiteral(KELD_DEMO_KEY_DIR "/minisign.pub")) << true;
    QTest::newRow("blanks around") << "  " + line + "\n" << true;
    // A key is 42 bytes (2 of algorithm, 8 of key ID, 32 of key), exactly 56 base64 characters
    // without padding; 55 characters give only 41 whole bytes.
    QTest::newRow("one character short") << line.chopped(1) << false;
    QTest::newRow("not base64") << QByteArray("RW!!") << false;
    QTest::newRow("a signature line instead") << QByteArray(74, 'A') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestSignature::publicKey()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QCOMPARE(ParsePublicKey(text).has_value(), valid);
}

void TestSignature::verify_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("verdict");
    const QByteArray comment = "kind:2223 version:107";
    const QByteArray hashed =
        Sign(m_file, comment, DemoSecretKeyPath(), false, m_dir.filePath(u"h.minisig"_s));
    // The fourth argument selects the legacy form, which signs the content itself; a prehashed
    // signature signs the content's BLAKE2b-512 hash.
    const QByteArray legacy =
        Sign(m_file, comment, DemoSecretKeyPath(), true, m_dir.filePath(u"l.minisig"_s));
    const QByteArray other =
        Sign(m_file, comment, m_other.secretKeyPath, false, m_dir.filePath(u"o.minisig"_s));

    QTest::newRow("prehashed") << hashed << m_content << int(Verdict::Good);
    QTest::newRow("legacy") << legacy << m_content << int(Verdict::Good);
    QByteArray altered = m_content;
    altered[100] = 'q';
    QTest::newRow("prehashed, one byte altered") << hashed << altered << int(Verdict::BadSignature);
    QTest::newRow("legacy, one byte altered") << legacy << altered << int(Verdict::BadSignature);
    QTest::newRow("prehashed, cut short") << hashed << m_content.chopped(1) << int(Verdict::BadSignature);
    // A foreign key ID has a verdict of its own, OtherKey; the relabelled row below shows that
    // with a matching ID the same signature counts as BadSignature.
    QTest::newRow("another key") << other << m_content << int(Verdict::OtherKey);

    // The trusted comment is bound to the signature: editing it breaks the global signature.
    QByteArray edited = hashed;
    // Content and content signature still match here, so only the check of the global signature
    // can catch the edit.
    edited.replace("version:107", "version:108");
    QTest::newRow("trusted comment edited") << edited << m_content << int(Verdict::BadSignature);

    // Another key's signature relabelled with the demo key's ID.
    QList<QByteArray> lines = other.split('\n');
    // The second line decodes to 74 bytes: 2 of algorithm, 8 of key ID, 64 of signature. A public
    // key has its ID at the same offset, hence position 2 and length 8 for both.
    QByteArray raw = QByteArray::fromBase64(lines[1]);
    const QByteArray demoId = QByteArray::fromBase64(DemoPublicKey().toLatin1()).mid(2, 8);
    raw.replace(2, 8, demoId);
    lines[1] = raw.toBase64();
    QTest::newRow("another key under our key ID")
        << lines.join('\n') << m_content << int(Verdict::BadSignature);

    // A legacy signature relabelled as prehashed (and the other way round) does not pass.
    QByteArray relabelled = legacy;
    lines = legacy.split('\n');
    raw = QByteArray::fromBase64(lines[1]);
    // Only the case of this byte separates the forms: "Ed" is legacy, "ED" prehashed. The global
    // signature does not cover it, so the content check has to fail.
    raw[1] = 'D';
    lines[1] = raw.toBase64();
    QTest::newRow("legacy relabelled as prehashed")
        << lines.join('\n') << m_content << int(Verdict::BadSignature);
}

void TestSignature::verify()
{
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, content);
    QFETCH(int, verdict);
    const auto key = ParsePublicKey(DemoPublicKey().toLatin1());
    const auto sig = ParseSignature(signature);
    // Rows with a bad verdict must parse too: they test verification, while malformed() covers
    // what the parser refuses.
    QVERIFY(key && sig);
    // "trusted comment: " is 17 characters long, the blank at its end included.
    QCOMPARE(sig->trustedComment, signature.split('\n')[2].mid(17));
    QCOMPARE(int(Verify(*key, *sig, content)), verdict);
    const QString onDisk = m_dir.filePath(u"content"_s);
    // m_file keeps the unaltered content, so the row's own content is written out for
    // VerifyFile().
    WriteFile(onDisk, content);
    QCOMPARE(int(VerifyFile(*key, *sig, onDisk)), verdict);

    // Against the hash taken in pieces while the file arrives: only a prehashed signature can pass.
    StreamingHash hash;
    // mid() stops at the end of the data: 5,003 bytes go in as five pieces of 1,000 and one of 3.
    for (qsizetype at = 0; at < content.size(); at += 1000)
        hash.Feed(content.mid(at, 1000));
    // A legacy signature cannot be checked from a hash, so its Good turns into BadSignature; every
    // other expected verdict stays as it is, OtherKey included.
    const int hashedVerdict =
        !sig->prehashed && verdict == int(Verdict::Good) ? int(Verdict::BadSignature) : verdict;
    QCOMPARE(int(VerifyHashed(*key, *sig, hash.Finish())), hashedVerdict);
}

void TestSignature::malformed_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray good =
        Sign(m_file, "kind:2223 version:107", DemoSecretKeyPath(), false, m_dir.filePath(u"m.minisig"_s));
    const QList<QByteArray> lines = good.split('\n');
    // Swaps one line in a copy and leaves the others valid, so a refusal can be put down to that
    // line alone.
    auto with = [&](int index, const QByteArray& line) {
        QList<QByteArray> copy = lines;
        copy[index] = line;
        return copy.join('\n');
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no trusted comment lines") << lines.mid(0, 2).join('\n');
    QTest::newRow("untrusted comment missing") << with(0, "comment: x");
    QTest::newRow("trusted comment prefix missing") << with(2, lines[2].mid(8));
    QTest::newRow("signature not base64") << with(1, "@@@@");
    // Decoding, dropping a byte and encoding again keeps the base64 valid, so it is the length of
    // 73 bytes that must be refused.
    QTest::newRow("signature short") << with(1, QByteArray::fromBase64(lines[1]).chopped(1).toBase64());
    QTest::newRow("global signature short")
        << with(3, QByteArray::fromBase64(lines[3]).chopped(1).toBase64());
    QByteArray raw = QByteArray::fromBase64(lines[1]);
    raw[0] = 'X';
    QTest::newRow("unknown algorithm") << with(1, raw.toBase64());
    QTest::newRow("a public key") << ReadFile(QStringLiteral(KELD_DEMO_KEY_DIR "/minisign.pub"));
}

void TestSignature::malformed()
{
    QFETCH(QByteArray, text);
    QVERIFY(!ParseSignature(text));
}

void TestSignature::trustedComment_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::newRow("program 107") << QByteArray("kind:2223 version:107") << true << 2223 << 107;
    QTest::newRow("updater") << QByteArray("kind:2200 version:0") << true << 2200 << 0;
    // Exactly one spelling is accepted per pair of numbers. The round trip in trustedComment()
    // depends on it: a comment with two blanks could not be rebuilt from 2223 and 107.
    QTest::newRow("two blanks") << QByteArray("kind:2223  version:107") << false << 0 << 0;
    QTest::newRow("leading zero") << QByteArray("kind:2223 version:0107") << false << 0 << 0;
    QTest::newRow("plus sign") << QByteArray("kind:2223 version:+107") << false << 0 << 0;
    QTest::newRow("other order") << QByteArray("version:107 kind:2223") << false << 0 << 0;
    QTest::newRow("more fields") << QByteArray("kind:2223 version:107 x") << false << 0 << 0;
    QTest::newRow("minisign's default")
        << QByteArray("timestamp:1700000000\tfile:program\thashed") << false << 0 << 0;
    QTest::newRow("empty") << QByteArray() << false << 0 << 0;
}

void TestSignature::trustedComment()
{
    QFETCH(QByteArray, comment);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, version);
    const auto parsed = ParseTrustedComment(comment);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(parsed->kind, kind);
        QCOMPARE(parsed->version, version);
        QCOMPARE(TrustedComment(kind, version), comment);
    }
}

QTEST_GUILESS_MAIN(TestSignature)
#include "tst_signature.moc"
