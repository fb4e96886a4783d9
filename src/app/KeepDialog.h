#pragma once

#include "LibraryKeep.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The dialog of Keep in Library…: what to keep (the finished run or the opened data file, when
// both are there), the tube type, the label and a note, and whether every finished run is kept
// from now on. Keep is offered once a type is given.
class KeepDialog : public QDialog
{
    Q_OBJECT
public:
    // strRun and strFile name the two measurements that may be kept (empty: not there);
    // blnFileFirst chooses the opened file at first.
    KeepDialog(const KeepMemory& memory, const QString& strRun, const QString& strFile,
               bool blnFileFirst, QWidget* parent = nullptr);

    QString Type() const;
    QString Label() const;
    QString Note() const;
    bool EveryRun() const;
    bool KeepsFile() const; // the opened data file rather than the run

private:
    QComboBox* cboWhat = nullptr;
    QLineEdit* txtType = nullptr;
    QLineEdit* txtLabel = nullptr;
    QPlainTextEdit* txtNote = nullptr;
    QCheckBox* chkEvery = nullptr;
};
