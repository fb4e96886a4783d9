// A kept tube opened from the Tube Library window feeds the analysis with the run's overload
// flags kept with it: its readings at the converter's limit are left out, as the run's are.
#include "AnalysedFamily.h"
#include "AnalysisWindow.h"
#include "DataFile.h"
#include "DataFileReader.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "Library.h"
#include "LibraryWindow.h"
#include "Readings.h"
#include "ShownWindow.h"
#include "SmallSignal.h"
#include "TestWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

CurveFamily Tube()
{
    return KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.1);
}

// The family as the analysis reads a file of it.
Parameters ReadAt(const CurveFamily& family, const OperatingPoint& op)
{
    CurveFamily read;
    std::string strWhy;
    ReadDataFile(DataFileBytes(MatrixFromFamily(family)).toStdString(), "", read, strWhy);
    UseAppliedVoltages(read);
    return ParametersAt(read, op);
}

} // namespace

class TstLibraryOpen : public QObject
{
    Q_OBJECT

    FakeClock clock;
    QTemporaryDir dir;
    int intCase = 0;

private slots:
    void keptFlagsLeaveReadingsOut_data()
    {
        QTest::addColumn<bool>("blnFlags");
        QTest::addColumn<int>("intClipped");
        QTest::newRow("flags kept with the run") << true << 2;
        QTest::newRow("the same bytes without flags") << false << 0;
    }
    void keptFlagsLeaveReadingsOut()
    {
        QFETCH(bool, blnFlags);
        QFETCH(int, intClipped);
        // The Vg -1 V curve read 0.7 of its current at Va 240 and 260 V, around the point, and
        // the run flagged both: no run of equal readings shows it in the file.
        CurveFamily f = Tube();
        KeptMeasurement item;
        int intLine = 0;
        for (Curve& c : f.curves)
            for (CurvePoint& p : c.points) {
                ++intLine;
                if (c.dblStep == -1 && (p.dblVa == 240 || p.dblVa == 260)) {
                    p.dblIa *= 0.7;
                    if (blnFlags)
                        item.flags.push_back({intLine, true, false});
                }
            }
        item.bytes = DataFileBytes(MatrixFromFamily(f));
        item.strType = QStringLiteral("12AX7");
        item.measured = QDateTime::currentDateTimeUtc();
        const QString strStore = dir.filePath(QStringLiteral("lib%1.sqlite").arg(++intCase));
        {
            QString strError;
            std::unique_ptr<Library> library = Library::Open(strStore, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptMeasurement> items{item};
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
        }

        TestWindow form(std::make_unique<FakeSerialPort>(clock),
                        {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
        form.UseLibraryOption(strStore);
        QVERIFY(LoadAndShow(form));
        qobject_cast<QComboBox*>(form.Widget(Ctl::cboMeasType))->setCurrentIndex(2);
        form.findChild<QAction*>(QStringLiteral("actTubeLibrary"))->trigger();
        QTableView* table = form.LibraryView()->Table();
        QCOMPARE(table->model()->rowCount(), 1);
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(form.warnings, QStringList());

        form.findChild<QAction*>(QStringLiteral("actCurveAnalysis"))->trigger();
        AnalysisWindow* w = form.Analysis();
        QVERIFY(w);
        w->findChild<QComboBox*>(QStringLiteral("cboSource"))->setCurrentIndex(2);
        w->findChild<QLineEdit*>(QStringLiteral("txtVa"))->setText(QStringLiteral("250"));
        w->findChild<QLineEdit*>(QStringLiteral("txtVg"))->setText(QStringLiteral("-1"));
        w->Refresh();
        const std::optional<CurveFamily> opened = w->Family(2);
        QVERIFY(opened);
        QCOMPARE(ClippedPointCount(*opened), intClipped);
        QVERIFY(w->PointRead());

        // Against the tube read without the low readings, and with them as they stand.
        OperatingPoint op;
        op.dblVa = 250;
        op.dblVg = -1;
        const double dblTrue = ReadAt(Tube(), op).anode.dblI;
        const double dblRaw = ReadAt(f, op).anode.dblI;
        QVERIFY(dblRaw < 0.85 * dblTrue);
        const double dblRead = w->PointRead()->anode.dblI;
        QVERIFY2(
            qAbs(dblRead - (blnFlags ? dblTrue : dblRaw)) < 0.02 * dblTrue,
            qPrintable(QStringLiteral("%1 against %2, %3").arg(dblRead).arg(dblTrue).arg(dblRaw)));
    }
};

QTEST_MAIN(TstLibraryOpen)
#include "tst_libraryopen.moc"
