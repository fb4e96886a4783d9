// A writer process for the tests: opens the library at LOCATION and adds FILEs. "each": every
// file in a transaction of its own, once; "bulk": all files in one transaction, over and over
// until killed, a line "added" on standard output after each; "list": no files, a line
// "ID<tab>LABEL" a kept tube. An error is one line on standard error and status 1. The same
// files are added by several writers and over and over, so the same bytes are allowed.

#include "Library.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || (args.size() < 4 && args[2] != QLatin1String("list")))
        return 2;
    QString strError;
    std::unique_ptr<Library> library = Library::Open(args[1], strError);
    if (!library) {
        std::fprintf(stderr, "%s\n", qPrintable(strError));
        return 1;
    }
    if (args[2] == QLatin1String("list")) {
        std::vector<KeptSummary> tubes;
        if (!library->List({}, tubes, strError)) {
            std::fprintf(stderr, "%s\n", qPrintable(strError));
            return 1;
        }
        for (const KeptSummary& t : tubes)
            std::printf("%lld\t%s\n", static_cast<long long>(t.intId), qPrintable(t.strLabel));
        return 0;
    }
    std::vector<KeptMeasurement> items;
    for (qsizetype n = 3; n < args.size(); ++n) {
        QFile f(args[n]);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        KeptMeasurement item;
        item.bytes = f.readAll();
        item.strType = QStringLiteral("EL84");
        item.strLabel = args[n];
        item.measured = QDateTime::currentDateTimeUtc();
        items.push_back(item);
    }
    const bool blnBulk = args[2] == QLatin1String("bulk");
    AddChoice allowed;
    allowed.blnAllowDuplicate = true;
    do {
        if (blnBulk) {
            if (!library->Add(items, strError, {}, allowed)) {
                std::fprintf(stderr, "%s\n", qPrintable(strError));
                return 1;
            }
            std::printf("added\n");
            std::fflush(stdout);
        } else {
            for (const KeptMeasurement& item : items) {
                std::vector<KeptMeasurement> one{item};
                if (!library->Add(one, strError, {}, allowed)) {
                    std::fprintf(stderr, "%s\n", qPrintable(strError));
                    return 1;
                }
            }
        }
    } while (blnBulk);
    return 0;
}
