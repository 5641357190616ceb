#pragma once
// One customer result as a picker row keeps it and hands it to the payment pane on a pick.
#include <QString>

struct CObjCustomer
{
    int m_nCustomerNo = 0;
    QString m_strPhone;
    QString m_strCustomerId;
};
