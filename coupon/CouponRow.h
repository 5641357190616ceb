#pragma once
// The fetch buffer of the coupon list: eleven columns bound once by their numbers, the driver
// overwriting them on every fetch. Columns 5, 8, 9 and 10 are fetched but not shown.
#include "db/Odbc.h"
#include "grid/DateText.h"

class CDbQuery;

struct CouponRow
{
    // Length/indicator of the fixed-size columns 1-4, one each so a null can be told apart.
    SQLLEN nInd[4];
    SQLINTEGER nCouponNo;    // 1: kept in the record, not shown
    SQLINTEGER nShopId;      // 2: "가맹점ID"
    keld::DateValue dtStart; // 3: "시작 일시"
    keld::DateValue dtEnd;   // 4: "종료 일시"
    SQLWCHAR szExtra5[64];   // 5: not shown
    SQLLEN nExtra5Len;
    SQLWCHAR szContent[256]; // 6: "내용", at most 255 characters arrive
    SQLLEN nContentLen;
    SQLWCHAR szName[64]; // 7: "쿠폰명", at most 63 characters arrive
    SQLLEN nNameLen;
    SQLWCHAR szExtra8[256]; // 8: not shown
    SQLLEN nExtra8Len;
    SQLWCHAR szExtra9[256]; // 9: not shown
    SQLLEN nExtra9Len;
    SQLWCHAR szExtra10[64]; // 10: not shown
    SQLLEN nExtra10Len;
    SQLWCHAR szState[64]; // 11: "상태"
    SQLLEN nStateLen;
};

// Start values: both dates the current local time, numbers 0, texts and their lengths zeroed.
void ClearRow(CouponRow& row);
// Binds the eleven columns on the statement by their numbers 1-11. Returns 11.
int BindRow(CouponRow& row, SQLHSTMT statement);
int BindRow(CouponRow& row, CDbQuery& query);
// After each successful fetch: texts terminated where keld::FetchedLength reads them (a null gives
// an empty text, a length beyond the buffer is cut at its last character, 63 or 255), both dates
// moved from the server's day count to automation dates. A null number becomes 0 and a null date
// invalid (shown empty).
void FixRow(CouponRow& row);
