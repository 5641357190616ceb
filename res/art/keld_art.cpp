// Draws the client's pictures and writes them as PNG files into the folder given as argument, with
// the program's icon for Windows made of them (keld.ico):
//   keld_art OUTDIR
// The files under res/images are this program's output; run the "artwork" build target after
// changing a drawing here. Positions on the login background follow the login pane's edit boxes.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QColor kOrange(243, 146, 30);
const QColor kOrangeDark(196, 98, 12);
// Fills the corners of the login background outside its rounded panel, and the arrow of the order
// picture.
const QColor kWindowBlue(32, 64, 128);
const QColor kLine(153, 188, 232);

// The family asked for comes first and the other two stand in when it is missing or lacks a glyph,
// such as the Korean ones. The size is in pixels, so the text fits its fixed rectangles whatever
// the screen's resolution.
QFont font(const QString& family, int pixelSize, int weight = QFont::Normal)
{
    QFont f;
    f.setFamilies({family, u"NanumGothic"_s, u"Noto Sans CJK KR"_s});
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QImage canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be filled before anything is painted over
    // it.
    img.fill(fill);
    return img;
}

// A car seen from the side, facing left, fitted into box; the wheels are cut out in `cut`.
void drawCar(QPainter& p, const QRectF& box, const QColor& body, const QColor& cut)
{
    // All positions below are fractions of the box, so the same car serves the icons and the login
    // emblems.
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal x = box.x();
    const qreal y = box.y();
    QPainterPath shape;
    // lower body
    shape.addRoundedRect(QRectF(x, y + h * 0.42, w, h * 0.38), h * 0.12, h * 0.12);
    // cabin
    QPainterPath cabin;
    cabin.moveTo(x + w * 0.18, y + h * 0.46);
    cabin.lineTo(x + w * 0.32, y + h * 0.08);
    cabin.quadTo(x + w * 0.34, y, x + w * 0.40, y);
    cabin.lineTo(x + w * 0.70, y);
    cabin.quadTo(x + w * 0.75, y, x + w * 0.78, y + h * 0.08);
    cabin.lineTo(x + w * 0.90, y + h * 0.46);
    cabin.closeSubpath();
    // The cabin reaches down to 0.46 of the height and the body starts at 0.42. United they form
    // one outline; merely added to the same path, the default odd-even fill would leave the
    // overlapping strip empty.
    shape = shape.united(cabin);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(shape);

    // windows
    p.setBrush(cut);
    QPainterPath glass;
    glass.moveTo(x + w * 0.27, y + h * 0.40);
    glass.lineTo(x + w * 0.37, y + h * 0.12);
    glass.lineTo(x + w * 0.52, y + h * 0.12);
    glass.lineTo(x + w * 0.52, y + h * 0.40);
    glass.closeSubpath();
    // Starts a second pane in the same path; the strip from 0.52 to 0.57 of the width stays in the
    // body colour as the pillar between them.
    glass.moveTo(x + w * 0.57, y + h * 0.40);
    glass.lineTo(x + w * 0.57, y + h * 0.12);
    glass.lineTo(x + w * 0.72, y + h * 0.12);
    glass.lineTo(x + w * 0.81, y + h * 0.40);
    glass.closeSubpath();
    p.drawPath(glass);

    // wheels: a ring of the cut colour around a body-coloured hub
    const qreal r = h * 0.19;
    for (qreal cx : {x + w * 0.24, x + w * 0.78}) {
        const QPointF c(cx, y + h * 0.80);
        p.setBrush(cut);
        p.drawEllipse(c, r * 1.25, r * 1.25);
        p.setBrush(body);
        p.drawEllipse(c, r, r);
        p.setBrush(cut);
        p.drawEllipse(c, r * 0.38, r * 0.38);
    }
}

// A shop awning: alternating stripes with a scalloped lower edge, across rect.
void drawAwning(QPainter& p, const QRectF& rect, int stripes, const QColor& a, const QColor& b)
{
    const qreal sw = rect.width() / stripes;
    // Half a stripe's width makes the arc's rectangle a square, so each scallop is a true half
    // circle.
    const qreal scallop = sw / 2;
    for (int i = 0; i < stripes; ++i) {
        QPainterPath stripe;
        const qreal left = rect.x() + i * sw;
        stripe.moveTo(left, rect.y());
        stripe.lineTo(left + sw, rect.y());
        stripe.lineTo(left + sw, rect.bottom() - scallop);
        // The arc begins at 0 degrees, the right end where the line just stopped, and runs
        // clockwise through the bottom to the left edge. A sweep of +180 would bulge upwards into
        // the stripe instead.
        stripe.arcTo(QRectF(left, rect.bottom() - 2 * scallop, sw, 2 * scallop), 0, -180);
        stripe.closeSubpath();
        p.setPen(Qt::NoPen);
        // Even stripes take the first colour, so with an even count the awning starts in one
        // colour and ends in the other.
        p.setBrush(i % 2 ? b : a);
        p.drawPath(stripe);
    }
}

// The shop sign: an awning over a white car on orange.
QImage logo(int size, bool rounded)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, kOrange.lighter(112));
    g.setColorAt(1, kOrangeDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    if (rounded)
        p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    else
        p.drawRect(QRectF(0, 0, s, s));
    // The clip covers the same columns as the awning, 0.08 to 0.92 of the size, and is lifted
    // again before the car is drawn.
    p.setClipRect(QRectF(s * 0.08, 0, s * 0.84, s));
    drawAwning(p, QRectF(s * 0.08, s * 0.10, s * 0.84, s * 0.26), 6, Qt::white, QColor(214, 60, 40));
    p.setClipping(false);
    // The cut colour is the gradient's lower end, so windows and wheel rings look like openings
    // onto the background.
    drawCar(p, QRectF(s * 0.12, s * 0.46, s * 0.76, s * 0.40), Qt::white, kOrangeDark);
    return img;
}

// The argument is the picture's resource number; a number without a case gives a fully transparent
// picture.
QImage topButton(int which)
{
    QImage img = canvas(24, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    switch (which) {
    case 137:
        p.drawLine(QPointF(6, 17), QPointF(18, 17));
        break;
    case 138:
        p.drawRect(QRectF(6, 6, 12, 12));
        p.drawLine(QPointF(6, 8), QPointF(18, 8));
        break;
    case 139:
        pen.setCapStyle(Qt::RoundCap);
        // The painter holds its own copy of the pen, so the changed cap takes effect only once the
        // pen is set again.
        p.setPen(pen);
        p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    }
    return img;
}

// A magnifier for the search and refresh buttons, which sit flat on the panes' dark blue: white
// ring and handle round a pale glass.
QImage magnifier(int size)
{
    const qreal s = size;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(s * 0.42, s * 0.42);
    const qreal r = s * 0.27;
    p.setPen(Qt::NoPen);
    // Partly transparent, so the button's background shows through the glass.
    p.setBrush(QColor(kLine.red(), kLine.green(), kLine.blue(), 110));
    p.drawEllipse(centre, r, r);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(centre + QPointF(-r * 0.35, -r * 0.35), r * 0.22, r * 0.14);
    // Without this the ring's ellipse would also be filled, with the highlight's brush, over the
    // whole glass. The ring comes after the fills so that it covers their edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, s * 0.085));
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(Qt::white, s * 0.13, Qt::SolidLine, Qt::RoundCap));
    // The handle starts inside the ring's stroke, so no gap shows. At size 48 the radius is 12.96:
    // the stroke ends about 15 pixels from the centre and the handle begins at about 14.3.
    p.drawLine(centre + QPointF(r * 0.78, r * 0.78), QPointF(s * 0.84, s * 0.84));
    return img;
}

// The coupon search button's picture: a coupon (a ticket with notched sides) under a magnifier.
QImage couponSearch(int size)
{
    const qreal s = size;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ticket(s * 0.04, s * 0.14, s * 0.70, s * 0.46);
    QPainterPath shape;
    shape.addRoundedRect(ticket, s * 0.06, s * 0.06);
    QPainterPath notches;
    const qreal notch = s * 0.09;
    // The circles are centred on the ticket's side edges, so only their inner halves bite into it
    // when they are subtracted.
    notches.addEllipse(QPointF(ticket.left(), ticket.center().y()), notch, notch);
    notches.addEllipse(QPointF(ticket.right(), ticket.center().y()), notch, notch);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawPath(shape.subtracted(notches));
    p.setPen(QPen(Qt::white, s * 0.05, Qt::DotLine));
    p.drawLine(QPointF(ticket.left() + ticket.width() * 0.34, ticket.top() + s * 0.06),
               QPointF(ticket.left() + ticket.width() * 0.34, ticket.bottom() - s * 0.06));
    // Cut to whole pixels: for size 24 the lens is 19 wide and goes to (5, 5), which puts its
    // canvas flush with the bottom right corner.
    const int lens = static_cast<int>(s * 0.8);
    p.drawImage(QPointF(size - lens, size - lens), magnifier(lens));
    return img;
}

// The payment method buttons' pictures, drawn on a 20-pixel grid: a card with its stripe and chip,
// a banknote, and a coin marked P for mileage.
QImage paymentCard(int size)
{
    const qreal s = size;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the edge: at size 20 the body starts at x = 1 and its one-pixel outline at
    // 0.5, still inside the canvas.
    const QRectF body(s * 0.05, s * 0.20, s * 0.90, s * 0.60);
    p.setPen(QPen(kOrangeDark, s * 0.05));
    p.setBrush(kOrange);
    p.drawRoundedRect(body, s * 0.10, s * 0.10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 20));
    // Starts at 1.4 for size 20, just under the outline's inner edge at 1.5, so no orange shows
    // between stripe and outline.
    p.drawRect(QRectF(s * 0.07, s * 0.32, s * 0.86, s * 0.12));
    p.setBrush(QColor(255, 236, 170));
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.52, s * 0.22, s * 0.16), s * 0.03, s * 0.03);
    return img;
}

QImage banknote(int size)
{
    const qreal s = size;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(46, 140, 76);
    p.setPen(QPen(green.darker(140), s * 0.05));
    p.setBrush(QColor(170, 222, 170));
    // Runs from 0.24 to 0.76 of the height, which keeps its middle at 0.50, where the three
    // circles are centred.
    p.drawRect(QRectF(s * 0.05, s * 0.24, s * 0.90, s * 0.52));
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawEllipse(QPointF(s * 0.50, s * 0.50), s * 0.15, s * 0.15);
    p.drawEllipse(QPointF(s * 0.18, s * 0.50), s * 0.05, s * 0.05);
    p.drawEllipse(QPointF(s * 0.82, s * 0.50), s * 0.05, s * 0.05);
    return img;
}

QImage mileageCoin(int size)
{
    const qreal s = size;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c(s * 0.5, s * 0.5);
    // The focal point lies up and to the left of the centre, so the coin looks lit from that
    // corner.
    QRadialGradient gold(c, s * 0.45, c - QPointF(s * 0.12, s * 0.12));
    gold.setColorAt(0, QColor(255, 230, 120));
    gold.setColorAt(1, QColor(214, 150, 20));
    p.setPen(QPen(QColor(150, 96, 0), s * 0.06));
    p.setBrush(gold);
    // Radius 0.44 plus half the pen, 0.03, gives 0.47 of the size, so the rim is not cut off at
    // the canvas edge.
    p.drawEllipse(c, s * 0.44, s * 0.44);
    p.setPen(QColor(120, 70, 0));
    // Font sizes are whole pixels: at size 20, 12.4 becomes 12.
    p.setFont(font(u"NanumGothic"_s, int(s * 0.62), QFont::Bold));
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, u"P"_s);
    return img;
}

// The order button's picture: an arrow going down into an open tray.
QImage trayArrow(int size)
{
    const qreal s = size;
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tray;
    tray.moveTo(s * 0.10, s * 0.56);
    tray.lineTo(s * 0.10, s * 0.88);
    tray.lineTo(s * 0.90, s * 0.88);
    tray.lineTo(s * 0.90, s * 0.56);
    // The path is left open and is stroked without a brush, so the tray has no lid where the arrow
    // comes in.
    p.setPen(QPen(kOrangeDark, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tray);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawRoundedRect(QRectF(s * 0.22, s * 0.70, s * 0.56, s * 0.10), s * 0.03, s * 0.03);
    QPainterPath arrow;
    arrow.moveTo(s * 0.41, s * 0.06);
    arrow.lineTo(s * 0.59, s * 0.06);
    arrow.lineTo(s * 0.59, s * 0.36);
    arrow.lineTo(s * 0.74, s * 0.36);
    // The tip stops at 0.64, just above the bar that begins at 0.70, and lies on the axis 0.50
    // around which the other points mirror each other.
    arrow.lineTo(s * 0.50, s * 0.64);
    arrow.lineTo(s * 0.26, s * 0.36);
    arrow.lineTo(s * 0.41, s * 0.36);
    arrow.closeSubpath();
    p.setBrush(kWindowBlue);
    p.drawPath(arrow);
    return img;
}

// An 8-bit picture with a palette of its most used colours (5 bits per channel, averaged), so
// gradients and smoothed edges survive better than with a fixed colour cube.
QImage toIndexed8(const QImage& source)
{
    // Makes every pixel an opaque 32-bit value, which is what lets the scan lines be read as QRgb
    // below.
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    struct Bin
    {
        // Sums of the full 8-bit channels and the pixel count; 64 bits leave ample room for the
        // sums of a large picture.
        qint64 r = 0, g = 0, b = 0, n = 0;
    };
    QHash<uint, Bin> bins;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            // The upper five bits of each channel form a 15-bit key. For kOrange (243, 146, 30)
            // they are 30, 18 and 3, so the key is 30 × 1024 + 18 × 32 + 3 = 31299. A key seen for
            // the first time starts with a zeroed bin.
            Bin& bin = bins[((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3)];
            bin.r += qRed(c);
            bin.g += qGreen(c);
            bin.b += qBlue(c);
            ++bin.n;
        }
    }
    QList<Bin> sorted = bins.values();
    // Most used first, so the rarest colours are the ones dropped when the table is full.
    std::sort(sorted.begin(), sorted.end(), [](const Bin& a, const Bin& b) { return a.n > b.n; });
    QList<QRgb> table;
    for (const Bin& bin : sorted) {
        // An 8-bit index can address no more than 256 entries.
        if (table.size() == 256)
            break;
        // The average of the real pixels, not the middle of the bin, so a flat area that has its
        // bin to itself keeps its exact colour. A bin exists only once a pixel was counted in it,
        // so n is at least 1.
        table << qRgb(int(bin.r / bin.n), int(bin.g / bin.n), int(bin.b / bin.n));
    }
    // This mode picks the closest table entry without a dither pattern; colours left out of the
    // table land on their nearest neighbour.
    return img.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

// The login pane's background. The two white boxes lie under the borderless edits, which the
// pane's template puts at (136,180) and (136,214), 182 × 24 pixels each.
QImage loginBackground()
{
    QImage img = canvas(464, 314, kWindowBlue);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The outline is 2 wide and centred on the edge, so it covers 0.5 to 463.5 across and 0.5 to
    // 313.5 down, within the 464 × 314 canvas.
    const QRectF panel(1.5, 1.5, 461, 311);
    p.setPen(QPen(kOrange, 2));
    p.setBrush(Qt::black);
    p.drawRoundedRect(panel, 18, 18);

    // brand band
    QLinearGradient band(0, 14, 0, 148);
    band.setColorAt(0, QColor(28, 28, 34));
    band.setColorAt(1, QColor(8, 8, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(QRectF(14, 14, 436, 134), 12, 12);

    // two car emblems
    for (qreal cx : {72.0, 392.0}) {
        const QPointF c(cx, 81);
        QRadialGradient rg(c, 40, c - QPointF(10, 12));
        rg.setColorAt(0, kOrange.lighter(120));
        rg.setColorAt(1, kOrangeDark);
        // Brush and pen are set on every pass because drawCar leaves no pen and a brush of its own
        // behind.
        p.setBrush(rg);
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(c, 40, 40);
        drawCar(p, QRectF(cx - 27, 64, 54, 32), Qt::white, kOrangeDark);
    }

    p.setPen(kOrange);
    p.setFont(font(u"NanumSquare"_s, 46, QFont::Bold));
    p.drawText(QRectF(120, 26, 224, 56), Qt::AlignCenter, u"KELD"_s);
    p.setPen(Qt::white);
    p.setFont(font(u"NanumSquare"_s, 19, QFont::Bold));
    p.drawText(QRectF(120, 84, 224, 26), Qt::AlignCenter, u"대리운전 가맹점"_s);
    p.setPen(kLine);
    p.setFont(font(u"NanumGothic"_s, 13));
    p.drawText(QRectF(120, 112, 224, 22), Qt::AlignCenter, u"편하고 안전한 귀갓길"_s);

    p.setPen(QPen(QColor(70, 70, 80), 1));
    // The half pixel centres the one-pixel line on a single row; at a whole number, smoothing
    // would spread it over two.
    p.drawLine(QPointF(30, 162.5), QPointF(434, 162.5));

    // labels and the white boxes under the edits
    p.setPen(Qt::white);
    p.setFont(font(u"NanumGothic"_s, 15, QFont::Bold));
    // Each label's rectangle has the top and height of its white box and ends at x = 124, 8 pixels
    // before the box, so label and box must move together.
    p.drawText(QRectF(40, 177, 84, 30), Qt::AlignRight | Qt::AlignVCenter, u"아 이 디"_s);
    p.drawText(QRectF(40, 211, 84, 30), Qt::AlignRight | Qt::AlignVCenter, u"비밀번호"_s);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Leaves a margin round the edit: 4 pixels at the sides (132 to 136, 318 to 322), 3 above and
    // below (177 to 180, 204 to 207). The second box does the same for the second edit.
    p.drawRoundedRect(QRectF(132, 177, 190, 30), 3, 3);
    p.drawRoundedRect(QRectF(132, 211, 190, 30), 3, 3);

    // The web address between the check boxes (down to y 296) and the panel's edge (from y 310):
    // small enough that its descenders stay clear of the edge.
    p.setPen(QColor(150, 150, 160));
    p.setFont(font(u"NanumGothic"_s, 10));
    p.drawText(QRectF(14, 296, 436, 12), Qt::AlignHCenter | Qt::AlignTop, u"www.keld.example"_s);
    // Painting is closed before the finished picture is read for its palette.
    p.end();
    return toIndexed8(img);
}

QImage loginButton(bool pressed)
{
    // Black like the login panel, because the saved format has no transparency and the corners
    // outside the rounded shape stay visible.
    QImage img = canvas(85, 62, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor top = pressed ? kOrangeDark : kOrange.lighter(115);
    const QColor bottom = pressed ? kOrangeDark.darker(130) : kOrangeDark;
    QLinearGradient g(0, 0, 0, 62);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(pressed ? kOrangeDark.darker(150) : QColor(255, 200, 140), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, 82, 59), 10, 10);
    p.setPen(pressed ? QColor(235, 235, 235) : Qt::white);
    p.setFont(font(u"NanumSquare"_s, 21, QFont::Bold));
    // Moving the rectangle by 2 shifts the centred text as far right and down, so the button seems
    // to sink when pressed.
    p.drawText(QRectF(pressed ? 2 : 0, pressed ? 2 : 0, 85, 62), Qt::AlignCenter, u"로그인"_s);
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

bool save(const QImage& img, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    // For PNG the quality sets only how hard the file is compressed: 0 gives the smallest file,
    // and no picture data is lost.
    if (!img.save(path, "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), img.width(), img.height());
    return true;
}

// The program's icon for Windows (KELD.exe, Zrrn.exe, the setup): one .ico holding the icon PNG files
// already written, as PNG images, which Windows reads since Vista.
bool saveIcon(const QDir& dir, const QList<int>& sizes, const QString& name)
{
    QList<QByteArray> images;
    for (int size : sizes) {
        QFile png(dir.filePath(u"icon128-%1.png"_s.arg(size)));
        if (!png.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(png.fileName()));
            return false;
        }
        images << png.readAll();
    }
    QByteArray ico;
    auto put16 = [&ico](quint16 v) { ico.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&put16](quint32 v) {
        put16(quint16(v & 0xffff));
        put16(quint16(v >> 16));
    };
    put16(0); // reserved
    put16(1); // an icon
    put16(quint16(sizes.size()));
    quint32 offset = quint32(6 + 16 * sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        ico.append(char(sizes[i] % 256)).append(char(sizes[i] % 256)); // 0 stands for 256
        ico.append(char(0)).append(char(0));                           // no palette, reserved
        put16(1);                                                      // planes
        put16(32);                                                     // bits per pixel
        put32(quint32(images[i].size()));
        put32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& png : images)
        ico += png;
    QFile out(dir.filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
        return false;
    }
    std::printf("%s %lld images\n", qPrintable(out.fileName()), static_cast<long long>(sizes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keld_art OUTDIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(u"."_s))
        return 1;
    bool ok = true;
    const QList<int> iconSizes{16, 32, 48, 256}; // the icon's PNG files, and the .ico made of them
    for (int size : iconSizes)
        ok &= save(logo(size, true), dir, u"icon128-%1.png"_s.arg(size));
    ok &= ok && saveIcon(dir, iconSizes, u"keld.ico"_s);
    ok &= save(logo(70, true), dir, u"image136.png"_s);
    for (int id : {137, 138, 139})
        ok &= save(topButton(id), dir, u"image%1.png"_s.arg(id));
    ok &= save(trayArrow(48), dir, u"image140.png"_s);
    ok &= save(couponSearch(24), dir, u"image141.png"_s);
    ok &= save(magnifier(48), dir, u"image142.png"_s);
    ok &= save(magnifier(40), dir, u"image143.png"_s);
    ok &= save(paymentCard(20), dir, u"image144.png"_s);
    ok &= save(banknote(20), dir, u"image145.png"_s);
    ok &= save(mileageCoin(20), dir, u"image146.png"_s);
    ok &= save(loginBackground(), dir, u"bitmap151.png"_s);
    ok &= save(loginButton(false), dir, u"bitmap152.png"_s);
    ok &= save(loginButton(true), dir, u"bitmap153.png"_s);
    return ok ? 0 : 1;
}
