#include "ui/SectionPane.h"

namespace keld {

ISectionHost* SectionHost(const QWidget* pane)
{
    for (QWidget* w = pane ? pane->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* host = dynamic_cast<ISectionHost*>(w))
            return host;
    return nullptr;
}

} // namespace keld
