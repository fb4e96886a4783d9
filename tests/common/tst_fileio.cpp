// Whole-file writes and bounded reads: a full disk leaves the earlier file as it was, what is
// not a regular file is neither replaced nor waited on, and a huge file is refused unread.
#include "FileIo.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray ReadAll(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QStringList Entries(const QString& strDir)
{
    return QDir(strDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
}

bool IsFifo(const QString& strPath)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Makes in dir what a row names under "target": a FIFO, a link to one, a folder, a link to a
// device, a sparse file of a given size; returns its path.
QString MakeTarget(const QTemporaryDir& dir, const QString& strKind, qint64 intSize = 0)
{
    const QString strPath = dir.filePath(QStringLiteral("target"));
    const QByteArray path = QFile::encodeName(strPath);
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    if (strKind == "fifo") {
        if (::mkfifo(path.constData(), 0600) != 0)
            qFatal("mkfifo failed");
    } else if (strKind == "link to fifo") {
        if (::mkfifo(fifo.constData(), 0600) != 0 || ::symlink(fifo.constData(), path.constData()))
            qFatal("mkfifo or symlink failed");
    } else if (strKind == "folder") {
        QDir(dir.path()).mkdir(QStringLiteral("target"));
    } else if (strKind == "loop of links") {
        const QByteArray other = QFile::encodeName(dir.filePath(QStringLiteral("other")));
        if (::symlink(other.constData(), path.constData()) != 0 ||
            ::symlink(path.constData(), other.constData()) != 0)
            qFatal("symlink failed");
    } else if (strKind == "link to /dev/zero") {
        if (::symlink("/dev/zero", path.constData()) != 0)
            qFatal("symlink failed");
    } else if (strKind == "/dev/null") {
        return QStringLiteral("/dev/null");
    } else if (strKind == "sparse") {
        QFile f(strPath);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(intSize))
            qFatal("cannot make a sparse file");
    }
    return strPath;
}

} // namespace

class TstFileIo : public QObject
{
    Q_OBJECT
private slots:
    // The disk is full (a file size limit stands in for it) at payloads that fit the write
    // buffer and beyond: the write is refused, the earlier file is kept, nothing is left over.
    void fullDiskKeepsEarlierFile_data()
    {
        QTest::addColumn<int>("intPayload");
        QTest::addColumn<int>("intLimit");
        QTest::newRow("small, nothing fits") << 500 << 0;
        QTest::newRow("buffered, part fits") << 9000 << 100;
        QTest::newRow("just under the buffer") << 16000 << 1000;
        QTest::newRow("beyond the buffer") << 40000 << 1000;
    }
    void fullDiskKeepsEarlierFile()
    {
        QFETCH(int, intPayload);
        QFETCH(int, intLimit);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("run.ovd"));
        QString strError;
        QVERIFY(WriteFileAtomically(strPath, "earlier\r\n", strError));
        bool blnOk = true;
        {
            const FileSizeLimit limit(static_cast<rlim_t>(intLimit));
            QVERIFY(limit.IsSet());
            blnOk = WriteFileAtomically(strPath, QByteArray(intPayload, 'x'), strError);
        }
        QVERIFY(!blnOk);
        QVERIFY(!strError.isEmpty());
        QCOMPARE(ReadAll(strPath), QByteArray("earlier\r\n"));
        QCOMPARE(Entries(dir.path()), QStringList{"run.ovd"});
    }

    // A healthy write replaces the earlier file whole, empty payloads included.
    void writeReplacesWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("small") << QByteArray("1 2 3\r\n");
        QTest::newRow("beyond the buffer") << QByteArray(40000, 'y');
    }
    void writeReplacesWhole()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("out.cir"));
        QString strError;
        QVERIFY(WriteFileAtomically(strPath, QByteArray(100000, 'e'), strError));
        QVERIFY2(WriteFileAtomically(strPath, bytes, strError), qPrintable(strError));
        QCOMPARE(ReadAll(strPath), bytes);
        QCOMPARE(Entries(dir.path()), QStringList{"out.cir"});
    }

    // A writer that gives up after writing part (within the buffer and beyond it) leaves the
    // earlier file as it was, nothing beside it, and its own reason.
    void failedWriterKeepsEarlierFile_data()
    {
        QTest::addColumn<int>("intWritten");
        QTest::newRow("nothing written") << 0;
        QTest::newRow("buffered") << 100;
        QTest::newRow("beyond the buffer") << 40000;
    }
    void failedWriterKeepsEarlierFile()
    {
        QFETCH(int, intWritten);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("report.pdf"));
        QString strError;
        QVERIFY(WriteFileAtomically(strPath, "earlier\r\n", strError));
        QVERIFY(!WriteFileAtomically(
            strPath,
            [&](QIODevice& file, QString& strWhy) {
                file.write(QByteArray(intWritten, 'p'));
                strWhy = QStringLiteral("tube 7: its family cannot be read");
                return false;
            },
            strError));
        QCOMPARE(strError, QStringLiteral("tube 7: its family cannot be read"));
        QCOMPARE(ReadAll(strPath), QByteArray("earlier\r\n"));
        QCOMPARE(Entries(dir.path()), QStringList{"report.pdf"});
    }

    // What is not a regular file is not the writer's to replace, for the superuser too.
    void writeRefusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("strKind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to fifo") << "link to fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("loop of links") << "loop of links";
    }
    void writeRefusesWhatIsNotAFile()
    {
        QFETCH(QString, strKind);
        QTemporaryDir dir;
        const QString strPath = MakeTarget(dir, strKind);
        const QStringList strBefore = Entries(dir.path());
        QString strError;
        QVERIFY(!WriteFileAtomically(strPath, "model\n", strError));
        QVERIFY(!strError.isEmpty());
        QCOMPARE(Entries(dir.path()), strBefore);
        if (strKind == "fifo")
            QVERIFY(IsFifo(strPath));
        if (strKind == "link to fifo")
            QVERIFY(IsFifo(dir.filePath(QStringLiteral("fifo"))));
        if (strKind == "folder")
            QVERIFY(QFileInfo(strPath).isDir());
        if (strKind == "loop of links")
            QVERIFY(QFileInfo(strPath).isSymLink());
    }

    // Reading refuses at once what it cannot read whole and bounded, with the reason.
    void readRefused_data()
    {
        QTest::addColumn<QString>("strKind");
        QTest::addColumn<qint64>("intSize");
        QTest::addColumn<QString>("strReason");
        QTest::newRow("fifo, nobody writing") << "fifo" << qint64(0) << "Not a regular file";
        QTest::newRow("link to fifo") << "link to fifo" << qint64(0) << "Not a regular file";
        QTest::newRow("link to /dev/zero")
            << "link to /dev/zero" << qint64(0) << "Not a regular file";
        QTest::newRow("device") << "/dev/null" << qint64(0) << "Not a regular file";
        QTest::newRow("folder") << "folder" << qint64(0) << "Not a regular file";
        QTest::newRow("loop of links")
            << "loop of links" << qint64(0) << "Too many levels of symbolic links";
        QTest::newRow("one byte too large")
            << "sparse" << intMaxReadBytes + 1 << "File larger than 16 MiB";
        QTest::newRow("200 MB") << "sparse" << qint64(200'000'000) << "File larger than 16 MiB";
        QTest::newRow("missing") << "missing" << qint64(0) << "No such file or directory";
        QTest::newRow("no name") << "" << qint64(0) << "No file name given";
    }
    void readRefused()
    {
        QFETCH(QString, strKind);
        QFETCH(qint64, intSize);
        QFETCH(QString, strReason);
        QTemporaryDir dir;
        const QString strPath = strKind.isEmpty() ? QString() : MakeTarget(dir, strKind, intSize);
        QByteArray bytes("stale");
        QString strError;
        QVERIFY(!ReadWholeFile(strPath, bytes, strError));
        QCOMPARE(strError, strReason);
        QVERIFY(bytes.isEmpty());
        if (!strPath.isEmpty())
            QCOMPARE(UnusableFileReason(strPath).isEmpty(),
                     strKind == "missing"); // absent is no reason not to write
    }

    // A regular file is read whole, up to the limit itself.
    void readWhole_data()
    {
        QTest::addColumn<qint64>("intSize");
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("a run") << qint64(20000);
        QTest::newRow("at the limit") << intMaxReadBytes;
    }
    void readWhole()
    {
        QFETCH(qint64, intSize);
        QTemporaryDir dir;
        QByteArray bytes(static_cast<qsizetype>(intSize), '\0');
        for (qsizetype k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>('0' + k % 10);
        const QString strPath = dir.filePath(QStringLiteral("run.ovd"));
        QString strError;
        QVERIFY(WriteFileAtomically(strPath, bytes, strError));
        QByteArray read;
        QVERIFY2(ReadWholeFile(strPath, read, strError), qPrintable(strError));
        QCOMPARE(read.size(), bytes.size());
        QVERIFY(read == bytes);
        QVERIFY(UnusableFileReason(strPath).isEmpty());
    }

    // One file under two names is the same file; two files with equal bytes are not.
    void sameFile()
    {
        QTemporaryDir dir;
        QString strError;
        const QString strA = dir.filePath(QStringLiteral("a.ovd"));
        const QString strB = dir.filePath(QStringLiteral("b.ovd"));
        QVERIFY(WriteFileAtomically(strA, "x", strError));
        QVERIFY(WriteFileAtomically(strB, "x", strError));
        QVERIFY(QFile::link(strA, dir.filePath(QStringLiteral("link.ovd"))));
        QVERIFY(IsSameFile(strA, strA));
        QVERIFY(IsSameFile(dir.filePath(QStringLiteral("link.ovd")), strA));
        QVERIFY(IsSameFile(dir.filePath(QStringLiteral("./a.ovd")), strA));
        QVERIFY(!IsSameFile(strA, strB));
        QVERIFY(!IsSameFile(strA, dir.filePath(QStringLiteral("missing.ovd"))));
    }
};

QTEST_GUILESS_MAIN(TstFileIo)
#include "tst_fileio.moc"
