#pragma once
// The driver order pane (section 1002). Left: the order form — departure and destination found
// through the address picker, contact phone, memo, transmission, driver's sex and the number of
// calls; "접수하기" sends one order call per requested call. Right: the shop's orders of today,
// filtered by state, refreshed a few times after every submit, and cancellation. As a live board
// the list also refreshes itself every ORDER_REFRESH_SECONDS (0: never): rows whose state changed
// light up for a few seconds, the strip above the list counts the orders by state, and an order
// that becomes dispatched, completed or cancelled while the window is in the background raises a
// desktop notification.
#include "order/OrderBoard.h"
#include "search/CAutoDong.h"
#include "ui/ListPane.h"

#include <QElapsedTimer>
#include <QTimer>
#include <unordered_map>

class QLabel;
class QLineEdit;

namespace keld {
class KitButton;
}

class CChildOrder : public keld::ListPane
{
    Q_OBJECT
public:
    static constexpr int kRefreshTimerId = 1000;
    static constexpr int kFirstRefreshMs = 1000;
    static constexpr int kNextRefreshMs = 3000;
    static constexpr int kCountStripId = 1048; // the strip of counts by state

    explicit CChildOrder(QWidget* parent = nullptr);
    ~CChildOrder() override;

    // Button 1010 and every switch to the section: reloads today's orders.
    void OnSearch() override;
    // The departure.
    QWidget* SearchField() const override;
    // "접수하기".
    QAbstractButton* MainAction() const override;

    // Control values <-> members. True when every value could be read.
    bool UpdateData(bool bSaveAndValidate = true);
    // Centres a one-line text vertically in its edit, 3 pixels in from the sides.
    void CenterEditText(int controlId);

    // Handlers (buttons by control ID, the picker's pick, timer 1000).
    void OnHistory();
    void OnDefaultLocation();
    void OnFindStart();
    void OnFindDest();
    void OnMinus();
    void OnPlus();
    void OnSubmit();
    void OnAddressPicked(const CObjAddrData* picked, int requesterId);
    void OnTimer(int id);
    void OnCancelOrder();

    // The refresh series after a submit (timer 1000); tests look at it.
    const QTimer& RefreshTimer() const { return m_timerRefresh; }

    // One tick of the live board: reloads the list with the filter it shows, keeping the selected
    // order and the scroll position. A tick that comes while a blocking call, a picker or a box
    // is open is skipped. A failing refresh shows its diagnostics once, until a load succeeds.
    void OnBoardTick();
    // Whether a board refresh may start now.
    bool BoardMayRefresh() const;
    const QTimer& BoardTimer() const { return m_timerBoard; }

    int m_bShowReceived = 1;
    int m_bShowDispatched = 1;
    int m_bShowDone = 1;
    int m_bShowCancelled = 1;
    int m_nTransmission = 0;
    int m_nDriverSex = 0;
    int m_nCalls = 1;
    int m_nRefreshLeft = 0;
    int m_nStartX = 0;
    int m_nStartY = 0;
    QString m_strStart;
    QString m_strDest;
    QString m_strPhone;
    QString m_strMemo;
    CAutoDong m_wndPicker;
    keld::KitButton* m_btnHistory = nullptr;
    keld::KitButton* m_btnDefault = nullptr;
    keld::KitButton* m_btnFindStart = nullptr;
    keld::KitButton* m_btnFindDest = nullptr;
    keld::KitButton* m_btnPlus = nullptr;
    keld::KitButton* m_btnMinus = nullptr;
    keld::KitButton* m_btnSubmit = nullptr;
    keld::KitButton* m_btnCancelOrder = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The list of today's orders: at x 320, y 80, leaving 80 pixels free below it.
    QRect ListRect(const QSize& client) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void ApplyColours();
    void SetUpKeys();
    void FindAddress(QLineEdit* edit, const QString& text, int controlId);
    void ResetForm();
    // Today's orders with this filter into the list; true when every row was read.
    bool LoadToday(int filter);
    // After every load: the strip's counts, the changed rows lit, notifications.
    void AfterLoad(bool complete);
    void NotifyChange(const keld::StateChange& change, const QString& departure) const;
    void PlaceCountStrip();

    QTimer m_timerRefresh;
    QTimer m_timerBoard;
    int m_nBoardSeconds = 0;  // 0: the board is off
    int m_nShownFilter = 255; // the filter of the last load
    bool m_bBoardFailed = false;
    keld::OrderStateTracker m_tracker;
    std::unordered_map<int, qint64> m_changedAt; // order number -> when its change was seen
    QElapsedTimer m_boardClock;
    QLabel* m_stripCounts = nullptr;
};
