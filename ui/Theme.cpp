/*
 * Recolours single widgets through their palettes: panes and shown fields change a few roles of
 * the palette they have, while ordinary controls get the application's palette whole.
 */
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace keld::theme {

void ApplyPaneColours(QWidget* pane)
{
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kPaneBack));
    palette.setColor(QPalette::WindowText, Qt::white);
    pane->setPalette(palette);
    // A plain child widget does not paint its Window colour unless this is on.
    pane->setAutoFillBackground(true);
}

void ApplyOrdinaryColours(QWidget* control)
{
    QPalette palette = QGuiApplication::palette();
    // Marks every role as explicitly set; Qt fills unmarked roles from the parent's palette.
    palette.setResolveMask(~QPalette::ResolveMask(0));
    control->setPalette(palette);
}

void ApplyShownFieldColours(QWidget* field)
{
    QPalette palette = field->palette();
    palette.setBrush(QPalette::Base, QColor::fromRgb(kPaneBack));
    palette.setColor(QPalette::Text, Qt::white);
    field->setPalette(palette);
}

} // namespace keld::theme
