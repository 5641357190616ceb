// Kit buttons: images at their own size, the flat style, bitmap faces and the section buttons.
#include "app/SectionButton.h"
#include "res/Resources.h"
#include "ui/BitmapButton.h"
#include "ui/FocusMark.h"
#include "ui/KitButton.h"
#include "ui/SectionPane.h"

#include <QCheckBox>
#include <QPainter>
#include <QPixmapCache>
#include <QRadioButton>
#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;

namespace {

const QColor kHostColour(32, 64, 128);

QPixmap solid(QSize size, QColor colour)
{
    QPixmap p(size);
    p.fill(colour);
    return p;
}

// A host with a known background, so a face drawn (or not drawn) by a button shows.
struct Host
{
    Host()
    {
        widget.resize(200, 120);
        QPalette pal = widget.palette();
        pal.setColor(QPalette::Window, kHostColour);
        widget.setPalette(pal);
        widget.setAutoFillBackground(true);
    }
    // Renders the widget and its children off screen, so most cases need no visible window. RGB32
    // has no alpha, which lets pixels be compared with opaque colours.
    QImage grab() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QWidget widget;
};

// The bounding box of the pixels of exactly this colour, and how many there are.
std::pair<QRect, int> find(const QImage& img, QColor colour)
{
    // Uniting a null rectangle with a pixel gives that pixel, so the first match starts the box.
    // With no match the result is a null rectangle and 0.
    QRect box;
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == colour) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    return {box, count};
}

} // namespace

// Nearly all cases paint into an image and look for exact colours there. Only focusMarkShows shows
// its window, since a widget gets the focus only in an active one.
class TestKitButton : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void imageAtOwnSize_data();
    void imageAtOwnSize();
    void pressedMovesContent();
    void sizeHintHoldsImageAndCaption();
    void bitmapFaces();
    void sectionButtonFace_data();
    void sectionButtonFace();
    void resourcesHaveTheirSizes_data();
    void resourcesHaveTheirSizes();
    void focusMarkContrast_data();
    void focusMarkContrast();
    void focusMarkShows_data();
    void focusMarkShows();
};

void TestKitButton::imageAtOwnSize_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<QSize>("buttonSize");
    QTest::newRow("flat top-bar button") << true << QSize(62, 44);
    QTest::newRow("flat, much larger") << true << QSize(180, 100);
    QTest::newRow("raised") << false << QSize(62, 44);
}

void TestKitButton::imageAtOwnSize()
{
    QFETCH(bool, flat);
    QFETCH(QSize, buttonSize);
    Host host;
    KitButton button(&host.widget);
    button.SetImage(solid({24, 24}, Qt::red));
    button.SetFlatStyle(flat);
    button.setGeometry(QRect(QPoint(0, 0), buttonSize));

    const QImage img = host.grab();
    const auto [box, count] = find(img, Qt::red);
    QCOMPARE(count, 24 * 24); // neither stretched nor cut
    QCOMPARE(box.size(), QSize(24, 24));
    // In the 62 x 44 button the image starts at (19, 10), as (62 - 24) / 2 = 19 and (44 - 24) / 2
    // = 10. Both centres then come to (30, 21) in QRect's whole numbers.
    QCOMPARE(box.center(), QRect(QPoint(0, 0), buttonSize).center());
    // Flat: no face at rest, the host shows through; raised: the theme's face.
    const QColor corner = img.pixelColor(2, buttonSize.height() / 2);
    // One comparison checks both styles: a flat button must show the host's colour and a raised
    // one must not. The sample at x = 2 is clear of the image, which starts at x = 19 in the small
    // button and x = 78 in the large one.
    QCOMPARE(corner == kHostColour, flat);
}

void TestKitButton::pressedMovesContent()
{
    Host host;
    KitButton button(&host.widget);
    button.SetImage(solid({24, 24}, Qt::red));
    button.SetFlatStyle(true);
    button.setGeometry(0, 0, 62, 44);
    const QRect up = find(host.grab(), Qt::red).first;
    // Gives the pressed look without a mouse event, and it stays until it is taken back.
    button.setDown(true);
    // The pressed face darkens the image too, so look for its shape, not its colour.
    const QImage img = host.grab();
    QRect down;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The limits let a darkened red through and keep the host's (32, 64, 128) out, so the
            // box holds the image alone.
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 100 && c.green() < 30 && c.blue() < 30)
                down |= QRect(x, y, 1, 1);
        }
    // The box must keep its size as well as move, so an image cut at the edge would fail too.
    QCOMPARE(down, up.translated(1, 1));
}

void TestKitButton::sizeHintHoldsImageAndCaption()
{
    KitButton image;
    image.SetImage(solid({70, 70}, Qt::red));
    QVERIFY(image.sizeHint().width() >= 70 && image.sizeHint().height() >= 70);

    KitButton both(u"새로고침"_s);
    both.SetImage(solid({16, 16}, Qt::red));
    const int textWidth = both.fontMetrics().horizontalAdvance(u"새로고침"_s);
    // The image and the caption need room side by side. The test sets a lower bound only, because
    // margins and spacing are the button's own affair.
    QVERIFY(both.sizeHint().width() >= 16 + textWidth);
}

void TestKitButton::bitmapFaces()
{
    Host host;
    BitmapButton button(&host.widget);
    // The order is normal, pressed, a third picture left out here, and disabled.
    button.LoadBitmaps(solid({85, 62}, Qt::red), solid({85, 62}, Qt::blue), {}, solid({85, 62}, Qt::gray));
    button.SizeToContent();
    QCOMPARE(button.size(), QSize(85, 62));
    QCOMPARE(host.grab().pixelColor(40, 30), QColor(Qt::red));
    button.setDown(true);
    QCOMPARE(host.grab().pixelColor(40, 30), QColor(Qt::blue));
    // Released first, so that the grey face below can come from the disabled state alone.
    button.setDown(false);
    button.setEnabled(false);
    QCOMPARE(host.grab().pixelColor(40, 30), QColor(Qt::gray));
}

void TestKitButton::sectionButtonFace_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("1000 mileage") << 1000 << QColor(234, 89, 89);
    QTest::newRow("1001 payment") << 1001 << QColor(47, 157, 39);
    QTest::newRow("1002 order") << 1002 << QColor(31, 80, 181);
    QTest::newRow("1003 coupons") << 1003 << QColor(224, 185, 79);
}

void TestKitButton::sectionButtonFace()
{
    QFETCH(int, id);
    QFETCH(QColor, colour);
    Host host;
    SectionButton button(u"마일리지"_s, SectionColour(id), &host.widget);
    button.setGeometry(0, 0, 200, 100);
    QFont font = button.font();
    font.setPixelSize(30);
    font.setStyleStrategy(QFont::NoAntialias); // exact colours to look for
    button.setFont(font);
    QImage img = host.grab();
    QCOMPARE(img.pixelColor(10, 10), colour);
    QCOMPARE(img.pixelColor(0, 0), QColor(227, 227, 227)); // raised: light outer edge top left
    // Caption: white over a grey shadow, one pixel down and right of it (inside the edges).
    const QRect inside(2, 2, 196, 96);
    const auto [white, whiteCount] = find(img.copy(inside), Qt::white);
    // Makes sure that a caption was drawn at all before its box serves as the measure for the
    // shadow and the pressed state.
    QVERIFY(whiteCount > 20);
    // The bottom right corners are compared because the white text covers part of the shadow; the
    // shadow's lowest row and rightmost column always stick out from under it.
    QCOMPARE(find(img.copy(inside), QColor(128, 128, 128)).first.bottomRight(),
             white.bottomRight() + QPoint(1, 1));

    button.setDown(true);
    img = host.grab();
    QCOMPARE(img.pixelColor(0, 0), QColor(160, 160, 160)); // sunken: shadow edge top left
    // Pressed, the caption moves by two pixels each way, where a KitButton's image moves by one.
    // Both images are cropped alike, so the positions can be compared directly.
    QCOMPARE(find(img.copy(inside), Qt::white).first.topLeft(), white.topLeft() + QPoint(2, 2));
}

void TestKitButton::resourcesHaveTheirSizes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<bool>("prepared"); // read ahead by PrepareResources, or read on first use
    const std::tuple<int, QSize, bool, const char*> pictures[]{
        {136, {70, 70}, true, "136 logo"},
        {137, {24, 24}, true, "137 minimise"},
        {138, {24, 24}, true, "138 maximise"},
        {139, {24, 24}, true, "139 close"},
        {151, {464, 314}, false, "151 login background"},
        {152, {85, 62}, false, "152 LOGIN"},
        {153, {85, 62}, false, "153 LOGIN pressed"}};
    // Each picture gets two rows, 14 in all, so that reading ahead and reading on first use must
    // give the same result.
    for (bool prepared : {false, true})
        for (const auto& [id, size, alpha, name] : pictures)
            QTest::addRow("%s%s", name, prepared ? ", prepared" : "") << id << size << alpha << prepared;
}

void TestKitButton::resourcesHaveTheirSizes()
{
    QFETCH(int, id);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(bool, prepared);
    // This cache is shared by the whole program; emptied, it cannot answer with a picture that an
    // earlier row left behind.
    QPixmapCache::clear();
    if (prepared) {
        PrepareResources();
        FinishPreparingResources();
    }
    const QPixmap p = ResourcePixmap(id);
    QCOMPARE(p.size(), size);
    QCOMPARE(p.hasAlphaChannel(), alpha);
    // QImage's comparison fails when the formats differ, even if the pixels look the same, so both
    // sides are brought to one format first.
    const auto format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QCOMPARE(p.toImage().convertToFormat(format), QImage(u":/keld/%1.png"_s.arg(id)).convertToFormat(format));
    QVERIFY(!AppIcon().pixmap(32, 32).isNull());
}

// The mark stands out against every colour it is drawn on: the pane, the faces of the kit and
// section buttons, the sign-in pane's black, and the extremes.
void TestKitButton::focusMarkContrast_data()
{
    QTest::addColumn<QColor>("background");
    QTest::newRow("pane") << QColor(32, 64, 128);
    QTest::newRow("kit face top") << QColor(250, 251, 253);
    QTest::newRow("kit face bottom") << QColor(222, 228, 238);
    // The four section colours are those that sectionButtonFace_data expects for 1000 to 1003; a
    // colour changed there must be changed here as well.
    QTest::newRow("mileage red") << QColor(234, 89, 89);
    QTest::newRow("payment green") << QColor(47, 157, 39);
    QTest::newRow("order blue") << QColor(31, 80, 181);
    QTest::newRow("coupon yellow") << QColor(224, 185, 79);
    // Close to the hardest background there is: with a relative luminance of about 0.181, black
    // reaches 0.231 / 0.05 = 4.6 and white 1.05 / 0.231 = 4.5, so neither has much to spare.
    QTest::newRow("mid grey") << QColor(118, 118, 118);
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("white") << QColor(Qt::white);
}

void TestKitButton::focusMarkContrast()
{
    QFETCH(QColor, background);
    // Fixes both ends of the scale, 21 for black on white and 1 for a colour on itself, so that
    // the limit of 4.5 below has a known meaning.
    QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(ContrastRatio(background, background), 1.0);
    QVERIFY2(ContrastRatio(FocusMarkColour(background), background) >= 4.5,
             qPrintable(QString::number(ContrastRatio(FocusMarkColour(background), background))));
}

// Every kind of control that takes the focus shows a mark when it has it: enough pixels change,
// each by a contrast of at least 3 to what was there before.
void TestKitButton::focusMarkShows_data()
{
    QTest::addColumn<QString>("kind");
    // The names select the branch in focusMarkShows. A name without a branch of its own ends in
    // the last one and tests a KitButton without a caption, so a new kind needs a branch too.
    for (const char* kind : {"kit button", "flat icon button", "method button", "bitmap button",
                             "section button", "radio button", "check box"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestKitButton::focusMarkShows()
{
    QFETCH(QString, kind);
    // Declared before the host so that it is destroyed after it: setStyle does not take ownership,
    // and the host's controls use the style until they are gone.
    FocusStyle style; // what the program installs for Qt's own controls
    Host host;
    // Holds the focus while the first picture is taken. It lies at y = 110, below every control
    // tested, the lowest of which ends at y = 90.
    auto* elsewhere = new QWidget(&host.widget);
    elsewhere->setGeometry(0, 110, 4, 4);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    QWidget* control = nullptr;
    if (kind == u"bitmap button") {
        auto* b = new BitmapButton(&host.widget);
        b->LoadBitmaps(ResourcePixmap(kBitmapLoginUp), ResourcePixmap(kBitmapLoginDown));
        b->SizeToContent();
        b->move(10, 10);
        control = b;
    } else if (kind == u"section button") {
        control = new SectionButton(u"쿠폰조회"_s, SectionColour(kSectionCoupon), &host.widget);
        control->setGeometry(10, 10, 150, 80);
    } else if (kind == u"radio button" || kind == u"check box") {
        // The two classes are siblings, so the conditional needs one side cast to their common
        // base to have a type.
        control = kind == u"radio button" ? static_cast<QWidget*>(new QRadioButton(u"자동"_s, &host.widget))
                                          : new QCheckBox(u"아이디 저장"_s, &host.widget);
        control->setStyle(&style);
        QPalette pal = control->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        control->setPalette(pal);
        control->setGeometry(10, 10, 120, 24);
    } else {
        auto* b = new KitButton(kind == u"kit button" ? u"조회"_s : QString(), &host.widget);
        if (kind == u"flat icon button") {
            b->SetFlatStyle(true);
            b->SetImage(ResourcePixmap(kImageRefresh));
        } else if (kind == u"method button") {
            b->setText(u"카드"_s);
            b->setCheckable(true);
            // Checked, so that the mark has to show on the checked face.
            b->setChecked(true);
        }
        b->setGeometry(10, 10, 70, 56);
        control = b;
    }
    host.widget.show();
    QVERIFY(QTest::qWaitForWindowActive(&host.widget));
    // Some styles draw a focus mark only after keyboard use, which a Tab reason stands for. The
    // same reason is used for both widgets, so the two pictures differ by the focus alone.
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());
    const QImage before = host.grab();
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    const QImage after = host.grab();
    // Each pixel is compared with itself in the earlier picture, so a faint change of shade does
    // not count as a mark.
    int marked = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (ContrastRatio(after.pixelColor(x, y), before.pixelColor(x, y)) >= 3)
                ++marked;
    // For scale, a solid outline one pixel wide around the 70 x 56 button has 2 * 70 + 2 * 54 =
    // 248 pixels, so a dotted or smaller mark can pass too.
    QVERIFY2(marked >= 60, qPrintable(u"%1 pixels mark the focus"_s.arg(marked)));
}

QTEST_MAIN(TestKitButton)
#include "tst_kitbutton.moc"
