#pragma once
// One stored-procedure call with its own connection. The call text is built as an ODBC procedure
// call escape with the arguments written as literals ("{ call name(1,'text',?)}"), except the text
// parameters, which travel apart from it; the caller binds its result columns on hStmt, numbering
// them from m_nColumn, executes and fetches. Diagnostics are shown to the user through the message
// function, captioned "진단 정보".
#include "db/DbSettings.h"
#include "db/Odbc.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

class CDbQuery
{
public:
    // Where a call may be answered: the primary, or (a list, a search: a call that only reads) the
    // read server when one is set and may answer now (db/ReadRoute.h). A call sent to the read server
    // that fails there is sent to the primary, once; the read server's failure is never shown.
    enum class Route
    {
        Primary,
        ReadServer,
    };

    // Starts the call text with the procedure name, connects and allocates the statement. Routed to
    // the read server, the call is marked read-only too.
    explicit CDbQuery(const QString& procedure, Route route = Route::Primary);
    // Clears everything; the caller connects, allocates hStmt and calls Begin itself.
    CDbQuery();
    ~CDbQuery();
    CDbQuery(const CDbQuery&) = delete;
    CDbQuery& operator=(const CDbQuery&) = delete;

    int Begin(const QString& procedure);
    void AddInt(int value);
    void AddDate(double oleDate);
    void AddText(const QString& text);
    // A text argument that carries a secret: sent as given, shown masked in any diagnostic box.
    void AddSecret(const QString& text);
    // A text argument sent as a bound input parameter, cut to maxChars: the call text carries only
    // its marker "?", so neither the server's views of running statements nor a message or log
    // line that quotes the statement holds the text. The secret form is masked in any diagnostic
    // box too.
    void AddTextParam(const QString& text, int maxChars);
    void AddSecretParam(const QString& text, int maxChars);
    // Binds the next parameter marker as a wide-text output parameter and adds the marker "?". The
    // buffer holds 128 wide characters (256 bytes) and must outlive the last Fetch.
    void AddBound(SQLWCHAR* buffer, SQLLEN* indicator);
    const SQLWCHAR* EndArgs();

    // The call changes nothing on the server (a list, a search, a check). When its connection turns
    // out to be lost as it is sent (the server ended the session or restarted since the connection
    // was last used), it is sent once more over a fresh connection, and only a second failure is
    // shown. A write is never sent twice: whether it took effect is not known.
    void MarkReadOnly() { m_bReadOnly = true; }
    // Whether the read server is answering the call (as connected now).
    bool OnReadServer() const { return m_bOnReadServer; }

    BOOL Connect();
    // The last connect failed because the PC lacks its database set-up (no server named, no such
    // driver); the clerk has been told what is missing and who sets it.
    bool SetupMissing() const { return m_bSetupMissing; }
    SQLRETURN Execute();
    SQLRETURN Fetch();
    // Reads past any further result sets; output parameters are only guaranteed after this. The
    // result columns are unbound first, so the caller's buffers keep the rows it read.
    void DrainResults();
    void Release();

    // The call text as sent, and as a diagnostic box shows it (secrets masked).
    QString CallText() const;
    QString ShownCallText() const;

    SQLWCHAR* m_pszText = nullptr;
    int m_nLength = 0;
    int m_nCapacity = 0;
    int m_nArgState = 0;
    SQLWCHAR m_szNumber[14] = {};
    int m_bConnected = 0;
    int m_nColumn = 1;
    SQLHDBC hDbc = SQL_NULL_HDBC;
    SQLHENV hEnv = SQL_NULL_HENV;
    SQLHSTMT hStmt = SQL_NULL_HSTMT;

private:
    void append(const char16_t* piece, int length);
    void append(const QString& piece);
    void beginArgument();
    void addNumber(int value);
    void addQuoted(const QString& text, bool secret);
    void addParam(const QString& text, int maxChars, bool secret);
    // Connects to the primary, or quietly (nothing shown) to the read server, as m_settings say.
    BOOL connect(bool probeFirst, bool toReadServer = false);
    // A call routed to the read server: connects there when the read server may answer now.
    bool connectToReadServer();
    SQLRETURN run(const QString& text, bool& cut);
    // Moves the call to a fresh connection to the primary (from a lost one, or from the read server
    // that failed it): the old one is dropped when it was lost, the statement's bindings go to a
    // statement on the new one. False when no connection could be made (diagnostics shown).
    bool reconnect();
    // The bindings of the statement from go to hStmt.
    void copyBindings(SQLHSTMT from);
    // A connection given back: to the pool, or dropped when it was found lost.
    void releaseConnection(SQLHDBC dbc, bool lost) const;
    // After a write: where the reads that follow it may be answered (db/ReadRoute.h).
    void noteWriteDone();
    // Takes a connection found lost out of use; a handle that is free again goes back to the stock.
    static void dropLost(SQLHDBC dbc);
    void reportConnect();
    void reportStatement(int maxRecords, bool fetch);
    // The box of a call the server left unanswered for that many seconds, after prefix.
    void reportNoAnswer(const QString& prefix, int seconds);

    // The driver's text with every secret of the call and the connection masked where it stands
    // as a value of its own.
    QString hideSecrets(QString text) const;
    // The connection's password where it stands as a value, as sent or written as a literal.
    QString hidePassword(QString text) const;

    bool m_bExecuted = false; // the statement has run once: a cursor may be left open
    bool m_bReadOnly = false; // MarkReadOnly
    bool m_bLost = false;     // the connection was found lost or cut: it is dropped, not released
    Route m_route = Route::Primary;
    bool m_bOnReadServer = false;     // connected to the read server
    bool m_bReadServerFailed = false; // it was tried for this call and failed
    bool m_bWriteSent = false;        // a write went to the primary: noted when the call ends
    QString m_strShown;               // mirror of m_pszText with secret arguments masked
    QStringList m_secrets;            // secret arguments of this call, masked in every diagnostic text
    keld::DbSettings m_settings;      // as connected: its password is hidden from diagnostic texts
    int m_nQueryTimeout = 30;         // seconds a statement may wait for the server (DB_QUERY_TIMEOUT)
    // SetupMissing
    bool m_bSetupMissing = false;

    // The values of the input parameters of the call and their lengths in bytes, where the driver
    // reads them at execute time (a deque does not move its elements as it grows).
    struct InputParam
    {
        std::vector<SQLWCHAR> text;
        SQLLEN bytes = 0;
    };
    std::deque<InputParam> m_params;
    SQLUSMALLINT m_nParams = 0; // parameter markers in the call text so far
};
