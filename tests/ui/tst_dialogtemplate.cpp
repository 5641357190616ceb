// Templates as data: unit conversion, the least size that shows every control, names, groups and
// tab order.
#include "ui/DialogTemplate.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace keld;
using namespace Qt::StringLiterals;

class TestDialogTemplate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitsToPixels_data();
    void unitsToPixels();
    void minimumSize_data();
    void minimumSize();
    void build();
};

void TestDialogTemplate::unitsToPixels_data()
{
    QTest::addColumn<QRect>("du");
    QTest::addColumn<QSizeF>("base");
    QTest::addColumn<QRect>("px");
    QTest::newRow("origin") << QRect(0, 0, 4, 8) << QSizeF(6, 13) << QRect(0, 0, 6, 13);
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height: 68 * 8 / 4 = 136, 90 * 16 / 8 = 180, 91 * 8 / 4 = 182, 12 * 16 / 8 = 24.
    QTest::newRow("offset") << QRect(68, 90, 91, 12) << QSizeF(8, 16) << QRect(136, 180, 182, 24);
    // Left 1.75 gives 2 and right 3.5 gives 4, so the width is 2; top 1.875 gives 2 and bottom
    // 3.75 gives 4, so the height is 2.
    QTest::newRow("edges rounded, not sizes") << QRect(1, 1, 1, 1) << QSizeF(7, 15) << QRect(2, 2, 2, 2);
}

void TestDialogTemplate::unitsToPixels()
{
    QFETCH(QRect, du);
    QFETCH(QSizeF, base);
    QFETCH(QRect, px);
    QCOMPARE(DialogUnitsToPixels(du, base), px);
}

void TestDialogTemplate::minimumSize_data()
{
    QTest::addColumn<QRect>("lowest"); // the control furthest right and down
    QTest::addColumn<QSize>("needed"); // dialog units
    // A 200 x 100 template; the controls' extent and 7 units right and below, at most the template.
    QTest::newRow("room to spare") << QRect(10, 10, 100, 50) << QSize(117, 67);
    // 150 + 48 + 7 = 205 and 60 + 38 + 7 = 105: the controls fit, but the margin does not, so both
    // are held to 200 x 100.
    QTest::newRow("up to the template") << QRect(150, 60, 48, 38) << QSize(200, 100);
    QTest::newRow("beyond the template") << QRect(190, 95, 40, 20) << QSize(200, 100);
}

void TestDialogTemplate::minimumSize()
{
    QFETCH(QRect, lowest);
    QFETCH(QSize, needed);
    const DialogTemplate tmpl{
        901, u"굴림"_s,
        10,  {200, 100},
        {},  {{1, ControlKind::Static, {}, {5, 5, 20, 8}, 0}, {2, ControlKind::Edit, {}, lowest, 0}}};
    // The base units depend on the font found on the machine, so the expected pixels are worked
    // out from the same font instead of being written down.
    const QSizeF base = DialogBaseUnits(TemplateFont(tmpl.fontFamily, tmpl.pointSize));
    QCOMPARE(TemplateMinimumSize(tmpl), DialogUnitsToPixels(QRect(QPoint(0, 0), needed), base).size());
}

void TestDialogTemplate::build()
{
    // The group style starts a new radio group and controls without it join the one before: 11 and
    // 12 belong together, 13 stands alone.
    const DialogTemplate tmpl{900,
                              u"굴림"_s,
                              10,
                              {200, 100},
                              u"창"_s,
                              {{10, ControlKind::Edit, {}, {4, 4, 40, 12}, style::NoBorder | style::Password},
                               {11, ControlKind::RadioButton, u"가"_s, {4, 20, 20, 10}, style::Group},
                               {12, ControlKind::RadioButton, u"나"_s, {30, 20, 20, 10}, 0},
                               {13, ControlKind::RadioButton, u"다"_s, {4, 40, 20, 10}, style::Group},
                               {kNoId, ControlKind::Static, u"라벨"_s, {4, 60, 20, 8}, style::Hidden},
                               {14, ControlKind::Custom, {}, {50, 4, 100, 50}, 0}}};
    QWidget host;
    int made = 0;
    const QSizeF base = BuildTemplate(tmpl, &host, [&](const ControlSpec& c, QWidget* parent) {
        ++made;
        auto* w = new QLineEdit(parent);
        // Carries the id into the widget, so the lookup of 14 below shows that the callback's
        // widget is found under its template id.
        w->setPlaceholderText(QString::number(c.id));
        return w;
    });
    QVERIFY(base.width() > 0 && base.height() > 0);
    QCOMPARE(host.size(), DialogUnitsToPixels({0, 0, 200, 100}, base).size());
    QCOMPARE(host.windowTitle(), u"창"_s);
    // The callback is asked for the custom control alone; the edit, the radio buttons and the
    // label are made by BuildTemplate itself.
    QCOMPARE(made, 1);
    auto* edit = Control<QLineEdit>(&host, 10);
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QVERIFY(!edit->hasFrame());
    QCOMPARE(edit->geometry(), DialogUnitsToPixels({4, 4, 40, 12}, base));
    QCOMPARE(Control<QLineEdit>(&host, 14)->placeholderText(), u"14"_s);

    auto* a = Control<QRadioButton>(&host, 11);
    auto* b = Control<QRadioButton>(&host, 12);
    auto* c = Control<QRadioButton>(&host, 13);
    // Radio buttons with one parent exclude each other in Qt unless they are grouped, so without
    // groups checking c would clear a.
    a->setChecked(true);
    c->setChecked(true);
    QVERIFY(a->isChecked()); // another group
    b->setChecked(true);
    QVERIFY(!a->isChecked());
    QVERIFY(c->isChecked());
    // Tab order follows the order of the template's list: 10, then 11.
    QCOMPARE(edit->nextInFocusChain(), a);
}

QTEST_MAIN(TestDialogTemplate)
#include "tst_dialogtemplate.moc"
