#pragma once
// A section pane hosted by the main window: created on first use, shown over the pane area and
// refreshed with OnSearch on every switch to its section.
#include <QWidget>

namespace keld {

class Session;
struct Shop;

inline constexpr int kSectionMileage = 1000;
inline constexpr int kSectionPay = 1001;
inline constexpr int kSectionOrder = 1002;
inline constexpr int kSectionCoupon = 1003;
inline constexpr int kSectionHome = 1004;
inline constexpr int kSectionHistory = 1012;

class SectionPane : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The pane's search button 1010: reloads its list. The main window calls it on every switch.
    virtual void OnSearch() = 0;

protected:
    // Enter and Escape never close or leave a pane.
    void keyPressEvent(QKeyEvent* event) override;
};

// What a pane may ask of the window that hosts it (its parent): to switch sections, and the shop
// session of the run.
class ISectionHost
{
public:
    virtual ~ISectionHost() = default;
    virtual int ShowSection(int section) = 0;
    virtual Session& GetSession() = 0;
};

// The host of pane, found as the pane's parent window; null when it has none.
ISectionHost* SectionHost(const QWidget* pane);

// The shop signed in, as the host of widget holds it; an empty shop without a host.
const Shop& HostShop(const QWidget* widget);

} // namespace keld
