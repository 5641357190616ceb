#pragma once
// A call of a write procedure and what came of it. Write procedures answer one row: a result code
// (1 = done) and a message of at most 127 characters for the clerk; a caller may bind more columns
// after these two (the mileage transfer adds the shop's new balance).
#include "db/Odbc.h"

#include <QString>

class CDbQuery;

namespace keld {

struct WriteAnswer
{
    SQLINTEGER nCode = 0;
    SQLLEN nCodeInd = 0;
    SQLWCHAR szMessage[128] = {}; // 256 bytes: 127 characters and a terminator
    SQLLEN nMessageLen = 0;
};

enum class WriteStatus
{
    Done,    // a row with code 1
    Refused, // a row with another code: the message says why
    Unknown, // nothing tells whether the call took effect
};

// Why an outcome is unknown when the call itself failed; its diagnostics have been shown then.
enum class WriteFailure
{
    None, // the call ran: no row came, or a row without a code
    Execute,
    Fetch,
};

struct WriteOutcome
{
    WriteStatus status = WriteStatus::Unknown;
    WriteFailure failure = WriteFailure::None;
    QString message; // Refused: the server's text, as FetchedText reads it
};

// Binds the code and the message as the query's next two columns (from its m_nColumn).
void BindWriteAnswer(WriteAnswer& answer, CDbQuery& query);

// Runs the call (arguments added, the answer bound) and fetches until no row comes; the last row
// counts. The answer is cleared first, so nothing of an earlier call on the same statement remains.
WriteOutcome RunWriteCall(CDbQuery& query, WriteAnswer& answer);

// The outcome of an answer after rows fetched rows.
WriteOutcome ReadWriteAnswer(const WriteAnswer& answer, int rows);

} // namespace keld
