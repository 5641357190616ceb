#pragma once
// The coupon pane (section 1003, "쿠폰조회"): every coupon the server holds for the shop, with its
// state, shop, validity period, name and content. No filter: the search button reloads the whole
// list, as does every switch to the section.
#include "ui/ListPane.h"

class CChildCupon : public keld::ListPane
{
    Q_OBJECT
public:
    explicit CChildCupon(QWidget* parent = nullptr);
    ~CChildCupon() override;

    // Button 1010 and every switch to the section: reloads the list.
    void OnSearch() override;

private:
    void OnInitDialog();
};
