/*
 * Adds sorting, reports and type references to the tube library's window. AddLibrarySort places
 * the buttons and creates a LibrarySorter, which asks for the operating point and tolerances in a
 * SortDialog, has the selected tubes sorted and shows the groups in a SortResultView. The sorter
 * keeps two things apart: the choice last entered in the dialog and the last sort that succeeded.
 * Certificates, labels and the refresh after a new reference work from that last sort, while a
 * report takes the rows selected at the time.
 */
#include "LibrarySort.h"

#include "InstrumentScale.h"
#include "KeptLot.h"
#include "KeptPrint.h"
#include "KeptReference.h"
#include "Library.h"
#include "LibraryKeep.h"
#include "LibraryWindow.h"
#include "MainView.h"
#include "Report.h"
#include "TypeReference.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace
{

QString GroupWord(GroupSize size)
{
    return size == GroupSize::Pairs ? QStringLiteral("Pair") : QStringLiteral("Quad");
}

// Makes a spin box with one decimal; callers that need another precision set it afterwards.
QDoubleSpinBox* Spin(const QString& strName, double dblLow, double dblHigh, double dblValue,
                     const QString& strSuffix, QWidget* parent)
{
    auto* spn = new QDoubleSpinBox(parent);
    spn->setObjectName(strName);
    spn->setDecimals(1);
    // The range must come before the value: a new spin box ends at 99.99 and would cut an anode
    // voltage of 250 down to that.
    spn->setRange(dblLow, dblHigh);
    spn->setValue(dblValue);
    spn->setSuffix(strSuffix);
    return spn;
}

// The window's sorting: the last choice, the result view, the buttons.
class LibrarySorter : public QObject
{
public:
    // The window is the parent and deletes the sorter with itself. The session and the view are
    // only referenced and must live as long.
    LibrarySorter(LibraryWindow& window, LibrarySession& session, MainView& view)
        : QObject(&window), window(window), session(session), view(view)
    {
    }

    // Pairs and quads share one remembered choice, so the dialog opens with what was last accepted
    // for either size.
    void Sort(GroupSize size)
    {
        SortDialog dialog(size, choice, &window);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Stored before Options is called, which copies the point and the tolerances from it. It
        // stays remembered even when the sort then fails.
        choice = dialog.Choice();
        KeptChoice o = Options();
        o.group = size;
        // Only a sort that was shown becomes the last one. After a failure the result view still
        // holds the earlier groups, and last still describes them.
        if (Show(o))
            last = o;
    }

    void MarkReference()
    {
        // A type's reference is a single tube, so nothing happens unless exactly one row is
        // selected.
        const std::vector<qint64> ids = window.SelectedIds();
        if (ids.size() != 1)
            return;
        QString strError;
        Library* library = session.Get(strError);
        if (!library || !MarkTypeReference(*library, ids.front(), strError)) {
            view.ShowWarning(QStringLiteral("The tube was not marked as its type's reference: %1")
                                 .arg(strError));
            return;
        }
        // The percentages depend on the reference, so an open result is sorted and filled again
        // with its own tubes, not with the row just marked. A closed result is left alone, since
        // Show would bring it back.
        if (last && resultView && resultView->isVisible())
            Show(*last);
    }

    // Reports on the rows selected now, which may differ from those of the last sort.
    void Report()
    {
        QString strPath = view.AskSaveFileName(QDir::currentPath(), QStringLiteral("PDF (*.pdf)"));
        if (strPath.isEmpty())
            return;
        // The ending is added only when there is none: "lot" becomes "lot.pdf", while "lot.v2"
        // counts as having one and stays.
        if (QFileInfo(strPath).suffix().isEmpty())
            strPath += QStringLiteral(".pdf");
        KeptChoice o = Options();
        // After a sort the report is grouped in the same size. Before the first one there is
        // neither a group size nor a point the user has entered, so the point is cleared and the
        // default of the choice is not used.
        if (last)
            o.group = last->group;
        else
            o.point.reset();
        QString strError;
        Library* library = session.Get(strError);
        QByteArray out;
        if (!library || !ReportKept(*library, o, strPath, out, strError))
            view.ShowWarning(QStringLiteral("The report was not written: %1").arg(strError));
    }

    // The certificates of the last sort's groups, or its tubes' box labels, where the save
    // dialog points.
    void Print(bool blnCertificates)
    {
        // Both are set by the first successful sort; without one there are no groups to print.
        if (!last || !resultView)
            return;
        QString strPath = view.AskSaveFileName(QDir::currentPath(), QStringLiteral("PDF (*.pdf)"));
        if (strPath.isEmpty())
            return;
        if (QFileInfo(strPath).suffix().isEmpty())
            strPath += QStringLiteral(".pdf");
        QString strError;
        Library* library = session.Get(strError);
        QByteArray out;
        // Index 1 is the roll, after the order in which SortResultView fills its list; any other
        // index means A4.
        const LabelSheet sheet =
            resultView->LabelSheetIndex() == 1 ? LabelSheet::Roll62 : LabelSheet::A4;
        // The library is tested first, so neither function is called without one and strError then
        // holds the reason from Get. Both work from the last sort, so a selection changed since
        // then has no effect on the print.
        const bool blnDone =
            library &&
            (blnCertificates ? CertifyKept(*library, *last, strPath, out, strError)
                             : LabelKept(*library, *last, sheet, strPath, out, strError));
        if (!blnDone)
            view.ShowWarning(
                blnCertificates
                    ? QStringLiteral("The certificates were not written: %1").arg(strError)
                    : QStringLiteral("The labels were not written: %1").arg(strError));
    }

private:
    // Sorts the tubes of o and shows the result with each row in % of its type's reference.
    bool Show(const KeptChoice& o)
    {
        QString strError;
        Library* library = session.Get(strError);
        KeptLot lot;
        // Failing here leaves an open result view untouched, and the false return keeps Sort from
        // replacing the last sort.
        if (!library || !SortKept(*library, o, lot, strError)) {
            view.ShowWarning(QStringLiteral("The tubes could not be sorted: %1").arg(strError));
            return false;
        }
        QStringList notes;
        std::map<QString, SmallSignal> references;
        // Only the anode's values of each reference are passed on. The view looks them up by the
        // type trimmed and in lower case, so the keys must have that form.
        for (const auto& [strKey, reference] :
             KeptTypeReferences(*library, lot.tubes, o.point, notes))
            references[strKey] = reference.parameters.anode;
        // The view is made once and used again for later sorts. Connecting its signals in the same
        // place keeps one click from printing once for every sort done so far.
        if (!resultView) {
            resultView = new SortResultView(&window);
            connect(resultView, &SortResultView::certificatesAsked, this, [this] { Print(true); });
            connect(resultView, &SortResultView::labelsAsked, this, [this] { Print(false); });
        }
        // Both the group size and the point are dereferenced, so a caller must have set them:
        // Options supplies the point and Sort the size.
        resultView->Show(lot, *o.group, {*o.point, o.dblTolerance, o.dblVgTolerance}, references,
                         notes);
        return true;
    }

    // Takes the selection as it is at the call and leaves the group size unset for the caller to
    // fill in.
    KeptChoice Options() const
    {
        KeptChoice o;
        o.intIds = window.SelectedIds();
        o.point = choice.point;
        o.dblTolerance = choice.dblTolerance;
        o.dblVgTolerance = choice.dblVgTolerance;
        return o;
    }

    LibraryWindow& window;
    LibrarySession& session;
    MainView& view;
    SortChoice choice;
    std::optional<KeptChoice> last; // the last sort, for the report and a new reference
    // Null until the first sort is shown. Closing the view only hides it, so the pointer stays
    // valid for as long as the window, its parent, exists.
    SortResultView* resultView = nullptr;
};

} // namespace

// Starts from the given choice; a value the point lacks gets a usable start, 250 V for Va, -2 V
// for Vg and 40 mA for Ia.
SortDialog::SortDialog(GroupSize size, const SortChoice& choice, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(size == GroupSize::Pairs ? QStringLiteral("Sort into Pairs")
                                            : QStringLiteral("Sort into Quads"));
    spnVa = Spin(QStringLiteral("spnSortVa"), 0, 1000, choice.point.dblVa.value_or(250),
                 QStringLiteral(" V"), this);
    spnVg = Spin(QStringLiteral("spnSortVg"), -200, 50, choice.point.dblVg.value_or(-2),
                 QStringLiteral(" V"), this);
    // At a grid voltage the tubes are read at one Vg; at a current each at the Vg that gives it.
    cboBias = new QComboBox(this);
    cboBias->setObjectName(QStringLiteral("cboSortBias"));
    cboBias->addItems({QStringLiteral("At a grid voltage"), QStringLiteral("At an anode current")});
    cboBias->setCurrentIndex(AtCurrent(choice.point) ? 1 : 0);
    spnIa = Spin(QStringLiteral("spnSortIa"), 0, IaFullScaleMa(), choice.point.dblIa.value_or(40),
                 QStringLiteral(" mA"), this);
    spnIa->setDecimals(2);
    spnTolerance = Spin(QStringLiteral("spnSortTolerance"), 0, 100, choice.dblTolerance,
                        QStringLiteral(" %"), this);
    // The choice holds this tolerance in volts and the box shows millivolts: 0.05 V appears as 50
    // mV, and Choice divides by 1000 again.
    spnVgTolerance = Spin(QStringLiteral("spnSortVgTolerance"), 1, 5000,
                          choice.dblVgTolerance * 1000, QStringLiteral(" mV"), this);
    spnVgTolerance->setDecimals(0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Operating point &Va:"), spnVa);
    form->addRow(QStringLiteral("&Bias:"), cboBias);
    form->addRow(QStringLiteral("Operating point V&g:"), spnVg);
    form->addRow(QStringLiteral("Operating point &Ia:"), spnIa);
    form->addRow(QStringLiteral("&Tolerance of Ia and gm:"), spnTolerance);
    form->addRow(QStringLiteral("Tolerance of V&g at a current:"), spnVgTolerance);
    // Only the fields of the chosen bias can be edited. The others keep their values, so switching
    // back and forth loses nothing.
    const auto bias = [this] {
        const bool blnCurrent = cboBias->currentIndex() == 1;
        spnVg->setEnabled(!blnCurrent);
        spnIa->setEnabled(blnCurrent);
        spnVgTolerance->setEnabled(blnCurrent);
    };
    connect(cboBias, &QComboBox::currentIndexChanged, this, bias);
    // The index was set before the connection was made, so the fields need this first call to
    // match it.
    bias();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the caption changes; the button keeps its accepting role and still closes the dialog
    // with Accepted.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Sort"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

SortChoice SortDialog::Choice() const
{
    OperatingPoint point = PointAt(spnVa->value(), spnVg->value());
    // At an anode current the grid voltage is removed from the point and the current takes its
    // place, since each tube then finds its own Vg.
    if (cboBias->currentIndex() == 1) {
        point.dblVg.reset();
        point.dblIa = spnIa->value();
    }
    return {point, spnTolerance->value(), spnVgTolerance->value() / 1000};
}

// Builds an empty table and the commands below it. The view does no printing: its buttons only
// raise signals, which LibrarySorter answers.
SortResultView::SortResultView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSortResult"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblSortTitle"));
    tblResult = new QTableWidget(0, ColCount, this);
    tblResult->setObjectName(QStringLiteral("tblSortResult"));
    // The titles must stay in the order of the cells that Show writes into a row.
    tblResult->setHorizontalHeaderLabels(
        {QStringLiteral("Id"), QStringLiteral("Type"), QStringLiteral("Label"),
         QStringLiteral("Ia (mA)"), QStringLiteral("gm (mA/V)"), QStringLiteral("Vg (V)"),
         QStringLiteral("Ia % of ref."), QStringLiteral("gm % of ref."), QStringLiteral("Group")});
    tblResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblResult->verticalHeader()->hide();
    tblResult->horizontalHeader()->setStretchLastSection(true);
    lblUnmatched = new QLabel(this);
    lblUnmatched->setObjectName(QStringLiteral("lblSortUnmatched"));
    lblUnmatched->setWordWrap(true);
    auto* cmdCertificates = new QPushButton(QStringLiteral("Print &Certificates\u2026"), this);
    cmdCertificates->setObjectName(QStringLiteral("cmdSortCertificates"));
    auto* cmdLabels = new QPushButton(QStringLiteral("Print Box &Labels\u2026"), this);
    cmdLabels->setObjectName(QStringLiteral("cmdSortLabels"));
    cboLabelSheet = new QComboBox(this);
    cboLabelSheet->setObjectName(QStringLiteral("cboLabelSheet"));
    // The position matters: Print reads the second entry as the roll.
    cboLabelSheet->addItems(
        {QStringLiteral("A4, 3 \u00d7 8 labels"), QStringLiteral("62 mm roll")});
    connect(cmdCertificates, &QPushButton::clicked, this, &SortResultView::certificatesAsked);
    connect(cmdLabels, &QPushButton::clicked, this, &SortResultView::labelsAsked);
    auto* commands = new QHBoxLayout;
    commands->addWidget(cmdCertificates);
    commands->addWidget(cmdLabels);
    commands->addWidget(cboLabelSheet);
    commands->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(tblResult, 1);
    layout->addWidget(lblUnmatched);
    layout->addLayout(commands);
    resize(640, 420);
}

int SortResultView::LabelSheetIndex() const
{
    return cboLabelSheet->currentIndex();
}

// Replaces the whole content with the given lot: first the groups in order, then the unmatched
// tubes, with the notes below the table. It can be called again while the view is open.
void SortResultView::Show(const KeptLot& lot, GroupSize size, const SortChoice& choice,
                          const std::map<QString, SmallSignal>& references,
                          const QStringList& notes)
{
    // The names stand in the order of lot.tubes, because the grouping refers to tubes by their
    // index there.
    QStringList names;
    for (const KeptMeasurement& t : lot.tubes)
        names << KeptTubeName(t);
    // Only the title of this page is used here; the rows are built below.
    const ReportLot page = GroupingLot(lot.grouping, size, choice.dblTolerance,
                                       choice.dblVgTolerance, choice.point, false, names);
    setWindowTitle(size == GroupSize::Pairs ? QStringLiteral("Pairs") : QStringLiteral("Quads"));
    lblTitle->setText(page.strTitle);

    const QLocale locale;
    // Removes the old rows and keeps the header.
    tblResult->setRowCount(0);
    // The index m applies to both lot.tubes and lot.results, which must run in parallel.
    const auto addRow = [&](int m, const QString& strGroup, const QColor& colour) {
        const KeptMeasurement& t = lot.tubes[static_cast<size_t>(m)];
        const Parameters& p = lot.results[static_cast<size_t>(m)].parameters;
        const SmallSignal& s = p.anode;
        const int r = tblResult->rowCount();
        tblResult->insertRow(r);
        QString strIaOf, strGmOf;
        // Written the same way as the keys of references, so " EL34" and "el34" find the same tube
        // type.
        const auto reference = references.find(t.strType.trimmed().toLower());
        if (reference != references.end()) {
            const SmallSignal& ref = reference->second;
            // Without a positive reference value the cell stays empty, which also avoids a
            // division by zero. A tube with 38 mA against a reference of 40 mA shows 95.0.
            if (ref.dblI > 0)
                strIaOf = locale.toString(100 * s.dblI / ref.dblI, 'f', 1);
            if (ref.dblGm > 0)
                strGmOf = locale.toString(100 * s.dblGm / ref.dblGm, 'f', 1);
        }
        // One text per column, in the order of the header titles.
        const QString strCells[ColCount] = {QString::number(t.intId),
                                            t.strType,
                                            t.strLabel,
                                            locale.toString(s.dblI, 'f', 2),
                                            locale.toString(s.dblGm, 'f', 3),
                                            locale.toString(p.dblVg, 'f', 3),
                                            strIaOf,
                                            strGmOf,
                                            strGroup};
        for (int c = 0; c < ColCount; ++c) {
            auto* item = new QTableWidgetItem(strCells[c]);
            // Numbers are aligned to the right so that their digits line up; type, label and group
            // stay on the left.
            if (c != ColType && c != ColLabel && c != ColGroup)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Unmatched tubes come with an invalid colour and keep the table's normal background.
            if (colour.isValid())
                item->setBackground(colour);
            // The table takes ownership of the item, and setRowCount(0) deletes it at the next
            // Show.
            tblResult->setItem(r, c, item);
        }
    };
    // Groups count from 1 in the text and from 0 for the colour: the first pair is "Pair 1" with
    // the hue of group 0.
    for (size_t g = 0; g < lot.grouping.groups.size(); ++g)
        for (int m : lot.grouping.groups[g].intMembers)
            addRow(m, QStringLiteral("%1 %2").arg(GroupWord(size)).arg(g + 1),
                   GroupColour(static_cast<int>(g)));
    QStringList unmatched;
    for (int m : lot.grouping.intUnmatched) {
        addRow(m, QStringLiteral("Unmatched"), QColor());
        unmatched << names[m];
    }
    QStringList lines{unmatched.isEmpty()
                          ? QStringLiteral("Every tube is in a group.")
                          : QStringLiteral("Unmatched: %1").arg(unmatched.join(u", "))};
    lblUnmatched->setText((lines + notes).join(u'\n'));
    // The view may be hidden from an earlier close or lie behind the library window, so it is both
    // shown and raised.
    show();
    raise();
}

// Groups 0, 1, 2 and 3 get the hues 40, 177, 314 and 91, the last from 451 less a full turn of
// 360. The index must not be negative, as a negative hue gives no valid colour.
QColor GroupColour(int intGroup)
{
    // The golden angle apart: neighbours far apart on the colour wheel, pale enough for text.
    return QColor::fromHsv((intGroup * 137 + 40) % 360, 70, 250);
}

// Call it once for a window: each call adds another sorter and another set of buttons.
void AddLibrarySort(LibraryWindow& window, LibrarySession& session, MainView& view)
{
    auto* sorter = new LibrarySorter(window, session, view);
    auto* cmdPairs = new QPushButton(QStringLiteral("Sort into &Pairs\u2026"), &window);
    cmdPairs->setObjectName(QStringLiteral("cmdLibPairs"));
    auto* cmdQuads = new QPushButton(QStringLiteral("Sort into &Quads\u2026"), &window);
    cmdQuads->setObjectName(QStringLiteral("cmdLibQuads"));
    auto* cmdReport = new QPushButton(QStringLiteral("Print Repor&t\u2026"), &window);
    cmdReport->setObjectName(QStringLiteral("cmdLibReport"));
    auto* cmdReference = new QPushButton(QStringLiteral("&Mark as Reference"), &window);
    cmdReference->setObjectName(QStringLiteral("cmdLibReference"));
    // Before the stretch that keeps Location… to the right.
    QBoxLayout* commands = window.Commands();
    // Without a stretch in the row the buttons go to its end.
    int intAt = commands->count();
    for (int k = 0; k < commands->count(); ++k)
        if (commands->itemAt(k)->spacerItem()) {
            intAt = k;
            break;
        }
    // Rising positions keep the four in this order and push the stretch, with all that follows it,
    // to the right.
    commands->insertWidget(intAt, cmdPairs);
    commands->insertWidget(intAt + 1, cmdQuads);
    commands->insertWidget(intAt + 2, cmdReport);
    commands->insertWidget(intAt + 3, cmdReference);
    // A pair needs two tubes and a quad four; a report is possible from one tube, and a reference
    // is exactly one.
    const auto selected = [&window, cmdPairs, cmdQuads, cmdReport, cmdReference] {
        const size_t intCount = window.SelectedIds().size();
        cmdPairs->setEnabled(intCount >= 2);
        cmdQuads->setEnabled(intCount >= 4);
        cmdReport->setEnabled(intCount >= 1);
        cmdReference->setEnabled(intCount == 1);
    };
    QObject::connect(&window, &LibraryWindow::selectionChanged, cmdPairs, selected);
    // The sorter is the context of these connections, so they end when it is deleted.
    QObject::connect(cmdPairs, &QPushButton::clicked, sorter,
                     [sorter] { sorter->Sort(GroupSize::Pairs); });
    QObject::connect(cmdQuads, &QPushButton::clicked, sorter,
                     [sorter] { sorter->Sort(GroupSize::Quads); });
    QObject::connect(cmdReport, &QPushButton::clicked, sorter, [sorter] { sorter->Report(); });
    QObject::connect(cmdReference, &QPushButton::clicked, sorter,
                     [sorter] { sorter->MarkReference(); });
    // Sets the buttons for the selection the window has now, before any change is signalled.
    selected();
}
