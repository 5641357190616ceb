#pragma once
// The client's pictures by resource number.
#include <QIcon>
#include <QPixmap>

namespace keld {

inline constexpr int kIconApp = 128;
inline constexpr int kImageLogo = 136;       // 70 × 70, with alpha
inline constexpr int kImageMinimize = 137;   // 24 × 24
inline constexpr int kImageMaximize = 138;   // 24 × 24
inline constexpr int kImageClose = 139;      // 24 × 24
inline constexpr int kImageSubmit = 140;     // 48 × 48, an arrow into a tray: the order button
inline constexpr int kImageCoupon = 141;     // 24 × 24, a coupon under a magnifier: the coupon search
inline constexpr int kImageRefresh = 142;    // 48 × 48, a magnifier: the lists' search buttons
inline constexpr int kImageFind = 143;       // 40 × 40, a magnifier: the address search buttons
inline constexpr int kImageCard = 144;       // 20 × 20, a payment card: the card method button
inline constexpr int kImageCash = 145;       // 20 × 20, a banknote: the cash method button
inline constexpr int kImageMileage = 146;    // 20 × 20, a coin marked P: the mileage method button
inline constexpr int kBitmapLogin = 151;     // 464 × 314, the login pane's background
inline constexpr int kBitmapLoginUp = 152;   // 85 × 62, the LOGIN button
inline constexpr int kBitmapLoginDown = 153; // 85 × 62, the LOGIN button pressed

// Starts reading the pictures and the font list on a worker thread, so that the first window finds
// them ready; start-up calls it before the version query. Using the resources without it works
// the same, only later.
void PrepareResources();
// Waits for that work to end (before the application object goes).
void FinishPreparingResources();

// The picture with this number, at its own size; a null pixmap for an unknown number.
QPixmap ResourcePixmap(int id);

// Icon 128 in all its sizes.
QIcon AppIcon();

} // namespace keld
