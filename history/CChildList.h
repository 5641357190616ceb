#pragma once
// The order history pane (section 1012, "접수내역 조회"): the shop's orders of a date range, all
// of them or only the completed or the cancelled ones, in the nine columns of today's orders.
// Reached from the order pane's "과거 내역 보기"; its "대리접수" leads back there.
#include "ui/ListPane.h"

class QComboBox;

class CChildList : public keld::ListPane
{
    Q_OBJECT
public:
    explicit CChildList(QWidget* parent = nullptr);
    ~CChildList() override;

    // Button 1010 and every switch to the section: reloads the list with the dates and the state
    // chosen now.
    void OnSearch() override;
    // Button 1002: back to the order section, leaving this list as it is.
    void OnOrder();

    keld::KitButton* m_btnOrder = nullptr;
    QComboBox* m_cbState = nullptr;

private:
    void OnInitDialog();
};
