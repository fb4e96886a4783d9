#pragma once

#include "Grouping.h"
#include "SmallSignal.h"

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <map>
#include <optional>

class LibrarySession;
class LibraryWindow;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;
class MainView;
struct KeptLot;

// Sort into Pairs…, Sort into Quads… and Print Report… of the Tube Library window, over the
// selected tubes. The grouping and the PDF are orvalo-library's own (SortKept, ReportKept of
// src/lot).

inline OperatingPoint PointAt(double dblVa, double dblVg)
{
    OperatingPoint p;
    p.dblVa = dblVa;
    p.dblVg = dblVg;
    return p;
}

// What a sort is asked for: the operating point (Va and Vg, or Va and Ia), the tolerance of Ia
// and gm, and at a current that of the grid voltages.
struct SortChoice {
    OperatingPoint point = PointAt(250, -2);
    double dblTolerance = 5;                    // %
    double dblVgTolerance = DefaultVgTolerance; // V
};

// Asks for the point (Va, and Vg or Ia) and the tolerances, starting from choice.
class SortDialog : public QDialog
{
    Q_OBJECT
public:
    SortDialog(GroupSize size, const SortChoice& choice, QWidget* parent = nullptr);
    SortChoice Choice() const;

private:
    QDoubleSpinBox* spnVa = nullptr;
    QDoubleSpinBox* spnVg = nullptr;
    QComboBox* cboBias = nullptr; // at a grid voltage, or at a current
    QDoubleSpinBox* spnIa = nullptr;
    QDoubleSpinBox* spnTolerance = nullptr;
    QDoubleSpinBox* spnVgTolerance = nullptr;
};

// The result: a row a tube (id, type, label, Ia, gm, group), the rows of a group in a colour
// of their own, the unmatched last and named below the table; below it Print Certificates…
// (a page a group) and Print Box Labels… (on the sheet chosen beside it).
class SortResultView : public QDialog
{
    Q_OBJECT
public:
    explicit SortResultView(QWidget* parent = nullptr);
    // references: the type's reference at the point (type in lower case -> Ia and gm), for
    // the % of reference; notes: lines below the table.
    void Show(const KeptLot& lot, GroupSize size, const SortChoice& choice,
              const std::map<QString, SmallSignal>& references, const QStringList& notes);
    QTableWidget* Table() const { return tblResult; }
    // 0: A4 sheets of 3 x 8 labels, 1: the 62 mm roll.
    int LabelSheetIndex() const;

    enum Column {
        ColId,
        ColType,
        ColLabel,
        ColIa,
        ColGm,
        ColVg,            // V, the grid voltage the tube was read at
        ColIaOfReference, // %, empty where the type has no reference
        ColGmOfReference,
        ColGroup,
        ColCount
    };

signals:
    void certificatesAsked();
    void labelsAsked();

private:
    QLabel* lblTitle = nullptr;
    QTableWidget* tblResult = nullptr;
    QLabel* lblUnmatched = nullptr;
    QComboBox* cboLabelSheet = nullptr;
};

// The background of the rows of group intGroup (0 first): light, and apart from its neighbours'.
QColor GroupColour(int intGroup);

// Adds the buttons to the window's commands: the sorts enabled from two (four) selected tubes,
// the report from one, Mark as Reference for one. The report carries the last sort's point,
// size and tolerance; a new reference shows again the last sort's result.
void AddLibrarySort(LibraryWindow& window, LibrarySession& session, MainView& view);
