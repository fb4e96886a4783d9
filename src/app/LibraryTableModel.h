#pragma once

#include "KeptMeasurement.h"

#include <QAbstractTableModel>
#include <vector>

// The kept tubes as the Tube Library window's table shows them: type, label, date measured,
// points and note, filtered by type and text in memory (the library is read once per refresh).
class LibraryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColType, ColLabel, ColMeasured, ColPoints, ColNote, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // All tubes of the library; the filter applies to them.
    void SetTubes(std::vector<KeptSummary> tubes);
    void SetFilter(const ListFilter& filter);
    const std::vector<KeptSummary>& AllTubes() const { return all; }

    // The tube shown in row intRow.
    const KeptSummary& Tube(int intRow) const { return all[shown[size_t(intRow)]]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int intSection, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void Apply();

    std::vector<KeptSummary> all;
    std::vector<size_t> shown;
    ListFilter filter;
};
