#pragma once
// The fetch buffer of the sign-in's fifteen result columns, bound once and overwritten by the
// driver on every fetch, and the Shop read from it.
#include "db/Odbc.h"
#include "session/Shop.h"

class CDbQuery;

namespace keld {

struct ShopRow
{
    SQLINTEGER nPartnerId;
    SQLWCHAR szExtra1[64];
    SQLWCHAR szExtra2[64];
    SQLWCHAR szExtra3[64];
    SQLINTEGER nGroupId;
    SQLWCHAR szExtra4[64];
    SQLINTEGER nPosX;
    SQLINTEGER nPosY;
    SQLWCHAR szPhone[64];
    SQLINTEGER nMileage;
    SQLWCHAR szAddress[64];
    SQLREAL fCashRate;
    SQLREAL fCardRate;
    SQLREAL fMileageRate;
    SQLREAL fRate4;
    SQLLEN nInd[15]; // one length/indicator per column, in column order
};

// Start values: numbers 0, texts and indicators cleared.
void ClearRow(ShopRow& row);
// Binds the fifteen columns as the query's next columns (from its m_nColumn). Returns 15.
int BindRow(ShopRow& row, CDbQuery& query);
// After each successful fetch: texts terminated where FetchedLength reads them, null numbers 0.
void FixRow(ShopRow& row);
// The shop of a fixed row.
Shop ShopFromRow(const ShopRow& row);

} // namespace keld
