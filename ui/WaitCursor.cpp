#include "ui/WaitCursor.h"

#include "base/Message.h"

#include <QCursor>

#include <vector>

namespace keld {

namespace {

// GUI thread only, as the cursor is. shown: wait cursors set now; lifted: for each box open, the
// ones it took away.
int g_shown = 0;
std::vector<int> g_lifted;

void liftForBox()
{
    g_lifted.push_back(g_shown);
    for (; g_shown > 0; --g_shown)
        QGuiApplication::restoreOverrideCursor();
}

void putBackAfterBox()
{
    if (g_lifted.empty())
        return;
    const int lifted = g_lifted.back();
    g_lifted.pop_back();
    for (int i = 0; i < lifted; ++i)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    g_shown += lifted;
}

} // namespace

WaitCursor::WaitCursor()
{
    static const bool bracketed = [] {
        SetMessageBracket({&liftForBox, &putBackAfterBox});
        return true;
    }();
    Q_UNUSED(bracketed);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++g_shown;
}

WaitCursor::~WaitCursor()
{
    if (g_shown > 0) {
        --g_shown;
        QGuiApplication::restoreOverrideCursor();
    } else if (!g_lifted.empty() && g_lifted.back() > 0) {
        --g_lifted.back(); // ended while a box had it away: not to come back
    }
}

} // namespace keld
