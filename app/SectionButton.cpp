/*
 * Paints the section buttons by hand instead of through the widget style. Each paint works from
 * the button's current state, in layers: colour, edge, focus mark, then the caption, so later
 * layers lie on top of earlier ones.
 */
#include "app/SectionButton.h"

#include "ui/FocusMark.h"
#include "ui/SectionPane.h"

#include <QPainter>

namespace keld {

QColor SectionColour(int id)
{
    switch (id) {
    case kSectionMileage:
        return QColor(234, 89, 89);
    case kSectionPay:
        return QColor(47, 157, 39);
    case kSectionOrder:
        return QColor(31, 80, 181);
    case kSectionCoupon:
        return QColor(224, 185, 79);
    default:
        return {};
    }
}

void DrawEdge(QPainter& p, const QRect& r, bool sunken)
{
    // Outer and inner lines: light and dark shades on the top-left and bottom-right sides.
    const QColor light(255, 255, 255), face(227, 227, 227), shadow(160, 160, 160), dark(105, 105, 105);
    // The top and left lines stop one pixel short, which leaves the top-right and bottom-left
    // corners to the second colour.
    auto frame = [&p](const QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(rect.topLeft(), rect.topRight() - QPoint(1, 0));
        p.drawLine(rect.topLeft(), rect.bottomLeft() - QPoint(0, 1));
        p.setPen(bottomRight);
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
        p.drawLine(rect.topRight(), rect.bottomRight());
    };
    if (sunken) {
        frame(r, shadow, light);
        // The second frame lies one pixel further in, which makes the edge two pixels thick.
        frame(r.adjusted(1, 1, -1, -1), dark, face);
    } else {
        frame(r, face, dark);
        frame(r.adjusted(1, 1, -1, -1), light, shadow);
    }
}

SectionButton::SectionButton(const QString& caption, const QColor& colour, QWidget* parent)
    : QPushButton(caption, parent), m_colour(colour)
{
    // Otherwise Enter in a dialog could press this button through Qt's auto-default handling.
    setAutoDefault(false);
}

void SectionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, m_colour);
    const bool pressed = isDown();
    DrawEdge(p, r, pressed);
    // The mark is inset by two pixels to stay clear of the edge.
    if (hasFocus())
        DrawFocusMark(p, r.adjusted(2, 2, -2, -2), m_colour);
    QRect text = r;
    // The caption moves with the sunken edge, so the button seems to go down.
    if (pressed)
        text.translate(2, 2);
    p.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    p.setPen(QColor(128, 128, 128));
    p.drawText(text, flags, this->text().left(260));
    // The white copy sits one pixel up and left of the grey one, which shows as a shadow at the
    // lower right.
    text.translate(-1, -1);
    p.setPen(Qt::white);
    p.drawText(text, flags, this->text().left(260));
}

} // namespace keld
