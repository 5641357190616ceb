#pragma once
// The fetch buffer of the two order-list procedures (today's orders and the order history). Both
// return the same eight columns; one OrderRow is bound once and the driver overwrites it on every
// fetch.
#include "db/Odbc.h"
#include "grid/DateText.h"

class CDbQuery;

struct OrderRow
{
    // Length/indicator of the fixed-size columns 1-4, 7 and 8, one each so a null can be told
    // apart (the driver writes SQLLEN-sized words).
    SQLLEN nInd[6];
    SQLINTEGER nOrderNo;     // 1: order number
    SQLINTEGER nState;       // 2: state code
    SQLINTEGER nAmount;      // 3: amount
    SQLINTEGER nDriverNo;    // 4: driver number
    keld::DateValue dtOrder; // 7: time of order
    keld::DateValue dtEnd;   // 8: end time
    SQLWCHAR szStart[64];    // 5: departure, at most 63 characters arrive
    SQLLEN nStartLen;
    SQLWCHAR szDest[256]; // 6: destination, at most 255 characters arrive
    SQLLEN nDestLen;
};

// Start values: both dates the current local time, numbers 0, texts and their lengths zeroed.
void ClearRow(OrderRow& row);
// Binds the eight columns on the statement by their numbers 1-8. Returns 8.
int BindRow(OrderRow& row, SQLHSTMT statement);
int BindRow(OrderRow& row, CDbQuery& query);
// After each successful fetch: texts terminated where keld::FetchedLength reads them (a null gives
// an empty text, a length beyond the buffer is cut at its last character), both dates moved from
// the server's day count (from 1900-01-01) to automation dates. A null number becomes 0 and a null
// date invalid (shown empty).
void FixRow(OrderRow& row);
