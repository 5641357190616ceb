#include "db/CDbQuery.h"

#include "base/Message.h"
#include "base/Settings.h"
#include "db/CallHandles.h"
#include "db/ConnectionPool.h"
#include "db/DbSettings.h"
#include "db/MissingSetup.h"
#include "db/OleDate.h"
#include "db/ReadRoute.h"
#include "db/ReplayCheck.h"
#include "db/WaitLimit.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBlock = 1024;       // the call text grows in blocks of this many characters
constexpr int kMaxPiece = 1023;    // names and text arguments are cut to this many characters
constexpr int kMessageChars = 512; // diagnostic message text shown
constexpr int kSetupRecords = 4;   // records of a failed connect read to tell a missing set-up
// Diagnostic messages are read whole, so a secret in them is masked before the text is cut for
// the box (a driver hands a message longer than the buffer out in pieces, as further records,
// and a piece of a secret would not be recognised).
constexpr int kMessageReadChars = 4096;
constexpr auto kMask = u"***";
// A hung server's connection is cut this many seconds after the driver's own query timeout.
constexpr int kLimitGrace = 1;

const char16_t* utf16(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

QString fromSql(const SQLWCHAR* text, qsizetype length = -1)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

const QString kDiagCaption = u"진단 정보"_s;

// The first maxUnits UTF-16 units of a text argument, one fewer when the cut would split a
// surrogate pair, with every unpaired surrogate replaced by U+FFFD. A driver that converts to
// UTF-8 may join an unpaired high surrogate with the next unit, which can be the closing
// apostrophe: the literal would stay open and the rest of the call would run as SQL.
QString wellFormedPiece(const QString& text, qsizetype maxUnits = kMaxPiece)
{
    qsizetype n = std::min<qsizetype>(text.size(), std::max<qsizetype>(maxUnits, 0));
    if (n < text.size() && n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    QString piece = text.left(n);
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece.at(i);
        if (c.isHighSurrogate() && i + 1 < piece.size() && piece.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            piece[i] = QChar::ReplacementCharacter;
    }
    return piece;
}

// Whether text holds secret at from as a value of its own: not joined to a letter or digit on a
// side where the secret itself begins or ends with one (a quoted value always stands on its own).
bool standsAlone(const QString& text, qsizetype from, const QString& secret)
{
    const qsizetype end = from + secret.size();
    const bool openStart =
        from == 0 || !secret.front().isLetterOrNumber() || !text[from - 1].isLetterOrNumber();
    const bool openEnd =
        end == text.size() || !secret.back().isLetterOrNumber() || !text[end].isLetterOrNumber();
    return openStart && openEnd;
}

// Masks every place where secret stands alone in text; a secret inside a longer word or number
// (a short password in "42883") is not the secret and stays.
QString maskSecret(QString text, const QString& secret)
{
    if (secret.isEmpty())
        return text;
    const QString mask = QString::fromUtf16(kMask);
    for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at)) {
        if (standsAlone(text, at, secret)) {
            text.replace(at, secret.size(), mask);
            at += mask.size();
        } else {
            ++at;
        }
    }
    return text;
}

} // namespace

CDbQuery::CDbQuery(const QString& procedure, Route route)
    : m_bReadOnly(route == Route::ReadServer), m_route(route)
{
    Begin(procedure);
    m_bConnected = Connect();
    if (m_bConnected)
        SQLAllocHandle(SQL_HANDLE_STMT, hDbc, &hStmt);
}

CDbQuery::CDbQuery() = default;

CDbQuery::~CDbQuery()
{
    Release();
}

void CDbQuery::append(const char16_t* piece, int length)
{
    while (m_nLength + length + 1 > m_nCapacity) {
        auto* grown = new SQLWCHAR[static_cast<size_t>(m_nCapacity + kBlock)];
        if (m_pszText)
            std::memcpy(grown, m_pszText, sizeof(SQLWCHAR) * static_cast<size_t>(m_nLength + 1));
        else
            grown[0] = 0;
        delete[] m_pszText;
        m_pszText = grown;
        m_nCapacity += kBlock;
    }
    std::memcpy(m_pszText + m_nLength, piece, sizeof(SQLWCHAR) * static_cast<size_t>(length));
    m_nLength += length;
    m_pszText[m_nLength] = 0;
}

void CDbQuery::append(const QString& piece)
{
    append(utf16(piece), static_cast<int>(piece.size()));
    m_strShown += piece;
}

int CDbQuery::Begin(const QString& procedure)
{
    if (m_nCapacity != 0) {
        delete[] m_pszText;
        m_pszText = nullptr;
        m_nLength = 0;
        m_nCapacity = 0;
        m_nArgState = 0;
    }
    m_strShown.clear();
    m_secrets.clear();
    if (m_nParams != 0 && hStmt)
        SQLFreeStmt(hStmt, SQL_RESET_PARAMS);
    m_params.clear();
    m_nParams = 0;
    m_pszText = new SQLWCHAR[kBlock];
    m_pszText[0] = 0;
    m_nCapacity = kBlock;
    append(procedure.left(kMaxPiece));
    append(u"("_s);
    return 1;
}

void CDbQuery::beginArgument()
{
    if (m_nArgState > 0)
        append(u","_s);
    else
        m_nArgState = 1;
}

void CDbQuery::addNumber(int value)
{
    const QString number = QString::number(value);
    const auto n = std::min<qsizetype>(number.size(), std::size(m_szNumber) - 1);
    std::memcpy(m_szNumber, number.utf16(), sizeof(SQLWCHAR) * static_cast<size_t>(n));
    m_szNumber[n] = 0;
    beginArgument();
    append(number);
}

void CDbQuery::AddInt(int value)
{
    addNumber(value);
}

void CDbQuery::AddDate(double oleDate)
{
    addNumber(keld::OleDateToServerDay(oleDate));
}

void CDbQuery::addQuoted(const QString& text, bool secret)
{
    const QString sent = wellFormedPiece(text);
    QString literal = sent;
    literal.replace(u'\'', u"''"_s);
    beginArgument();
    const QString piece = u'\'' + literal + u'\'';
    append(utf16(piece), static_cast<int>(piece.size()));
    m_strShown += secret ? u'\'' + QString::fromUtf16(kMask) + u'\'' : piece;
    if (secret && !sent.isEmpty()) {
        // A driver or server may echo the argument in its message, as sent or as written.
        m_secrets << literal << sent;
    }
}

QString CDbQuery::hideSecrets(QString text) const
{
    for (const QString& secret : m_secrets)
        text = maskSecret(text, secret);
    return hidePassword(text);
}

QString CDbQuery::hidePassword(QString text) const
{
    for (const QString& password : {m_settings.Password(), m_settings.ReadPassword()}) {
        QString literal = password;
        literal.replace(u'\'', u"''"_s);
        if (literal != password)
            text = maskSecret(text, literal);
        text = maskSecret(text, password);
    }
    return text;
}

void CDbQuery::AddText(const QString& text)
{
    addQuoted(text, false);
}

void CDbQuery::AddSecret(const QString& text)
{
    addQuoted(text, true);
}

void CDbQuery::AddTextParam(const QString& text, int maxChars)
{
    addParam(text, maxChars, false);
}

void CDbQuery::AddSecretParam(const QString& text, int maxChars)
{
    addParam(text, maxChars, true);
}

void CDbQuery::addParam(const QString& text, int maxChars, bool secret)
{
    const QString sent = wellFormedPiece(text, maxChars);
    InputParam& param = m_params.emplace_back();
    param.text.assign(sent.utf16(), sent.utf16() + sent.size());
    param.text.push_back(0);
    param.bytes = static_cast<SQLLEN>(sent.size() * qsizetype(sizeof(SQLWCHAR)));
    SQLBindParameter(hStmt, ++m_nParams, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                     static_cast<SQLULEN>(std::max(maxChars, 1)), 0, param.text.data(),
                     static_cast<SQLLEN>(param.text.size() * sizeof(SQLWCHAR)), &param.bytes);
    beginArgument();
    append(u"?"_s);
    if (secret && !sent.isEmpty())
        m_secrets << sent; // the server may still quote the value in a message
}

void CDbQuery::AddBound(SQLWCHAR* buffer, SQLLEN* indicator)
{
    SQLBindParameter(hStmt, ++m_nParams, SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_VARCHAR, 256, 0, buffer, 256,
                     indicator);
    beginArgument();
    append(u"?"_s);
}

const SQLWCHAR* CDbQuery::EndArgs()
{
    if (m_nArgState < 2) {
        append(u")"_s);
        m_nArgState = 2;
    }
    return m_pszText;
}

QString CDbQuery::CallText() const
{
    return m_pszText ? fromSql(m_pszText, m_nLength) : QString();
}

QString CDbQuery::ShownCallText() const
{
    return m_strShown;
}

void CDbQuery::dropLost(SQLHDBC dbc)
{
    if (const SQLHDBC freed = keld::DropLostConnection(dbc))
        keld::GiveBackConnectionHandle(freed);
}

BOOL CDbQuery::Connect()
{
    m_settings = keld::DbSettings::Load();
    if (m_route == Route::ReadServer && connectToReadServer())
        return TRUE;
    return connect(false);
}

bool CDbQuery::connectToReadServer()
{
    if (!m_settings.HasReadServer())
        return false;
    const keld::ReadChoice choice = keld::ReadRoute::Choose();
    if (choice == keld::ReadChoice::Primary)
        return false;
    if (!connect(false, true)) {
        m_bReadServerFailed = true;
        keld::ReadRoute::ReadServerFailed();
        return false;
    }
    if (choice == keld::ReadChoice::ReadServerIfCurrent) {
        bool failed = false;
        const keld::ReplayAnswer answer = keld::AskReplayState(hDbc, m_nQueryTimeout, &failed);
        if (failed || !keld::ReadRoute::TakeReplayAnswer(answer, m_settings.readMaxLag)) {
            if (failed) {
                m_bReadServerFailed = true;
                keld::ReadRoute::ReadServerFailed();
            }
            releaseConnection(hDbc, failed);
            hDbc = SQL_NULL_HDBC;
            hEnv = SQL_NULL_HENV;
            m_bConnected = 0;
            m_bOnReadServer = false;
            return false;
        }
    }
    keld::ReadRoute::ReadServerAnswered();
    return true;
}

BOOL CDbQuery::connect(bool probeFirst, bool toReadServer)
{
    m_bSetupMissing = false;
    const keld::DbSettings& settings = m_settings;
    m_bOnReadServer = false;
    hEnv = keld::CallEnvironment(settings.pooling);
    if (!hEnv)
        return FALSE;
    auto fail = [this] {
        if (hDbc)
            keld::GiveBackConnectionHandle(hDbc);
        hDbc = SQL_NULL_HDBC;
        hEnv = SQL_NULL_HENV;
        return FALSE;
    };

    const QString connection = toReadServer ? settings.ReadConnectionString() : settings.ConnectionString();
    m_nQueryTimeout = settings.queryTimeout;
    // After a restart of the server every pooled connection is dead: each one met is dropped and
    // the next one taken, up to a new connection.
    constexpr int kAttempts = 8;
    for (int attempt = 1;; ++attempt) {
        hDbc = keld::TakeConnectionHandle(hEnv);
        if (!hDbc)
            return fail();
        if (!SQL_SUCCEEDED(SQLSetConnectAttr(
                hDbc, SQL_ATTR_LOGIN_TIMEOUT,
                reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(settings.loginTimeout)), 0)))
            return fail();
        SQLWCHAR completed[256];
        SQLSMALLINT completedLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(
            hDbc, nullptr, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(utf16(connection))),
            SQL_NTS, completed, 256, &completedLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            if (!toReadServer)
                reportConnect();
            return fail();
        }
        if (!settings.pooling || attempt == kAttempts)
            break;
        const keld::Liveness liveness = keld::CheckConnection(
            hDbc, settings.queryTimeout, settings.loginTimeout, probeFirst || attempt > 1);
        if (liveness == keld::Liveness::Alive)
            break;
        dropLost(hDbc);
        hDbc = SQL_NULL_HDBC;
        if (liveness == keld::Liveness::Silent) { // its connection was cut
            if (!toReadServer)
                reportNoAnswer(QString(), settings.loginTimeout);
            return fail();
        }
    }
    m_bConnected = 1;
    m_bOnReadServer = toReadServer;
    return TRUE;
}

namespace {

using DiagRecord = keld::DiagnosticRecord;

// Reads diagnostic record `number`; false when there is none.
bool readDiag(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, DiagRecord& out)
{
    SQLWCHAR state[6] = {};
    std::vector<SQLWCHAR> text(kMessageReadChars + 1);
    SQLSMALLINT textLength = 0;
    SQLINTEGER native = 0;
    const SQLRETURN rc =
        SQLGetDiagRecW(type, handle, number, state, &native, text.data(), kMessageReadChars + 1, &textLength);
    if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
        return false;
    out.state = fromSql(state);
    out.native = native;
    out.text = fromSql(text.data());
    return true;
}

// Whether a statement failed because its connection is gone: the server ended the session
// (57P01 and its kind) or the link broke (class 08).
bool connectionLost(SQLHSTMT stmt)
{
    DiagRecord record;
    for (SQLSMALLINT i = 1; i <= 3 && readDiag(SQL_HANDLE_STMT, stmt, i, record); ++i)
        if (record.state.startsWith(u"08"_s) || record.state.startsWith(u"57P0"_s))
            return true;
    return false;
}

int diagCount(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLINTEGER count = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagFieldW(type, handle, 0, SQL_DIAG_NUMBER, &count, 0, nullptr)))
        return -1;
    return count;
}

} // namespace

void CDbQuery::reportConnect()
{
    // Record 1 is shown whenever there is one: the usual failure (server down, login refused)
    // brings exactly one record, and the clerk has to learn about it.
    const int count = diagCount(SQL_HANDLE_DBC, hDbc);
    if (count < 1)
        return;
    QList<keld::DiagnosticRecord> records;
    for (int i = 1; i <= std::min(count, kSetupRecords); ++i) {
        DiagRecord record;
        if (!readDiag(SQL_HANDLE_DBC, hDbc, static_cast<SQLSMALLINT>(i), record))
            break;
        // Only the driver's text can hold the password; the state code and the number never do.
        record.text = hideSecrets(record.text).left(kMessageChars);
        records.append(record);
    }
    if (records.isEmpty())
        return;
    const keld::MissingSetup missing = keld::FindMissingSetup(m_settings, records);
    if (missing.Any()) {
        // A PC that was never given its database: the clerk learns what is missing and who sets it;
        // the driver manager's own words stay behind the detail button for the operator.
        m_bSetupMissing = true;
        keld::Message message;
        message.text = keld::MissingSetupText(missing, keld::DriverName(m_settings));
        message.caption = keld::ProgramName();
        message.icon = keld::MessageIcon::Warning;
        message.detail = keld::MissingSetupDetail(m_settings, keld::SettingsPlace(), records);
        keld::ShowMessage(message);
        return;
    }
    const keld::DiagnosticRecord& first = records.front();
    const QString text = u"SQLSTATE:%1, NativeError:%2, 진단정보:%3"_s.arg(
        first.state, QString::number(first.native), first.text);
    keld::ShowMessage(text, kDiagCaption, keld::MessageIcon::None);
}

void CDbQuery::reportStatement(int maxRecords, bool fetch)
{
    const int count = diagCount(SQL_HANDLE_STMT, hStmt);
    if (count < 0)
        return;
    // The call frame "{ call ...}" surrounds the execute texts; fetch texts show the bare call.
    // The connection's password may also have been passed as a plain argument.
    const QString call = hidePassword(ShownCallText());
    for (int i = 1; i <= maxRecords; ++i) {
        DiagRecord record;
        if (!readDiag(SQL_HANDLE_STMT, hStmt, static_cast<SQLSMALLINT>(i), record))
            break;
        QString text = fetch ? u"[%1]SQLSTATE:%2, NativeError:%3, 진단정보:%4"_s
                             : u"{ call %1} SQLSTATE:%2, NativeError:%3, 진단정보:%4"_s;
        // The call is shown with its secrets masked already; the driver's text gets them masked
        // where they stand as values, and the state code and the number are never touched.
        const QString message = hideSecrets(record.text).left(kMessageChars);
        // One pass, so a "%3" in an argument of the call stays as it is.
        text = text.arg(call, record.state, QString::number(record.native), message);
        keld::ShowMessage(text, kDiagCaption, fetch ? keld::MessageIcon::Warning : keld::MessageIcon::None);
    }
}

void CDbQuery::reportNoAnswer(const QString& prefix, int seconds)
{
    keld::ShowMessage(
        prefix +
            u"SQLSTATE:HYT00, NativeError:0, 진단정보:데이터베이스 서버가 %1초 동안 응답하지 않았습니다."_s
                .arg(seconds),
        kDiagCaption, keld::MessageIcon::None);
}

SQLRETURN CDbQuery::run(const QString& text, bool& cut)
{
    SQLSetStmtAttr(hStmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_nQueryTimeout)), SQL_IS_UINTEGER);
    // The driver ends the wait itself at the query timeout; this is for a server that hangs.
    const keld::WaitLimit limit(m_nQueryTimeout + kLimitGrace);
    const SQLRETURN rc =
        SQLExecDirectW(hStmt, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(utf16(text))), SQL_NTS);
    cut = rc == SQL_ERROR && limit.Cut();
    m_bLost = m_bLost || cut || (rc == SQL_ERROR && connectionLost(hStmt));
    return rc;
}

bool CDbQuery::reconnect()
{
    const SQLHSTMT lostStmt = hStmt;
    const SQLHDBC lostDbc = hDbc;
    const bool lost = m_bLost;
    hStmt = SQL_NULL_HSTMT;
    hDbc = SQL_NULL_HDBC;
    m_bConnected = 0;
    m_bLost = false;
    // Any pooled connection may have died with this one: the new one is tried first in any case.
    m_settings = keld::DbSettings::Load();
    const bool connected = connect(true);
    if (connected && SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hDbc, &hStmt)))
        copyBindings(lostStmt);
    SQLFreeHandle(SQL_HANDLE_STMT, lostStmt);
    releaseConnection(lostDbc, lost);
    return connected;
}

void CDbQuery::copyBindings(SQLHSTMT from)
{
    for (const SQLINTEGER descriptor :
         {SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_PARAM_DESC}) {
        SQLHDESC source = SQL_NULL_HDESC;
        SQLHDESC target = SQL_NULL_HDESC;
        if (SQL_SUCCEEDED(SQLGetStmtAttr(from, descriptor, &source, 0, nullptr)) &&
            SQL_SUCCEEDED(SQLGetStmtAttr(hStmt, descriptor, &target, 0, nullptr)))
            SQLCopyDesc(source, target);
    }
}

void CDbQuery::releaseConnection(SQLHDBC dbc, bool lost) const
{
    if (lost) {
        dropLost(dbc);
    } else {
        keld::NoteReleased(dbc, m_nQueryTimeout);
        SQLDisconnect(dbc);
        keld::GiveBackConnectionHandle(dbc);
    }
}

SQLRETURN CDbQuery::Execute()
{
    EndArgs();
    const QString text = u"{ call "_s + CallText() + u'}';
    // A statement reused for the next call of a series may still hold the previous cursor.
    if (m_bExecuted)
        SQLFreeStmt(hStmt, SQL_CLOSE);
    m_bExecuted = true;
    if (m_bConnected && !m_bReadOnly && !m_bWriteSent && m_settings.HasReadServer()) {
        m_bWriteSent = true;
        keld::ReadRoute::WriteSent();
    }
    bool cut = false;
    SQLRETURN rc = run(text, cut);
    if (rc == SQL_ERROR && m_bOnReadServer) {
        // Whatever failed there, the primary answers; only a lost connection or no answer says that
        // the read server is in trouble.
        m_bReadServerFailed = true;
        if (m_bLost)
            keld::ReadRoute::ReadServerFailed();
        if (!reconnect())
            return rc;
        rc = run(text, cut);
    }
    if (m_bLost && !cut && m_bReadOnly) {
        if (!reconnect())
            return rc;
        rc = run(text, cut);
    }
    if (cut)
        reportNoAnswer(u"{ call "_s + ShownCallText() + u"} "_s, m_nQueryTimeout + kLimitGrace);
    else if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_INVALID_HANDLE)
        reportStatement(3, false);
    return rc;
}

SQLRETURN CDbQuery::Fetch()
{
    const SQLRETURN rc = SQLFetch(hStmt);
    if (rc == SQL_ERROR) {
        EndArgs();
        reportStatement(11, true);
    }
    return rc;
}

void CDbQuery::DrainResults()
{
    if (!hStmt)
        return;
    // The caller's buffers hold the rows it read: results after them must not land there.
    SQLFreeStmt(hStmt, SQL_UNBIND);
    for (SQLRETURN rc = SQLMoreResults(hStmt); SQL_SUCCEEDED(rc); rc = SQLMoreResults(hStmt)) {
        while (SQL_SUCCEEDED(SQLFetch(hStmt))) {
        }
    }
}

void CDbQuery::noteWriteDone()
{
    m_bWriteSent = false;
    keld::WalPosition position = 0;
    if (hDbc && !m_bLost && keld::ReadRoute::PrimaryMayGivePosition()) {
        bool lost = false;
        bool unknown = false;
        position = keld::AskWritePosition(hDbc, m_nQueryTimeout, &lost, &unknown);
        if (unknown)
            keld::ReadRoute::PrimaryGivesNoPosition();
        m_bLost = m_bLost || lost;
    }
    keld::ReadRoute::WriteDone(position, m_settings.readMaxLag);
}

void CDbQuery::Release()
{
    delete[] m_pszText;
    m_pszText = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
    if (!m_bConnected) {
        if (m_bWriteSent)
            noteWriteDone();
        return;
    }
    // The statement goes first: left to the disconnect, it would leave driver-manager state behind.
    if (hStmt) {
        SQLFreeHandle(SQL_HANDLE_STMT, hStmt);
        hStmt = SQL_NULL_HSTMT;
    }
    if (m_bWriteSent)
        noteWriteDone();
    if (m_route == Route::ReadServer && m_bExecuted && m_settings.HasReadServer())
        keld::ReadRoute::CountRead(m_bOnReadServer, m_bReadServerFailed);
    if (hDbc)
        releaseConnection(hDbc, m_bLost);
    hDbc = SQL_NULL_HDBC;
    hEnv = SQL_NULL_HENV; // shared by every call
    m_bConnected = 0;
}
