/*
 * Fetches one kept tube from the library, reads its stored measurement into a curve family and
 * passes the points to the CSV export; a button in the library window starts this for the selected
 * row.
 */
#include "LibraryCsv.h"

#include "CsvFile.h"
#include "KeptFamily.h"
#include "Library.h"
#include "LibraryKeep.h"
#include "LibraryWindow.h"

#include <QBoxLayout>
#include <QPushButton>

void ExportLibraryCsv(LibrarySession& session, qint64 intId, MainView& view)
{
    QString strError;
    Library* library = session.Get(strError);
    KeptMeasurement item;
    // Opening and fetching report through the same strError, so one warning serves both.
    if (!library || !library->Fetch(intId, item, strError)) {
        view.ShowWarning(
            QStringLiteral("The tube could not be read from the library: %1").arg(strError));
        return;
    }
    // simplified closes the gap an empty label leaves: type EL34 without a label gives "EL34 of
    // the library".
    const QString strName =
        QStringLiteral("%1 %2 of the library").arg(item.strType, item.strLabel).simplified();
    CurveFamily family;
    std::string strWhy;
    if (!ReadKeptFamily(item, strName.toStdString(), family, strWhy)) {
        view.ShowWarning(QStringLiteral("The tube %1 could not be read: %2")
                             .arg(strName, QString::fromStdString(strWhy)));
        return;
    }
    // Every point, numbered as the data file numbers them: another tool's file may hold more
    // than a table.
    ExportCsv(CsvPointsOfFamily(family), QStringLiteral("the tube %1").arg(strName), view);
}

// The button's handlers keep references to the session and the view, so both must outlive the
// window.
void AddLibraryCsvExport(LibraryWindow& window, LibrarySession& session, MainView& view)
{
    auto* cmdCsv = new QPushButton(QStringLiteral("Export &CSV\u2026"), &window);
    cmdCsv->setObjectName(QStringLiteral("cmdLibExportCsv"));
    // After Open and Remove, before Refresh.
    window.Commands()->insertWidget(2, cmdCsv);
    const auto selected = [&window, cmdCsv] {
        cmdCsv->setEnabled(window.SelectedIds().size() == 1);
    };
    QObject::connect(&window, &LibraryWindow::selectionChanged, cmdCsv, selected);
    QObject::connect(cmdCsv, &QPushButton::clicked, cmdCsv, [&window, &session, &view] {
        const std::vector<qint64> ids = window.SelectedIds();
        // The selection is read again at the click, and the export runs only for exactly one row.
        if (ids.size() == 1)
            ExportLibraryCsv(session, ids.front(), view);
    });
    // Sets the first state, before a selection change has been signalled.
    selected();
}
