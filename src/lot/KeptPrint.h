#pragma once

#include "BoxLabels.h"
#include "Certificate.h"
#include "KeptLot.h"
#include "KeptReference.h"

#include <QByteArray>
#include <QString>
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

// Writes the certificates of the groups (choice.group and choice.point needed) to strPdf,
// whole or not at all; out gets the line that says so. Needs a QGuiApplication.
bool CertifyKept(Library& library, const KeptChoice& choice, const QString& strPdf, QByteArray& out,
                 QString& strError);
// Writes the tubes' box labels (choice.point needed; the group too with choice.group) to
// strPdf on sheet, whole or not at all. Needs a QGuiApplication.
bool LabelKept(Library& library, const KeptChoice& choice, LabelSheet sheet, const QString& strPdf,
               QByteArray& out, QString& strError);
