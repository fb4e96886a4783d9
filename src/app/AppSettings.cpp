#include "AppSettings.h"

#include "CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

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

AppSettings::AppSettings() : settings(std::make_unique<QSettings>()) {}

AppSettings::~AppSettings() = default;

std::array<QString, 4> AppSettings::PortDevices(const std::array<QString, 4>& strDefaults) const
{
    std::array<QString, 4> strDevices = strDefaults;
    for (int n = 0; n < 4; ++n) {
        const QString strKept = settings->value(PortKey(n)).toString().trimmed();
        if (!strKept.isEmpty())
            strDevices[n] = strKept;
    }
    return strDevices;
}

void AppSettings::SetPortDevices(const std::array<QString, 4>& strDevices)
{
    for (int n = 0; n < 4; ++n) {
        const QString strDevice = strDevices[n].trimmed();
        if (strDevice.isEmpty())
            settings->remove(PortKey(n));
        else
            settings->setValue(PortKey(n), strDevice);
    }
}

void AppSettings::KeepChangedPorts(const std::array<QString, 4>& strBefore,
                                   const std::array<QString, 4>& strAfter)
{
    std::array<QString, 4> strKept = PortDevices({});
    for (int n = 0; n < 4; ++n)
        if (strAfter[n] != strBefore[n])
            strKept[n] = strAfter[n] == DefaultDevice(n + 1) ? QString() : strAfter[n];
    SetPortDevices(strKept);
    Sync();
}

QString AppSettings::FolderOf(Folder folder, const QString& strFallback) const
{
    const QString strKept = settings->value(FolderKey(folder)).toString();
    if (strKept.isEmpty() || !QFileInfo(strKept).isDir())
        return strFallback;
    return strKept;
}

void AppSettings::SetFolderFrom(Folder folder, const QString& strPath)
{
    if (strPath.isEmpty())
        return;
    settings->setValue(FolderKey(folder), QFileInfo(strPath).absolutePath());
}

std::optional<QPoint> AppSettings::WindowPosition() const
{
    const QVariant v = settings->value(QStringLiteral("window/position"));
    if (!v.isValid() || !v.canConvert<QPoint>())
        return std::nullopt;
    return v.toPoint();
}

void AppSettings::SetWindowPosition(QPoint ptTopLeft)
{
    settings->setValue(QStringLiteral("window/position"), ptTopLeft);
}

QByteArray AppSettings::CurvesGeometry() const
{
    return settings->value(QStringLiteral("curves/geometry")).toByteArray();
}

void AppSettings::SetCurvesGeometry(const QByteArray& bytes)
{
    settings->setValue(QStringLiteral("curves/geometry"), bytes);
}

void AppSettings::Sync()
{
    settings->sync();
}

std::array<QString, 4> StartDevices(const AppSettings& settings, const CommandLineOptions& cmd)
{
    std::array<QString, 4> strDefaults;
    for (int n = 0; n < 4; ++n)
        strDefaults[n] = DefaultDevice(n + 1);
    std::array<QString, 4> strDevices = settings.PortDevices(strDefaults);
    for (int n = 0; n < 4; ++n)
        if (cmd.blnPortGiven[n])
            strDevices[n] = cmd.strDevices[n];
    return strDevices;
}
