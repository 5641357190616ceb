#pragma once
// One address result as a picker row keeps it and hands it to the pane on a pick.
#include <QString>

struct CObjAddrData
{
    QString m_strAddress; // the full address text
    QString m_strDong;    // the neighbourhood name shown in column "동"
    int m_nX = 0;         // millionths of a degree east of 125° E
    int m_nY = 0;         // millionths of a degree north of 33° N
};
