#pragma once

#include "CurveFamily.h"
#include "ModelFit.h"
#include "SpiceExport.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The Koren model fit of orvalo-analyse (--fit, --spice, --dialect): its JSON member, its
// lines of text and the SPICE file.

// "fit": {model, MU, EX, KG1, KG2, KP, KVB, rms_mA, rms_percent, converged}; the parameters
// and errors are null when the fit did not converge, KG2 for a triode.
QJsonObject FitJson(const FitResult& fit);

// A few lines for people, each starting with two blanks.
QString FitText(const FitResult& fit);

// False with the reason when strPath, the --spice output, is one of the data files strFiles to
// be read: writing it would destroy the measurement.
bool SpiceTargetIsFree(const QString& strPath, const QStringList& strFiles, QString& strError);

// Writes the fitted model of the family read from strSource to strPath, whole or not at all.
// False with the reason when the fit did not converge or the file cannot be written.
bool WriteSpiceModel(const QString& strPath, SpiceDialect dialect, const FitResult& fit,
                     const QString& strSource, QString& strError);
