/*
 * Saves a report as CSV or copies its selected rows, using the columns and texts as the grid shows
 * them. Both paths go through ShownRows, which asks the report for each cell's drawn text; saving
 * adds the captions and writes through QSaveFile, copying puts tab-separated text on the
 * clipboard. The save path comes from a replaceable chooser held in one function-level static,
 * shared by all reports.
 */
#include "grid/ReportExport.h"

#include "base/Message.h"
#include "base/Settings.h"
#include "grid/ReportControl.h"
#include "grid/TableText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace keld {

namespace {

QString askWithDialog(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, u"CSV로 저장"_s, suggested, u"CSV (*.csv)"_s);
}

// Returns a reference so that SetSavePathChooser can replace the stored function in place; the
// dialog is installed on first use.
SavePathChooser& chooser()
{
    static SavePathChooser current = askWithDialog;
    return current;
}

// The shown columns' logical indexes, in the order the header shows them.
std::vector<int> shownColumns(const CReportControl& report)
{
    std::vector<int> columns;
    const QHeaderView* header = report.horizontalHeader();
    // Walking visual positions and mapping each to its logical index keeps the order after columns
    // are dragged: with logical order 2, 0, 1 on screen and 0 hidden, the result is 2, 1.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!report.isColumnHidden(logical))
            columns.push_back(logical);
    }
    return columns;
}

void tellFailure(const QString& path, const QString& why)
{
    // Both values go in through one arg call, so a "%2" inside the path is not taken for a
    // placeholder.
    AppMessage(u"파일을 저장하지 못했습니다.\n%1\n(%2)"_s.arg(QDir::toNativeSeparators(path), why));
}

} // namespace

QString ListName(const CReportControl& report)
{
    if (!report.windowTitle().isEmpty())
        return report.windowTitle();
    if (const QWidget* pane = report.parentWidget(); pane && !pane->windowTitle().isEmpty())
        return pane->windowTitle();
    return u"목록"_s;
}

QString SuggestedFileName(const QString& listName, const QDate& day)
{
    return u"%1_%2.csv"_s.arg(listName, day.toString(u"yyyyMMdd"_s));
}

QString ExportFolder()
{
    // Without a documents folder the dialog would fall back to the working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation can name a folder that does not exist, hence the check on disk as well.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

bool ListExportEnabled()
{
    return SettingValue(QString::fromLatin1(kListExportKey), true).toBool();
}

// The report must already sit in its pane: the parent is looked up once, here, and a later move to
// another parent does not carry Ctrl+S along. The report owns both actions, and they are dropped
// from the pane when it is deleted.
void AddExportActions(CReportControl* report)
{
    auto* save = new QAction(u"CSV로 저장"_s, report);
    save->setObjectName(u"ExportCsv"_s);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(save, &QAction::triggered, report, [report] { SaveReportAs(report); });

    auto* copy = new QAction(u"복사"_s, report);
    copy->setObjectName(u"CopyRows"_s);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Narrower than the save shortcut, so Ctrl+C in another field of the pane still copies from
    // that field.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, report, [report] { CopySelectedRows(*report); });

    report->addAction(save);
    report->addAction(copy);
    report->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (QWidget* pane = report->parentWidget())
        pane->addAction(save);
}

QStringList ShownCaptions(const CReportControl& report)
{
    QStringList captions;
    for (int column : shownColumns(report))
        captions << report.GetColumn(column)->GetCaption();
    return captions;
}

std::vector<QStringList> ShownRows(const CReportControl& report, bool selectedOnly)
{
    std::vector<int> rows;
    if (selectedOnly) {
        for (const QModelIndex& index : report.selectionModel()->selectedRows())
            rows.push_back(index.row());
        // selectedRows promises no order, so the rows are sorted back into their order on screen.
        std::sort(rows.begin(), rows.end());
    } else {
        rows.resize(static_cast<size_t>(report.GetRowCount()));
        for (size_t r = 0; r < rows.size(); ++r)
            rows[r] = static_cast<int>(r);
    }
    const std::vector<int> columns = shownColumns(report);
    std::vector<QStringList> texts;
    texts.reserve(rows.size());
    for (int row : rows) {
        QStringList line;
        line.reserve(static_cast<qsizetype>(columns.size()));
        for (int column : columns) {
            CReportItemMetrics metrics;
            report.GetCellMetrics(row, column, &metrics);
            // A deep copy: a number's text points into metrics.
            line << QString(metrics.strText.constData(), metrics.strText.size());
        }
        texts.push_back(std::move(line));
    }
    return texts;
}

bool SaveReportCsv(const CReportControl& report, const QString& path)
{
    // The texts are gathered here, after the path was chosen, so the file holds what the list
    // shows at the moment of saving.
    const QByteArray document = CsvDocument(ShownCaptions(report), ShownRows(report, false));
    // QSaveFile writes to a temporary file and replaces the target only in commit; leaving early
    // discards the temporary one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        tellFailure(path, file.errorString());
        return false;
    }
    if (file.write(document) != document.size()) {
        // Taken before cancelWriting, which sets an error of its own and would hide the real
        // reason.
        const QString why = file.errorString();
        file.cancelWriting();
        tellFailure(path, why);
        return false;
    }
    // Can fail even when every byte was accepted, since the final flush and rename happen here.
    if (!file.commit()) {
        tellFailure(path, file.errorString());
        return false;
    }
    return true;
}

void SaveReportAs(CReportControl* report)
{
    const QString suggested =
        QDir(ExportFolder()).filePath(SuggestedFileName(ListName(*report), QDate::currentDate()));
    QWidget* window = report->window();
    const QString path = chooser()(window, suggested);
    // Without a window manager nobody gives the keys back to the window once the dialog has gone.
    window->activateWindow();
    // The result is not needed: SaveReportCsv has already reported a failure.
    if (!path.isEmpty())
        SaveReportCsv(*report, path);
}

void CopySelectedRows(const CReportControl& report)
{
    const std::vector<QStringList> rows = ShownRows(report, true);
    // Without a selection the clipboard keeps its earlier content.
    if (!rows.empty())
        QGuiApplication::clipboard()->setText(TabSeparatedRows(rows));
}

SavePathChooser SetSavePathChooser(SavePathChooser next)
{
    SavePathChooser previous = std::move(chooser());
    // The move above may leave the stored function empty, so it is always assigned again; an empty
    // next restores the dialog, which keeps chooser() callable.
    chooser() = next ? std::move(next) : SavePathChooser(askWithDialog);
    return previous;
}

} // namespace keld
