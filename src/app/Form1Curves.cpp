// The main window's part of the Curves window that reaches the tube library: "Show in Curves"
// in the Tube Library window puts the selected kept tubes into the Curves window, named by
// type and label.

#include "CurvesWindow.h"
#include "Form1.h"
#include "KeptFamily.h"
#include "Library.h"
#include "LibraryKeep.h"
#include "LibraryWindow.h"

#include <QBoxLayout>
#include <QPushButton>
#include <algorithm>

void Form1::AddShowInCurves()
{
    auto* cmdCurves = new QPushButton(QStringLiteral("Show in Curves"), libraryWindow);
    cmdCurves->setObjectName(QStringLiteral("cmdShowInCurves"));
    libraryWindow->Commands()->addWidget(cmdCurves);
    connect(cmdCurves, &QPushButton::clicked, this,
            [this] { ShowKeptInCurves(libraryWindow->SelectedIds()); });
}

void Form1::ShowKeptInCurves(const std::vector<qint64>& intIds)
{
    QString strError;
    Library* library = intIds.empty() ? nullptr : LibraryUse().Get(strError);
    if (!intIds.empty() && !library) {
        ShowWarning(QStringLiteral("The library could not be opened: %1").arg(strError));
        return;
    }
    QStringList strWarnings;
    for (qint64 intId : intIds) {
        KeptMeasurement item;
        if (!library->Fetch(intId, item, strError)) {
            strWarnings << strError;
            continue;
        }
        CurveFamily family;
        std::string strWhy;
        const QString strName =
            QStringLiteral("%1 %2").arg(item.strType, item.strLabel).simplified();
        if (!ReadKeptFamily(item, strName.toStdString(), family, strWhy)) {
            strWarnings << QStringLiteral("The tube %1 could not be read: %2")
                               .arg(strName, QString::fromStdString(strWhy));
            continue;
        }
        KeptFamily kept{QString::number(intId), item.strType, item.strLabel, std::move(family)};
        auto it = std::find_if(keptInCurves.begin(), keptInCurves.end(),
                               [&](const KeptFamily& k) { return k.strId == kept.strId; });
        if (it == keptInCurves.end())
            keptInCurves.push_back(std::move(kept));
        else
            *it = std::move(kept);
    }
    ShowCurves();
    curves->SourcesChanged();
    if (!strWarnings.isEmpty())
        ShowWarning(strWarnings.join(QLatin1Char('\n')));
}
