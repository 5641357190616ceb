/*
 * Pure arithmetic from sizes to pixel rectangles, with no stored state, so a caller can ask again
 * after any resize. The pane area, the login pane and the minimum client size all build on
 * kPaneTop, so they must change together.
 */
#include "app/MainLayout.h"

namespace keld {

namespace {
constexpr int kPaneTop = kTopBarHeight + 2;
} // namespace

MainLayout ComputeMainLayout(const QSize& client, const QSize& topButton)
{
    const int W = client.width();
    const int H = client.height();
    MainLayout l;

    // 2 × 2 grid: each button four of eleven parts wide and high, one part apart.
    const int a = W / 11;
    // Whole-number division drops the remainder: a client 1100 wide gives a = 100, so the columns
    // start at 100 and 600, each 400 wide, with 100 left on the right.
    const int b = (H - kTopBarHeight) / 11;
    const QSize button(4 * a, 4 * b);
    l.sections[0] = QRect(QPoint(a, kTopBarHeight + b), button);
    l.sections[1] = QRect(QPoint(6 * a, kTopBarHeight + b), button);
    l.sections[2] = QRect(QPoint(a, kTopBarHeight + 6 * b), button);
    l.sections[3] = QRect(QPoint(6 * a, kTopBarHeight + 6 * b), button);

    l.paneArea = QRect(2, kPaneTop, W - 4, H - kPaneTop - 2);

    const int w = topButton.width();
    const int h = topButton.height();
    l.minimize = QRect(W - 3 * w - 30, 0, w, h);
    l.maximize = QRect(W - 2 * w - 20, 0, w, h);
    l.close = QRect(W - w - 10, 0, w + 5, h);
    l.version = QPoint(l.maximize.x(), 60);
    return l;
}

QRect LoginPaneRect(const QSize& client, const QSize& paneSize)
{
    const int x = (client.width() - paneSize.width()) / 2;
    // The bar's height comes off before halving and goes back on after: 800 high with a 315 pane
    // gives 403 / 2 = 201, plus 82 = 283.
    const int y = (client.height() - paneSize.height() - kPaneTop) / 2 + kPaneTop;
    return QRect(QPoint(x, y), kLoginPaneSize);
}

QSize MinimumClientSize(const QSize& paneArea)
{
    // Mirrors the margins of paneArea: two pixels left and right, kPaneTop above and two below.
    const QSize aroundPane(4, kPaneTop + 2);
    return (paneArea + aroundPane).expandedTo(kLoginPaneSize + QSize(0, kPaneTop));
}

QRect RestoreRect(const QRect& available, const QSize& minimum)
{
    // The screen bound comes last so that it beats the minimum: on a screen 1000 wide, 800 grows
    // to a minimum of 1100 and is cut back to 1000.
    const QSize size = (available.size() * 4 / 5).expandedTo(minimum).boundedTo(available.size());
    const QSize room = available.size() - size;
    return QRect(available.topLeft() + QPoint(room.width() / 2, room.height() / 2), size);
}

} // namespace keld
