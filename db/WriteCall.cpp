/*
 * Runs a write call and judges the row it answered. The caller binds the answer before
 * RunWriteCall, which clears those buffers, executes, lets each fetch overwrite them and hands
 * what the last row left to ReadWriteAnswer.
 */
#include "db/WriteCall.h"

#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"

namespace keld {

void BindWriteAnswer(WriteAnswer& answer, CDbQuery& query)
{
    ColumnBinder bind(query);
    bind.Int(answer.nCode, answer.nCodeInd);
    bind.Text(answer.szMessage, answer.nMessageLen);
}

WriteOutcome ReadWriteAnswer(const WriteAnswer& answer, int rows)
{
    WriteOutcome outcome;
    // Without a row or a code the outcome keeps its defaults, Unknown and None.
    if (rows == 0 || answer.nCodeInd == SQL_NULL_DATA)
        return outcome;
    if (answer.nCode == 1) {
        outcome.status = WriteStatus::Done;
        return outcome;
    }
    outcome.status = WriteStatus::Refused;
    outcome.message = FetchedText(answer.szMessage, answer.nMessageLen);
    return outcome;
}

WriteOutcome RunWriteCall(CDbQuery& query, WriteAnswer& answer)
{
    answer.nCode = 0;
    answer.nCodeInd = SQL_NULL_DATA;
    answer.szMessage[0] = 0;
    answer.nMessageLen = 0;
    WriteOutcome failed;
    const SQLRETURN r = query.Execute();
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) {
        failed.failure = WriteFailure::Execute;
        return failed;
    }
    int rows = 0;
    SQLRETURN f = query.Fetch();
    for (; SQL_SUCCEEDED(f); f = query.Fetch())
        ++rows;
    // The rows must end in SQL_NO_DATA; after another end the outcome stays Unknown, even if a row
    // with code 1 had come.
    if (f != SQL_NO_DATA) {
        failed.failure = WriteFailure::Fetch;
        return failed;
    }
    return ReadWriteAnswer(answer, rows);
}

} // namespace keld
