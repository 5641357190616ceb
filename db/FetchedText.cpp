/*
 * Works out how much of a driver-filled buffer is text. FetchedLength holds the rule, and both the
 * QString reader and the in-place terminator build on it, so they agree on every text.
 */
#include "db/FetchedText.h"

#include <algorithm>

namespace keld {

namespace {

qsizetype untrimmedLength(const SQLWCHAR* buffer, qsizetype capacity, SQLLEN indicator)
{
    const qsizetype room = capacity - 1;
    if (indicator < 0) {
        qsizetype n = 0;
        while (n < room && buffer[n] != 0)
            ++n;
        return n;
    }
    // With a capacity of 128, an indicator of 300 bytes means 150 characters and is held to 127.
    return static_cast<qsizetype>(std::min<SQLLEN>(indicator / 2, room));
}

} // namespace

qsizetype FetchedLength(const SQLWCHAR* buffer, qsizetype capacity, SQLLEN indicator)
{
    if (!buffer || capacity <= 0 || indicator == SQL_NULL_DATA)
        return 0;
    const qsizetype n = untrimmedLength(buffer, capacity, indicator);
    // A cut between the two halves of a surrogate pair keeps neither.
    return n > 0 && QChar::isHighSurrogate(buffer[n - 1]) ? n - 1 : n;
}

QString FetchedText(const SQLWCHAR* buffer, qsizetype capacity, SQLLEN indicator)
{
    const qsizetype n = FetchedLength(buffer, capacity, indicator);
    return n ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n) : QString();
}

void TerminateFetchedText(SQLWCHAR* buffer, qsizetype capacity, SQLLEN& indicator)
{
    if (!buffer || capacity <= 0)
        return;
    const qsizetype n = FetchedLength(buffer, capacity, indicator);
    // n is at most capacity - 1, so the terminator stays inside the buffer. A null column ends up
    // as an empty text with indicator 0.
    buffer[n] = 0;
    indicator = static_cast<SQLLEN>(n * 2);
}

} // namespace keld
