#pragma once
// The search-result picker: a small tool window with one grid that offers search results under the
// edit in which the clerk typed the search text. A click on a row, or Enter on the selected row,
// hands the row's data object to the owner (signal Picked / PickedCustomer, delivered synchronously)
// and then clears the selection. The picker never hides itself after a pick and never touches the
// owner's fields; Escape and the close box hide it, the next search shows it again.
#include "search/CObjAddrData.h"
#include "search/CObjCustomer.h"

#include <QDialog>
#include <QPointer>

class CAutoDong : public QDialog
{
    Q_OBJECT
public:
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
    // Customer mode: replaces the rows with the shop's customers found for text.
    void SearchCustomer(const QString& text);

    // Places the picker under edit (400 x 270 pixels at the edit's left + 3, bottom + 7, in screen
    // coordinates), raises it and shows it without taking the focus; activate also activates it.
    void ShowUnder(QWidget* edit, bool activate = false);

    bool m_bCustomerMode = false;
    int m_nRequester = 0;

Q_SIGNALS:
    // Address mode. data belongs to the row and is valid only during the call; it may be null.
    void Picked(const CObjAddrData* data, int requesterId);
    // Customer mode. data belongs to the row and is valid only during the call.
    void PickedCustomer(const CObjCustomer* data);

private:
    QPointer<QWidget> m_owner;
};
