#include "PortsDialog.h"

#include "CommandLine.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSerialPortInfo>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

QString StableNameFolder()
{
    return QStringLiteral("/dev/serial/by-id");
}

QString StableNameOf(const QString& strDevice, const QString& strFolder)
{
    const QString strTarget = QFileInfo(strDevice).canonicalFilePath();
    if (strTarget.isEmpty())
        return {};
    const QDir dir(strFolder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::System, QDir::Name);
    for (const QFileInfo& fi : entries)
        if (fi.isSymLink() && fi.canonicalFilePath() == strTarget)
            return fi.absoluteFilePath();
    return {};
}

QList<SerialAdapter> FindAdapters(const QString& strFolder)
{
    QList<SerialAdapter> adapters;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialAdapter a;
        a.strDevice = info.systemLocation();
        a.strStableName = StableNameOf(a.strDevice, strFolder);
        a.strDescription = info.description();
        a.strManufacturer = info.manufacturer();
        a.strSerialNumber = info.serialNumber();
        adapters << a;
    }
    return adapters;
}

void ShowPortTooltips(QComboBox* cboComNumber, const ComDevices& strDevices)
{
    QStringList strTips;
    for (int n = 0; n < 4 && n < cboComNumber->count(); ++n) {
        const QString strTip = QStringLiteral("COM%1 \u2192 %2").arg(n + 1).arg(strDevices[n]);
        cboComNumber->setItemData(n, strTip, Qt::ToolTipRole);
        strTips << strTip;
    }
    cboComNumber->setToolTip(strTips.join(QLatin1Char('\n')));
}

QMenu* ShowPortMenu(QWidget* cboComNumber, QPoint ptLocal, QAction* serialPorts)
{
    auto* menu = new QMenu(cboComNumber);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(serialPorts);
    menu->popup(cboComNumber->mapToGlobal(ptLocal));
    return menu;
}

PortsDialog::PortsDialog(const ComDevices& strDevices, const QList<SerialAdapter>& adapters,
                         const QString& strNote, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Serial Ports"));
    auto* layout = new QVBoxLayout(this);
    auto* lblIntro = new QLabel(
        QStringLiteral("The device that each entry of the port list opens. Choose an adapter "
                       "or type the path of a device; an empty entry means %1 for COM1, %2 for "
                       "COM2 and so on.")
            .arg(DefaultDevice(1), DefaultDevice(2)),
        this);
    lblIntro->setWordWrap(true);
    layout->addWidget(lblIntro);

    auto* form = new QFormLayout;
    for (int n = 0; n < 4; ++n) {
        auto* cbo = new QComboBox(this);
        cbo->setObjectName(QStringLiteral("cboDevice%1").arg(n + 1));
        cbo->setEditable(true);
        cbo->setInsertPolicy(QComboBox::NoInsert);
        cbo->setMinimumContentsLength(40);
        for (const SerialAdapter& a : adapters) {
            const QString strName = a.strStableName.isEmpty() ? a.strDevice : a.strStableName;
            cbo->addItem(strName);
            QString strTip = a.strDevice;
            for (const QString& s : {a.strDescription, a.strManufacturer, a.strSerialNumber})
                if (!s.isEmpty())
                    strTip += QStringLiteral(", ") + s;
            cbo->setItemData(cbo->count() - 1, strTip, Qt::ToolTipRole);
        }
        cbo->setCurrentIndex(-1);
        cbo->setEditText(strDevices[n]);
        cboDevices[n] = cbo;
        auto* lbl = new QLabel(QStringLiteral("COM&%1").arg(n + 1), this);
        lbl->setBuddy(cbo);
        form->addRow(lbl, cbo);
    }
    layout->addLayout(form);

    layout->addWidget(new QLabel(adapters.isEmpty() ? QStringLiteral("No serial adapter found.")
                                                    : QStringLiteral("Adapters found:"),
                                 this));
    tblAdapters = new QTableWidget(static_cast<int>(adapters.size()), 5, this);
    tblAdapters->setHorizontalHeaderLabels(
        {QStringLiteral("Device"), QStringLiteral("Stable name"), QStringLiteral("Description"),
         QStringLiteral("Manufacturer"), QStringLiteral("Serial number")});
    tblAdapters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblAdapters->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblAdapters->verticalHeader()->hide();
    for (int r = 0; r < adapters.size(); ++r) {
        const SerialAdapter& a = adapters[r];
        const QString strStable = QFileInfo(a.strStableName).fileName();
        const QStringList cells = {a.strDevice, strStable, a.strDescription, a.strManufacturer,
                                   a.strSerialNumber};
        for (int c = 0; c < cells.size(); ++c)
            tblAdapters->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    tblAdapters->resizeColumnsToContents();
    tblAdapters->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for every column and high enough for a few rows, as far as a screen allows.
    int intWidth = 2 * tblAdapters->frameWidth();
    for (int c = 0; c < tblAdapters->columnCount(); ++c)
        intWidth += tblAdapters->columnWidth(c);
    int intHeight =
        2 * tblAdapters->frameWidth() + tblAdapters->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < std::min(tblAdapters->rowCount(), 6); ++r)
        intHeight += tblAdapters->rowHeight(r);
    tblAdapters->setMinimumWidth(std::min(intWidth, 900));
    tblAdapters->setMinimumHeight(intHeight);
    tblAdapters->setVisible(!adapters.isEmpty());
    layout->addWidget(tblAdapters);

    if (!strNote.isEmpty()) {
        auto* lblNote = new QLabel(strNote, this);
        lblNote->setWordWrap(true);
        layout->addWidget(lblNote);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ComDevices PortsDialog::Devices() const
{
    ComDevices strDevices;
    for (int n = 0; n < 4; ++n) {
        const QString strTyped = cboDevices[n]->currentText().trimmed();
        strDevices[n] = strTyped.isEmpty() ? DefaultDevice(n + 1) : strTyped;
    }
    return strDevices;
}
