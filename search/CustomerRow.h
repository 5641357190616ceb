#pragma once
// The fetch buffer of the customer search ("xf_App_Partner_User_Search_PartnerWeb"): number, phone
// and ID, the texts at most 31 characters; and the customer read from it.
#include "db/Odbc.h"
#include "search/CObjCustomer.h"

class CDbQuery;

namespace keld {

struct CustomerRow
{
    SQLINTEGER nCustomerNo;
    SQLLEN nCustomerNoInd;
    SQLWCHAR szPhone[32];
    SQLLEN nPhoneLen;
    SQLWCHAR szCustomerId[32];
    SQLLEN nCustomerIdLen;
};

void ClearRow(CustomerRow& row);
// Binds the three columns as the query's next columns (from its m_nColumn). Returns 3.
int BindRow(CustomerRow& row, CDbQuery& query);
// The customer of the row just fetched: each text as FetchedText reads it, a null number 0.
CObjCustomer CustomerFromRow(const CustomerRow& row);

} // namespace keld
