#include "StoredCurves.h"

void cmdStore_Click(TableState& tables)
{
    tables.dblMatrixStored = tables.dblMatrix;
}

void cmdRecall_Click(TableState& tables, Ui& ui)
{
    tables.blnRecall = !tables.blnRecall;
    ui.SetText(Ctl::cmdRecall,
               tables.blnRecall ? QStringLiteral("Dismiss") : QStringLiteral("Recall"));
    ui.DrawPicture();
}
