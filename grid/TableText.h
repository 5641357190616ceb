#pragma once
// A list's shown texts written out for other programs: a CSV file for spreadsheets and
// tab-separated rows for the clipboard.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace keld {

// One field of a CSV file (RFC 4180): in double quotes, inner quotes doubled, when it holds a
// comma, a double quote, a line break or a text a spreadsheet would read as a formula. A text that
// begins with a tab or a carriage return, or whose first character after anything that shows as
// nothing (blanks, controls, format and tag characters, Hangul fillers, stray marks) is "=", "+",
// "-", "@" or a sign whose compatibility form is one of them or the minus sign (full-width, small,
// U+2212), gets a leading apostrophe, so that a spreadsheet shows it as text and never runs it; a
// plain number ("-1,500", "+3.5") stays as it is.
QString CsvField(const QString& text);

// A whole CSV file: UTF-8 with a byte-order mark (spreadsheet programs then read Korean), the
// header line, then one line per row, every line ended by CR LF.
QByteArray CsvDocument(const QStringList& header, const std::vector<QStringList>& rows);

// Rows for the clipboard: fields separated by tabs, rows by line feeds (the last one too). A text a
// spreadsheet would read as a formula gets the apostrophe as in CSV (a pasted formula runs just
// the same); a field with a tab, a line break or a double quote is quoted as in CSV, as spreadsheets
// expect on paste.
QString TabSeparatedRows(const std::vector<QStringList>& rows);

} // namespace keld
