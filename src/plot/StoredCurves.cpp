#include "StoredCurves.h"

void cmdStore_Click(TableState& tables)
{
    tables.dblMatrixStored = tables.dblMatrix;
}

void cmdRecall_Click(TableState& tables, MainView& view)
{
    tables.blnRecall = !tables.blnRecall;
    view.SetText(Ctl::cmdRecall,
                 tables.blnRecall ? QStringLiteral("Dismiss") : QStringLiteral("Recall"));
    view.RedrawPlot();
}
