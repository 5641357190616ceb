/*
 * Paints a push button entirely from its state and one shared set of colours, without the style's
 * own drawing. SetImage and SetFlatStyle store state and schedule a repaint; paintEvent then
 * stacks face, hover or pressed tint, focus ring and content in that order. sizeHint and
 * paintEvent work out the content width in the same way, so a change to one has to be made in the
 * other.
 */
#include "ui/KitButton.h"

#include "ui/FocusMark.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace keld {

namespace {

// The resource theme: one set of colours for every kit button.
struct Theme
{
    QColor faceTop{250, 251, 253};
    QColor faceBottom{222, 228, 238};
    QColor border{126, 140, 166};
    QColor hover{255, 255, 255, 46};
    QColor hoverBorder{255, 255, 255, 90};
    QColor pressed{0, 0, 0, 70};
    QColor text{24, 32, 48};
    QColor textDisabled{140, 146, 156};
};

const Theme& theme()
{
    static const Theme t;
    return t;
}

constexpr int kGap = 4;     // between image and caption
constexpr int kPadding = 6; // around the content in the size hint
constexpr qreal kRadius = 3.0;

} // namespace

KitButton::KitButton(QWidget* parent) : KitButton(QString(), parent) {}

KitButton::KitButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
    // Has Qt repaint the button when the pointer enters or leaves, which the hover face depends
    // on.
    setAttribute(Qt::WA_Hover);
}

void KitButton::SetImage(const QPixmap& image)
{
    m_image = image;
    // The size hint depends on the image, so a layout has to ask for it again.
    updateGeometry();
    update();
}

// paintEvent reads m_bFlat, so calling setFlat alone would leave the look unchanged.
void KitButton::SetFlatStyle(bool flat)
{
    m_bFlat = flat;
    setFlat(flat);
    update();
}

QSize KitButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const QSize image = m_image.deviceIndependentSize().toSize();
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    // The gap counts only when both parts exist: a 32-pixel image and a 40-pixel caption give 32 +
    // 4 + 40 = 76, or 88 with the padding on both sides.
    const int width = image.width() + (image.isEmpty() || textWidth == 0 ? 0 : kGap) + textWidth;
    const int height = std::max(image.height(), text().isEmpty() ? 0 : fm.height());
    return QSize(width + 2 * kPadding, height + 2 * kPadding);
}

QSize KitButton::minimumSizeHint() const
{
    return sizeHint();
}

void KitButton::paintEvent(QPaintEvent*)
{
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so antialiasing does not
    // smear it over two rows.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A checked button keeps the pressed look until it is unchecked.
    const bool down = isDown() || isChecked();
    const bool hover = underMouse() && isEnabled();

    if (!m_bFlat) {
        QLinearGradient face(0, 0, 0, height());
        face.setColorAt(0, down ? t.faceBottom : t.faceTop);
        face.setColorAt(1, down ? t.faceTop : t.faceBottom);
        p.setPen(t.border);
        p.setBrush(face);
        p.drawRoundedRect(frame, kRadius, kRadius);
    }
    if (hover && !down) {
        p.setPen(m_bFlat ? t.hoverBorder : Qt::NoPen);
        p.setBrush(t.hover);
        p.drawRoundedRect(frame, kRadius, kRadius);
    }
    if (down) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.pressed);
        p.drawRoundedRect(frame, kRadius, kRadius);
    }

    if (hasFocus()) {
        // A flat button lies on its pane; the others on their face, darkest at the bottom.
        const QColor under = m_bFlat ? ShownBackground(this) : t.faceBottom;
        DrawFocusMark(p, rect(), under);
    }

    // Content, moved one pixel right and down while pressed.
    const QFontMetrics fm(font());
    const QSize image = m_image.deviceIndependentSize().toSize();
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int contentWidth = image.width() + (image.isEmpty() || textWidth == 0 ? 0 : kGap) + textWidth;
    QPoint origin((width() - contentWidth) / 2, 0);
    if (down)
        origin += QPoint(1, 1);
    if (!m_image.isNull()) {
        if (!isEnabled())
            p.setOpacity(0.4);
        p.drawPixmap(QPoint(origin.x(), origin.y() + (height() - image.height()) / 2), m_image);
        // Back to full opacity, because the caption shows the disabled state by its colour
        // instead.
        p.setOpacity(1.0);
    }
    if (textWidth > 0) {
        // A flat button's caption lies on the pane, so its colour follows the palette; the theme's
        // fixed light face needs the theme's own dark text.
        p.setPen(!isEnabled() ? t.textDisabled : m_bFlat ? palette().color(QPalette::ButtonText) : t.text);
        const int x = origin.x() + image.width() + (image.isEmpty() ? 0 : kGap);
        p.drawText(QRect(x, origin.y(), textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

} // namespace keld
