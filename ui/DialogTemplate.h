#pragma once
// Windows and panes declare their controls as data: ID, kind, caption, rectangle in dialog units
// and style. BuildTemplate turns dialog units into pixels from the template font's average
// character size (x·cx/4, y·cy/8) and creates the Qt widgets, named after their control IDs.
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace keld {

enum class ControlKind
{
    PushButton,
    CheckBox,
    RadioButton,
    Edit,
    Static,
    GroupBox,
    Frame,
    Progress,
    ComboBox,
    DatePicker,
    Custom, // made by the caller's factory (report controls, kit buttons, owner-drawn buttons)
};

namespace style {
enum : unsigned
{
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    TabStop = 1u << 2,
    Group = 1u << 3,    // starts a group (radio buttons of one group exclude each other)
    TextLeft = 1u << 4, // check box or radio button with the text left of the box
    NoBorder = 1u << 5,
    Password = 1u << 6,
    ReadOnly = 1u << 7,
    Number = 1u << 8, // digits only
    AlignRight = 1u << 9,
    AlignCenter = 1u << 10,
    VCenter = 1u << 11,
    Flat = 1u << 12,
    StaticEdge = 1u << 13,
    MultiLine = 1u << 14,
    AutoHScroll = 1u << 15,
    OwnerDraw = 1u << 16,
    Default = 1u << 17, // the default push button
};
} // namespace style

inline constexpr int kNoId = -1; // unnumbered statics and group boxes

struct ControlSpec
{
    int id = kNoId;
    ControlKind kind = ControlKind::Static;
    QString caption;
    QRect rect; // dialog units
    unsigned style = 0;
    int maxLength = 0; // edits: the most characters they take (0: Qt's default)
    QString name = {}; // edits with a maxLength: the field as the clerk is told of its limit ("메모")
};

struct DialogTemplate
{
    int id = 0;
    QString fontFamily; // as the template names it; substitutes are installed for Korean text
    int pointSize = 9;
    QSize size; // dialog units
    QString caption;
    std::vector<ControlSpec> controls;
};

// Makes the widget for a Custom control; the builder then places and names it.
using ControlFactory = std::function<QWidget*(const ControlSpec&, QWidget* parent)>;

// The template font: the named family (mapped to an installed Korean family) at the point size,
// as pixels at 96 dots per inch so every screen lays out alike.
QFont TemplateFont(const QString& family, int pointSize);

// Dialog base units of a font: the average character width and the character height.
QSizeF DialogBaseUnits(const QFont& font);
QRect DialogUnitsToPixels(const QRect& du, const QSizeF& baseUnits);

// The least size, in pixels, at which every control of the template shows whole: the controls'
// extent and a dialog margin (7 units) right and below, never more than the template's own size.
QSize TemplateMinimumSize(const DialogTemplate& tmpl);

// Builds the template's controls on host: sets host's font, resizes it to the template size and
// creates every control. Returns the base units used.
QSizeF BuildTemplate(const DialogTemplate& tmpl, QWidget* host, const ControlFactory& factory = {});

// Tab walks host's numbered controls in the order the clerk reads the form (FormOrder), in place
// of the order of the template's list. For panes; a window whose list is already in reading order
// keeps it.
void ApplyFormTabOrder(QWidget* host, const DialogTemplate& tmpl);

// The control with this ID on dialog (a direct or indirect child), or null.
QWidget* Control(const QWidget* dialog, int id);
template <typename T> T* Control(const QWidget* dialog, int id)
{
    return qobject_cast<T*>(Control(dialog, id));
}

QString ControlName(int id);

} // namespace keld
