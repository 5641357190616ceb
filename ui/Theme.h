#pragma once
// The program's colours, in one place: every window and pane is dark blue with white labels, the
// main window draws a light-blue line under its top bar.
#include <QColor>

class QWidget;

namespace keld::theme {

inline constexpr QRgb kPaneBack = qRgb(32, 64, 128);     // the background of every window and pane
inline constexpr QRgb kTopBarLine = qRgb(153, 188, 232); // the line under the main window's top bar
inline constexpr QRgb kLabelBack = qRgb(237, 247, 254);  // behind a label's text where it is not transparent

// A pane's look: the dark-blue background and white texts on it. Edits and lists keep the ordinary
// light look (they set their own palette, or are given OrdinaryColours).
void ApplyPaneColours(QWidget* pane);

// The ordinary light look for a control on a pane: every colour set, so none is taken over from
// the pane or the main window (whose white button texts would hide a picker's or a combo's arrow).
void ApplyOrdinaryColours(QWidget* control);

// A read-only field that shows a value the way labels do: white text on the pane's colour.
void ApplyShownFieldColours(QWidget* field);

} // namespace keld::theme
