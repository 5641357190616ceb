#pragma once
// A button drawn entirely by its pictures: one for each of the normal, pressed, focused and
// disabled faces, and the focus mark over the face while it has the focus. The caption is never
// drawn.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace keld {

class BitmapButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BitmapButton(QWidget* parent = nullptr);

    // Missing faces fall back to the normal one.
    void LoadBitmaps(const QPixmap& normal, const QPixmap& pressed = {}, const QPixmap& focused = {},
                     const QPixmap& disabled = {});
    // Resizes the button to its normal face.
    void SizeToContent();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_pressed;
    QPixmap m_focused;
    QPixmap m_disabled;
    QColor m_edge{Qt::black}; // the normal face near its edge, where the focus mark goes
};

} // namespace keld
