#pragma once
// The mileage pane (section 1000): the shop's own mileage entries between two dates, today's at
// first. Every switch to the section reloads the list.
#include "ui/ListPane.h"

class CChildMileage : public keld::ListPane
{
    Q_OBJECT
public:
    explicit CChildMileage(QWidget* parent = nullptr);

    // Button 1010 and every switch to the section: reloads the entries of the date range.
    void OnSearch() override;

private:
    void OnInitDialog();
};
