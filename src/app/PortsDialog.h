#pragma once

#include "ComDevices.h"
#include <QDialog>
#include <QList>
#include <QString>
#include <array>

class QAction;
class QComboBox;
class QMenu;
class QTableWidget;

// A serial adapter the system reports, as offered in "Serial Ports…".
struct SerialAdapter {
    QString strDevice;       // e.g. /dev/ttyUSB0
    QString strStableName;   // its name in /dev/serial/by-id/, which survives re-plugging; or empty
    QString strDescription;  // e.g. "FT232R USB UART"
    QString strManufacturer; // e.g. "FTDI"
    QString strSerialNumber;
};

// The folder of stable adapter names that udev keeps on Linux.
QString StableNameFolder();

// The entry of strFolder that is a link to strDevice (links followed to the end), or empty.
QString StableNameOf(const QString& strDevice, const QString& strFolder = StableNameFolder());

// The serial adapters QSerialPortInfo finds, each with its stable name where strFolder has one.
QList<SerialAdapter> FindAdapters(const QString& strFolder = StableNameFolder());

// The port list's tooltips: each entry "COMn → DEVICE", the whole list on the box.
void ShowPortTooltips(QComboBox* cboComNumber, const ComDevices& strDevices);

// The port list's context menu at ptLocal, with serialPorts, the window's "Serial Ports…"
// action (its key shown). It deletes itself when closed; returned for tests.
QMenu* ShowPortMenu(QWidget* cboComNumber, QPoint ptLocal, QAction* serialPorts);

// "Serial Ports…": one editable box per list entry COM1..COM4 offering the adapters found
// (by their stable name where there is one) or a typed path, above a table of the adapters with
// what the system says about them. An entry left empty stands for the system's default device.
class PortsDialog : public QDialog
{
    Q_OBJECT
public:
    // strDevices: the devices now behind COM1..COM4; strNote: an extra line, e.g. that a port
    // is open, shown when not empty.
    PortsDialog(const ComDevices& strDevices, const QList<SerialAdapter>& adapters,
                const QString& strNote, QWidget* parent = nullptr);

    // The devices chosen, one per entry; an emptied entry gives the default device.
    ComDevices Devices() const;
    QComboBox* DeviceBox(int intPort) const { return cboDevices[intPort]; }
    QTableWidget* AdapterTable() const { return tblAdapters; }

private:
    std::array<QComboBox*, 4> cboDevices{};
    QTableWidget* tblAdapters = nullptr;
};
