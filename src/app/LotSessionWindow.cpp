/*
 * Runs a lot of tubes through one recipe: each tube is measured by a function the main window
 * supplies, kept in the library under the next label, and shown in a table with its group. The
 * optional session and blnMeasuring decide what is allowed, and ShowState turns them into enabled
 * controls. A measurement goes from MeasureNext through the supplied function to MeasureEnded,
 * which adds the tube to the library, then to the session and its file, then to the table. Saving
 * the file after each change lets OfferSavedSession and Resume take up an unfinished lot later.
 */
#include "LotSessionWindow.h"

#include "Library.h"
#include "LotLabel.h"
#include "TypeReference.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace
{

// A value that is not finite becomes a dash, so callers may pass NAN for a figure they do not
// have.
QString Number(double dbl, int intDecimals)
{
    return std::isfinite(dbl) ? QLocale().toString(dbl, 'f', intDecimals) : QStringLiteral("–");
}

// The minus comes from the number itself and a plus is put before positive values: 35.2 with no
// decimals gives "+35". NAN is not above 0, so it stays a plain dash.
QString Signed(double dbl, int intDecimals)
{
    return (dbl > 0 ? QStringLiteral("+") : QString()) + Number(dbl, intDecimals);
}

// The labels of a group's tubes: "A-001 + A-004".
QString Members(const std::vector<LotRow>& rows, const TubeGroup& group)
{
    // A group's members are row indexes, so rows must be the very rows the grouping was worked out
    // from.
    QStringList strLabels;
    for (int m : group.intMembers)
        strLabels << rows[static_cast<size_t>(m)].strLabel;
    return strLabels.join(QStringLiteral(" + "));
}

// The order has to match both the header labels in the constructor and the cells array in ShowLot,
// which are filled by position; Cols stays last because it is the count.
enum Column { ColLabel, ColId, ColVg, ColGm, ColGmRef, ColDeltaVg, ColVerdict, ColGroup, Cols };

} // namespace

// Builds the widgets, connects them, then fills them in. The object names are set throughout so
// that widgets can be found by name.
LotSessionWindow::LotSessionWindow(Seams s, QWidget* parent)
    : QWidget(parent, Qt::Window), seams(std::move(s))
{
    setObjectName(QStringLiteral("LotSessionWindow"));
    setWindowTitle(QStringLiteral("Lot Session"));
    protectionShown = seams.protection;

    const auto field = [this](const char* strName, const QString& strText = {}) {
        auto* txt = new QLineEdit(strText, this);
        txt->setObjectName(QLatin1String(strName));
        return txt;
    };
    const auto button = [this](const char* strName, const QString& strText) {
        auto* cmd = new QPushButton(strText, this);
        cmd->setObjectName(QLatin1String(strName));
        return cmd;
    };

    frmRecipe = new QGroupBox(QStringLiteral("Recipe"), this);
    cboRecipe = new QComboBox(this);
    cboRecipe->setObjectName(QStringLiteral("cboLotRecipe"));
    txtName = field("txtLotRecipeName");
    txtType = field("txtLotType");
    cboMeasure = new QComboBox(this);
    cboMeasure->setObjectName(QStringLiteral("cboLotMeasure"));
    // The position carries the meaning: ShowRecipe and RecipeFromFields take index 1 as the family
    // run and index 0 as the bias test, so a new entry must not shift these.
    cboMeasure->addItems(
        {QStringLiteral("Bias test at the point"), QStringLiteral("A run of the window's set-up")});
    // The starting texts of the recipe fields last only until ShowRecipe(fresh) near the end of
    // the constructor, which writes the values of a default LotRecipe over them.
    txtVa = field("txtLotVa", QStringLiteral("250"));
    txtIa = field("txtLotIa", QStringLiteral("40"));
    txtVs = field("txtLotVs", QStringLiteral("0"));
    txtPaMax = field("txtLotPaMax");
    txtIaMax = field("txtLotIaMax");
    txtWarmUp = field("txtLotWarmUp");
    txtReference = field("txtLotReference", QStringLiteral("0"));
    txtReference->setToolTip(QStringLiteral("The id of the kept tube the lot is judged against "
                                            "(the Tube Library's first column); 0 for none. It "
                                            "becomes its type's reference, as Mark as "
                                            "Reference makes it."));
    cboGroup = new QComboBox(this);
    cboGroup->setObjectName(QStringLiteral("cboLotGroup"));
    // Index 1 means quads in ShowRecipe and RecipeFromFields, so the order matters here too.
    cboGroup->addItems({QStringLiteral("Pairs"), QStringLiteral("Quads")});
    txtGmTolerance = field("txtLotGmTolerance", QStringLiteral("5"));
    txtVgTolerance = field("txtLotVgTolerance", QStringLiteral("100"));
    // The first label is no part of a recipe: ShowRecipe leaves it alone, and choosing another
    // recipe does not reset it.
    txtFirstLabel = field("txtLotFirstLabel", QStringLiteral("A-001"));
    cmdSaveRecipe = button("cmdLotSaveRecipe", QStringLiteral("Save Recipe"));
    cmdDeleteRecipe = button("cmdLotDeleteRecipe", QStringLiteral("Delete Recipe"));
    cmdStart = button("cmdLotStart", QStringLiteral("Start Session"));

    auto* form = new QFormLayout;
    auto* chosen = new QHBoxLayout;
    chosen->addWidget(cboRecipe, 1);
    chosen->addWidget(cmdSaveRecipe);
    chosen->addWidget(cmdDeleteRecipe);
    form->addRow(QStringLiteral("Recipe"), chosen);
    form->addRow(QStringLiteral("Name"), txtName);
    form->addRow(QStringLiteral("Type"), txtType);
    form->addRow(QStringLiteral("Measure by"), cboMeasure);
    auto* point = new QHBoxLayout;
    for (auto [strCaption, txt] :
         {std::pair{"Va (V)", txtVa}, std::pair{"Ia (mA)", txtIa}, std::pair{"Vs (V)", txtVs}}) {
        point->addWidget(new QLabel(QLatin1String(strCaption), this));
        point->addWidget(txt);
    }
    form->addRow(QStringLiteral("Point"), point);
    auto* protection = new QHBoxLayout;
    for (auto [strCaption, txt] :
         {std::pair{"Pa max (W)", txtPaMax}, std::pair{"Ia max (mA)", txtIaMax},
          std::pair{"Warm-up (s)", txtWarmUp}}) {
        protection->addWidget(new QLabel(QLatin1String(strCaption), this));
        protection->addWidget(txt);
    }
    form->addRow(QStringLiteral("Protection (0: none)"), protection);
    form->addRow(QStringLiteral("Reference id"), txtReference);
    auto* tolerance = new QHBoxLayout;
    tolerance->addWidget(cboGroup);
    tolerance->addWidget(new QLabel(QStringLiteral("within gm (%)"), this));
    tolerance->addWidget(txtGmTolerance);
    tolerance->addWidget(new QLabel(QStringLiteral("and Vg (mV)"), this));
    tolerance->addWidget(txtVgTolerance);
    form->addRow(QStringLiteral("Group"), tolerance);
    auto* start = new QHBoxLayout;
    start->addWidget(txtFirstLabel);
    start->addWidget(cmdStart);
    form->addRow(QStringLiteral("First label"), start);
    frmRecipe->setLayout(form);

    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblLotResult"));
    QFont big = lblResult->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    lblResult->setFont(big);
    // Room for four lines, the most that ShowTube writes (label, figures, comparison, verdict), so
    // the widgets below do not jump between tubes.
    lblResult->setMinimumHeight(lblResult->fontMetrics().height() * 4);
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblLotProgress"));
    lblProgress->setWordWrap(true);
    cmdMeasure = button("cmdLotMeasure", QStringLiteral("Measure Next Tube (Space)"));
    cmdStop = button("cmdLotStop", QStringLiteral("Stop"));
    cmdUndo = button("cmdLotUndo", QStringLiteral("Undo Last Tube"));
    cmdEnd = button("cmdLotEnd", QStringLiteral("End Session"));
    // Space and Enter measure wherever the focus is: no button of the session takes it, so
    // that neither presses a button (Undo, say) by mistake.
    for (QPushButton* cmd : {cmdMeasure, cmdStop, cmdUndo, cmdEnd})
        cmd->setFocusPolicy(Qt::NoFocus);
    tblLot = new QTableWidget(0, Cols, this);
    tblLot->setObjectName(QStringLiteral("tblLot"));
    tblLot->setHorizontalHeaderLabels({QStringLiteral("Label"), QStringLiteral("Id"),
                                       QStringLiteral("Vg (V)"), QStringLiteral("gm (mA/V)"),
                                       QStringLiteral("gm % of ref."), QStringLiteral("ΔVg (mV)"),
                                       QStringLiteral("Verdict"), QStringLiteral("Group")});
    tblLot->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblLot->setFocusPolicy(Qt::NoFocus);
    tblLot->verticalHeader()->hide();
    tblLot->horizontalHeader()->setStretchLastSection(true);
    lblGrouping = new QLabel(this);
    lblGrouping->setObjectName(QStringLiteral("lblLotGrouping"));
    lblGrouping->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* cmd : {cmdMeasure, cmdStop, cmdUndo, cmdEnd})
        buttons->addWidget(cmd);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frmRecipe);
    layout->addWidget(lblResult);
    layout->addWidget(lblProgress);
    layout->addLayout(buttons);
    layout->addWidget(tblLot, 1);
    layout->addWidget(lblGrouping);

    // ShowState enables this action just when a session is open and at rest, which is when the
    // recipe form is disabled, so Space and Enter do not compete with typing in the fields.
    actMeasure = new QAction(QStringLiteral("Measure Next Tube"), this);
    actMeasure->setObjectName(QStringLiteral("actLotMeasure"));
    actMeasure->setShortcuts(
        {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    actMeasure->setShortcutContext(Qt::WindowShortcut);
    // The shortcuts work because the action is added to the window; it sits in no menu.
    addAction(actMeasure);
    actUndo = new QAction(QStringLiteral("Undo Last Tube"), this);
    actUndo->setObjectName(QStringLiteral("actLotUndo"));
    actUndo->setShortcut(QKeySequence::Undo);
    actUndo->setShortcutContext(Qt::WindowShortcut);
    addAction(actUndo);

    connect(actMeasure, &QAction::triggered, this, [this] { MeasureNext(); });
    connect(cmdMeasure, &QPushButton::clicked, this, [this] { MeasureNext(); });
    connect(actUndo, &QAction::triggered, this, [this] { UndoLast(); });
    connect(cmdUndo, &QPushButton::clicked, this, [this] { UndoLast(); });
    // Stop only asks. The flag reaches the measurement through its blnStop hook and abortRun is
    // called besides; the window stays in its measuring state until MeasureEnded is called.
    connect(cmdStop, &QPushButton::clicked, this, [this] {
        blnStopAsked = true;
        if (seams.abortRun)
            seams.abortRun();
    });
    connect(cmdEnd, &QPushButton::clicked, this, [this] { EndSession(); });
    connect(cmdStart, &QPushButton::clicked, this, [this] { StartSession(); });
    connect(cmdSaveRecipe, &QPushButton::clicked, this, [this] { SaveRecipe(); });
    connect(cmdDeleteRecipe, &QPushButton::clicked, this, [this] { DeleteRecipe(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so
    // FillRecipeList can rebuild the list without overwriting the fields.
    connect(cboRecipe, &QComboBox::activated, this, [this](int i) { ChooseRecipe(i); });

    LotRecipe fresh;
    fresh.protection = seams.protection;
    ShowRecipe(fresh);
    QString strError;
    // Recipes that cannot be read do not stop the window from opening: the reason goes to the
    // progress line, which the calls below leave alone.
    if (!book.Read(seams.strRecipePath, strError))
        lblProgress->setText(strError);
    FillRecipeList({});
    ShowState();
    resize(760, 720);
}

// Blocks until the box is closed, with events still being handled meanwhile, so members should be
// consistent before it is called. The box is on the heap because its parent would delete it if the
// window went away during exec.
void LotSessionWindow::Warn(const QString& strMessage)
{
    auto* box =
        new QMessageBox(QMessageBox::Warning, windowTitle(), strMessage, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->exec();
}

// Returns null after telling the user why, so callers just return without a message of their own.
// They do not delete the pointer, and each action asks for it afresh.
Library* LotSessionWindow::OpenLibrary()
{
    QString strError;
    Library* library = seams.library ? seams.library(strError) : nullptr;
    if (!library)
        Warn(QStringLiteral("The tube library cannot be opened: %1").arg(strError));
    return library;
}

void LotSessionWindow::OfferSavedSession()
{
    // One offer per window, and none over a running session. The flag is set before the boxes
    // below, whose event loops could otherwise let a second call in.
    if (blnOffered || session)
        return;
    blnOffered = true;
    LotSession saved;
    QString strError;
    switch (ReadSession(seams.strSessionPath, saved, strError)) {
    case SessionFile::Absent:
        return;
    case SessionFile::Damaged: {
        // Kept aside, so that it is neither lost nor reported at every opening.
        const QString strAside = seams.strSessionPath + QStringLiteral(".damaged");
        // QFile::rename does not overwrite, so an older file of that name has to go first; just
        // the latest damaged session is kept.
        QFile::remove(strAside);
        const bool blnAside = QFile::rename(seams.strSessionPath, strAside);
        Warn(strError + (blnAside ? QStringLiteral("\n\nIt was kept as %1; its tubes are still "
                                                   "in the library.")
                                        .arg(strAside)
                                  : QString()));
        return;
    }
    case SessionFile::Read:
        break;
    }
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("A lot session of %1 is still open: %2 tubes measured, the "
                                   "next label %3. Go on with it?")
                        .arg(saved.recipe.strType)
                        .arg(saved.tubes.size())
                        .arg(saved.strNextLabel),
                    QMessageBox::NoButton, this);
    QPushButton* cmdResume = box.addButton(QStringLiteral("Resume"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("New Session"), QMessageBox::RejectRole);
    box.setDefaultButton(cmdResume);
    box.exec();
    // Closing the box in some other way counts as New Session. Declining leaves the session file
    // where it is; a session started later is saved to the same path.
    if (box.clickedButton() == cmdResume)
        Resume(std::move(saved));
}

// Nothing changes until the library is open, so after a failure there the session file can still
// be offered by another window. A reference that cannot be read is reported but does not prevent
// going on, unlike in StartSession: the tubes already kept matter more than the comparison.
void LotSessionWindow::Resume(LotSession saved)
{
    Library* library = OpenLibrary();
    if (!library)
        return;
    session = std::move(saved);
    ShowRecipe(session->recipe);
    txtFirstLabel->setText(session->strNextLabel);
    QString strError;
    if (!table.ReadReference(*library, session->recipe, strError))
        lblProgress->setText(
            QStringLiteral("The reference cannot be read at the point: %1").arg(strError));
    // The rows are not in the session file's care: they are rebuilt from the library and the
    // session's list of tubes, after the reference has been read.
    table.Fill(*library, *session);
    lblResult->setText(QStringLiteral("Next: %1").arg(session->strNextLabel));
    ShowLot();
    ShowState();
}

// Every check that can refuse comes before session or table is touched, so a refused start leaves
// the window as it was. The new table is built in a local and moved in at the end.
void LotSessionWindow::StartSession()
{
    if (session || blnMeasuring)
        return;
    LotRecipe recipe;
    QString strError;
    if (!RecipeFromFields(recipe, strError)) {
        Warn(QStringLiteral("The session cannot start: %1").arg(strError));
        return;
    }
    const QString strFirst = txtFirstLabel->text();
    if (const QString strWhy = LabelSequenceError(strFirst); !strWhy.isEmpty()) {
        Warn(QStringLiteral("The session cannot start: %1").arg(strWhy));
        return;
    }
    Library* library = OpenLibrary();
    if (!library)
        return;
    if (!LabelIsFree(*library, recipe.strType, strFirst))
        return;
    LotTable fresh;
    if (recipe.intReference > 0) {
        if (!fresh.ReadReference(*library, recipe, strError)) {
            Warn(QStringLiteral("The session cannot start: the reference cannot be read at "
                                "the point: %1")
                     .arg(strError));
            return;
        }
        // ReadReference has succeeded, so there is a reference to look at. The types are compared
        // through TypeKey rather than as typed, because the raw texts are not what decides.
        if (TypeKey(fresh.Reference()->strType) != TypeKey(recipe.strType)) {
            Warn(QStringLiteral("The session cannot start: the reference, tube %1, is a %2, "
                                "not a %3")
                     .arg(recipe.intReference)
                     .arg(fresh.Reference()->strType, recipe.strType));
            return;
        }
        // This changes the library, so it comes after the other checks: a start refused earlier
        // leaves the type's present reference in place.
        if (!MarkTypeReference(*library, recipe.intReference, strError)) {
            Warn(QStringLiteral("The session cannot start: %1").arg(strError));
            return;
        }
    }
    if (seams.applyProtection)
        seams.applyProtection(recipe.protection);
    LotSession s;
    s.recipe = recipe;
    s.strNextLabel = strFirst;
    s.started = QDateTime::currentDateTimeUtc();
    session = std::move(s);
    table = std::move(fresh);
    // Saved before the first tube, so that even an empty session can be resumed. If the write
    // fails, the user is warned and the session goes on.
    SaveSession();
    lblResult->setText(QStringLiteral("Next: %1").arg(session->strNextLabel));
    lblProgress->setText(QStringLiteral("Put the first tube in and press Space."));
    ShowLot();
    ShowState();
}

// True means the start may go on, either because no kept tube of the type has the label or because
// the user accepts the repeat. It is asked for the first label of a lot, not for those that
// follow.
bool LotSessionWindow::LabelIsFree(Library& library, const QString& strType,
                                   const QString& strLabel)
{
    ListFilter filter;
    filter.strType = strType;
    filter.strText = strLabel;
    std::vector<KeptSummary> tubes;
    QString strError;
    if (!library.List(filter, tubes, strError))
        return true; // the keeping itself says what is wrong with the library
    for (const KeptSummary& t : tubes) {
        // The filter merely narrows the list; a tube counts when its label is exactly the same.
        // The first such tube settles the matter, so there is one question at most.
        if (t.strLabel != strLabel)
            continue;
        QMessageBox box(QMessageBox::Question, windowTitle(),
                        QStringLiteral("A %1 labelled %2 is kept already (tube %3). Start the "
                                       "lot with this label all the same?")
                            .arg(strType, strLabel)
                            .arg(t.intId),
                        QMessageBox::NoButton, this);
        QPushButton* cmdAnyway =
            box.addButton(QStringLiteral("Start Anyway"), QMessageBox::AcceptRole);
        // Cancel is the default, so pressing Enter by habit does not start a lot with a repeated
        // label.
        box.setDefaultButton(box.addButton(QMessageBox::Cancel));
        box.exec();
        return box.clickedButton() == cmdAnyway;
    }
    return true;
}

void LotSessionWindow::SaveSession()
{
    QString strError;
    // Does nothing without a session. A failure is no more than a warning, because the tubes
    // themselves are in the library.
    if (session && !WriteSession(seams.strSessionPath, *session, strError))
        Warn(QStringLiteral("The lot session could not be saved (the tubes are kept in the "
                            "library all the same): %1")
                 .arg(strError));
}

void LotSessionWindow::MeasureNext()
{
    if (!session || blnMeasuring)
        return;
    // Set before seams.measure is called, since the result may come back during that call; a
    // second press of Space then returns at the guard above. The stop request is cleared so that
    // one from the last tube does not stop this one.
    blnMeasuring = true;
    blnStopAsked = false;
    ShowState();
    lblResult->setText(QStringLiteral("Measuring %1…").arg(session->strNextLabel));
    lblProgress->setText(QString());
    LotMeasureHooks hooks;
    hooks.onProgress = [this](const QString& str) { lblProgress->setText(str); };
    // The hook reads the flag each time it is asked, so a stop pressed halfway is noticed at the
    // next question.
    hooks.blnStop = [this] { return blnStopAsked; };
    // Without a measuring function the ordinary ending is used with blnDone false, which clears
    // blnMeasuring and enables the controls again.
    if (!seams.measure) {
        MeasureEnded(LotMeasured{});
        return;
    }
    // The result may arrive after the window is gone; the QPointer is then null and the result is
    // dropped.
    QPointer<LotSessionWindow> self(this);
    seams.measure(session->recipe, hooks, [self](const LotMeasured& m) {
        if (self)
            self->MeasureEnded(m);
    });
}

// Takes its own copy of the result because the type and label are filled in here. The next label
// moves on when session->AddTube is reached, so a tube not measured or not kept leaves its label
// for the next one.
void LotSessionWindow::MeasureEnded(LotMeasured m)
{
    // Cleared first, because ShowState and the close() at the end both depend on it: closeEvent
    // would refuse to close while it is set.
    blnMeasuring = false;
    if (!session) {
        ShowState();
        return;
    }

    if (!m.blnDone) {
        lblResult->setText(QStringLiteral("Not measured"));
        lblProgress->setText(m.strWhy);
    } else if (Library* library = OpenLibrary()) {
        m.kept.strType = session->recipe.strType;
        m.kept.strLabel = session->strNextLabel;
        std::vector<KeptMeasurement> items{m.kept};
        QString strError;
        // Add puts the new id into the items it is given, which is why the id is read from
        // items.front() below and not from m.kept.
        if (!library->Add(items, strError, {m.kept.strLabel})) {
            lblResult->setText(QStringLiteral("Not kept"));
            lblProgress->setText(
                QStringLiteral("%1 was not kept, its label stays for the next tube: %2")
                    .arg(m.kept.strLabel, strError));
        } else {
            LotSessionTube tube;
            tube.intId = items.front().intId;
            tube.measured = m.kept.measured;
            tube.bias = m.bias;
            // The tube enters the session after the library has taken it, so the session never
            // lists one that was not kept.
            session->AddTube(tube);
            SaveSession();
            // The session's own entry is passed on, not the local tube, which was given no label
            // here.
            table.AddTube(*library, session->recipe, session->tubes.back());
            ShowLot();
            // The new row is the last one. The test's own figures go along for the case that the
            // row could not be read at the point.
            ShowTube(table.Rows().back(), m.bias);
            lblProgress->setText(QStringLiteral("Kept as tube %1. Next: %2 (Space).")
                                     .arg(tube.intId)
                                     .arg(session->strNextLabel));
        }
    }
    ShowState();
    // The user tried to close during the measurement. The result has been dealt with by now, so a
    // tube that was measured is kept before the window goes.
    if (blnCloseAsked)
        close();
}

void LotSessionWindow::UndoLast()
{
    if (!session || blnMeasuring || session->tubes.empty())
        return;
    Library* library = OpenLibrary();
    if (!library)
        return;
    LotSessionTube taken;
    QString strError;
    // Removes the tube from library and session together and hands it back for the messages. On
    // failure the session file and the table are left alone.
    if (!UndoLastTube(*library, *session, taken, strError)) {
        Warn(QStringLiteral("The last tube was not undone: %1").arg(strError));
        return;
    }
    SaveSession();
    // The table's rows run parallel to session->tubes, so the last row has to go whenever the last
    // tube does.
    table.RemoveLast(session->recipe);
    ShowLot();
    lblResult->setText(QStringLiteral("Undone: %1").arg(taken.strLabel));
    lblProgress->setText(QStringLiteral("Tube %1 (%2) was removed from the library. Next: %3.")
                             .arg(taken.intId)
                             .arg(taken.strLabel, session->strNextLabel));
    ShowState();
}

void LotSessionWindow::EndSession()
{
    if (!session || blnMeasuring)
        return;
    // With the file gone the lot is not offered again; the library is not touched.
    QFile::remove(seams.strSessionPath);
    lblProgress->setText(QStringLiteral("The session of %1 tubes ended; they stay in the "
                                        "library (Tube Library, Sort into Pairs…).")
                             .arg(session->tubes.size()));
    // The next label becomes the first label of a following lot, so numbering carries on. This and
    // the message above read the session and so must come before the reset; the table keeps
    // showing the finished lot.
    txtFirstLabel->setText(session->strNextLabel);
    session.reset();
    ShowState();
}

// Writes one to four lines for the tube just measured. A row that was read shows its figures at
// the point, then the comparison and verdict if there are any; one that was not read shows the
// bias test's figures, if given, and the reason it cannot be matched.
void LotSessionWindow::ShowTube(const LotRow& row, const std::optional<LotBiasFigures>& bias)
{
    QStringList lines{row.strLabel};
    if (row.blnRead) {
        lines << QStringLiteral("Vg %1 V   gm %2 mA/V")
                     .arg(Number(row.parameters.dblVg, 2), Number(row.parameters.anode.dblGm, 2));
        // With 96.44 % and a difference of 35.2 mV the line reads "gm 96.4 % of the reference, Vg
        // +35 mV"; a missing difference goes in as NAN and comes out as a dash.
        if (row.against.dblGmPercent)
            lines << QStringLiteral("gm %1 % of the reference, Vg %2 mV")
                         .arg(Number(*row.against.dblGmPercent, 1),
                              Signed(row.dblDeltaVgMv.value_or(NAN), 0));
        if (!row.against.strVerdict.isEmpty())
            lines << QStringLiteral("%1, %2").arg(row.against.strVerdict,
                                                  row.blnWithinReference.value_or(false)
                                                      ? QStringLiteral("within tolerance")
                                                      : QStringLiteral("outside tolerance"));
    } else if (bias) {
        lines << QStringLiteral("Vg %1 V   gm %2 mA/V")
                     .arg(Number(bias->dblVg, 2), Number(bias->dblGm, 2));
        lines << QStringLiteral("not matched: %1").arg(row.strWhy);
    } else {
        lines << QStringLiteral("not matched: %1").arg(row.strWhy);
    }
    lblResult->setText(lines.join(QLatin1Char('\n')));
}

// Rebuilds the whole table each time, because one tube more or less can change the groups of tubes
// above it.
void LotSessionWindow::ShowLot()
{
    const std::vector<LotRow>& rows = table.Rows();
    tblLot->setRowCount(static_cast<int>(rows.size()));
    const LotGrouping& g = table.Grouping();
    const QString strSize = session && session->recipe.group == GroupSize::Quads
                                ? QStringLiteral("quad")
                                : QStringLiteral("pair");
    for (size_t i = 0; i < rows.size(); ++i) {
        const LotRow& r = rows[i];
        // One text per column, in the order of the Column enum. Groups count from 0 inside and
        // from 1 on screen, and a negative number means no group. A row that was not read gives
        // its reason in the verdict column.
        const QString cells[Cols] = {
            r.strLabel,
            QString::number(r.intId),
            r.blnRead ? Number(r.parameters.dblVg, 2) : QStringLiteral("–"),
            r.blnRead ? Number(r.parameters.anode.dblGm, 2) : QStringLiteral("–"),
            r.against.dblGmPercent ? Number(*r.against.dblGmPercent, 1) : QStringLiteral("–"),
            r.dblDeltaVgMv ? Signed(*r.dblDeltaVgMv, 0) : QStringLiteral("–"),
            r.blnRead ? r.against.strVerdict : r.strWhy,
            r.intGroup >= 0 ? QStringLiteral("%1 %2").arg(strSize).arg(r.intGroup + 1) : QString(),
        };
        for (int c = 0; c < Cols; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Steps of 67 degrees keep neighbouring groups apart in hue: groups 0, 1 and 2 get 0,
            // 67 and 134, and group 6 wraps from 402 to 42. The low saturation keeps the text
            // readable.
            if (r.intGroup >= 0)
                item->setBackground(QColor::fromHsv((r.intGroup * 67) % 360, 40, 255));
            tblLot->setItem(static_cast<int>(i), c, item);
        }
    }
    tblLot->resizeColumnsToContents();
    // Keeps the newest tube in view; an empty table has no last item to scroll to.
    if (!rows.empty())
        tblLot->scrollToItem(tblLot->item(static_cast<int>(rows.size()) - 1, 0));

    QStringList strGroups;
    for (const TubeGroup& group : g.groups)
        strGroups << Members(rows, group);
    QStringList strUnmatched;
    for (int i : g.intUnmatched)
        strUnmatched << rows[static_cast<size_t>(i)].strLabel;
    QString strText;
    if (!rows.empty()) {
        // Gives, for instance, "Pairs: A-001 + A-004, A-002 + A-003. Unmatched: A-005." With no
        // rows the text stays empty, which clears the line after the last tube is undone.
        strText = QStringLiteral("%1s: %2.")
                      .arg(strSize == QLatin1String("quad") ? QStringLiteral("Quad")
                                                            : QStringLiteral("Pair"),
                           strGroups.isEmpty() ? QStringLiteral("none within the tolerances")
                                               : strGroups.join(QStringLiteral(", ")));
        if (!strUnmatched.isEmpty())
            strText += QStringLiteral(" Unmatched: %1.").arg(strUnmatched.join(", "));
    }
    lblGrouping->setText(strText);
}

// Derives all enabled states from session and blnMeasuring, so it must be called after either
// changes. While measuring, Stop is the one button of the session left enabled.
void LotSessionWindow::ShowState()
{
    const bool blnSession = session.has_value();
    frmRecipe->setEnabled(!blnSession && !blnMeasuring);
    cmdMeasure->setEnabled(blnSession && !blnMeasuring);
    actMeasure->setEnabled(blnSession && !blnMeasuring);
    cmdStop->setEnabled(blnMeasuring);
    const bool blnUndo = blnSession && !blnMeasuring && !session->tubes.empty();
    cmdUndo->setEnabled(blnUndo);
    actUndo->setEnabled(blnUndo);
    // The button names the tube it would remove; blnUndo guarantees that there is a last one to
    // name.
    cmdUndo->setText(blnUndo ? QStringLiteral("Undo %1").arg(session->tubes.back().strLabel)
                             : QStringLiteral("Undo Last Tube"));
    cmdEnd->setEnabled(blnSession && !blnMeasuring);
    setWindowTitle(blnSession ? QStringLiteral("Lot Session: %1, %2 tubes")
                                    .arg(session->recipe.strType)
                                    .arg(session->tubes.size())
                              : QStringLiteral("Lot Session"));
}

void LotSessionWindow::closeEvent(QCloseEvent* event)
{
    // A measurement in progress stops first, and the window closes once it has.
    if (blnMeasuring) {
        // Both ways of stopping are used, as for the Stop button. The event is refused for now,
        // and MeasureEnded calls close() again when it finds blnCloseAsked set.
        blnStopAsked = true;
        blnCloseAsked = true;
        if (seams.abortRun)
            seams.abortRun();
        event->ignore();
        return;
    }
    // Closing may just hide the window; were the flag left set, a window shown again would close
    // itself after its next measurement. An open session is not ended here, and its file stays.
    blnCloseAsked = false;
    QWidget::closeEvent(event);
}
