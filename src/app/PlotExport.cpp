/*
 * Renders the plot into memory as PNG or SVG and delivers it to a file or the clipboard. For a
 * file, PlotFileDialog yields a PlotFileChoice, from which SavePlotAs derives path and format;
 * WritePlotFile then gets the finished bytes from PlotBytes and writes them. CopyPlot skips the
 * choice and offers both forms at once. Either way the picture is drawn from the PlotState, and
 * the screen size fixes its proportions.
 */
#include "PlotExport.h"

#include "DrawPicture.h"
#include "FileDialogs.h"
#include "FileIo.h"
#include "PainterSurface.h"
#include "PlotImage.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>

namespace
{
constexpr int ScreenDpi = 96;

QString SuffixOf(PlotFormat format)
{
    return format == PlotFormat::Svg ? QStringLiteral("svg") : QStringLiteral("png");
}

// The plot's fonts are asked for by their design names, which most computers do not have; the
// SVG names the window's substitutes and a generic family after them, so that other programs
// show a look-alike instead of their default serif.
QByteArray WithFontFallbacks(const QByteArray& bytes)
{
    // Matches only an attribute naming a single family: a comma or an apostrophe rules it out, so
    // a list already written is left alone. For example, "Arial" with the one substitute
    // "liberation sans" becomes "'Arial', 'Liberation Sans', sans-serif" if that font is
    // installed; if not, the substitute keeps its lower-case spelling.
    static const QRegularExpression rxFamily(QStringLiteral("font-family=\"([^\",']+)\""));
    const QString strSvg = QString::fromUtf8(bytes);
    QString strOut;
    qsizetype intFrom = 0;
    for (auto it = rxFamily.globalMatch(strSvg); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString strFamily = m.captured(1);
        QStringList strFamilies{strFamily};
        for (const QString& strSubstitute : QFont::substitutes(strFamily)) {
            // Substitutes are kept in lower case; the font's own spelling reads better.
            const QString strFound = QFontInfo(QFont(strSubstitute)).family();
            strFamilies << (strFound.compare(strSubstitute, Qt::CaseInsensitive) == 0
                                ? strFound
                                : strSubstitute);
        }
        for (QString& f : strFamilies)
            f = QLatin1Char('\'') + f + QLatin1Char('\'');
        // The generic family is added after the quoting loop, because in quotes it would be taken
        // for the name of a font.
        strFamilies << (strFamily.contains(QLatin1String("Comic"), Qt::CaseInsensitive)
                            ? QStringLiteral("cursive")
                            : QStringLiteral("sans-serif"));
        // The result is built in a second string, so the match positions in strSvg stay valid;
        // intFrom marks where the text not yet copied begins.
        strOut += QStringView(strSvg).mid(intFrom, m.capturedStart() - intFrom);
        strOut += QStringLiteral("font-family=\"%1\"").arg(strFamilies.join(QStringLiteral(", ")));
        intFrom = m.capturedEnd();
    }
    strOut += QStringView(strSvg).mid(intFrom);
    return strOut.toUtf8();
}

// The bytes of the file, rendered in memory, so that nothing is written before they are
// complete.
bool PlotBytes(const PlotState& st, PlotFormat format, QSize sizeScreen, QByteArray& bytes,
               QString& strError)
{
    if (sizeScreen.isEmpty()) {
        strError = QStringLiteral("the plot has no size");
        return false;
    }
    if (format == PlotFormat::Svg) {
        bytes = RenderPlotSvg(st, sizeScreen);
    } else {
        // Size and resolution grow by the same factor, so texts keep their proportion to the plot:
        // 600 x 400 on screen becomes 1200 x 800 pixels at 192 dpi.
        const QImage img =
            RenderPlotImage(st, sizeScreen * PlotExportScale, ScreenDpi * PlotExportScale);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (img.isNull() || !img.save(&buffer, "PNG")) {
            strError = QStringLiteral("the picture could not be encoded as PNG");
            return false;
        }
    }
    if (bytes.isEmpty()) {
        strError = QStringLiteral("the drawing came out empty");
        return false;
    }
    return true;
}
} // namespace

QString PlotFilterPng()
{
    return QStringLiteral("PNG image (*.png)");
}

QString PlotFilterSvg()
{
    return QStringLiteral("SVG drawing (*.svg)");
}

QByteArray RenderPlotSvg(const PlotState& st, QSize sizeScreen)
{
    QByteArray bytes;
    if (sizeScreen.isEmpty())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // Size and view box are equal, so one drawing unit is one screen pixel. These settings have to
    // come before the painter starts, since the generator refuses to change them while it draws.
    generator.setSize(sizeScreen);
    generator.setViewBox(QRect(QPoint(0, 0), sizeScreen));
    generator.setResolution(ScreenDpi);
    generator.setTitle(QStringLiteral("Orvalo plot"));
    generator.setDescription(st.axes.strXlabel + QStringLiteral(" / ") + st.axes.strYlabel);
    {
        PainterSurface surface(&generator);
        DrawPicture(st, surface);
        surface.Finish(); // the generator writes the document's end here
    }
    // The bytes are complete only after Finish, so the font names are replaced here and not while
    // drawing.
    return WithFontFallbacks(bytes);
}

PlotFormat PlotFormatOf(const PlotFileChoice& choice)
{
    const QString strSuffix = QFileInfo(choice.strPath).suffix().toLower();
    if (strSuffix == QLatin1String("svg"))
        return PlotFormat::Svg;
    if (strSuffix == QLatin1String("png"))
        return PlotFormat::Png;
    // Reached with no extension or an unknown one: "plot.v2" follows the filter, while "plot.SVG"
    // was settled above whatever the filter says.
    return choice.strFilter == PlotFilterSvg() ? PlotFormat::Svg : PlotFormat::Png;
}

QString PlotFilePath(const PlotFileChoice& choice)
{
    // Any extension counts as one, so "plot.v2" is kept as typed and only a name like "plot" gets
    // ".png" or ".svg". An empty path stays empty, which still means cancelled.
    if (choice.strPath.isEmpty() || !QFileInfo(choice.strPath).suffix().isEmpty())
        return choice.strPath;
    return choice.strPath + QLatin1Char('.') + SuffixOf(PlotFormatOf(choice));
}

bool WritePlotFile(const PlotState& st, const QString& strPath, PlotFormat format, QSize sizeScreen,
                   QString& strError)
{
    strError.clear();
    QByteArray bytes;
    if (!PlotBytes(st, format, sizeScreen, bytes, strError))
        return false;
    return WriteFileAtomically(strPath, bytes, strError);
}

void SavePlotAs(const PlotState& st, MainView& view, const PlotFileChoice& choice, QSize sizeScreen)
{
    if (choice.strPath.isEmpty())
        return;
    const QString strPath = PlotFilePath(choice);
    QString strError;
    // The format comes from the choice, as the added extension did, so the two agree.
    if (!WritePlotFile(st, strPath, PlotFormatOf(choice), sizeScreen, strError))
        view.ShowWarning(QStringLiteral("The plot %1 could not be saved: %2")
                             .arg(QDir::toNativeSeparators(strPath), strError));
}

void CopyPlot(const PlotState& st, QSize sizeScreen)
{
    if (sizeScreen.isEmpty())
        return;
    // Not deleted here: the clipboard takes ownership in setMimeData.
    auto* data = new QMimeData;
    data->setImageData(
        RenderPlotImage(st, sizeScreen * PlotExportScale, ScreenDpi * PlotExportScale));
    data->setData(QStringLiteral("image/svg+xml"), RenderPlotSvg(st, sizeScreen));
    QGuiApplication::clipboard()->setMimeData(data);
}

PlotFileChoice PlotFileDialog(QWidget* parent, const QString& strFolder, AppSettings* settings)
{
    SaveFileDialog dialog(parent, QStringLiteral("Save Plot As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({PlotFilterPng(), PlotFilterSvg()});
    dialog.selectNameFilter(PlotFilterPng());
    // Set by hand to match the filter selected above; the connection below only follows later
    // changes.
    dialog.setDefaultSuffix(SuffixOf(PlotFormat::Png));
    // A name typed without an extension takes the chosen filter's, before the overwrite
    // prompt sees it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(SuffixOf(f == PlotFilterSvg() ? PlotFormat::Svg : PlotFormat::Png));
    });
    if (ExecFileDialog(dialog, strFolder, settings) != QDialog::Accepted ||
        dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

QMenu* PopUpPlotMenu(QWidget* picScreen, QPoint ptLocal, const QList<QAction*>& exports,
                     const QList<QAction*>& more)
{
    auto* menu = new QMenu(picScreen);
    // popup returns at once, so the menu has to live on the heap and delete itself. Adding an
    // action does not hand over its ownership, so the actions survive that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* act : exports)
        if (act)
            menu->addAction(act);
    if (std::any_of(more.cbegin(), more.cend(), [](const QAction* act) { return act; }))
        menu->addSeparator();
    for (QAction* act : more)
        if (act)
            menu->addAction(act);
    menu->popup(picScreen->mapToGlobal(ptLocal));
    return menu;
}
