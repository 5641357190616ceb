#pragma once
// The computer's local clock. Start-up sets it from the database server's time; the product uses
// the system setter, tests a recorder. Nothing else in the program touches the clock.
#include <QDateTime>

namespace keld {

class IClock
{
public:
    virtual ~IClock() = default;
    // Sets the local time; returns false when the system refused (no privilege, invalid time).
    virtual bool SetLocalTime(const QDateTime& local) = 0;
};

class SystemClock final : public IClock
{
public:
    bool SetLocalTime(const QDateTime& local) override;
};

} // namespace keld
