#include "StoredCurves.h"

void cmdStore_Click(AppState& st)
{
    st.tables.dblMatrixStored = st.tables.dblMatrix;
}

void cmdRecall_Click(AppState& st, Ui& ui)
{
    st.tables.blnRecall = !st.tables.blnRecall;
    ui.SetText(Ctl::cmdRecall,
               st.tables.blnRecall ? QStringLiteral("Dismiss") : QStringLiteral("Recall"));
    ui.DrawPicture();
}
