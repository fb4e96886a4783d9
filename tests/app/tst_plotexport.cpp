// The plot outside the window: the PNG and SVG files of "Save Plot As…", the choice of format,
// a failed save, "Copy Plot", and the context menu that offers both.
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FileSizeLimit.h"
#include "PlotExport.h"
#include "PlotMenu.h"
#include "PlotView.h"
#include "ShownWindow.h"
#include "TestWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{

// What an SVG document holds: the texts of its text elements and the count of drawing
// elements by name.
struct SvgContent {
    bool blnWellFormed = false;
    QStringList strTexts;
    QStringList strFonts; // font-family of each text element
    QMap<QString, int> intElements;
};

SvgContent ReadSvg(const QByteArray& bytes)
{
    SvgContent c;
    QXmlStreamReader xml(bytes);
    QString strText;
    int intInText = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++c.intElements[xml.name().toString()];
            if (xml.name() == QLatin1String("text")) {
                ++intInText;
                strText.clear();
                c.strFonts << xml.attributes().value(QLatin1String("font-family")).toString();
            }
        } else if (xml.isCharacters() && intInText > 0) {
            strText += xml.text();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("text")) {
            --intInText;
            c.strTexts << strText.trimmed();
        }
    }
    c.blnWellFormed = !xml.hasError();
    return c;
}

QStringList Entries(const QString& strFolder)
{
    return QDir(strFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

class TstPlotExport : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        auto fake = std::make_unique<FakeSerialPort>(clock);
        form = new TestWindow(std::move(fake),
                              {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
        QVERIFY(LoadAndShow(*form));
        // Two measured curves of type 0 (X: Vg from -10 to 0 V, Y: Ia up to 10 mA), with
        // markers and the grid, so the plot holds lines, circles and labels.
        AppState& st = form->State();
        for (int r = 0; r < 10; ++r) {
            const int intCurve = r < 5 ? 1 : 2;
            st.tables.dblMatrix(r, ColCurve) = intCurve;
            st.tables.dblMatrix(r, ColVg) = -10 + 2.5 * (r % 5);
            st.tables.dblMatrix(r, ColIa) = (r % 5) * 2.0 / intCurve;
            st.tables.dblMatrix(r, ColVa) = 100.0 * intCurve;
        }
        form->RedrawPlot();
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }
    void cleanup()
    {
        delete form;
        form = nullptr;
        QGuiApplication::clipboard()->clear();
    }

    // The PNG is drawn afresh at twice the size of the plot on screen: it holds detail finer
    // than the screen's pixels, which a scaled copy of the screen picture would not.
    void pngAtTwiceTheSize_data()
    {
        QTest::addColumn<QSize>("sizeScreen");
        QTest::newRow("window") << QSize(500, 329);
        QTest::newRow("odd") << QSize(333, 211);
    }
    void pngAtTwiceTheSize()
    {
        QFETCH(QSize, sizeScreen);
        const QString strPath = tmp->filePath(QStringLiteral("plot.png"));
        QString strError;
        QVERIFY(WritePlotFile(form->State(), strPath, PlotFormat::Png, sizeScreen, strError));
        QVERIFY2(strError.isEmpty(), qPrintable(strError));
        QImage img;
        QVERIFY(img.load(strPath, "PNG"));
        QCOMPARE(img.size(), sizeScreen * 2);

        int intInk = 0, intFine = 0;
        for (int y = 0; y + 1 < img.height(); y += 2)
            for (int x = 0; x + 1 < img.width(); x += 2) {
                const QRgb a = img.pixel(x, y);
                const bool blnUniform = a == img.pixel(x + 1, y) && a == img.pixel(x, y + 1) &&
                                        a == img.pixel(x + 1, y + 1);
                intInk += qGray(a) < 128;
                intFine += !blnUniform;
            }
        QVERIFY(intInk > 100);
        QVERIFY(intFine > 100);
        QCOMPARE(Entries(tmp->path()), QStringList{QStringLiteral("plot.png")});
    }

    // The SVG is a drawing: the title and the axis labels as text elements, the frame, grid and
    // curves as vector elements, no embedded picture; and Qt's renderer reads it back.
    void svgHoldsLinesAndText()
    {
        const QString strPath = tmp->filePath(QStringLiteral("plot.svg"));
        QString strError;
        QVERIFY(WritePlotFile(form->State(), strPath, PlotFormat::Svg, QSize(500, 329), strError));
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const SvgContent svg = ReadSvg(bytes);
        QVERIFY(svg.blnWellFormed);
        QVERIFY2(svg.strTexts.contains(QStringLiteral("Orvalo V1.0")),
                 qPrintable(svg.strTexts.join(QLatin1Char('|'))));
        QVERIFY(svg.strTexts.contains(QStringLiteral("Control Grid (V)")));
        QVERIFY(svg.strTexts.contains(QStringLiteral("Current (mA)")));
        QCOMPARE(svg.intElements.value(QStringLiteral("image")), 0);
        // The texts name the window's look-alike fonts too, for computers without the design's.
        const QString strTitleFont =
            svg.strFonts.value(svg.strTexts.indexOf(QStringLiteral("Orvalo V1.0")));
        QVERIFY2(strTitleFont.startsWith(QStringLiteral("'Comic Sans Ms', 'Comic Neue'")),
                 qPrintable(strTitleFont));
        QVERIFY(svg.strFonts.contains(
            QStringLiteral("'MS Sans Serif', 'Liberation Sans', sans-serif")));
        const int intShapes = svg.intElements.value(QStringLiteral("polyline")) +
                              svg.intElements.value(QStringLiteral("path")) +
                              svg.intElements.value(QStringLiteral("line")) +
                              svg.intElements.value(QStringLiteral("ellipse")) +
                              svg.intElements.value(QStringLiteral("circle"));
        QVERIFY2(intShapes > 20, qPrintable(QString::number(intShapes)));

        QSvgRenderer renderer(bytes);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBox(), QRect(0, 0, 500, 329));
    }

    // The typed extension decides, in either case; without one, the filter chosen, whose
    // extension is then added.
    void formatFromNameOrFilter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("svg");
        QTest::addColumn<QString>("written");
        const QString png = PlotFilterPng(), svg = PlotFilterSvg();
        QTest::newRow("png typed, svg filter") << "/d/a.png" << svg << false << "/d/a.png";
        QTest::newRow("SVG typed, png filter") << "/d/a.SVG" << png << true << "/d/a.SVG";
        QTest::newRow("none, svg filter") << "/d/a" << svg << true << "/d/a.svg";
        QTest::newRow("none, png filter") << "/d/a" << png << false << "/d/a.png";
        QTest::newRow("other, svg filter") << "/d/a.v2" << svg << true << "/d/a.v2";
        QTest::newRow("dotted folder") << "/d.x/a" << svg << true << "/d.x/a.svg";
    }
    void formatFromNameOrFilter()
    {
        QFETCH(QString, path);
        QFETCH(QString, filter);
        QFETCH(bool, svg);
        QFETCH(QString, written);
        const PlotFileChoice choice{path, filter};
        QCOMPARE(PlotFormatOf(choice) == PlotFormat::Svg, svg);
        QCOMPARE(PlotFilePath(choice), written);
    }

    // A save that cannot be done warns once, naming the file and the reason, and leaves no
    // file behind: neither the target nor a half-written companion.
    void failedSaveWarnsOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("folder"); // the target is an existing folder
        QTest::newRow("png, missing folder") << "missing/plot.png" << PlotFilterPng() << false;
        QTest::newRow("svg, missing folder") << "missing/plot" << PlotFilterSvg() << false;
        QTest::newRow("png onto a folder") << "taken.png" << PlotFilterPng() << true;
        QTest::newRow("svg onto a folder") << "taken.svg" << PlotFilterSvg() << true;
    }
    void failedSaveWarnsOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(bool, folder);
        if (folder)
            QVERIFY(QDir(tmp->path()).mkdir(name));
        const QStringList strBefore = Entries(tmp->path());
        const PlotFileChoice choice{tmp->filePath(name), filter};
        SavePlotAs(form->State(), *form, choice, QSize(500, 329));
        QCOMPARE(form->warnings.size(), 1);
        const QString strWarning = form->warnings.constFirst();
        const QString strPath = QDir::toNativeSeparators(PlotFilePath(choice));
        QVERIFY2(
            strWarning.startsWith(QStringLiteral("The plot %1 could not be saved: ").arg(strPath)),
            qPrintable(strWarning));
        QVERIFY(strWarning.size() > strWarning.indexOf(QStringLiteral("saved: ")) + 8);
        QCOMPARE(Entries(tmp->path()), strBefore);
        if (folder)
            QVERIFY(Entries(tmp->filePath(name)).isEmpty());
    }

    // A cancelled dialog writes nothing and says nothing.
    void cancelledSaveDoesNothing()
    {
        SavePlotAs(form->State(), *form, PlotFileChoice{}, QSize(500, 329));
        QVERIFY(form->warnings.isEmpty());
        QVERIFY(Entries(tmp->path()).isEmpty());
    }

    // A save over an earlier file replaces it whole.
    void saveReplacesEarlierFile()
    {
        const QString strPath = tmp->filePath(QStringLiteral("plot.svg"));
        {
            QFile old(strPath);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100000, 'x'));
        }
        SavePlotAs(form->State(), *form, {strPath, PlotFilterSvg()}, QSize(500, 329));
        QVERIFY(form->warnings.isEmpty());
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains("xxxx"));
        QVERIFY(ReadSvg(bytes).blnWellFormed);
        QCOMPARE(Entries(tmp->path()), QStringList{QStringLiteral("plot.svg")});
    }

    // The disk fills up during the save (a file size limit stands in for it): the user is told
    // and the earlier plot of that name stays as it was.
    void fullDiskKeepsEarlierPlot_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QString>("strFilter");
        QTest::newRow("svg") << "plot.svg" << PlotFilterSvg();
        QTest::newRow("png") << "plot.png" << PlotFilterPng();
    }
    void fullDiskKeepsEarlierPlot()
    {
        QFETCH(QString, strName);
        QFETCH(QString, strFilter);
        const QString strPath = tmp->filePath(strName);
        {
            QFile old(strPath);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        {
            const FileSizeLimit limit(100);
            QVERIFY(limit.IsSet());
            SavePlotAs(form->State(), *form, {strPath, strFilter}, QSize(500, 329));
        }
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings.constFirst().contains(QDir::toNativeSeparators(strPath)),
                 qPrintable(form->warnings.constFirst()));
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier"));
        QCOMPARE(Entries(tmp->path()), QStringList{strName});
    }

    // The right button asks for the menu and is no click on the plot; the menu offers both
    // exports, and each does its work.
    void contextMenu()
    {
        auto* picScreen = qobject_cast<PlotView*>(form->Widget(Ctl::picScreen));
        const int intDraws = form->intDraws;
        QTest::mouseClick(picScreen, Qt::RightButton, {}, QPoint(50, 50));
        QCOMPARE(form->intDraws, intDraws);

        QMenu* menu = OpenPlotMenu(picScreen);
        QVERIFY(menu);
        QStringList strTexts;
        for (QAction* a : menu->actions())
            strTexts << a->text();
        // After a separator, the entries of the tool windows, the library, the CSV export, the
        // set-up file, the protection, the bias test and the lot session (tested with them).
        QCOMPARE(strTexts,
                 (QStringList{
                     QStringLiteral("Copy Plot"), QStringLiteral("Save Plot As\u2026"), QString(),
                     QStringLiteral("Open Data\u2026"), QStringLiteral("Curve Analysis"),
                     QStringLiteral("Keep in Library\u2026"), QStringLiteral("Tube Library"),
                     QStringLiteral("Export CSV\u2026"), QStringLiteral("Export Stored CSV\u2026"),
                     QStringLiteral("Save Set-up\u2026"), QStringLiteral("Protection\u2026"),
                     QStringLiteral("Bias Test\u2026"), QStringLiteral("Lot Session\u2026"),
                     QStringLiteral("Curves")}));

        // Copy Plot: an image at twice the plot's size, and the drawing as SVG.
        menu->actions().at(0)->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), picScreen->size() * 2);
        QVERIFY(ReadSvg(data->data(QStringLiteral("image/svg+xml")))
                    .strTexts.contains(QStringLiteral("Orvalo V1.0")));

        // Save Plot As: the dialog's answer, without an extension, with the SVG filter.
        menu = OpenPlotMenu(picScreen);
        QVERIFY(menu);
        form->plotAnswer = {tmp->filePath(QStringLiteral("curves")), PlotFilterSvg()};
        menu->actions().at(1)->trigger();
        QCOMPARE(form->intPlotAsked, 1);
        QVERIFY(form->warnings.isEmpty());
        QFile file(tmp->filePath(QStringLiteral("curves.svg")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QSvgRenderer(file.readAll()).isValid());
        QCOMPARE(Entries(tmp->path()), QStringList{QStringLiteral("curves.svg")});
    }

    // The real dialog: a name typed without an extension takes the extension of the filter
    // the user chose, and the answer names that filter.
    void dialogAddsFilterExtension_data()
    {
        QTest::addColumn<int>("downs"); // presses of the down key on the filter list
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("filter");
        QTest::newRow("png, the first filter") << 0 << ".png" << PlotFilterPng();
        QTest::newRow("svg chosen") << 1 << ".svg" << PlotFilterSvg();
    }
    void dialogAddsFilterExtension()
    {
        QFETCH(int, downs);
        QFETCH(QString, suffix);
        QFETCH(QString, filter);
        bool blnSeen = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            blnSeen = true;
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!types || !name) {
                dialog->reject();
                return;
            }
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            name->setText(QStringLiteral("curves"));
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        const PlotFileChoice choice = PlotFileDialog(form, tmp->path());
        QVERIFY(blnSeen);
        QCOMPARE(choice.strPath, tmp->filePath(QStringLiteral("curves") + suffix));
        QCOMPARE(choice.strFilter, filter);
    }

private:
    FakeClock clock;
    TestWindow* form = nullptr;
    std::unique_ptr<QTemporaryDir> tmp; // a fresh folder for each test
};

QTEST_MAIN(TstPlotExport)
#include "tst_plotexport.moc"
