#pragma once

#include "GroupCurves.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The certificate a matched group goes to its buyer with: one A4 page a group, saying what the
// tubes are, when and how they were tested (the conditions in words), each tube's reading at
// the point against the type's reference, how closely the group matches, and its curves drawn
// over one another.

struct CertificateTube {
    QString strLabel;                         // as on its box
    qint64 intId = 0;                         // its id in the tube library, 0 for a file
    double dblVg = 0, dblIa = 0, dblGm = 0;   // at the point: V, mA, mA/V
    std::optional<double> dblIaOfReference;   // %
    std::optional<double> dblVgFromReference; // mV, at a current (in place of Ia's %)
    std::optional<double> dblGmOfReference;   // %
    QString strVerdict;                       // "good", "weak", "replace"; empty: no reference
    GroupCurve curves;                        // its family and operating point
};

struct Certificate {
    QString strType;       // "EL34"
    QString strGroup;      // "Pair 3"
    QString strDate;       // when measured: "2027-01-04", or "2027-01-03 to 2027-01-04"
    QString strConditions; // "Va 250 V, Vs 250 V, Vf 6.3 V, Ia 40 mA"
    QString strMatch;      // "Matched within 5 % of Ia and gm: Ia 1.20 % apart, gm 2.31 % apart"
    QString strReference;  // the reference's reading, or that the type has none
    bool blnByCurrent = false; // read at a current: the grid voltage against the reference's
    std::vector<CertificateTube> tubes;
};

// "Va 250 V, Vs 250 V, Vf 6.3 V, Ia 40 mA": the point's voltages and its current (blnByCurrent)
// or grid voltage, Vs only where a screen current was measured.
QString ConditionsInWords(double dblVa, double dblVs, double dblVf, bool blnScreen,
                          bool blnByCurrent, double dblVg, double dblIa);

// The PDF's bytes, a page a certificate; empty with strError when none could be made.
QByteArray CertificatesPdf(const std::vector<Certificate>& certificates, QString& strError);
// The same written onto device as it is made, intCertificates pages, each certificate made by
// page as its page is drawn, so that no more than one group's families are held at a time. A
// certificate that cannot be made (false, its line in strError) ends the PDF: false.
using CertificatePage =
    std::function<bool(size_t intCertificate, Certificate& certificate, QString& strError)>;
bool CertificatesPdf(QIODevice& device, size_t intCertificates, const CertificatePage& page,
                     QString& strError);
