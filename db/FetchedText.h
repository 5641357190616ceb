#pragma once
// A wide text as the driver leaves it in a bound buffer, read with the length/indicator it wrote:
// a byte count, SQL_NULL_DATA (nothing was written) or another negative value such as SQL_NO_TOTAL
// (a text was written, its length untold). One rule for every text the client fetches.
#include "db/Odbc.h"

#include <QString>
#include <cstddef>

namespace keld {

// How many characters of the buffer hold the text: none for SQL_NULL_DATA; up to the terminator
// for another negative indicator; otherwise the byte count halved (an odd byte dropped). Never
// beyond the buffer's last character (capacity - 1), where the driver terminates a cut text, and
// never ending in the first half of a surrogate pair (a character such as an emoji cut in two).
qsizetype FetchedLength(const SQLWCHAR* buffer, qsizetype capacity, SQLLEN indicator);

QString FetchedText(const SQLWCHAR* buffer, qsizetype capacity, SQLLEN indicator);
template <std::size_t N> QString FetchedText(const SQLWCHAR (&buffer)[N], SQLLEN indicator)
{
    return FetchedText(buffer, static_cast<qsizetype>(N), indicator);
}

// The fix-up of a fetch row: terminates the buffer after its FetchedLength and sets the indicator
// to the bytes kept, so the text reads the same from either afterwards.
void TerminateFetchedText(SQLWCHAR* buffer, qsizetype capacity, SQLLEN& indicator);
template <std::size_t N> void TerminateFetchedText(SQLWCHAR (&buffer)[N], SQLLEN& indicator)
{
    TerminateFetchedText(buffer, static_cast<qsizetype>(N), indicator);
}

} // namespace keld
