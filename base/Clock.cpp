/*
 * Sets the system clock from a local date and time, through the Windows call or the POSIX one.
 */
#include "base/Clock.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <ctime>
#endif

namespace keld {

bool SystemClock::SetLocalTime(const QDateTime& local)
{
    if (!local.isValid())
        return false;
#ifdef Q_OS_WIN
    const QDate d = local.date();
    const QTime t = local.time();
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(d.year());
    st.wMonth = static_cast<WORD>(d.month());
    st.wDay = static_cast<WORD>(d.day());
    st.wHour = static_cast<WORD>(t.hour());
    st.wMinute = static_cast<WORD>(t.minute());
    st.wSecond = static_cast<WORD>(t.second());
    st.wMilliseconds = static_cast<WORD>(t.msec());
    // The leading :: picks the Windows function; without it the name would find this method.
    return ::SetLocalTime(&st) != 0;
#else
    // The conversion to UTC happens here, as CLOCK_REALTIME expects; a remainder of 500 ms becomes
    // 500000000 ns.
    const qint64 ms = local.toMSecsSinceEpoch();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
#endif
}

} // namespace keld
