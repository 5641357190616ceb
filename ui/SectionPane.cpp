#include "ui/SectionPane.h"

#include "session/Session.h"

#include <QKeyEvent>

namespace keld {

void SectionPane::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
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
    static const Shop none;
    ISectionHost* host = SectionHost(widget);
    return host ? host->GetSession().GetShop() : none;
}

} // namespace keld
