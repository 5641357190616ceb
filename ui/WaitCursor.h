#pragma once
#include <QGuiApplication>

namespace keld {

// Shows the wait cursor for the lifetime of the object. A box shown meanwhile takes it away while
// the clerk reads it (the wait is over, whatever comes next), and it comes back after the box for
// what the call still does.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace keld
