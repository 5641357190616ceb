#pragma once
// Which server answers a call that only reads, when a read server is set (a streaming hot standby
// of PostgreSQL, a readable secondary of SQL Server): the lists and the customer search go there,
// everything else to the primary. The clerk never sees a list that misses what this counter just
// did, and a read server that is down or behind never costs the clerk a box:
//
// - After a write of this counter the primary's WAL position is taken on the write's connection.
//   A read goes to the read server only once the read server has replayed past it (asked on its
//   connection as the read is about to be sent); until then the primary answers. No read waits.
//   Where no position can be had (a server that is not PostgreSQL, a write whose connection was
//   lost) the primary answers every read for DB_READ_MAX_LAG seconds after the write.
// - The read server's lag is measured every few seconds (PostgreSQL: the time since the last
//   replayed transaction while WAL waits to be replayed); beyond DB_READ_MAX_LAG it is left until
//   the next measurement finds it back within the bound.
// - A read server that cannot be reached, drops the connection or leaves the call unanswered is
//   left for 5 s, then 10, 20, 40 and at most 60 s while it keeps failing; the call is answered by
//   the primary, once, and nothing of the read server's failure is shown.
//
// The state of the read server is the process's. This counter's writes are the process's too,
// unless a program that runs several counters as threads asks for them per thread.
#include <QString>

#include <chrono>
#include <cstdint>

namespace keld {

using ReadClock = std::chrono::steady_clock;

// A PostgreSQL WAL position, as pg_lsn prints it ("16/B374D848"); 0 when unknown.
using WalPosition = std::uint64_t;
// 0 for anything that is not two hexadecimal numbers of at most 8 digits around a "/".
WalPosition ParseWalPosition(const QString& text);

// What is known of the read server.
struct ReadServerState
{
    ReadClock::time_point downUntil{};    // not tried before then
    int failures = 0;                     // failures in a row, for the next pause
    ReadClock::time_point lagCheckedAt{}; // the last measurement of its lag
    bool lagMeasured = false;             // there was one
    bool lagging = false;                 // it found the read server beyond the bound
    bool measurable = true;               // false: the read server does not say its lag (not PostgreSQL)
};

// This counter's writes, as far as the reads after them need to know.
struct WriteMark
{
    int open = 0;                         // writes sent whose call has not ended yet
    WalPosition position = 0;             // the primary's position after a write not yet seen replayed
    ReadClock::time_point primaryUntil{}; // every read goes to the primary until then
    ReadClock::time_point lastWrite{};    // when the last write was
};

enum class ReadChoice
{
    Primary,
    ReadServer,          // as it is
    ReadServerIfCurrent, // once its answer to the replay check allows it
};

// How often the lag of a read server in use is measured, and the longest pause of a failing one.
constexpr auto kLagCheckEvery = std::chrono::seconds(5);
constexpr auto kFirstPause = std::chrono::seconds(5);
constexpr auto kLongestPause = std::chrono::seconds(60);

ReadChoice ChooseReadServer(const ReadServerState& server, const WriteMark& mark, ReadClock::time_point now);

// The read server's answer to the replay check.
struct ReplayAnswer
{
    bool answered = false;   // false: the check failed on a live connection (not PostgreSQL)
    bool inRecovery = false; // a standby (false: a primary, which is current by definition)
    WalPosition replayed = 0;
    double lagSeconds = 0;
};

// Takes the answer in; whether the read server may take the call.
bool TakeReplayAnswer(ReadServerState& server, WriteMark& mark, const ReplayAnswer& answer, int maxLagSeconds,
                      ReadClock::time_point now);
// The read server failed (unreachable, the connection lost, no answer): paused for a while.
void NoteReadServerFailed(ReadServerState& server, ReadClock::time_point now);
// A write was sent; it ends with NoteWriteDone, position 0 when the primary's position could not
// be had.
void NoteWriteDone(WriteMark& mark, WalPosition position, const ReadServerState& server, int maxLagSeconds,
                   ReadClock::time_point now);

// The same steps on the process's state (and this counter's mark), for CDbQuery.
namespace ReadRoute {
ReadChoice Choose();
bool TakeReplayAnswer(const ReplayAnswer& answer, int maxLagSeconds);
void ReadServerFailed();
void ReadServerAnswered();
void WriteSent();
void WriteDone(WalPosition position, int maxLagSeconds);
// Whether the primary gives its WAL position: unknown until a write asked, false after it failed.
bool PrimaryMayGivePosition();
void PrimaryGivesNoPosition();

// Calls that could have used the read server, by who answered them (for the load benchmark).
struct Counts
{
    long long onReadServer = 0;
    long long onPrimary = 0;
    long long retriedOnPrimary = 0; // sent to the read server first, which failed
};
void CountRead(bool onReadServer, bool retried);
Counts TakeCounts();

// A program that runs several counters, one a thread, keeps each counter's writes apart.
void KeepWritesPerThread();
// Forgets everything (tests).
void Reset();
} // namespace ReadRoute

} // namespace keld
