#include "LibraryWindow.h"

#include "Library.h"
#include "LibraryKeep.h"
#include "LibraryLocation.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QTableView>
#include <algorithm>

LibraryWindow::LibraryWindow(LibrarySession& s, std::function<void(const QString&)> w,
                             AppSettings* settings, QWidget* parent)
    : QWidget(parent, Qt::Window), session(s), warn(std::move(w)),
      placement(settings, QStringLiteral("library"))
{
    setWindowTitle(QStringLiteral("Tube Library"));
    setObjectName(QStringLiteral("frmLibrary"));
    auto* layout = new QVBoxLayout(this);

    auto* filters = new QHBoxLayout;
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboLibType"));
    cboType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* lblType = new QLabel(QStringLiteral("&Type:"), this);
    lblType->setBuddy(cboType);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtLibFind"));
    txtFind->setPlaceholderText(QStringLiteral("type, label or note"));
    txtFind->setClearButtonEnabled(true);
    auto* lblFind = new QLabel(QStringLiteral("&Find:"), this);
    lblFind->setBuddy(txtFind);
    filters->addWidget(lblType);
    filters->addWidget(cboType);
    filters->addSpacing(12);
    filters->addWidget(lblFind);
    filters->addWidget(txtFind, 1);
    layout->addLayout(filters);

    model = new LibraryTableModel(this);
    tblLibrary = new QTableView(this);
    tblLibrary->setObjectName(QStringLiteral("tblLibrary"));
    tblLibrary->setModel(model);
    tblLibrary->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblLibrary->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblLibrary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblLibrary->setWordWrap(false);
    tblLibrary->verticalHeader()->hide();
    // Rows of one height and columns of fixed widths: filling the table measures no text.
    tblLibrary->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblLibrary->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    tblLibrary->horizontalHeader()->setStretchLastSection(true);
    const int intChar = fontMetrics().averageCharWidth();
    tblLibrary->setColumnWidth(LibraryTableModel::ColType, 10 * intChar);
    tblLibrary->setColumnWidth(LibraryTableModel::ColLabel, 14 * intChar);
    tblLibrary->setColumnWidth(LibraryTableModel::ColMeasured, 18 * intChar);
    tblLibrary->setColumnWidth(LibraryTableModel::ColPoints, 7 * intChar);
    layout->addWidget(tblLibrary, 1);

    commands = new QHBoxLayout;
    auto* cmdOpen = new QPushButton(QStringLiteral("&Open"), this);
    cmdOpen->setObjectName(QStringLiteral("cmdLibOpen"));
    auto* cmdRemove = new QPushButton(QStringLiteral("&Remove\u2026"), this);
    cmdRemove->setObjectName(QStringLiteral("cmdLibRemove"));
    auto* cmdRefresh = new QPushButton(QStringLiteral("Re&fresh"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdLibRefresh"));
    auto* cmdLocation = new QPushButton(QStringLiteral("&Location\u2026"), this);
    cmdLocation->setObjectName(QStringLiteral("cmdLibLocation"));
    commands->addWidget(cmdOpen);
    commands->addWidget(cmdRemove);
    commands->addWidget(cmdRefresh);
    commands->addStretch(1);
    commands->addWidget(cmdLocation);
    layout->addLayout(commands);
    lblLocation = new QLabel(this);
    lblLocation->setObjectName(QStringLiteral("lblLibLocation"));
    lblLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblLocation);

    const auto selected = [this, cmdOpen, cmdRemove] {
        const bool blnAny = !SelectedIds().empty();
        cmdOpen->setEnabled(blnAny);
        cmdRemove->setEnabled(blnAny);
        emit selectionChanged();
    };
    connect(tblLibrary->selectionModel(), &QItemSelectionModel::selectionChanged, this, selected);
    connect(model, &QAbstractItemModel::modelReset, this, selected);
    connect(cmdOpen, &QPushButton::clicked, this, &LibraryWindow::OpenCurrent);
    connect(cmdRemove, &QPushButton::clicked, this, &LibraryWindow::RemoveSelected);
    connect(cmdRefresh, &QPushButton::clicked, this, &LibraryWindow::Refresh);
    connect(cmdLocation, &QPushButton::clicked, this, &LibraryWindow::ChangeLocation);
    connect(tblLibrary, &QAbstractItemView::activated, this, &LibraryWindow::OpenCurrent);
    connect(cboType, &QComboBox::currentIndexChanged, this, &LibraryWindow::ApplyFilter);
    connect(txtFind, &QLineEdit::textChanged, this, &LibraryWindow::ApplyFilter);
    selected();
    resize(70 * intChar, 30 * fontMetrics().height());
}

void LibraryWindow::Refresh()
{
    QString strError;
    std::vector<KeptSummary> tubes;
    Library* library = session.Get(strError);
    QString strShown = session.Shown();
    if (!session.OverriddenBy().isEmpty())
        strShown += QStringLiteral(" (from %1)").arg(session.OverriddenBy());
    lblLocation->setText(QStringLiteral("Library: %1").arg(strShown));
    if (!library || !library->List({}, tubes, strError)) {
        model->SetTubes({});
        FillTypes();
        warn(QStringLiteral("The tube library cannot be read: %1").arg(strError));
        return;
    }
    model->SetTubes(std::move(tubes));
    FillTypes();
}

void LibraryWindow::FillTypes()
{
    const QString strCurrent = cboType->currentIndex() > 0 ? cboType->currentText() : QString();
    QStringList types;
    QSet<QString> seen;
    for (const KeptSummary& t : model->AllTubes())
        if (!seen.contains(t.strType.toCaseFolded())) {
            seen.insert(t.strType.toCaseFolded());
            types << t.strType;
        }
    types.sort(Qt::CaseInsensitive);
    {
        const QSignalBlocker quiet(cboType);
        cboType->clear();
        cboType->addItem(QStringLiteral("All types"));
        cboType->addItems(types);
        const int intAt = strCurrent.isEmpty() ? 0 : cboType->findText(strCurrent);
        cboType->setCurrentIndex(std::max(intAt, 0));
    }
    ApplyFilter();
}

void LibraryWindow::ApplyFilter()
{
    ListFilter filter;
    if (cboType->currentIndex() > 0)
        filter.strType = cboType->currentText();
    filter.strText = txtFind->text();
    model->SetFilter(filter);
}

void LibraryWindow::SetTypeFilter(const QString& strType)
{
    const int intAt = strType.isEmpty() ? 0 : cboType->findText(strType, Qt::MatchFixedString);
    cboType->setCurrentIndex(std::max(intAt, 0));
}

void LibraryWindow::SetTextFilter(const QString& strText)
{
    txtFind->setText(strText);
}

std::vector<qint64> LibraryWindow::SelectedIds() const
{
    std::vector<qint64> ids;
    for (const KeptSummary& t : SelectedTubes())
        ids.push_back(t.intId);
    return ids;
}

std::vector<KeptSummary> LibraryWindow::SelectedTubes() const
{
    QModelIndexList rows = tblLibrary->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<KeptSummary> tubes;
    for (const QModelIndex& i : rows)
        tubes.push_back(model->Tube(i.row()));
    return tubes;
}

void LibraryWindow::OpenCurrent()
{
    const QModelIndex current = tblLibrary->currentIndex();
    if (current.isValid())
        emit openRequested(model->Tube(current.row()).intId);
}

void LibraryWindow::RemoveSelected()
{
    const std::vector<KeptSummary> tubes = SelectedTubes();
    if (tubes.empty())
        return;
    const QString strWhich =
        tubes.size() == 1
            ? QStringLiteral("the %1 %2").arg(tubes[0].strType, tubes[0].strLabel).simplified()
            : QStringLiteral("these %1 tubes").arg(tubes.size());
    if (!AskRemove(QStringLiteral("Remove %1 from the library? Their measurements are lost.")
                       .arg(strWhich)))
        return;
    QString strError;
    Library* library = session.Get(strError);
    for (const KeptSummary& t : tubes)
        if (!library || !library->Remove(t.intId, strError)) {
            warn(QStringLiteral("The tube could not be removed: %1").arg(strError));
            break;
        }
    Refresh();
}

void LibraryWindow::ChangeLocation()
{
    QString strSetting = session.Setting();
    if (!AskLocation(strSetting))
        return;
    LibraryLocation location;
    QString strError;
    if (!strSetting.isEmpty() && !ParseLibraryLocation(strSetting, location, strError)) {
        warn(QStringLiteral("The library's location is not kept: %1").arg(strError));
        return;
    }
    // A password in the settings file would be kept in the clear: libpq's password file
    // (~/.pgpass) or PGPASSWORD holds it instead.
    if (!strSetting.isEmpty() && !location.strPassword.isEmpty()) {
        warn(QStringLiteral("The library's location is not kept: the settings would hold its "
                            "password in the clear. Give the location without the password "
                            "(%1) and put the password in ~/.pgpass.")
                 .arg(MaskedLocation(strSetting)
                          .replace(QLatin1String(":***@"), QLatin1String("@"))));
        return;
    }
    session.SetSetting(strSetting);
    emit locationChosen(session.Setting());
    Refresh();
}

bool LibraryWindow::AskRemove(const QString& strQuestion)
{
    return QMessageBox::question(this, QStringLiteral("Tube Library"), strQuestion,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool LibraryWindow::AskLocation(QString& strSetting)
{
    bool blnOk = false;
    QString strNote;
    if (!session.OverriddenBy().isEmpty())
        strNote =
            QStringLiteral("\n%1 decides the library of this start.").arg(session.OverriddenBy());
    const QString strChosen = QInputDialog::getText(
        this, QStringLiteral("Library Location"),
        QStringLiteral("A file, or postgresql://user[:password]@host[:port]/dbname; empty for "
                       "the default file.%1")
            .arg(strNote),
        QLineEdit::Normal, strSetting, &blnOk);
    if (blnOk)
        strSetting = strChosen.trimmed();
    return blnOk;
}

LibraryWindow::~LibraryWindow()
{
    if (isVisible())
        placement.Keep(this);
}

void LibraryWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        placement.Place(this);
    QWidget::showEvent(event);
}

void LibraryWindow::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        placement.Keep(this);
    QWidget::hideEvent(event);
}
