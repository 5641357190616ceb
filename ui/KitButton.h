#pragma once
// The kit's push button: an image shown at its own size (beside the caption, if any), a flat style
// that draws no face until the pointer is over the button, and one resource theme for every kit
// button of the client.
#include <QPixmap>
#include <QPushButton>

namespace keld {

class KitButton : public QPushButton
{
    Q_OBJECT
public:
    explicit KitButton(QWidget* parent = nullptr);
    explicit KitButton(const QString& caption, QWidget* parent = nullptr);

    // The image, drawn unscaled and centred (left of the caption when there is one).
    void SetImage(const QPixmap& image);
    QPixmap Image() const { return m_image; }

    // Flat: no face or border at rest; the theme's hover and pressed faces still show.
    void SetFlatStyle(bool flat);
    bool FlatStyle() const { return m_bFlat; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    bool m_bFlat = false;
};

} // namespace keld
