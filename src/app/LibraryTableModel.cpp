#include "LibraryTableModel.h"

#include <QLocale>

void LibraryTableModel::SetTubes(std::vector<KeptSummary> tubes)
{
    beginResetModel();
    all = std::move(tubes);
    Apply();
    endResetModel();
}

void LibraryTableModel::SetFilter(const ListFilter& f)
{
    beginResetModel();
    filter = f;
    Apply();
    endResetModel();
}

// The same rule as the library's own listing: the type whole and in any case, the text
// anywhere in the type, the label or the note.
void LibraryTableModel::Apply()
{
    shown.clear();
    shown.reserve(all.size());
    const QString strType = filter.strType.trimmed();
    const QString strText = filter.strText.trimmed();
    for (size_t n = 0; n < all.size(); ++n) {
        const KeptSummary& t = all[n];
        if (!strType.isEmpty() && t.strType.compare(strType, Qt::CaseInsensitive) != 0)
            continue;
        if (!strText.isEmpty() && !t.strType.contains(strText, Qt::CaseInsensitive) &&
            !t.strLabel.contains(strText, Qt::CaseInsensitive) &&
            !t.strNote.contains(strText, Qt::CaseInsensitive))
            continue;
        shown.push_back(n);
    }
}

int LibraryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown.size());
}

int LibraryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LibraryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(shown.size()))
        return {};
    const KeptSummary& t = Tube(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == ColPoints)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::UserRole)
        return t.intId;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case ColType:
        return t.strType;
    case ColLabel:
        return t.strLabel;
    case ColMeasured:
        return role == Qt::ToolTipRole
                   ? t.measured.toString(Qt::ISODate)
                   : QLocale().toString(t.measured.toLocalTime(), QLocale::ShortFormat);
    case ColPoints:
        return t.intPoints;
    case ColNote:
        return t.strNote.section(QLatin1Char('\n'), 0, 0);
    }
    return {};
}

QVariant LibraryTableModel::headerData(int intSection, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(intSection, orientation, role);
    switch (intSection) {
    case ColType:
        return QStringLiteral("Type");
    case ColLabel:
        return QStringLiteral("Label");
    case ColMeasured:
        return QStringLiteral("Measured");
    case ColPoints:
        return QStringLiteral("Points");
    case ColNote:
        return QStringLiteral("Note");
    }
    return {};
}
