#pragma once
// The last bound of a blocking driver call. A driver normally ends a call itself when its query
// timeout passes, but psqlODBC hands that timeout to the server (statement_timeout), and a server
// that hangs (a frozen process on a live host) never applies it: the call would wait forever.
// While a WaitLimit lives, a watchdog thread looks at the process's TCP connections once the limit
// has passed (and every second after, until it finds one), and shuts down every one that sent data
// since the limit started and has had no answer for at least half the limit since; the driver's
// wait then ends with a connection error. Linux only; elsewhere the drivers' own client-side
// timeouts bound the wait.
namespace keld {

class WaitLimit
{
public:
    explicit WaitLimit(int seconds);
    ~WaitLimit();
    WaitLimit(const WaitLimit&) = delete;
    WaitLimit& operator=(const WaitLimit&) = delete;

    // True once the limit passed and a stalled connection was shut down for it. Asked while the
    // watchdog is looking at the connections for it, the answer waits for the look's end: a call
    // whose connection it has just shut down learns so every time.
    bool Cut() const;

private:
    unsigned long long m_id;
};

// Shuts down the TCP connections of this process that sent data at most sinceMs and at least
// silentMs milliseconds ago and have received nothing since. Returns how many. (For the watchdog.)
int CutStalledConnections(unsigned silentMs, unsigned sinceMs);

} // namespace keld
