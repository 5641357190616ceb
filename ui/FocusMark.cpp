/*
 * Picks black or white for the focus ring by measured contrast and paints it, either when a
 * control calls DrawFocusMark itself or when Qt asks FocusStyle for its focus frame.
 */
#include "ui/FocusMark.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace keld {

namespace {

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the argument order does not matter; black and white give
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FocusMarkColour(const QColor& background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // The two choices tie near a background luminance of 0.18, at about 4.58, the lowest contrast
    // the mark can have.
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

QColor ShownBackground(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    // Reached only for a null widget, since the topmost parent is a window.
    return QColor(Qt::white);
}

void DrawFocusMark(QPainter& painter, const QRect& rect, const QColor& background)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(FocusMarkColour(background), 1));
    // drawRect with a 1-pixel pen covers one pixel more than the size, hence the -2: in a 20 by 20
    // rect the rings run from pixel 1 to 18 and from 2 to 17.
    const QRect outer = rect.adjusted(1, 1, -2, -2);
    painter.drawRect(outer);
    painter.drawRect(outer.adjusted(1, 1, -1, -1));
    painter.restore();
}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QColor under = widget ? ShownBackground(widget) : option->palette.color(QPalette::Window);
    DrawFocusMark(*painter, option->rect.adjusted(-2, -1, 2, 1), under);
}

void InstallFocusStyle(QApplication& app)
{
    app.setStyle(new FocusStyle);
}

} // namespace keld
