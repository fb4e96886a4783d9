#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

// strText typed into a field as a user does: the field given the focus as Tab gives it, its
// text selected and typed over, then Enter.
inline void TypeAndEnter(QLineEdit* edit, const QString& strText)
{
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, strText);
    QTest::keyClick(edit, Qt::Key_Return);
}
