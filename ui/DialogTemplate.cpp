/*
 * Turns a dialog template, whose rectangles are in dialog units, into child widgets of a host.
 * BuildTemplate derives a pixel font and base units from the template, scales each rectangle with
 * them and has makeControl create the widget. Object names made from the control ids are the link
 * afterwards: Control finds a widget by that name, and ApplyFormTabOrder depends on it, so it has
 * to run after BuildTemplate. TemplateMinimumSize repeats the font and unit arithmetic without
 * creating widgets.
 */
#include "ui/DialogTemplate.h"

#include "ui/EditLimit.h"
#include "ui/FormOrder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace keld {

namespace {

void installSubstitutes()
{
    // The static initialiser fills Qt's process-wide substitution table once, on the first
    // TemplateFont call.
    static const bool done = [] {
        // Windows Korean faces named by the templates, and good Linux and Windows stand-ins.
        const QStringList sans{u"NanumGothic"_s, u"Noto Sans CJK KR"_s, u"Malgun Gothic"_s,
                               u"Gulim"_s,       u"Noto Sans KR"_s,     u"UnDotum"_s};
        const QStringList mono{u"NanumGothicCoding"_s, u"Noto Sans Mono CJK KR"_s, u"GulimChe"_s,
                               u"NanumGothic"_s, u"Malgun Gothic"_s};
        QFont::insertSubstitutions(u"굴림체"_s, mono);
        QFont::insertSubstitutions(u"GulimChe"_s, mono);
        QFont::insertSubstitutions(u"굴림"_s, sans);
        QFont::insertSubstitutions(u"Gulim"_s, sans);
        QFont::insertSubstitutions(u"MS Shell Dlg"_s, sans);
        QFont::insertSubstitutions(u"Arial"_s, {u"Liberation Sans"_s, u"DejaVu Sans"_s, u"NanumGothic"_s});
        return true;
    }();
    Q_UNUSED(done);
}

Qt::Alignment labelAlignment(unsigned s)
{
    Qt::Alignment a = (s & style::AlignRight)    ? Qt::AlignRight
                      : (s & style::AlignCenter) ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
    return a | ((s & style::VCenter) ? Qt::AlignVCenter : Qt::AlignTop);
}

// radioGroup is the caller's running state: it carries the current set of radio buttons from one
// call to the next, and a radio button may replace it.
QWidget* makeControl(const ControlSpec& c, QWidget* host, const ControlFactory& factory,
                     QButtonGroup*& radioGroup)
{
    const unsigned s = c.style;
    switch (c.kind) {
    case ControlKind::PushButton: {
        auto* b = new QPushButton(c.caption, host);
        // In a QDialog push buttons are auto-default unless told otherwise, and Enter would press
        // the focused one instead of the one flagged Default.
        b->setAutoDefault(false);
        b->setDefault(s & style::Default);
        b->setFlat(s & style::Flat);
        return b;
    }
    case ControlKind::CheckBox: {
        auto* b = new QCheckBox(c.caption, host);
        if (s & style::TextLeft)
            b->setLayoutDirection(Qt::RightToLeft);
        return b;
    }
    case ControlKind::RadioButton: {
        auto* b = new QRadioButton(c.caption, host);
        b->setAutoExclusive(false);
        if (s & style::TextLeft)
            b->setLayoutDirection(Qt::RightToLeft);
        // The Group flag opens a new exclusive set, as does a radio button with no set running.
        // Flags on the first and third of four radio buttons in a row give the sets {1, 2} and {3,
        // 4}.
        if ((s & style::Group) || !radioGroup) {
            radioGroup = new QButtonGroup(host);
            radioGroup->setExclusive(true);
        }
        radioGroup->addButton(b, c.id);
        return b;
    }
    case ControlKind::Edit: {
        auto* e = new QLineEdit(host);
        e->setFrame(!(s & style::NoBorder));
        if (s & style::Password)
            e->setEchoMode(QLineEdit::Password);
        e->setReadOnly(s & style::ReadOnly);
        if (c.maxLength > 0 && !c.name.isEmpty())
            LimitEdit(e, c.maxLength, c.name);
        else if (c.maxLength > 0)
            e->setMaxLength(c.maxLength);
        // The pattern also accepts an empty field and leading zeros, and puts no bound on the
        // value.
        if (s & style::Number)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), e));
        e->setAlignment(((s & style::AlignCenter)  ? Qt::AlignHCenter
                         : (s & style::AlignRight) ? Qt::AlignRight
                                                   : Qt::AlignLeft) |
                        Qt::AlignVCenter);
        // Comes after the length limit, so setMaxLength also cuts the initial text: with a limit
        // of 3, "12345" becomes "123".
        if (!c.caption.isEmpty())
            e->setText(c.caption);
        return e;
    }
    case ControlKind::Static: {
        auto* l = new QLabel(c.caption, host);
        l->setAlignment(labelAlignment(s));
        if (s & style::StaticEdge)
            l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        return l;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(c.caption, host);
    case ControlKind::Frame: {
        auto* f = new QFrame(host);
        f->setFrameStyle(QFrame::Box | QFrame::Plain);
        return f;
    }
    case ControlKind::Progress: {
        auto* p = new QProgressBar(host);
        p->setTextVisible(false);
        return p;
    }
    case ControlKind::ComboBox:
        return new QComboBox(host);
    case ControlKind::DatePicker: {
        auto* d = new QDateEdit(host);
        d->setCalendarPopup(true);
        return d;
    }
    case ControlKind::Custom:
        // With no factory, or one that returns null, a plain widget takes the control's place, so
        // it still gets its name and geometry.
        if (factory)
            if (QWidget* w = factory(c, host))
                return w;
        return new QWidget(host);
    }
    return new QWidget(host);
}

} // namespace

QFont TemplateFont(const QString& family, int pointSize)
{
    installSubstitutes();
    QFont font(family);
    // Points become pixels at a fixed 96 dpi, whatever the screen reports: 9 pt gives 12 px, 10 pt
    // gives 13.
    font.setPixelSize(static_cast<int>(std::lround(pointSize * 96.0 / 72.0)));
    return font;
}

QSizeF DialogBaseUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s);
    // Integer arithmetic that rounds the average width of the 52 letters to the nearest pixel: a
    // total of 390 gives 15, then 16 / 2 = 8 (the average is 7.5).
    return QSizeF((width / 26 + 1) / 2, fm.height());
}

QRect DialogUnitsToPixels(const QRect& du, const QSizeF& base)
{
    auto px = [](int v, double unit, int divisor) {
        return static_cast<int>(std::lround(v * unit / divisor));
    };
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. The edges are rounded, not the size, so controls that touch in the template still
    // touch in pixels. With base width 7, x 1 and width 2 run from pixel 2 to 5, where a neighbour
    // at x 3 begins; rounding the width by itself would give 4 and overlap it.
    const int left = px(du.x(), base.width(), 4);
    const int top = px(du.y(), base.height(), 8);
    const int right = px(du.x() + du.width(), base.width(), 4);
    const int bottom = px(du.y() + du.height(), base.height(), 8);
    return QRect(left, top, right - left, bottom - top);
}

QSize TemplateMinimumSize(const DialogTemplate& tmpl)
{
    constexpr int kMargin = 7; // dialog units
    QRect extent;
    for (const ControlSpec& c : tmpl.controls)
        extent |= c.rect;
    // QRect::right() is x + width - 1, hence the + 1. Controls ending at 200 need 207 units, but
    // never more than the template's own size. Hidden controls count too, and a template without
    // controls needs just the margin.
    const QSize needed(std::min(extent.right() + 1 + kMargin, tmpl.size.width()),
                       std::min(extent.bottom() + 1 + kMargin, tmpl.size.height()));
    const QSizeF base = DialogBaseUnits(TemplateFont(tmpl.fontFamily, tmpl.pointSize));
    return DialogUnitsToPixels(QRect(QPoint(0, 0), needed), base).size();
}

QString ControlName(int id)
{
    return QString::number(id);
}

QSizeF BuildTemplate(const DialogTemplate& tmpl, QWidget* host, const ControlFactory& factory)
{
    const QFont font = TemplateFont(tmpl.fontFamily, tmpl.pointSize);
    host->setFont(font);
    const QSizeF base = DialogBaseUnits(font);
    host->resize(DialogUnitsToPixels(QRect(QPoint(0, 0), tmpl.size), base).size());
    if (!tmpl.caption.isEmpty())
        host->setWindowTitle(tmpl.caption);

    QButtonGroup* radioGroup = nullptr;
    QWidget* previous = nullptr;
    for (const ControlSpec& c : tmpl.controls) {
        // A flagged control of another kind ends the running set, so the next radio button starts
        // a new one even without the flag. Radio buttons are left out here because makeControl
        // handles their flag.
        if (c.kind != ControlKind::RadioButton && (c.style & style::Group))
            radioGroup = nullptr;
        QWidget* w = makeControl(c, host, factory, radioGroup);
        if (c.id != kNoId)
            w->setObjectName(ControlName(c.id));
        w->setGeometry(DialogUnitsToPixels(c.rect, base));
        w->setEnabled(!(c.style & style::Disabled));
        if (c.kind == ControlKind::Static || c.kind == ControlKind::GroupBox ||
            c.kind == ControlKind::Frame) {
            // Labels and frames take no clicks: a click on one goes to the control under it, as
            // it does on Windows, where they are transparent to the mouse. A frame drawn around
            // controls lies under them whatever its place in the template.
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Each lower() goes beneath all siblings, so of two overlapping frames the later one
            // in the template ends up at the bottom.
            if (c.kind != ControlKind::Static)
                w->lower();
        }
        // An explicit hide() keeps the control hidden when the host is shown.
        if (c.style & style::Hidden)
            w->hide();
        // Hidden and disabled controls join the tab chain as well, so they are in the right place
        // once shown or enabled.
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    return base;
}

void ApplyFormTabOrder(QWidget* host, const DialogTemplate& tmpl)
{
    // The two lists run in parallel: an index from FormOrder refers to the same control in both.
    // The rectangles are the template's, so moving or resizing widgets does not affect the order.
    std::vector<QWidget*> widgets;
    std::vector<QRect> rects;
    for (const ControlSpec& c : tmpl.controls) {
        QWidget* w = c.id == kNoId ? nullptr : Control(host, c.id);
        if (w && w->focusPolicy() != Qt::NoFocus) {
            widgets.push_back(w);
            rects.push_back(c.rect);
        }
    }
    QWidget* previous = nullptr;
    for (int index : FormOrder(rects)) {
        QWidget* w = widgets[size_t(index)];
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QWidget* Control(const QWidget* dialog, int id)
{
    // The search includes nested children and returns null when no widget has the id, so callers
    // must check.
    return dialog->findChild<QWidget*>(ControlName(id));
}

} // namespace keld
