#pragma once

#include <QString>

// The tube library is never a writer's target: a data file, a CSV, a report or a model saved
// over the library's file, or over one of the files SQLite keeps beside it (-wal, -shm,
// -journal), would destroy every kept tube. Every writer asks LibraryTargetRefusal before it
// asks anything else (the overwrite question included) and refuses with its text.

// The library this program works with (a file path or a server location), against which
// LibraryTargetRefusal checks when it is given no location. The window sets it at start and
// whenever the choice changes.
void SetLibraryInUse(const QString& strLocation);
QString LibraryInUse();

// Empty when strPath may be written; otherwise the line that refuses it ("lib.sqlite is the
// tube library's own file; give another name"). The path is compared by any name: relative,
// through links (also a link whose target does not exist yet, such as a -wal to come) and hard
// links. A server location has no files, so nothing is refused for it.
QString LibraryTargetRefusal(const QString& strPath, const QString& strLocation = LibraryInUse());
