#pragma once
// Export and copy of a list: a context menu with "CSV로 저장" and "복사", Ctrl+S saving the list as
// a CSV file and Ctrl+C copying the selected rows tab-separated. Both take exactly what the list
// shows: the visible columns in their shown order with their captions, the rows in their shown
// order, every text as drawn.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CReportControl;
class QDate;
class QWidget;

namespace keld {

// Setting that switches the context menu and the two keys off (on by default).
inline constexpr auto kListExportKey = "LIST_EXPORT";
bool ListExportEnabled();

// Adds the actions to the report (Ctrl+C while the list has the focus) and Ctrl+S to the pane the
// report sits in (while the focus is anywhere in it).
void AddExportActions(CReportControl* report);

// The captions of the shown columns, in their shown order.
QStringList ShownCaptions(const CReportControl& report);
// The texts of the shown rows, as drawn; selectedOnly keeps the selected rows alone.
std::vector<QStringList> ShownRows(const CReportControl& report, bool selectedOnly);

// The name a list is saved under: the list's own window title, else its pane's (the main window
// gives every section pane its caption); "목록" without either.
QString ListName(const CReportControl& report);
// The file name offered for a list saved on a day: "<list name>_<yyyyMMdd>.csv".
QString SuggestedFileName(const QString& listName, const QDate& day);
// Where the save dialog opens: the user's documents folder, or the home folder when there is none.
QString ExportFolder();

// Writes the shown list to path as a CSV file. A failed write leaves no partial file under that
// name (a file already there stays as it was) and tells the clerk why; returns whether it worked.
bool SaveReportCsv(const CReportControl& report, const QString& path);
// Asks where to save (the path chooser below, offered the list's name in ExportFolder), then saves; nothing
// happens when the clerk cancels.
void SaveReportAs(CReportControl* report);
// Puts the selected rows on the clipboard, tab-separated; nothing when no row is selected.
void CopySelectedRows(const CReportControl& report);

// The file a list is saved to, asked of the clerk with Qt's save dialog, starting at suggested;
// empty when cancelled. Tests install their own; returns the previous chooser.
using SavePathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
SavePathChooser SetSavePathChooser(SavePathChooser chooser);

} // namespace keld
