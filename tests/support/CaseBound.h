#pragma once
// A bound on each case of a test program (one row of a test function, its init and cleanup with
// it): a case still running when its bound has passed ends the program with the case's name, so a
// call that waits for ever fails within that bound, not at the test runner's limit for the whole
// program. (Qt's own QTEST_FUNCTION_TIMEOUT keeps one deadline across rows that follow each other,
// so it bounds a whole function.)
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace keld::test {

class CaseBound
{
public:
    // whenOver runs just before the program ends for a case over its bound (to leave the services
    // of later tests as they need them: a paused server thawed).
    explicit CaseBound(std::chrono::seconds bound, std::function<void()> whenOver = {});
    ~CaseBound();
    CaseBound(const CaseBound&) = delete;
    CaseBound& operator=(const CaseBound&) = delete;

    // From init(): the current case starts now.
    void Start();
    // From cleanup(): the case ended.
    void Stop();

private:
    void Watch();

    const std::chrono::seconds m_bound;
    const std::function<void()> m_whenOver;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_running = false;
    bool m_quit = false;
    unsigned long long m_case = 0; // counts the starts, so that a new case gets its own deadline
    std::string m_name;
    std::thread m_thread;
};

} // namespace keld::test
