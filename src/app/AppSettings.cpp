#include "AppSettings.h"

#include "CommandLine.h"
#include "FileIo.h"
#include "LibraryLocation.h"
#include "ProtectionFields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace
{
QString PortKey(int n)
{
    return QStringLiteral("ports/COM%1").arg(n + 1);
}

QString FolderKey(AppSettings::Folder folder)
{
    switch (folder) {
    case AppSettings::Folder::SaveData:
        return QStringLiteral("folders/saveData");
    case AppSettings::Folder::SavePlot:
        return QStringLiteral("folders/savePlot");
    case AppSettings::Folder::OpenData:
        break;
    }
    return QStringLiteral("folders/openData");
}
} // namespace

QString DefaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/%1/%2.conf")
               .arg(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

AppSettings::AppSettings() : AppSettings(DefaultSettingsFile()) {}

AppSettings::AppSettings(const QString& strFile) : strFile(strFile)
{
    // QSettings reads the file as it is made, blocking on a FIFO and reading a device without
    // end, and would later rename its own file over whatever is there.
    const QString strWhy = UnusableFileReason(strFile);
    if (strWhy.isEmpty())
        settings = std::make_unique<QSettings>(strFile, QSettings::NativeFormat);
    else
        strKeepProblem = QStringLiteral("The settings file %1 cannot be used (%2): settings are "
                                        "kept only until the program ends.")
                             .arg(QDir::toNativeSeparators(strFile), strWhy);
}

AppSettings::~AppSettings() = default;

ComDevices AppSettings::PortDevices(const ComDevices& strDefaults) const
{
    ComDevices strDevices = strDefaults;
    for (int n = 0; n < 4; ++n) {
        const QString strKept = Value(PortKey(n)).toString().trimmed();
        if (!strKept.isEmpty())
            strDevices[n] = strKept;
    }
    return strDevices;
}

void AppSettings::SetPortDevices(const ComDevices& strDevices)
{
    for (int n = 0; n < 4; ++n) {
        const QString strDevice = strDevices[n].trimmed();
        if (strDevice.isEmpty())
            Remove(PortKey(n));
        else
            SetValue(PortKey(n), strDevice);
    }
}

void AppSettings::KeepChangedPorts(const ComDevices& strBefore, const ComDevices& strAfter)
{
    ComDevices strKept = PortDevices({});
    for (int n = 0; n < 4; ++n)
        if (strAfter[n] != strBefore[n])
            strKept[n] = strAfter[n] == DefaultDevice(n + 1) ? QString() : strAfter[n];
    SetPortDevices(strKept);
    Sync();
}

QString AppSettings::FolderOf(Folder folder, const QString& strFallback) const
{
    const QString strKept = Value(FolderKey(folder)).toString();
    if (strKept.isEmpty() || !QFileInfo(strKept).isDir())
        return strFallback;
    return strKept;
}

void AppSettings::SetFolderFrom(Folder folder, const QString& strPath)
{
    if (strPath.isEmpty())
        return;
    SetValue(FolderKey(folder), QFileInfo(strPath).absolutePath());
}

namespace
{
const ProtectionField ProtectionNumbers[] = {ProtectionField::PaMax, ProtectionField::Pg2Max,
                                             ProtectionField::IaMax, ProtectionField::SoftStart,
                                             ProtectionField::WarmUp};

QString ProtectionKey(ProtectionField field)
{
    switch (field) {
    case ProtectionField::PaMax:
        return QStringLiteral("protection/paMax");
    case ProtectionField::IaMax:
        return QStringLiteral("protection/iaMax");
    case ProtectionField::Pg2Max:
        return QStringLiteral("protection/pg2Max");
    case ProtectionField::SoftStart:
        return QStringLiteral("protection/softStart");
    case ProtectionField::WarmUp:
        break;
    }
    return QStringLiteral("protection/warmUp");
}
const QString AutoRangeKey = QStringLiteral("protection/autoRange");
const QString SafeIdleKey = QStringLiteral("protection/safeIdle");
} // namespace

ProtectionState AppSettings::Protection() const
{
    ProtectionState protection;
    for (ProtectionField field : ProtectionNumbers) {
        bool blnOk = false;
        const double dblValue = Value(ProtectionKey(field)).toDouble(&blnOk);
        if (blnOk && ProtectionValueAllowed(field, dblValue))
            SetProtectionValue(protection, field, dblValue);
    }
    const QVariant autoRange = Value(AutoRangeKey);
    if (autoRange.isValid())
        protection.blnAutoRange = autoRange.toBool();
    const QVariant safeIdle = Value(SafeIdleKey);
    if (safeIdle.isValid())
        protection.blnSafeIdle = safeIdle.toBool();
    return protection;
}

void AppSettings::KeepChangedProtection(const ProtectionState& before, const ProtectionState& after)
{
    for (ProtectionField field : ProtectionNumbers)
        if (ProtectionValue(after, field) != ProtectionValue(before, field))
            SetValue(ProtectionKey(field), ProtectionValue(after, field));
    if (after.blnAutoRange != before.blnAutoRange)
        SetValue(AutoRangeKey, after.blnAutoRange);
    if (after.blnSafeIdle != before.blnSafeIdle)
        SetValue(SafeIdleKey, after.blnSafeIdle);
    Sync();
}

std::optional<QPoint> AppSettings::WindowPosition() const
{
    const QVariant v = Value(QStringLiteral("window/position"));
    if (!v.isValid() || !v.canConvert<QPoint>())
        return std::nullopt;
    return v.toPoint();
}

void AppSettings::SetWindowPosition(QPoint ptTopLeft)
{
    SetValue(QStringLiteral("window/position"), ptTopLeft);
}

QByteArray AppSettings::CurvesGeometry() const
{
    return ToolGeometry(QStringLiteral("curves"));
}

void AppSettings::SetCurvesGeometry(const QByteArray& bytes)
{
    SetToolGeometry(QStringLiteral("curves"), bytes);
}

QByteArray AppSettings::ToolGeometry(const QString& strWindow) const
{
    return Value(strWindow + QStringLiteral("/geometry")).toByteArray();
}

void AppSettings::SetToolGeometry(const QString& strWindow, const QByteArray& bytes)
{
    SetValue(strWindow + QStringLiteral("/geometry"), bytes);
}

QSize AppSettings::FileDialogSize() const
{
    return Value(QStringLiteral("fileDialog/size")).toSize();
}

QByteArray AppSettings::FileDialogState() const
{
    return Value(QStringLiteral("fileDialog/state")).toByteArray();
}

void AppSettings::SetFileDialog(QSize size, const QByteArray& state)
{
    SetValue(QStringLiteral("fileDialog/size"), size);
    SetValue(QStringLiteral("fileDialog/state"), state);
}

QString AppSettings::LibraryLocation() const
{
    return Value(QLatin1String(strLibrarySettingKey)).toString();
}

void AppSettings::SetLibraryLocation(const QString& strLocation)
{
    if (strLocation.isEmpty())
        Remove(QLatin1String(strLibrarySettingKey));
    else
        SetValue(QLatin1String(strLibrarySettingKey), strLocation);
}

QString AppSettings::KeepType() const
{
    return Value(QStringLiteral("library/type")).toString();
}

QString AppSettings::KeepLabel() const
{
    return Value(QStringLiteral("library/label")).toString();
}

void AppSettings::SetKeep(const QString& strType, const QString& strLabel)
{
    SetValue(QStringLiteral("library/type"), strType);
    SetValue(QStringLiteral("library/label"), strLabel);
    Remove(QStringLiteral("library/keepEveryRun")); // kept by earlier versions; never read
}

bool AppSettings::Sync()
{
    if (!settings)
        return false;
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return true;
    if (strKeepProblem.isEmpty())
        strKeepProblem = QStringLiteral("The settings file %1 cannot be written: settings are "
                                        "kept only until the program ends.")
                             .arg(QDir::toNativeSeparators(strFile));
    return false;
}

QString AppSettings::TakeKeepProblem()
{
    if (blnProblemSaid || strKeepProblem.isEmpty())
        return {};
    blnProblemSaid = true;
    return strKeepProblem;
}

QVariant AppSettings::Value(const QString& strKey) const
{
    return settings ? settings->value(strKey) : mapUnkept.value(strKey);
}

void AppSettings::SetValue(const QString& strKey, const QVariant& value)
{
    if (settings)
        settings->setValue(strKey, value);
    else
        mapUnkept.insert(strKey, value);
}

void AppSettings::Remove(const QString& strKey)
{
    if (settings)
        settings->remove(strKey);
    else
        mapUnkept.remove(strKey);
}

ComDevices StartDevices(const AppSettings& settings, const CommandLineOptions& cmd)
{
    ComDevices strDefaults;
    for (int n = 0; n < 4; ++n)
        strDefaults[n] = DefaultDevice(n + 1);
    ComDevices strDevices = settings.PortDevices(strDefaults);
    for (int n = 0; n < 4; ++n)
        if (cmd.blnPortGiven[n])
            strDevices[n] = cmd.strDevices[n];
    return strDevices;
}

ProtectionState StartProtection(const AppSettings& settings, const CommandLineOptions& cmd)
{
    ProtectionState protection = settings.Protection();
    if (cmd.dblPaMax)
        protection.dblPaMax = *cmd.dblPaMax;
    if (cmd.dblIaMax)
        protection.dblIaMax = *cmd.dblIaMax;
    if (cmd.dblPg2Max)
        protection.dblPg2Max = *cmd.dblPg2Max;
    if (cmd.dblSoftStart)
        protection.dblSoftStart = *cmd.dblSoftStart;
    if (cmd.dblWarmUp)
        protection.dblWarmUp = *cmd.dblWarmUp;
    if (cmd.blnAutoRange)
        protection.blnAutoRange = true;
    if (cmd.blnNoSafeIdle)
        protection.blnSafeIdle = false;
    return protection;
}
