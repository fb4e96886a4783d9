#pragma once

#include "AppState.h"
#include "MainView.h"
#include "PanelTexts.h"
#include "ResultString.h"

#include <QString>

// The panel's set-point and result blocks around the link's codec: a point's command composed
// from its row of the table and shown, its result decoded into its row and shown.

// Repaints the twelve labels of the set-point block at once.
void RepaintSetPointBlock(MainView& view);

// Sets the twelve labels of the set-point block, without painting them.
void ShowSetPoints(MainView& view, const PanelSetPoints& setPoints);
// Shows every field of a result in the result block.
void ShowResult(MainView& view, const ResultReading& r);

// Builds the 18-character command string for row i of dblMatrix and shows every voltage, its
// code and its hexadecimal text in the set-point block; the labels whose text changed are
// painted with the command's first character. A row outside 0..200 composes the end row (all
// set-points 0).
void ComposeMeasString(const AppState& st, MainView& view, int i, QString& strCommandString,
                       const QString& strCommand);

// Decodes a result string into Ia and Is of row i, in the ranges meas gives, and shows every
// field in the result block. Also records in rowSense[i] which current had a sense reading at
// the converter's limit (and at its top), the ranges it was read in, and whether the result
// held what the instrument never sends. Accepts any text: shorter, longer, lower case, control
// characters.
void DeComposeString(const MeasOptions& meas, TableState& tables, MainView& view, int i,
                     const QString& strResultString);
