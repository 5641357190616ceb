/*
 * Carries one result row from ODBC buffers into a Shop. BindRow ties the columns to a ShopRow, a
 * fetch fills it, and FixRow must then repair texts and null numbers before ShopFromRow copies
 * them. The row has to stay at its address while the query fetches into it.
 */
#include "session/ShopRow.h"

#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"

#include <cstring>

namespace keld {

namespace {
// Indexes into nInd, counted from 0: kPosX is 6 for result column 7.
enum Column
{
    kPartnerId,
    kExtra1,
    kExtra2,
    kExtra3,
    kGroupId,
    kExtra4,
    kPosX,
    kPosY,
    kPhone,
    kMileage,
    kAddress,
    kCashRate,
    kCardRate,
    kMileageRate,
    kRate4,
};

// For a null column ODBC sets only the indicator and leaves the value alone, so the number of an
// earlier row would remain.
template <typename T> void zeroWhenNull(T& value, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA)
        value = 0;
}
} // namespace

void ClearRow(ShopRow& row)
{
    // Zeroing the bytes works because the row holds only plain numbers and character arrays; a
    // QString member would be corrupted.
    std::memset(static_cast<void*>(&row), 0, sizeof row);
}

int BindRow(ShopRow& row, CDbQuery& query)
{
    // No column number is passed, so the order of these calls is the column order; a moved line
    // would shift fields to other columns.
    ColumnBinder bind(query);
    bind.Int(row.nPartnerId, row.nInd[kPartnerId]);
    bind.Text(row.szExtra1, row.nInd[kExtra1]);
    bind.Text(row.szExtra2, row.nInd[kExtra2]);
    bind.Text(row.szExtra3, row.nInd[kExtra3]);
    bind.Int(row.nGroupId, row.nInd[kGroupId]);
    bind.Text(row.szExtra4, row.nInd[kExtra4]);
    bind.Int(row.nPosX, row.nInd[kPosX]);
    bind.Int(row.nPosY, row.nInd[kPosY]);
    bind.Text(row.szPhone, row.nInd[kPhone]);
    bind.Int(row.nMileage, row.nInd[kMileage]);
    bind.Text(row.szAddress, row.nInd[kAddress]);
    bind.Float(row.fCashRate, row.nInd[kCashRate]);
    bind.Float(row.fCardRate, row.nInd[kCardRate]);
    bind.Float(row.fMileageRate, row.nInd[kMileageRate]);
    bind.Float(row.fRate4, row.nInd[kRate4]);
    return bind.Count();
}

void FixRow(ShopRow& row)
{
    TerminateFetchedText(row.szExtra1, row.nInd[kExtra1]);
    TerminateFetchedText(row.szExtra2, row.nInd[kExtra2]);
    TerminateFetchedText(row.szExtra3, row.nInd[kExtra3]);
    TerminateFetchedText(row.szExtra4, row.nInd[kExtra4]);
    TerminateFetchedText(row.szPhone, row.nInd[kPhone]);
    TerminateFetchedText(row.szAddress, row.nInd[kAddress]);
    zeroWhenNull(row.nPartnerId, row.nInd[kPartnerId]);
    zeroWhenNull(row.nGroupId, row.nInd[kGroupId]);
    zeroWhenNull(row.nPosX, row.nInd[kPosX]);
    zeroWhenNull(row.nPosY, row.nInd[kPosY]);
    zeroWhenNull(row.nMileage, row.nInd[kMileage]);
    zeroWhenNull(row.fCashRate, row.nInd[kCashRate]);
    zeroWhenNull(row.fCardRate, row.nInd[kCardRate]);
    zeroWhenNull(row.fMileageRate, row.nInd[kMileageRate]);
    zeroWhenNull(row.fRate4, row.nInd[kRate4]);
}

// Numbers are copied without a look at their indicators, which is why FixRow must have run first.
Shop ShopFromRow(const ShopRow& row)
{
    Shop shop;
    shop.nPartnerId = row.nPartnerId;
    shop.strExtra1 = FetchedText(row.szExtra1, row.nInd[kExtra1]);
    shop.strExtra2 = FetchedText(row.szExtra2, row.nInd[kExtra2]);
    shop.strExtra3 = FetchedText(row.szExtra3, row.nInd[kExtra3]);
    shop.nGroupId = row.nGroupId;
    shop.strExtra4 = FetchedText(row.szExtra4, row.nInd[kExtra4]);
    shop.nPosX = row.nPosX;
    shop.nPosY = row.nPosY;
    shop.strPhone = FetchedText(row.szPhone, row.nInd[kPhone]);
    shop.nMileage = row.nMileage;
    shop.strAddress = FetchedText(row.szAddress, row.nInd[kAddress]);
    shop.fCashRate = row.fCashRate;
    shop.fCardRate = row.fCardRate;
    shop.fMileageRate = row.fMileageRate;
    shop.fRate4 = row.fRate4;
    return shop;
}

} // namespace keld
