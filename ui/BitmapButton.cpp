/*
 * Keeps four faces and paints the one that fits the button's state, with the normal face also
 * setting the size and the colour the focus mark is drawn against.
 */
#include "ui/BitmapButton.h"

#include "ui/FocusMark.h"

#include <QImage>
#include <QPainter>

namespace keld {

BitmapButton::BitmapButton(QWidget* parent) : QAbstractButton(parent) {}

void BitmapButton::LoadBitmaps(const QPixmap& normal, const QPixmap& pressed, const QPixmap& focused,
                               const QPixmap& disabled)
{
    m_normal = normal;
    m_pressed = pressed.isNull() ? normal : pressed;
    m_focused = focused.isNull() ? normal : focused;
    m_disabled = disabled.isNull() ? normal : disabled;
    // The focus mark goes over the face's edge: its colour is chosen against the face's corner.
    const QImage face = normal.toImage();
    // Pixel (2, 2) lies just inside the top left corner.
    m_edge = face.isNull() ? QColor(Qt::black) : face.pixelColor(2, 2);
    // The size hint follows the normal face, so layouts must ask again.
    updateGeometry();
    update();
}

void BitmapButton::SizeToContent()
{
    resize(m_normal.deviceIndependentSize().toSize());
}

QSize BitmapButton::sizeHint() const
{
    // In logical pixels: a 200 by 80 pixmap with ratio 2 gives 100 by 40.
    return m_normal.deviceIndependentSize().toSize();
}

void BitmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The first match wins: disabled, then pressed, then focused.
    const QPixmap& face = !isEnabled() ? m_disabled
                          : isDown()   ? m_pressed
                          : hasFocus() ? m_focused
                                       : m_normal;
    p.drawPixmap(0, 0, face);
    if (hasFocus())
        DrawFocusMark(p, rect(), m_edge);
}

} // namespace keld
