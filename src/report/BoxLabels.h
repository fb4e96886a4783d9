#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Labels for the tubes' boxes: the type, the label, the reading at the point (the grid voltage
// at a current, or the current at a grid voltage), gm, the group and the date, beside a QR code
// of the label and the library id. On A4 sheets of 3 x 8 labels of 70 x 37 mm, or on a roll
// 62 mm wide, a label of 62 x 29 mm a page.

struct BoxLabel {
    QString strType;      // "EL34"
    QString strLabel;     // "EL34-07"
    QStringList strLines; // the readings: "Vg -12.31 V at Ia 40 mA", "Va 250 V", "gm 11.0 mA/V"
    QString strGroup;     // "Pair 3", "Unmatched", or empty
    QString strDate;      // "2027-01-04"
    QByteArray qr;        // what the QR code holds
};

enum class LabelSheet { A4, Roll62 };

// "a4" or "roll62"; nullopt for anything else.
std::optional<LabelSheet> LabelSheetNamed(const QString& strName);

// The layout, in millimetres: the page, and where label intIndex lies on its page and where
// its QR code lies in it (the code's modules fill that square; 4 modules' quiet zone around
// it stay white).
QSizeF LabelPageMm(LabelSheet sheet);
int LabelsPerPage(LabelSheet sheet);
QRectF LabelRectMm(LabelSheet sheet, int intIndex);
QRectF LabelQrRectMm(LabelSheet sheet, int intIndex);

// "EL34-07 (id 12)": the label and the library id the QR code holds.
QByteArray LabelQrText(const QString& strLabel, qint64 intId);

// The PDF's bytes; empty with strError when there is no label or it could not be made.
QByteArray LabelsPdf(const std::vector<BoxLabel>& labels, LabelSheet sheet, QString& strError);
// The same written onto device as it is made (a shop's stock of labels never held whole as a
// PDF): false with strError.
bool LabelsPdf(QIODevice& device, const std::vector<BoxLabel>& labels, LabelSheet sheet,
               QString& strError);
