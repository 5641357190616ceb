#include "support/CaseBound.h"

#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace keld::test {

CaseBound::CaseBound(std::chrono::seconds bound, std::function<void()> whenOver)
    : m_bound(bound), m_whenOver(std::move(whenOver)), m_thread([this] { Watch(); })
{
}

CaseBound::~CaseBound()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CaseBound::Start()
{
    std::string name = QTest::currentTestFunction() ? QTest::currentTestFunction() : "";
    if (QTest::currentDataTag())
        name += std::string("(") + QTest::currentDataTag() + ")";
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        ++m_case;
        m_name = std::move(name);
    }
    m_changed.notify_all();
}

void CaseBound::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_changed.notify_all();
}

void CaseBound::Watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_running) {
            m_changed.wait(lock);
            continue;
        }
        const unsigned long long current = m_case;
        const auto deadline = std::chrono::steady_clock::now() + m_bound;
        const bool over =
            !m_changed.wait_until(lock, deadline, [&] { return m_quit || m_case != current || !m_running; });
        if (over) {
            std::fprintf(stderr, "%s: still running after %lld s: stopped\n", m_name.c_str(),
                         static_cast<long long>(m_bound.count()));
            std::fflush(stderr);
            if (m_whenOver) {
                lock.unlock();
                m_whenOver();
            }
            std::_Exit(3);
        }
    }
}

} // namespace keld::test
