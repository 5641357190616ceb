/*
 * Carries customers from an ODBC fetch to CObjCustomer: BindRow ties the buffer to the query, and
 * CustomerFromRow copies out what a fetch left there. The row must stay at its address while
 * bound.
 */
#include "search/CustomerRow.h"

#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"

#include <cstring>

namespace keld {

void ClearRow(CustomerRow& row)
{
    std::memset(static_cast<void*>(&row), 0, sizeof row);
}

int BindRow(CustomerRow& row, CDbQuery& query)
{
    ColumnBinder bind(query);
    bind.Int(row.nCustomerNo, row.nCustomerNoInd);
    bind.Text(row.szPhone, row.nPhoneLen);
    bind.Text(row.szCustomerId, row.nCustomerIdLen);
    return bind.Count();
}

CObjCustomer CustomerFromRow(const CustomerRow& row)
{
    CObjCustomer customer;
    // A null leaves the bound number untouched, so only the indicator tells it from an earlier
    // row's value.
    customer.m_nCustomerNo = row.nCustomerNoInd == SQL_NULL_DATA ? 0 : row.nCustomerNo;
    customer.m_strPhone = FetchedText(row.szPhone, row.nPhoneLen);
    customer.m_strCustomerId = FetchedText(row.szCustomerId, row.nCustomerIdLen);
    return customer;
}

} // namespace keld
