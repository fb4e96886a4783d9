/*
 * Keeps one row per tube type in type_references and reads those rows back as a map. Marking looks
 * up the tube's type, then replaces that type's row, all inside the callback given to
 * library.Write. A false return comes with a reason in the error text.
 */
#include "TypeReference.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool MarkTypeReference(Library& library, qint64 intId, QString& strError)
{
    return library.Write(
        [intId](QSqlDatabase& db, QString& strWhy) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT tube_type FROM tubes WHERE id = ?"));
            q.addBindValue(intId);
            if (!q.exec()) {
                strWhy = q.lastError().text().simplified();
                return false;
            }
            if (!q.next()) {
                strWhy = QStringLiteral("no tube %1 is kept").arg(intId);
                return false;
            }
            // " EL34 " and "el34" both become "el34", so the delete below finds the former row
            // whichever way the type was typed.
            const QString strKey = q.value(0).toString().trimmed().toLower();
            // Ends the SELECT before the same query object goes on to write.
            q.finish();
            // Deleting no row is no error, so a type's first reference passes here too.
            q.prepare(QStringLiteral("DELETE FROM type_references WHERE type_key = ?"));
            q.addBindValue(strKey);
            if (!q.exec()) {
                strWhy = q.lastError().text().simplified();
                return false;
            }
            q.prepare(
                QStringLiteral("INSERT INTO type_references (type_key, tube_id) VALUES (?, ?)"));
            q.addBindValue(strKey);
            q.addBindValue(intId);
            if (!q.exec()) {
                strWhy = q.lastError().text().simplified();
                return false;
            }
            return true;
        },
        strError);
}

bool TypeReferences(Library& library, std::map<QString, qint64>& references, QString& strError)
{
    // Emptied first, so a failed query leaves no earlier entries behind.
    references.clear();
    QSqlQuery q(library.Database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT type_key, tube_id FROM type_references"))) {
        strError = QStringLiteral("cannot read %1: %2")
                       .arg(library.Location(), q.lastError().text().simplified());
        return false;
    }
    while (q.next())
        references[q.value(0).toString()] = q.value(1).toLongLong();
    return true;
}
