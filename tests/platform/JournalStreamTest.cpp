/*
 * Checks that a file descriptor counts as the journal only when JOURNAL_STREAM names exactly its
 * device and inode. Each row is a template filled in from fstat on a fresh temporary file, because
 * those numbers are known only at run time. The variable belongs to the whole process, so it is
 * set just before the call and removed after it.
 */
#include "platform/JournalStream.h"

#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>

class JournalStreamTest : public QObject {
    Q_OBJECT

private slots:
    void theJournalIsTheStreamJournalStreamNames_data()
    {
        QTest::addColumn<QByteArray>("stream");  // %1 the file's device, %2 its inode
        QTest::addColumn<bool>("journal");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("the file's device and inode") << QByteArray("%1:%2") << true;
        QTest::newRow("another inode") << QByteArray("%1:1") << false;
        QTest::newRow("the device alone") << QByteArray("%1") << false;
        // One trailing byte is enough for a refusal: the whole value must match.
        QTest::newRow("with a space") << QByteArray("%1:%2 ") << false;
        QTest::newRow("garbage") << QByteArray("journal") << false;
    }

    void theJournalIsTheStreamJournalStreamNames()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, journal);
        QTemporaryFile file;
        QVERIFY(file.open());
        struct stat info {};
        QCOMPARE(::fstat(file.handle(), &info), 0);
        const QByteArray value = QByteArray(stream)
                                     .replace("%1", QByteArray::number(quint64(info.st_dev)))
                                     .replace("%2", QByteArray::number(quint64(info.st_ino)));
        // The row without a value tests a missing variable, not one set to an empty string.
        if (value.isEmpty())
            qunsetenv("JOURNAL_STREAM");
        else
            qputenv("JOURNAL_STREAM", value);
        QCOMPARE(isJournalStream(file.handle()), journal);
        qunsetenv("JOURNAL_STREAM");
    }
};

QTEST_GUILESS_MAIN(JournalStreamTest)
#include "JournalStreamTest.moc"
