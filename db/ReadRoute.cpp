/*
 * Decides per read between primary and read server with plain functions that are handed the state
 * and the time; namespace ReadRoute wraps them with the process's state, one mutex and the clock.
 * A read asks Choose and, on ReadServerIfCurrent, passes the server's reply to TakeReplayAnswer. A
 * write is bracketed by WriteSent and WriteDone, which must pair: while one is open, reads under
 * the same mark go to the primary.
 */
#include "db/ReadRoute.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace keld {

WalPosition ParseWalPosition(const QString& text)
{
    // At most 8 digits a side keeps each half within 32 bits: "16/B374D848" becomes 0x16B374D848.
    static const QRegularExpression re(QStringLiteral("^([0-9A-Fa-f]{1,8})/([0-9A-Fa-f]{1,8})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    return (m.captured(1).toULongLong(nullptr, 16) << 32) | m.captured(2).toULongLong(nullptr, 16);
}

ReadChoice ChooseReadServer(const ReadServerState& server, const WriteMark& mark, ReadClock::time_point now)
{
    // An open write has no position to compare with yet, so no replay check could clear the read.
    if (mark.open > 0 || now < server.downUntil || now < mark.primaryUntil)
        return ReadChoice::Primary;
    if (!server.measurable)
        return ReadChoice::ReadServer;
    // A lagging server is left alone between measurements: found behind at 0 s, it is passed over
    // at 4 s and asked again at 5 s. An unreplayed write forces the question on each read, even
    // when no measurement is due.
    const bool measureDue = !server.lagMeasured || now - server.lagCheckedAt >= kLagCheckEvery;
    if (server.lagging && !measureDue)
        return ReadChoice::Primary;
    return measureDue || mark.position != 0 ? ReadChoice::ReadServerIfCurrent : ReadChoice::ReadServer;
}

bool TakeReplayAnswer(ReadServerState& server, WriteMark& mark, const ReplayAnswer& answer, int maxLagSeconds,
                      ReadClock::time_point now)
{
    if (!answer.answered) {
        // It cannot say how far it is: the writes of the counter are waited out by time instead.
        server.measurable = false;
        // Counted from the write, not from now: a write at 10 s with a bound of 30 holds reads on
        // the primary until 40 s, even if this answer came at 15 s.
        if (mark.position != 0)
            mark.primaryUntil =
                std::max(mark.primaryUntil, mark.lastWrite + std::chrono::seconds(maxLagSeconds));
        mark.position = 0;
        return now >= mark.primaryUntil;
    }
    server.lagMeasured = true;
    server.lagCheckedAt = now;
    server.lagging = answer.inRecovery && answer.lagSeconds > maxLagSeconds;
    if (server.lagging)
        return false;
    // Reaching the position exactly is enough. On refusal the mark stays, so the next read asks
    // again.
    if (mark.position != 0 && answer.inRecovery && answer.replayed < mark.position)
        return false;
    mark.position = 0;
    return true;
}

void NoteReadServerFailed(ReadServerState& server, ReadClock::time_point now)
{
    // Pauses run 5, 10, 20, 40, then 80 cut to 60 s; the caps keep both the count and the shift
    // small.
    server.failures = std::min(server.failures + 1, 16);
    auto pause = kFirstPause * (1 << std::min(server.failures - 1, 4));
    server.downUntil = now + std::min<ReadClock::duration>(pause, kLongestPause);
}

void NoteWriteDone(WriteMark& mark, WalPosition position, const ReadServerState& server, int maxLagSeconds,
                   ReadClock::time_point now)
{
    // The floor covers a write that was under way when Reset cleared its mark.
    mark.open = std::max(mark.open - 1, 0);
    mark.lastWrite = now;
    // Overlapping writes may end out of order, so the furthest position wins. Without a usable
    // position the wait goes by time, and an earlier position stays in place.
    if (position != 0 && server.measurable)
        mark.position = std::max(mark.position, position);
    else
        mark.primaryUntil = std::max(mark.primaryUntil, now + std::chrono::seconds(maxLagSeconds));
}

namespace ReadRoute {

namespace {

struct Shared
{
    std::mutex mutex;
    ReadServerState server;
    WriteMark mark;
    bool perThread = false;
    bool primaryGivesNoPosition = false; // a write asked it for its position, which it did not know
};

Shared& TheShared()
{
    static auto* shared = new Shared; // used until the process ends
    return *shared;
}

thread_local WriteMark t_mark;

// Call with the mutex held, since perThread is read here. With marks per thread, WriteSent and
// WriteDone must run on the same thread to meet the same mark.
WriteMark& markOf(Shared& shared)
{
    return shared.perThread ? t_mark : shared.mark;
}

std::atomic<long long> g_onReadServer{0}, g_onPrimary{0}, g_retried{0};

} // namespace

ReadChoice Choose()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    return ChooseReadServer(s.server, markOf(s), ReadClock::now());
}

bool TakeReplayAnswer(const ReplayAnswer& answer, int maxLagSeconds)
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    return keld::TakeReplayAnswer(s.server, markOf(s), answer, maxLagSeconds, ReadClock::now());
}

void ReadServerFailed()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    NoteReadServerFailed(s.server, ReadClock::now());
}

void ReadServerAnswered()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    // The next failure starts again at the first pause; downUntil is left to lapse by itself.
    s.server.failures = 0;
}

void WriteSent()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    ++markOf(s).open;
}

void WriteDone(WalPosition position, int maxLagSeconds)
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    NoteWriteDone(markOf(s), position, s.server, maxLagSeconds, ReadClock::now());
}

bool PrimaryMayGivePosition()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    return !s.primaryGivesNoPosition;
}

void PrimaryGivesNoPosition()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    // Holds until Reset, so later writes can skip the question.
    s.primaryGivesNoPosition = true;
}

void CountRead(bool onReadServer, bool retried)
{
    (onReadServer ? g_onReadServer : g_onPrimary).fetch_add(1, std::memory_order_relaxed);
    if (retried)
        g_retried.fetch_add(1, std::memory_order_relaxed);
}

Counts TakeCounts()
{
    // The counters are emptied one after another, so a read counted meanwhile may be split between
    // two takings.
    return {g_onReadServer.exchange(0), g_onPrimary.exchange(0), g_retried.exchange(0)};
}

void KeepWritesPerThread()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    // Marks are not carried over, so call this before the first write.
    s.perThread = true;
}

void Reset()
{
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    s.server = {};
    s.mark = {};
    // Clears the calling thread's mark only; other threads keep theirs, and perThread stays as
    // set.
    t_mark = {};
    s.primaryGivesNoPosition = false;
    TakeCounts();
}

} // namespace ReadRoute

} // namespace keld
