#pragma once
// The search-result picker: a small tool window with one grid that offers search results under the
// edit in which the clerk typed the search text. A click on a row, or Enter on the selected row,
// hands the row's data object to the owner (signal Picked / PickedCustomer, delivered synchronously)
// and then clears the selection. The picker never hides itself after a pick and never touches the
// owner's fields. It can always be closed, with or without a window manager: Escape (in the picker
// or in the edit it was shown under), the close box, a click elsewhere in the window of its pane,
// tabbing on from the edit, and its pane hiding or that window being minimised, moved or resized
// all hide it; the next search
// shows it again. The keys stay in that edit while the picker shows (a window system that activates
// the picker anyway gets the activation taken back): Down and Up move through the rows, the first
// Down selecting the first row, and Enter picks the selected one. Should the grid have the keys all
// the same, its Down and Up move the same way. A picker that hides hands the activation it holds
// back to the window of its pane. A search that lists nothing shows a one-line notice in place of
// the grid.
#include "search/CObjAddrData.h"
#include "search/CObjCustomer.h"
#include "search/GeoData.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMargins>
#include <QPointer>
#include <QTimer>

class CReportControl;
class CReportRecord;
class QKeyEvent;
class QLabel;

class CAutoDong : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 135;
    static constexpr int kReportId = 1011;

    explicit CAutoDong(QWidget* parent = nullptr);
    ~CAutoDong() override;

    // The widget that receives the picks; the parent pane when none is set.
    void SetOwner(QWidget* owner);
    QWidget* Owner() const;

    // Builds the window (template 135) as a tool window of parentPane. Set m_bCustomerMode first:
    // the grid's columns are chosen here.
    void Create(QWidget* parentPane);

    // Address mode: replaces the rows with the geocoding results for text; requesterId (the control
    // ID of the edit that started the search) comes back with every pick. Blocks until the service
    // has answered, with the wait cursor showing and user input held back.
    void SearchAddress(const QString& text, int requesterId);
    // Customer mode: replaces the rows with the customers found for text among those of the shop
    // signed in with the pane's host ("xf_App_Partner_User_Search_PartnerWeb"). The caller shows
    // the wait cursor around it.
    void SearchCustomer(const QString& text);

    // Places the picker under edit (400 x 270 pixels at the edit's left + 3, bottom + 7, in screen
    // coordinates), raises it and shows it without taking the focus, which goes to edit. While it
    // shows, the keys of edit steer it (Escape, Down, Up, Enter).
    void ShowUnder(QWidget* edit);

    // The line shown in place of the rows after a search that listed nothing; empty while the
    // rows show.
    QString Notice() const;

    // Frees the results of the last address search.
    void ClearGeoResults();

    // Rows added by the searches; they show after Populate (the address grid sorts by "동").
    void AddAddressRow(const CObjAddrData& result);
    void AddCustomerRow(const CObjCustomer& customer);
    void Populate();

    // The grid (control 1011); null before Create.
    CReportControl* Report() const { return m_wndReport; }

    bool m_bCustomerMode = false;
    int m_nRequester = 0;
    keld::GeoList m_listGeo; // the results of the last address search

Q_SIGNALS:
    // Address mode. data belongs to the row and is valid only during the call; it may be null.
    void Picked(const CObjAddrData* data, int requesterId);
    // Customer mode. data belongs to the row and is valid only during the call.
    void PickedCustomer(const CObjCustomer* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setUpColumns();
    void pickOnEnter();
    void pick(CReportRecord* record);
    // Shows the rows, or text in their place when the last search listed nothing.
    void showResult(const QString& notice);
    // The keys of the edit the picker was shown under; true when the picker used the key.
    bool editKey(const QKeyEvent* key);
    void moveSelection(int step);
    // Puts the whole window, frame included, at m_placeAt; settle does it again once a window
    // manager has framed it.
    void place();
    void settle();
    QMargins frameMargins() const; // the frame around the window as last reported
    // Whether event, seen anywhere in the application while the picker shows, means it must go.
    bool endsShowing(QObject* watched, const QEvent* event) const;
    // Activates the window of the pane, whose edit keeps the keys.
    void activatePane();

    CReportControl* m_wndReport = nullptr;
    QLabel* m_notice = nullptr;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_edit; // the edit of the last ShowUnder
    QPoint m_placeAt;         // where ShowUnder puts the window's top-left corner, frame included
    QMargins m_placedWith;    // the frame the last placing allowed for
    QElapsedTimer m_placing;  // since the last ShowUnder
    QTimer m_settleTimer;     // watches for the frame after a showing
    static constexpr int kSettleMs = 3000;
};
