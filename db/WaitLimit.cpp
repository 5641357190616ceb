#include "db/WaitLimit.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace keld {

namespace {

using Clock = std::chrono::steady_clock;

struct Limit
{
    Clock::time_point start;
    Clock::time_point deadline; // of the next look at the connections
    unsigned limitMs = 0;
    bool looking = false; // its connections are being looked at (and maybe shut down) now
    bool cut = false;
};

// A look that finds nothing to cut (the call may still be on its way to the server) is repeated.
constexpr auto kLookAgain = std::chrono::seconds(1);

// One thread for the whole process. It is never stopped and its state never destroyed, so that a
// limit still alive while the process ends finds them in place.
class Watchdog
{
public:
    unsigned long long Arm(int seconds)
    {
        const auto now = Clock::now();
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            std::thread([this] { Run(); }).detach();
            m_started = true;
        }
        const unsigned long long id = m_next++;
        Limit& limit = m_limits[id];
        limit.start = now;
        limit.deadline = now + std::chrono::seconds(seconds);
        limit.limitMs = static_cast<unsigned>(seconds) * 1000u;
        if (limit.deadline < m_earliest) {
            m_earliest = limit.deadline;
            m_wake.notify_one();
        }
        return id;
    }

    bool Disarm(unsigned long long id)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_limits.find(id);
        if (it == m_limits.end())
            return false;
        const bool cut = it->second.cut;
        m_limits.erase(it);
        return cut;
    }

    // A call whose wait ended because its connection was shut down may ask before the look that
    // shut it down is over: the answer waits for the look's verdict.
    bool IsCut(unsigned long long id)
    {
        std::unique_lock lock(m_mutex);
        auto it = m_limits.find(id);
        while (it != m_limits.end() && it->second.looking) {
            m_looked.wait(lock);
            it = m_limits.find(id);
        }
        return it != m_limits.end() && it->second.cut;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            auto due = m_limits.end();
            m_earliest = Clock::time_point::max();
            for (auto it = m_limits.begin(); it != m_limits.end(); ++it) {
                if (!it->second.cut && it->second.deadline < m_earliest) {
                    m_earliest = it->second.deadline;
                    due = it;
                }
            }
            if (due == m_limits.end()) {
                m_wake.wait(lock);
                continue;
            }
            const auto now = Clock::now();
            if (now < m_earliest) {
                m_wake.wait_until(lock, m_earliest);
                continue;
            }
            // A connection silent for half the limit at least: a call that another thread started
            // later than that keeps its own.
            const unsigned long long id = due->first;
            const unsigned silentMs = due->second.limitMs / 2;
            const auto sinceMs = static_cast<unsigned>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - due->second.start).count() + 50);
            due->second.deadline = now + kLookAgain;
            due->second.looking = true;
            lock.unlock();
            const int cut = CutStalledConnections(silentMs, sinceMs);
            lock.lock();
            if (const auto it = m_limits.find(id); it != m_limits.end()) {
                it->second.looking = false;
                it->second.cut = it->second.cut || cut > 0;
            }
            m_looked.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_looked;
    std::map<unsigned long long, Limit> m_limits;
    Clock::time_point m_earliest = Clock::time_point::max();
    unsigned long long m_next = 1;
    bool m_started = false;
};

Watchdog& TheWatchdog()
{
    static auto* watchdog = new Watchdog;
    return *watchdog;
}

} // namespace

WaitLimit::WaitLimit(int seconds) : m_id(TheWatchdog().Arm(seconds)) {}

WaitLimit::~WaitLimit()
{
    TheWatchdog().Disarm(m_id);
}

bool WaitLimit::Cut() const
{
    return TheWatchdog().IsCut(m_id);
}

int CutStalledConnections(unsigned silentMs, unsigned sinceMs)
{
#ifdef __linux__
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    int cut = 0;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || end == entry->d_name || fd == dirfd(dir))
            continue;
        const int s = static_cast<int>(fd);
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_storage address{};
        length = sizeof address;
        if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (address.ss_family != AF_INET && address.ss_family != AF_INET6))
            continue;
        tcp_info info{};
        length = sizeof info;
        if (getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_ESTABLISHED)
            continue;
        // Sent within the limit's lifetime, and nothing received since. (The times count whole
        // milliseconds, and a driver sends its next statement in the millisecond it received the
        // answer to the last.)
        if (info.tcpi_last_data_sent <= sinceMs && info.tcpi_last_data_sent >= silentMs &&
            info.tcpi_last_data_recv >= info.tcpi_last_data_sent) {
            shutdown(s, SHUT_RDWR);
            ++cut;
        }
    }
    closedir(dir);
    return cut;
#else
    (void)silentMs;
    (void)sinceMs;
    return 0;
#endif
}

} // namespace keld
