#pragma once
// The main window's large section buttons: a solid colour, a raised edge (sunken while pressed) and
// the caption centred on one line, white over a grey shadow.
#include <QColor>
#include <QPushButton>

namespace keld {

class SectionButton : public QPushButton
{
    Q_OBJECT
public:
    SectionButton(const QString& caption, const QColor& colour, QWidget* parent = nullptr);
    QColor Colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

// The colour of section button id (1000–1003); invalid for any other id.
QColor SectionColour(int id);

// A two-pixel 3-D edge inside rect, raised or sunken, in the classic button shades.
void DrawEdge(QPainter& painter, const QRect& rect, bool sunken);

} // namespace keld
