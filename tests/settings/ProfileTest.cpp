#include "settings/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class ProfileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

    void writeFile(const QByteArray &bytes)
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        QFile::remove(m_path);
    }

    void readsValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray basic = "[DefaultSettings]\nLUL=-45\nMode = 1 \n[Program]\nPort=3\n";
        QTest::newRow("plain") << basic << "DefaultSettings"
                               << "LUL"
                               << "-45";
        QTest::newRow("section and key in any case") << basic << "defaultsettings"
                                                     << "lul"
                                                     << "-45";
        QTest::newRow("spaces around key and value") << basic << "DefaultSettings"
                                                     << "MODE"
                                                     << "1";
        QTest::newRow("key of another section") << basic << "Program"
                                                << "LUL"
                                                << "NOT SET";
        QTest::newRow("missing section") << basic << "DisplayColors"
                                         << "BBack"
                                         << "NOT SET";
        QTest::newRow("empty value") << QByteArray("[A]\nK=\n") << "A"
                                     << "K"
                                     << "NOT SET";
        QTest::newRow("only spaces") << QByteArray("[A]\nK=    \n") << "A"
                                     << "K"
                                     << "NOT SET";
        QTest::newRow("CR LF line ends") << QByteArray("[A]\r\nK=v1\r\nL=v2\r\n") << "A"
                                         << "L"
                                         << "v2";
        QTest::newRow("first of duplicate sections")
            << QByteArray("[A]\nK=first\n[B]\nK=b\n[a]\nK=second\n") << "A"
            << "K"
            << "first";
        QTest::newRow("comment is not a key") << QByteArray("[A]\n;K=commented\nK=real\n") << "A"
                                              << "K"
                                              << "real";
        QTest::newRow("garbage lines skipped")
            << QByteArray("\x01\x02junk\n[A\nnonsense\n=nokey\n[A]\n]]]\nK=ok\n") << "A"
            << "K"
            << "ok";
        QTest::newRow("value holding an equals sign") << QByteArray("[A]\nK=a=b\n") << "A"
                                                      << "K"
                                                      << "a=b";
        QTest::newRow("bytes that are not UTF-8") << QByteArray("[A]\nK=\xff\xfe\xe9\n") << "A"
                                                  << "K" << QString::fromLatin1("\xff\xfe\xe9");

        const QByteArray cutThenTrim = "[A]\nK=" + QByteArray(98, 'x') + "  tail\n";
        QTest::newRow("cut at 99 then trimmed") << cutThenTrim << "A"
                                                << "K" << QString(98, QLatin1Char('x'));
        const QByteArray huge = "[A]\nK=" + QByteArray(10000, 'y') + "\n";
        QTest::newRow("ten thousand characters") << huge << "A"
                                                 << "K" << QString(99, QLatin1Char('y'));
    }

    void readsValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeFile(file);
        QCOMPARE(Profile(m_path).readProfileValue(section, key), expected);
    }

    void missingFileReadsNotSet()
    {
        QCOMPARE(Profile(m_path).readProfileValue(QStringLiteral("A"), QStringLiteral("K")), Profile::NotSet);
        QCOMPARE(Profile().readProfileValue(QStringLiteral("A"), QStringLiteral("K")), Profile::NotSet);
    }

    void writesInPlace_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("first write creates file and section")
            << QByteArray() << "DefaultSettings"
            << "LUL"
            << "-40" << QByteArray("[DefaultSettings]\nLUL=-40\n");
        QTest::newRow("value replaced where it stands, key spelling kept")
            << QByteArray("; mine\n[A]\nkey = old\nother=1\n") << "a"
            << "KEY"
            << "new" << QByteArray("; mine\n[A]\nkey=new\nother=1\n");
        QTest::newRow("new key ends its own section, before blank lines")
            << QByteArray("[A]\nx=1\n\n[B]\ny=2\n") << "A"
            << "z"
            << "3" << QByteArray("[A]\nx=1\nz=3\n\n[B]\ny=2\n");
        QTest::newRow("new section appended to a file without final line end")
            << QByteArray("[A]\nx=1") << "B"
            << "y"
            << "2" << QByteArray("[A]\nx=1\n[B]\ny=2\n");
        QTest::newRow("CR LF kept, lines it did not touch kept byte for byte")
            << QByteArray("[A]\r\nx=\xe9\xff\r\njunk line\r\ny=1\r\n") << "A"
            << "y"
            << "2" << QByteArray("[A]\r\nx=\xe9\xff\r\njunk line\r\ny=2\r\n");
        QTest::newRow("only the first of duplicate sections changes")
            << QByteArray("[A]\nk=1\n[A]\nk=1\n") << "A"
            << "k"
            << "2" << QByteArray("[A]\nk=2\n[A]\nk=1\n");
        const QByteArray longLine = "[A]\nlong=" + QByteArray(10000, 'z') + "\nk=1\n";
        QTest::newRow("ten-thousand-character line survives")
            << longLine << "A"
            << "k"
            << "2" << QByteArray("[A]\nlong=" + QByteArray(10000, 'z') + "\nk=2\n");
        QTest::newRow("negative system colour stored as typed")
            << QByteArray() << "DisplayColors"
            << "BBack"
            << "-2147483631" << QByteArray("[DisplayColors]\nBBack=-2147483631\n");
    }

    void writesInPlace()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            writeFile(before);
        QVERIFY(Profile(m_path).writeProfileValue(section, key, value));
        QCOMPARE(fileBytes(), after);
    }

    void fileIsOwnerOnly()
    {
        writeFile("[A]\nk=1\n");
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QVERIFY(
            Profile(m_path).writeProfileValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
        QCOMPARE(QFile::permissions(m_path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    void lineBreaksCannotAddLines_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("value") << "A"
                               << "k"
                               << "x\r\n[Program]\r\nPort=9";
        QTest::newRow("key") << "A"
                             << "k\nPort"
                             << "9";
        QTest::newRow("section") << "A]\n[Program"
                                 << "Port"
                                 << "9";
        QTest::newRow("equals in key") << "A"
                                       << "Port=9\nk"
                                       << "1";
    }

    void lineBreaksCannotAddLines()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before = "[A]\nk=1\n";
        writeFile(before);
        QVERIFY(!Profile(m_path).writeProfileValue(section, key, value));
        QCOMPARE(fileBytes(), before);
    }

    void failedWritesAreSilent()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-directory")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Profile underFile(blocker.fileName() + QStringLiteral("/ArdenoRevoRe.ini"));
        QVERIFY(!underFile.writeProfileValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1")));
        QCOMPARE(underFile.readProfileValue(QStringLiteral("A"), QStringLiteral("k")), Profile::NotSet);

        const Profile inProc(QStringLiteral("/proc/ArdenoRevoRe.ini"));
        QVERIFY(!inProc.writeProfileValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1")));
    }

    void numericValueIsTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("marker") << "NOT SET" << 0.0 << 0;
        QTest::newRow("negative") << "-40" << -40.0 << -40;
        QTest::newRow("trailing letters") << "3abc" << 3.0 << 3;
        QTest::newRow("leading spaces") << "  7" << 7.0 << 7;
        QTest::newRow("plus sign") << "+5" << 5.0 << 5;
        QTest::newRow("fraction") << "1.5" << 1.5 << 2;
        QTest::newRow("half to even down") << "2.5" << 2.5 << 2;
        QTest::newRow("negative half to even") << "-2.5" << -2.5 << -2;
        QTest::newRow("second point ends it") << "1.2.3" << 1.2 << 1;
        QTest::newRow("leading point") << ".5" << 0.5 << 0;
        QTest::newRow("sign alone") << "-" << 0.0 << 0;
        QTest::newRow("empty") << "" << 0.0 << 0;
        QTest::newRow("letters") << "abc" << 0.0 << 0;
        QTest::newRow("beyond 32 bits") << "99999999999" << 99999999999.0 << 2147483647;
    }

    void numericValueIsTheLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(numericValue(text), value);
        QCOMPARE(numericInt(text), rounded);
    }
};

QTEST_GUILESS_MAIN(ProfileTest)
#include "ProfileTest.moc"
