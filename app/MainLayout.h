#pragma once
// Where the main window puts its controls for a client size, in pixels.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

namespace keld {

inline constexpr int kTopBarHeight = 80; // the line under the top bar is drawn at this y
inline constexpr QSize kLoginPaneSize{465, 315};

struct MainLayout
{
    std::array<QRect, 4> sections; // buttons 1000, 1001, 1002, 1003
    QRect paneArea;                // placeholder 1007 and the shown pane
    QRect minimize;                // button 3
    QRect maximize;                // button 4
    QRect close;                   // button 2
    QPoint version;                // top-left of label 1049
};

// topButton: the current size of the minimise button; the other two top-bar buttons follow it.
MainLayout ComputeMainLayout(const QSize& client, const QSize& topButton);

// The login pane, 465 × 315, centred across the client and in the area below the top bar.
// paneSize is the pane's size before the move (its template size the first time).
QRect LoginPaneRect(const QSize& client, const QSize& paneSize);

// The least client size: the pane area given, and the login pane, below the top bar.
QSize MinimumClientSize(const QSize& paneArea);

// Where the maximise button restores the window to on a screen's available area: four fifths of
// it, at least minimum, at most the whole area, centred.
QRect RestoreRect(const QRect& available, const QSize& minimum);

} // namespace keld
