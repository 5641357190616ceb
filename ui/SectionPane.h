#pragma once
// A section pane hosted by the main window: created on first use, shown over the pane area and
// refreshed with OnSearch on every switch to its section.
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;

namespace keld {

class Session;
struct Shop;

inline constexpr int kSectionMileage = 1000;
inline constexpr int kSectionPay = 1001;
inline constexpr int kSectionOrder = 1002;
inline constexpr int kSectionCoupon = 1003;
inline constexpr int kSectionHome = 1004;
inline constexpr int kSectionHistory = 1012;

// The function key that switches to a section once a shop is signed in (F1 대리접수, F2 고객결제,
// F3 마일리지, F4 쿠폰조회, F5 접수내역 조회); 0 for a section without one.
int SectionKey(int section);

class SectionPane : public QWidget
{
    Q_OBJECT
public:
    explicit SectionPane(QWidget* parent = nullptr);
    // The pane's search button 1010: reloads its list. The main window calls it on every switch.
    virtual void OnSearch() = 0;

    // Where Ctrl+F puts the focus: the field the pane searches by; null when it has none.
    virtual QWidget* SearchField() const { return nullptr; }
    // What Ctrl+Enter presses wherever the focus is in the pane: its main button; null when it
    // has none.
    virtual QAbstractButton* MainAction() const { return nullptr; }

    // Whether the pane waits on a blocking call (the database, the geocoding service). A local
    // event loop inside such a call holds input back, not timers: a pane must not start a second
    // blocking call from a timer meanwhile.
    bool IsWaiting() const { return m_nWaits > 0; }

protected:
    // Marks the pane as waiting for as long as it lives (nested ones count).
    class Waiting
    {
    public:
        explicit Waiting(SectionPane& pane);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        SectionPane& m_pane;
    };

    // While the pane waits, keeps work for after the wait (it runs once the handler that waited
    // has returned) and returns true; otherwise returns false and the caller goes on.
    bool HoldWhileWaiting(std::function<void()> work);

    // Enter and Escape never close or leave a pane.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runHeld();

    int m_nWaits = 0;
    std::vector<std::function<void()>> m_held;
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
