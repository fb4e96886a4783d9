/*
 * Moves one point between the measuring table and the panel. ComposeMeasString turns a row into a
 * command and its labels, and after the exchange DeComposeString decodes the answer, shows it and
 * stores the currents and their sense in the row. Both should get the same row index for one
 * point, or the currents land beside the wrong set-points.
 */
#include "PointPanel.h"

#include "CommandString.h"
#include "Decimals.h"
#include "NumberText.h"
#include "ResultString.h"

void RepaintSetPointBlock(MainView& view)
{
    for (Ctl ctl : {Ctl::lblValueVa, Ctl::lblValueVs, Ctl::lblValueVg, Ctl::lblValueVf,
                    Ctl::lblIntegerVa, Ctl::lblIntegerVs, Ctl::lblIntegerVg, Ctl::lblIntegerVf,
                    Ctl::lblStringVa, Ctl::lblStringVs, Ctl::lblStringVg, Ctl::lblStringVf})
        view.RepaintNow(ctl);
}

void ShowSetPoints(MainView& view, const PanelSetPoints& setPoints)
{
    // The rows follow the order of PanelSetPoints and the columns that of value, integer and
    // hexadecimal text. Reordering either side alone would put texts under the wrong names.
    const std::array<std::array<Ctl, 3>, 4> labels{{
        {Ctl::lblValueVa, Ctl::lblIntegerVa, Ctl::lblStringVa},
        {Ctl::lblValueVs, Ctl::lblIntegerVs, Ctl::lblStringVs},
        {Ctl::lblValueVg, Ctl::lblIntegerVg, Ctl::lblStringVg},
        {Ctl::lblValueVf, Ctl::lblIntegerVf, Ctl::lblStringVf},
    }};
    for (size_t k = 0; k < labels.size(); ++k) {
        view.SetText(labels[k][0], setPoints[k].strValue);
        view.SetText(labels[k][1], setPoints[k].strInteger);
        view.SetText(labels[k][2], setPoints[k].strHex);
    }
}

void ShowResult(MainView& view, const ResultReading& r)
{
    view.SetText(Ctl::lblStat, r.strStatus);
    for (int k = 1; k <= ResultReading::Fields; ++k) {
        // Labels count from 1, the arrays of the reading from 0.
        const size_t n = static_cast<size_t>(k - 1);
        view.SetText(LblStr(k), r.strFields[n]);
        view.SetText(LblInt(k), IntText(static_cast<long long>(r.dblCodes[n])));
        // From field 5 on, values are shown to one place. The first four get three places in the
        // loop below.
        if (k >= 5)
            view.SetText(LblVal(k), NumberText(Decimals(r.dblVolts[n], 1)));
    }
    for (int k = 1; k <= 4; ++k)
        view.SetText(LblVal(k), NumberText(Decimals(r.dblVolts[static_cast<size_t>(k - 1)], 3)));
}

void ComposeMeasString(const AppState& st, MainView& view, int i, QString& strCommandString,
                       const QString& strCommand)
{
    // An index outside the table, on either side, is moved to the last row, so a bad index asks
    // for 0 V rather than reading beyond the table.
    if (i < 0 || i >= MeasMatrix::Rows)
        i = MeasMatrix::Rows - 1; // the end row: all set-points 0
    const MeasMatrix& m = st.tables.dblMatrix;
    const CommandFrame frame = ComposeCommand(strCommand, m(i, ColVa), m(i, ColVs), m(i, ColVg),
                                              m(i, ColVf), st.run.blnRangeRelais);
    ShowSetPoints(view, PointPanelTexts(frame));
    // The block is painted as one with the command's first character (SndString), so that no
    // repaint waits before it goes out.
    strCommandString = frame.strText;
}

void DeComposeString(const MeasOptions& meas, TableState& tables, MainView& view, int i,
                     const QString& strResultString)
{
    // The range boxes must still stand as they did when the point was measured, since the currents
    // are scaled by them.
    const ResultReading r = DecodeResult(strResultString, meas.blnIaHigh, meas.blnIsHigh);
    ShowResult(view, r);
    // The table keeps the decoded values as they are; the sense says what they are worth.
    if (i >= 0 && i < MeasMatrix::Rows) {
        // Unlike in ComposeMeasString, an index outside the table is not moved to the end row: the
        // result is shown but not stored, so the end row stays as it is.
        tables.dblMatrix(i, ColIa) = r.dblIa;
        tables.dblMatrix(i, ColIs) = r.dblIs;
        tables.rowSense[static_cast<size_t>(i)] = r.sense;
    }
}
