/*
 * Reads a curve file into the stored table and has the plot show it. ReadDataFileIntoTables drives
 * the sequence: ReadDataFamily turns the file's bytes into a family, ShowStoredFamily puts it into
 * the TableState and redraws, and TypeMismatchNote supplies a hint that may follow. A failed read
 * comes back as false with a ready-made sentence for the view. DataFileDrop stands apart from
 * this: it hands the path of a dropped file to its callback.
 */
#include "OpenData.h"

#include "CurveFile.h"
#include "DataFile.h"
#include "DataFileReader.h"
#include "FamilyBuild.h"
#include "FamilyGrid.h"
#include "FileIo.h"
#include "FormLayout.h"
#include "MeasTypes.h"
#include "SmallSignal.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace
{

// The one local file of a drag, or nothing.
QString DroppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    const QList<QUrl> urls = mime->urls();
    // Two files at once give nothing rather than the first of them, and a web address is turned
    // away as well.
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    return urls.front().toLocalFile();
}

} // namespace

bool ReadDataFamily(const QString& strPath, CurveFamily& family, QString& strWarning)
{
    const QString strShown = QDir::toNativeSeparators(strPath);
    QByteArray bytes;
    QString strReason;
    if (!ReadWholeFile(strPath, bytes, strReason)) {
        strWarning =
            QStringLiteral("The data file %1 could not be opened: %2").arg(strShown, strReason);
        return false;
    }
    std::string strError;
    // The view points into bytes without copying them, so bytes must stay alive and unchanged
    // during the call.
    if (!ReadCurveFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                       QFileInfo(strPath).fileName().toStdString(), family, strError)) {
        strWarning = QStringLiteral("The data file %1 could not be read: %2")
                         .arg(strShown, QString::fromStdString(strError));
        return false;
    }
    return true;
}

void ShowStoredFamily(TableState& tables, MainView& view, const CurveFamily& family)
{
    tables.dblMatrixStored = MatrixFromFamily(family);
    tables.blnRecall = true;
    view.SetText(Ctl::cmdRecall, QStringLiteral("Dismiss"));
    view.RedrawPlot();
}

QString TypeMismatchNote(const QString& strPath, const CurveFamily& family, int intMeasType)
{
    Electrode swept{}, stepped{};
    // No note when the type has no electrode pair, when both electrodes agree with the family's,
    // or when there are no curves. One differing electrode is enough to go on.
    if (!ElectrodesOfMeasType(intMeasType, swept, stepped) ||
        (swept == family.swept && stepped == family.stepped) || family.curves.empty())
        return {};
    const QStringList strTypes = MeasTypeEntries();
    // Takes the first type with exactly the family's pair; the same two electrodes swapped do not
    // count. If none fits, the loop runs out and the note stays empty.
    for (int t = 0; t < strTypes.size(); ++t) {
        Electrode s{}, p{};
        if (ElectrodesOfMeasType(t, s, p) && s == family.swept && p == family.stepped &&
            intMeasType >= 0 && intMeasType < strTypes.size())
            return QStringLiteral("The data file %1 holds %2 curves; the plot draws them over "
                                  "the X axis of \"%3\". Choose \"%4\" to see them.")
                .arg(QDir::toNativeSeparators(strPath), QString::fromStdString(FamilyKind(family)),
                     strTypes[intMeasType], strTypes[t]);
    }
    return {};
}

bool ReadDataFileIntoTables(TableState& tables, MainView& view, const QString& strPath,
                            int intMeasType, CurveFamily& opened)
{
    // Read into a local family first, so that a failure leaves both the tables and the caller's
    // opened untouched.
    CurveFamily family;
    QString strWarning;
    if (!ReadDataFamily(strPath, family, strWarning)) {
        view.ShowWarning(strWarning);
        return false;
    }
    ShowStoredFamily(tables, view, family);
    QString strNote = TypeMismatchNote(strPath, family, intMeasType);
    // Exactly MaxPoints points still fit and give no note. When both notes are due they share one
    // warning, a line each.
    if (const int intPoints = PointCount(family); intPoints > MeasMatrix::MaxPoints) {
        // Another tool's file may hold more than the table: the Curves window shows them all.
        if (!strNote.isEmpty())
            strNote += QLatin1Char('\n');
        strNote += QStringLiteral("The data file %1 holds %2 points; the plot shows the first %3 "
                                  "of them, the Curves window all.")
                       .arg(QDir::toNativeSeparators(strPath))
                       .arg(intPoints)
                       .arg(MeasMatrix::MaxPoints);
    }
    opened = std::move(family);
    if (!strNote.isEmpty())
        view.ShowWarning(strNote);
    return true;
}

QString DataFileFilter()
{
    // Every kind of curve file the readers know first, then this instrument's own.
    return QtFileFilter(QString::fromLatin1(CurveFileDialogFilter()) + QLatin1Char('|') +
                        DataFileDialogFilter() + QStringLiteral("|All files (*)|*"));
}

DataFileDrop::DataFileDrop(QWidget* w, std::function<void(const QString&)> onDrop)
    : QObject(w), widget(w), onFile(std::move(onDrop))
{
    // Without this Qt sends the widget no drag events, and the filter would have nothing to
    // answer.
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool DataFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget)
        return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!DroppedFile(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString strPath = DroppedFile(drop->mimeData());
        if (strPath.isEmpty())
            return false;
        // The path was copied out above because the event is gone by the time the queued call
        // runs. With this as its context, the call is dropped if the object is destroyed first.
        drop->acceptProposedAction();
        // Opened once the drop has ended, so that a warning box does not hold the drag.
        QMetaObject::invokeMethod(
            this, [this, strPath] { onFile(strPath); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}
