#include "ui/Theme.h"

#include <QPalette>
#include <QWidget>

namespace keld::theme {

void ApplyPaneColours(QWidget* pane)
{
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kPaneBack));
    palette.setColor(QPalette::WindowText, Qt::white);
    pane->setPalette(palette);
    pane->setAutoFillBackground(true);
}

} // namespace keld::theme
