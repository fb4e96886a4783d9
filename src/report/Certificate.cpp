#include "Certificate.h"

#include "FixedDecimals.h"

#include <QBuffer>
#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace
{

constexpr int PdfDpi = 300;

QString Fixed(double dblValue, int intDecimals)
{
    return QString::fromStdString(FormatFixed(dblValue, intDecimals));
}

// A voltage as a test condition: whole volts from 100 V up (the converter's step is 0.4 V),
// else to a tenth, without trailing zeros.
QString Volts(double dblValue)
{
    return std::abs(dblValue) >= 100
               ? Fixed(dblValue, 0)
               : QString::fromStdString(FormatNumber(std::round(dblValue * 10) / 10));
}

QFont Font(double dblPoints, bool blnBold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(dblPoints);
    f.setBold(blnBold);
    return f;
}

QString Percent(const std::optional<double>& dblValue)
{
    return dblValue && std::isfinite(*dblValue) ? Fixed(*dblValue, 1) : QStringLiteral("-");
}

// Draws s word-wrapped from y down within the page's width; returns the height used.
double Paragraph(QPainter& p, const QRectF& page, double y, const QString& s)
{
    const QRectF box(page.left(), y, page.width(), page.bottom() - y);
    const QRectF used = p.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, s);
    p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft, s);
    return used.height();
}

void DrawCertificate(QPainter& p, const QRectF& page, const Certificate& c)
{
    double y = page.top();
    p.setFont(Font(20, true));
    y += Paragraph(p, page, y, QStringLiteral("Certificate of matching"));
    p.setFont(Font(14));
    const QString strKind = c.tubes.size() == 2   ? QStringLiteral("matched pair")
                            : c.tubes.size() == 4 ? QStringLiteral("matched quad")
                                                  : QStringLiteral("matched group");
    y += Paragraph(p, page, y,
                   QStringLiteral("%1, %2 of %3 tubes (%4)")
                       .arg(c.strType.isEmpty() ? QStringLiteral("Tubes") : c.strType, strKind)
                       .arg(c.tubes.size())
                       .arg(c.strGroup));
    y += QFontMetricsF(p.font(), p.device()).lineSpacing() * 0.6;

    p.setFont(Font(11));
    const double dblLine = QFontMetricsF(p.font(), p.device()).lineSpacing();
    auto fact = [&](const QString& strName, const QString& strValue) {
        p.setFont(Font(11, true));
        const double dblName = QFontMetricsF(p.font(), p.device()).horizontalAdvance(strName);
        p.drawText(QPointF(page.left(), y + QFontMetricsF(p.font(), p.device()).ascent()), strName);
        p.setFont(Font(11));
        const double dblIndent = std::max(dblName + dblLine, page.width() * 0.22);
        y += Paragraph(
            p, QRectF(page.left() + dblIndent, page.top(), page.width() - dblIndent, page.height()),
            y, strValue);
    };
    fact(QStringLiteral("Tested"), c.strDate);
    fact(QStringLiteral("Test conditions"), c.strConditions);
    fact(QStringLiteral("Reference"), c.strReference);
    y += dblLine * 0.8;

    // The tubes: label, the readings at the point, against the reference, verdict.
    // Without a reference the columns against it are left out.
    const bool blnReference =
        std::any_of(c.tubes.begin(), c.tubes.end(),
                    [](const CertificateTube& t) { return !t.strVerdict.isEmpty(); });
    QStringList strHeads{QStringLiteral("Label"), QStringLiteral("Vg (V)"),
                         QStringLiteral("Ia (mA)"), QStringLiteral("gm (mA/V)")};
    if (blnReference)
        strHeads << (c.blnByCurrent ? QStringLiteral("Vg from reference (mV)")
                                    : QStringLiteral("Ia, % of reference"))
                 << QStringLiteral("gm, % of reference") << QStringLiteral("Verdict");
    std::vector<QStringList> rows;
    for (const CertificateTube& t : c.tubes) {
        QStringList row{t.strLabel, Fixed(t.dblVg, 2), Fixed(t.dblIa, 2), Fixed(t.dblGm, 3)};
        if (blnReference)
            row << (c.blnByCurrent
                        ? (t.dblVgFromReference ? QString::asprintf("%+.0f", *t.dblVgFromReference)
                                                : QStringLiteral("-"))
                        : Percent(t.dblIaOfReference))
                << Percent(t.dblGmOfReference)
                << (t.strVerdict.isEmpty() ? QStringLiteral("-") : t.strVerdict);
        rows.push_back(row);
    }
    const double dblRow = dblLine * 1.35;
    // The label column takes what is left; the others share the rest evenly.
    const double dblNumbers = page.width() * (blnReference ? 0.7 : 0.5);
    const double dblLabel = page.width() - dblNumbers;
    auto cellLeft = [&](int k) {
        return k == 0 ? page.left()
                      : page.left() + dblLabel + (k - 1) * dblNumbers / (strHeads.size() - 1);
    };
    const double dblCell = dblNumbers / (strHeads.size() - 1);
    // The heads in two lines where they need them.
    auto drawRow = [&](const QStringList& cells, bool blnHead, int intTube) {
        const double dblHeight = blnHead ? dblRow * 1.6 : dblRow;
        const QRectF band(page.left(), y, page.width(), dblHeight);
        if (blnHead)
            p.fillRect(band, QColor(230, 230, 230));
        p.setFont(Font(blnHead ? 9.5 : 11, blnHead));
        for (int k = 0; k < cells.size(); ++k) {
            // The label after its tube's colour swatch.
            const double dblIndent = k == 0 ? dblLine * 1.1 : dblLine * 0.3;
            const QRectF cell(cellLeft(k) + dblIndent, y,
                              (k == 0 ? dblLabel : dblCell) - dblIndent - dblLine * 0.3, dblHeight);
            p.drawText(cell,
                       Qt::AlignVCenter | Qt::TextWordWrap |
                           (k == 0 ? Qt::AlignLeft : Qt::AlignRight),
                       cells[k]);
        }
        if (intTube >= 0) { // the tube's colour in the curves below
            p.fillRect(
                QRectF(page.left() + dblLine * 0.3, y + dblRow * 0.2, dblLine * 0.5, dblRow * 0.6),
                GroupCurveColour(intTube));
        }
        y += dblHeight;
        p.setPen(QPen(QColor(160, 160, 160), 1));
        p.drawLine(QPointF(page.left(), y), QPointF(page.right(), y));
        p.setPen(Qt::black);
    };
    drawRow(strHeads, true, -1);
    for (size_t k = 0; k < rows.size(); ++k)
        drawRow(rows[k], false, static_cast<int>(k));
    y += dblLine * 0.6;
    p.setFont(Font(12, true));
    y += Paragraph(p, page, y, c.strMatch);
    y += dblLine * 0.8;

    // The curves over one another, to the footer.
    p.setFont(Font(9));
    const double dblFooter = QFontMetricsF(p.font(), p.device()).lineSpacing() * 2.5;
    std::vector<GroupCurve> curves;
    for (const CertificateTube& t : c.tubes) {
        curves.push_back(t.curves);
        curves.back().strName = t.strLabel;
    }
    const double dblPlotHeight = std::min(page.bottom() - dblFooter - y, page.width() * 0.72);
    if (dblPlotHeight > dblLine * 8)
        DrawGroupCurves(p, QRectF(page.left(), y, page.width(), dblPlotHeight), curves);

    QStringList ids;
    for (const CertificateTube& t : c.tubes)
        if (t.intId > 0)
            ids << QString::number(t.intId);
    const QString strFooter =
        QStringLiteral("Measured on the Orvalo tube curve tracer. %1Printed %2.")
            .arg(ids.isEmpty() ? QString()
                               : QStringLiteral("Library ids %1. ").arg(ids.join(u", ")),
                 QDate::currentDate().toString(Qt::ISODate));
    p.setFont(Font(9));
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRectF(page.left(), page.bottom() - dblFooter, page.width(), dblFooter),
               Qt::AlignBottom | Qt::AlignLeft | Qt::TextWordWrap, strFooter);
    p.setPen(Qt::black);
}

} // namespace

QString ConditionsInWords(double dblVa, double dblVs, double dblVf, bool blnScreen,
                          bool blnByCurrent, double dblVg, double dblIa)
{
    QStringList parts{QStringLiteral("Va %1 V").arg(Volts(dblVa))};
    if (blnScreen)
        parts << QStringLiteral("Vs %1 V").arg(Volts(dblVs));
    parts << QStringLiteral("Vf %1 V").arg(Fixed(dblVf, 1));
    parts << (blnByCurrent
                  ? QStringLiteral("Ia %1 mA").arg(QString::fromStdString(FormatNumber(dblIa)))
                  : QStringLiteral("Vg %1 V").arg(QString::fromStdString(FormatNumber(dblVg))));
    return parts.join(QStringLiteral(", "));
}

QByteArray CertificatesPdf(const std::vector<Certificate>& certificates, QString& strError)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!CertificatesPdf(
            buffer, certificates.size(),
            [&](size_t k, Certificate& c, QString&) {
                c = certificates[k];
                return true;
            },
            strError))
        return {};
    return bytes;
}

bool CertificatesPdf(QIODevice& device, size_t intCertificates, const CertificatePage& page,
                     QString& strError)
{
    if (intCertificates == 0) {
        strError = QStringLiteral("no matched group to certify");
        return false;
    }
    const qint64 intStart = device.pos();
    {
        QPdfWriter pdf(&device);
        pdf.setTitle(QStringLiteral("Certificates of matching"));
        pdf.setCreator(QStringLiteral("Orvalo"));
        pdf.setResolution(PdfDpi);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(18, 16, 18, 14), QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&pdf)) {
            strError = QStringLiteral("the PDF could not be started");
            return false;
        }
        const QRectF area(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
        for (size_t k = 0; k < intCertificates; ++k) {
            Certificate c;
            if (!page(k, c, strError)) {
                p.end();
                return false;
            }
            if (k > 0)
                pdf.newPage();
            DrawCertificate(p, area, c);
        }
        p.end();
    }
    if (device.pos() <= intStart) {
        strError = QStringLiteral("the PDF came out empty");
        return false;
    }
    return true;
}
