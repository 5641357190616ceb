#pragma once
// The mark of the control that has the keyboard focus: a solid ring, black or white, whichever
// stands out more against what it is drawn on, so it shows on the dark panes and on light faces
// alike. The kit's buttons draw it themselves; FocusStyle draws it for Qt's own controls (radio
// buttons, check boxes) in place of the style's faint frame.
#include <QColor>
#include <QProxyStyle>
#include <QRect>

class QApplication;
class QPainter;
class QWidget;

namespace keld {

// The contrast ratio of two colours as the accessibility guidelines define it: 1 (none) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The mark's colour on this background; its contrast is at least 4.5 on any background.
QColor FocusMarkColour(const QColor& background);

// The colour a widget shows under its content: its own background when it fills it, otherwise that
// of the nearest parent that does (or of the window).
QColor ShownBackground(const QWidget* widget);

// Draws the mark inside rect (2 pixels wide, 1 pixel in from the edge).
void DrawFocusMark(QPainter& painter, const QRect& rect, const QColor& background);

// The application's style with the focus mark in place of its focus frame.
class FocusStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Gives the application the FocusStyle over its own style.
void InstallFocusStyle(QApplication& app);

} // namespace keld
