/*
 * Gives section panes their common key handling, a way to put work off during a blocking call, and
 * the way up to their host. Waiting raises m_nWaits for its lifetime; HoldWhileWaiting stores work
 * while that count is above zero, and the end of the outermost Waiting posts runHeld.
 */
#include "ui/SectionPane.h"

#include "session/Session.h"
#include "ui/ButtonKeys.h"
#include "ui/ImeGuard.h"

#include <QKeyEvent>

namespace keld {

SectionPane::SectionPane(QWidget* parent) : QWidget(parent)
{
    InstallImeGuard();
    // The lambda puts the virtual call off: made directly in this constructor, it would reach the
    // base's MainAction and give null.
    InstallMainActionKey(this, [this] { return MainAction(); });
}

SectionPane::Waiting::Waiting(SectionPane& pane) : m_pane(pane)
{
    ++m_pane.m_nWaits;
}

SectionPane::Waiting::~Waiting()
{
    if (--m_pane.m_nWaits == 0 && !m_pane.m_held.empty())
        QMetaObject::invokeMethod(&m_pane, &SectionPane::runHeld, Qt::QueuedConnection);
}

bool SectionPane::HoldWhileWaiting(std::function<void()> work)
{
    if (!IsWaiting())
        return false;
    m_held.push_back(std::move(work));
    return true;
}

void SectionPane::runHeld()
{
    // Work that runs into another wait is held again by its own check.
    std::vector<std::function<void()>> held;
    // The swap empties m_held first, so work held again during the loop joins the new list and
    // does not disturb the one being walked.
    held.swap(m_held);
    for (const auto& work : held)
        work();
}

void SectionPane::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // An accepted key does not travel on to the parent widget.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

int SectionKey(int section)
{
    switch (section) {
    case kSectionOrder:
        return Qt::Key_F1;
    case kSectionPay:
        return Qt::Key_F2;
    case kSectionMileage:
        return Qt::Key_F3;
    case kSectionCoupon:
        return Qt::Key_F4;
    case kSectionHistory:
        return Qt::Key_F5;
    default:
        return 0;
    }
}

ISectionHost* SectionHost(const QWidget* pane)
{
    for (QWidget* w = pane ? pane->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* host = dynamic_cast<ISectionHost*>(w))
            return host;
    return nullptr;
}

const Shop& HostShop(const QWidget* widget)
{
    // Static because the function returns a reference to it.
    static const Shop none;
    ISectionHost* host = SectionHost(widget);
    return host ? host->GetSession().GetShop() : none;
}

} // namespace keld
