#include "ui/BitmapButton.h"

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
    updateGeometry();
    update();
}

void BitmapButton::SizeToContent()
{
    resize(m_normal.deviceIndependentSize().toSize());
}

QSize BitmapButton::sizeHint() const
{
    return m_normal.deviceIndependentSize().toSize();
}

void BitmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap& face = !isEnabled() ? m_disabled
                          : isDown()   ? m_pressed
                          : hasFocus() ? m_focused
                                       : m_normal;
    p.drawPixmap(0, 0, face);
}

} // namespace keld
