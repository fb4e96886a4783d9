// Which families the Curves window holds and what their legend entries say, read from the
// tables, the opened files and the kept measurements without a window.
#include "CurvesSources.h"
#include "FamilyBuild.h"

#include <QtTest>

namespace
{
// A table of intCurves curves of three measured points each (type 2: Va swept, Vg stepped),
// Ia scaled by dblScale.
MeasMatrix Table(int intCurves, double dblScale = 1, bool blnLastPending = false)
{
    MeasMatrix m;
    int r = 0;
    for (int c = 1; c <= intCurves; ++c)
        for (int k = 0; k < 3; ++k, ++r) {
            m(r, ColCurve) = c;
            m(r, ColVa) = 100 * (k + 1);
            m(r, ColVg) = -c;
            m(r, ColVf) = 6.3;
            m(r, ColIa) = dblScale * (k + 1) * c;
        }
    if (blnLastPending)
        m(r - 1, ColCurve) = -intCurves;
    return m;
}

CurveFamily FamilyOf(const MeasMatrix& m, const std::string& strSource)
{
    return FamilyFromMatrix(m, 2, strSource);
}
} // namespace

Q_DECLARE_METATYPE(MeasMatrix)

class TstCurvesSources : public QObject
{
    Q_OBJECT

private slots:
    void Families_data()
    {
        QTest::addColumn<MeasMatrix>("current");
        QTest::addColumn<MeasMatrix>("stored");
        QTest::addColumn<QStringList>("strFiles"); // paths, each with Table(1, n + 2)
        QTest::addColumn<bool>("blnStoredIsFile"); // stored holds the last file's curves
        QTest::addColumn<QStringList>("strNames");
        QTest::addColumn<QStringList>("strKeys");

        QTest::newRow("nothing measured") << MeasMatrix() << MeasMatrix() << QStringList() << false
                                          << QStringList() << QStringList();
        QTest::newRow("a run and the stored set")
            << Table(2) << Table(1) << QStringList() << false
            << QStringList{"Current run", "Stored"} << QStringList{"current", "stored"};
        // Open Data puts the file into the stored table: it shows once, under its name.
        QTest::newRow("stored from a file")
            << Table(2) << MeasMatrix() << QStringList{"/data/a/E81CC.ovd"} << true
            << QStringList{"Current run", "E81CC.ovd"}
            << QStringList{"current", "file:/data/a/E81CC.ovd"};
        QTest::newRow("files of the same name")
            << MeasMatrix() << Table(3) << QStringList{"/a/t.ovd", "/b/t.ovd", "/c/u.ovd"} << false
            << QStringList{"Stored", "t.ovd", "t.ovd (2)", "u.ovd"}
            << QStringList{"stored", "file:/a/t.ovd", "file:/b/t.ovd", "file:/c/u.ovd"};
    }
    void Families()
    {
        QFETCH(MeasMatrix, current);
        QFETCH(MeasMatrix, stored);
        QFETCH(QStringList, strFiles);
        QFETCH(bool, blnStoredIsFile);
        QFETCH(QStringList, strNames);
        QFETCH(QStringList, strKeys);
        TableState tables;
        tables.dblMatrix = current;
        tables.dblMatrixStored = stored;
        std::vector<OpenedFile> files;
        for (int i = 0; i < strFiles.size(); ++i)
            AddOpenedFile(files, {strFiles[i], FamilyOf(Table(1, i + 2), "f")});
        if (blnStoredIsFile)
            tables.dblMatrixStored = MatrixFromFamily(files.back().family);

        const std::vector<PlotFamily> got = CollectFamilies(tables, 2, files, {});
        QStringList strGotNames, strGotKeys;
        for (const PlotFamily& f : got) {
            strGotNames << f.strName;
            strGotKeys << QString::fromStdString(f.strKey);
        }
        QCOMPARE(strGotNames, strNames);
        QCOMPARE(strGotKeys, strKeys);
    }

    // The current run holds the measured rows only, as the table is read for the plot; the
    // files keep their own family as read; a kept measurement is named by type and label.
    void WhatEachHolds()
    {
        TableState tables;
        tables.dblMatrix = Table(2, 1, true);
        CurveFamily file = FamilyOf(Table(1, 5), "x.ovd");
        file.swept = Electrode::VaVs;
        std::vector<OpenedFile> files{{"/x.ovd", file}};
        std::vector<KeptFamily> kept{{"17", "ECC83", "A7", FamilyOf(Table(1), "")},
                                     {"18", "", "", FamilyOf(Table(1), "")}};
        const std::vector<PlotFamily> got = CollectFamilies(tables, 2, files, kept);
        QCOMPARE(got.size(), size_t(4));
        QCOMPARE(got[0].source, FamilySource::Current);
        QCOMPARE(got[0].family.curves.size(), size_t(2));
        QCOMPARE(got[0].family.curves[1].points.size(), size_t(2)); // the pending row left out
        QCOMPARE(got[0].family.swept, Electrode::Va);
        QCOMPARE(got[1].source, FamilySource::File);
        QCOMPARE(got[1].family.swept, Electrode::VaVs);
        QCOMPARE(got[1].family.curves[0].points[2].dblIa, 15.0);
        QCOMPARE(got[2].strName, QStringLiteral("ECC83 A7"));
        QCOMPARE(got[2].strKey, std::string("kept:17"));
        QCOMPARE(got[3].strName, QStringLiteral("Kept 18"));
    }

    // A file opened again is read again and keeps its place.
    void FileOpenedAgain()
    {
        std::vector<OpenedFile> files;
        AddOpenedFile(files, {"/a.ovd", FamilyOf(Table(1), "a")});
        AddOpenedFile(files, {"/b.ovd", FamilyOf(Table(1), "b")});
        AddOpenedFile(files, {"/a.ovd", FamilyOf(Table(3), "a")});
        QCOMPARE(files.size(), size_t(2));
        QCOMPARE(files[0].strPath, QStringLiteral("/a.ovd"));
        QCOMPARE(files[0].family.curves.size(), size_t(3));
    }
};

QTEST_GUILESS_MAIN(TstCurvesSources)
#include "tst_curvessources.moc"
