#pragma once

#include "BoxLabels.h"
#include "Certificate.h"
#include "KeptLot.h"
#include "KeptReference.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// What goes out with sorted tubes: a certificate a matched group and a label a box, made from
// kept tubes read at the choice's point. orvalo-library report and the Tube Library window's
// sort results print through here.

// A certificate for each group of lot (grouped by choice.group at choice.point), its tubes
// against their types' references.
std::vector<Certificate>
KeptCertificates(const KeptLot& lot, const KeptChoice& choice,
                 const std::map<QString, TypeReferenceReading>& references);
// A label for each tube of lot, in the lot's order, with its group where lot is grouped.
std::vector<BoxLabel> KeptBoxLabels(const KeptLot& lot, const KeptChoice& choice, bool blnGrouped);

// "Vg -12.31 V at Ia 40 mA" where the point is a current, else "Ia 40.12 mA at Vg -12 V" (the
// grid voltage as asked, not the converter's step next to it).
QString ReadingAtPoint(const Parameters& p, const OperatingPoint& point, bool blnCathode);

// The pieces of certificates and labels that are the same whether the tubes are kept or files.

// A box label's lines of a tube at the point: its reading there, Va (and Vs), gm.
QStringList LabelLines(const Parameters& p, const OperatingPoint& point, bool blnCathode);
// A tube on a certificate: its label, its Vg, current and gm at the point, its curves with the
// point marked.
CertificateTube CertifiedTube(const QString& strLabel, const CurveFamily& family,
                              const Parameters& p, bool blnCathode);
// The days a group was measured: "2026-05-01", "2026-05-01 to 2026-05-03", "not known" where
// no date is valid.
QString DateSpan(const std::vector<QDate>& days);
// The test conditions of a group in words: the point as asked, the rest as the group's first
// tube (p0) was read.
QString GroupConditions(const OperatingPoint& point, const Parameters& p0, bool blnByCurrent);
// How closely a group matches: at a current its gm and grid voltages (dblSpreadVg, V) against
// dblTolerance (%) and dblVgTolerance (V), else its current's and gm's spreads.
QString MatchLine(const TubeGroup& group, double dblSpreadVg, bool blnByCurrent,
                  double dblTolerance, double dblVgTolerance, bool blnCathode);

// Writes the certificates of the groups (choice.group and choice.point needed) to strPdf,
// whole or not at all; out gets the line that says so. Needs a QGuiApplication.
bool CertifyKept(Library& library, const KeptChoice& choice, const QString& strPdf, QByteArray& out,
                 QString& strError);
// Writes the tubes' box labels (choice.point needed; the group too with choice.group) to
// strPdf on sheet, whole or not at all. Needs a QGuiApplication.
bool LabelKept(Library& library, const KeptChoice& choice, LabelSheet sheet, const QString& strPdf,
               QByteArray& out, QString& strError);
