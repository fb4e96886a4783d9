#pragma once

#include "Library.h"

#include <QString>
#include <map>

// A type's reference: the kept tube that the others of its type are judged against, one a type
// (EL34 and el34 are one type).

// Marks the tube intId as the reference of its type, in place of the type's former one.
bool MarkTypeReference(Library& library, qint64 intId, QString& strError);

// The reference of each type that has one: the type in lower case -> the tube's id. A removed
// tube is no type's reference any more.
bool TypeReferences(Library& library, std::map<QString, qint64>& references, QString& strError);
