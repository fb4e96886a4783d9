#include "BoxLabels.h"

#include "QrCode.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace
{

constexpr int PdfDpi = 600;

// A4 sheets of 24 labels, 70 x 37 mm edge to edge, the 1 mm left over split above and below.
constexpr double A4Width = 210, A4Height = 297;
constexpr double CellWidth = 70, CellHeight = 37;
constexpr int A4Columns = 3, A4Rows = 8;
constexpr double A4Top = (A4Height - A4Rows * CellHeight) / 2;
// The roll: 62 mm wide, a label 29 mm long.
constexpr double RollWidth = 62, RollLength = 29;
// What a label keeps clear of its edges (a sheet's labels are cut or die-cut there).
constexpr double Inset = 4;

QFont Font(double dblPoints, bool blnBold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(dblPoints);
    f.setBold(blnBold);
    return f;
}

// The largest size up to dblPoints (not below 5 pt) at which every line fits dblWidth.
double FittingPoints(QPainter& p, const QStringList& strLines, double dblPoints, bool blnBold,
                     double dblWidth)
{
    for (; dblPoints > 5; dblPoints -= 0.25) {
        const QFontMetricsF fm(Font(dblPoints, blnBold), p.device());
        bool blnFits = true;
        for (const QString& s : strLines)
            blnFits = blnFits && fm.horizontalAdvance(s) <= dblWidth;
        if (blnFits)
            break;
    }
    return dblPoints;
}

void DrawLabel(QPainter& p, const QRectF& cellMm, const QRectF& qrMm, const BoxLabel& label,
               double dblPxPerMm)
{
    auto px = [dblPxPerMm](const QRectF& r) {
        return QRectF(r.x() * dblPxPerMm, r.y() * dblPxPerMm, r.width() * dblPxPerMm,
                      r.height() * dblPxPerMm);
    };
    const QrSymbol symbol = EncodeQr(label.qr);
    DrawQr(p, px(qrMm), symbol);
    // The text right of the code's quiet zone of 4 modules, and a little more.
    const double dblModule = symbol.intWidth > 0 ? qrMm.width() / symbol.intWidth : 0;
    const double dblTextLeft = qrMm.right() + 4 * dblModule + 1;
    const QRectF text =
        px(QRectF(dblTextLeft, cellMm.top() + Inset, cellMm.right() - Inset - dblTextLeft,
                  cellMm.height() - 2 * Inset));
    const double dblHead = FittingPoints(p, {label.strLabel}, 12, true, text.width());
    QStringList strBody;
    if (!label.strType.isEmpty())
        strBody << label.strType;
    strBody += label.strLines;
    const QString strLast = QStringList({label.strGroup, label.strDate})
                                .filter(QRegularExpression(QStringLiteral(".")))
                                .join(QStringLiteral("  "));
    if (!strLast.isEmpty())
        strBody << strLast;
    double dblBody = FittingPoints(p, strBody, 9, false, text.width());
    // Fewer points when the lines would not fit the height.
    double dblHeight = 0;
    for (; dblBody > 5; dblBody -= 0.25) {
        dblHeight = QFontMetricsF(Font(dblHead, true), p.device()).lineSpacing() +
                    QFontMetricsF(Font(dblBody), p.device()).lineSpacing() *
                        static_cast<double>(strBody.size());
        if (dblHeight <= text.height())
            break;
    }
    // The lines as a block, centred on the label's height like the code beside them.
    double y = text.top() + std::max(0.0, (text.height() - dblHeight) / 2);
    p.setFont(Font(dblHead, true));
    QFontMetricsF fm(p.font(), p.device());
    // A line too long even at the smallest size is cut with an ellipsis, never into the next
    // label.
    p.drawText(QPointF(text.left(), y + fm.ascent()),
               fm.elidedText(label.strLabel, Qt::ElideRight, text.width()));
    y += fm.lineSpacing();
    p.setFont(Font(dblBody));
    fm = QFontMetricsF(p.font(), p.device());
    for (const QString& s : strBody) {
        p.drawText(QPointF(text.left(), y + fm.ascent()),
                   fm.elidedText(s, Qt::ElideRight, text.width()));
        y += fm.lineSpacing();
    }
}

} // namespace

std::optional<LabelSheet> LabelSheetNamed(const QString& strName)
{
    if (strName == QLatin1String("a4"))
        return LabelSheet::A4;
    if (strName == QLatin1String("roll62"))
        return LabelSheet::Roll62;
    return std::nullopt;
}

QSizeF LabelPageMm(LabelSheet sheet)
{
    return sheet == LabelSheet::A4 ? QSizeF(A4Width, A4Height) : QSizeF(RollWidth, RollLength);
}

int LabelsPerPage(LabelSheet sheet)
{
    return sheet == LabelSheet::A4 ? A4Columns * A4Rows : 1;
}

QRectF LabelRectMm(LabelSheet sheet, int intIndex)
{
    if (sheet == LabelSheet::Roll62)
        return QRectF(0, 0, RollWidth, RollLength);
    const int intOnPage = intIndex % LabelsPerPage(sheet);
    return QRectF((intOnPage % A4Columns) * CellWidth, A4Top + (intOnPage / A4Columns) * CellHeight,
                  CellWidth, CellHeight);
}

QRectF LabelQrRectMm(LabelSheet sheet, int intIndex)
{
    const QRectF cell = LabelRectMm(sheet, intIndex);
    // Square, as tall as the label allows inside its inset.
    const double dblSide = cell.height() - 2 * Inset - (sheet == LabelSheet::A4 ? 6 : 4);
    return QRectF(cell.left() + Inset + 1, cell.center().y() - dblSide / 2, dblSide, dblSide);
}

QByteArray LabelQrText(const QString& strLabel, qint64 intId)
{
    QString s = strLabel;
    if (intId > 0)
        s += s.isEmpty() ? QStringLiteral("id %1").arg(intId)
                         : QStringLiteral(" (id %1)").arg(intId);
    return s.toUtf8();
}

QByteArray LabelsPdf(const std::vector<BoxLabel>& labels, LabelSheet sheet, QString& strError)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!LabelsPdf(buffer, labels, sheet, strError))
        return {};
    return bytes;
}

bool LabelsPdf(QIODevice& device, const std::vector<BoxLabel>& labels, LabelSheet sheet,
               QString& strError)
{
    if (labels.empty()) {
        strError = QStringLiteral("no tube to label");
        return false;
    }
    const qint64 intStart = device.pos();
    {
        QPdfWriter pdf(&device);
        pdf.setTitle(QStringLiteral("Box labels"));
        pdf.setCreator(QStringLiteral("Orvalo"));
        pdf.setResolution(PdfDpi);
        const QPageSize size = sheet == LabelSheet::A4
                                   ? QPageSize(QPageSize::A4)
                                   : QPageSize(LabelPageMm(sheet), QPageSize::Millimeter,
                                               QStringLiteral("62 x 29 mm"));
        pdf.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&pdf)) {
            strError = QStringLiteral("the PDF could not be started");
            return false;
        }
        const double dblPxPerMm = PdfDpi / 25.4;
        for (size_t k = 0; k < labels.size(); ++k) {
            const int intIndex = static_cast<int>(k);
            if (k > 0 && intIndex % LabelsPerPage(sheet) == 0)
                pdf.newPage();
            DrawLabel(p, LabelRectMm(sheet, intIndex), LabelQrRectMm(sheet, intIndex), labels[k],
                      dblPxPerMm);
        }
        p.end();
    }
    if (device.pos() <= intStart) {
        strError = QStringLiteral("the PDF came out empty");
        return false;
    }
    return true;
}
