#include "radio/LoginCheck.h"
#include "model/StatusCaptions.h"

#include <QSignalSpy>
#include <QTest>

// What follows a login, as the link and the reading cycle report it, and
// when that points at the password.
class LoginCheckTest : public QObject {
    Q_OBJECT
private slots:
    void silenceAfterALoginIsSaidOnceAnOutage_data()
    {
        // L a login, F a scan's first request, B bytes from the radio,
        // R a reply taken, M the reply watchdog.
        QTest::addColumn<QString>("events");
        // One character per time it is said: 1 for a new outage, 0 again.
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("noted");
        QTest::newRow("silence after a login") << "LFM"
                                               << "1" << true;
        QTest::newRow("bytes, then no reply") << "LFBM"
                                              << "" << false;
        QTest::newRow("again at every login") << "LFMLFMLFM"
                                              << "100" << true;
        QTest::newRow("a reply ends the outage") << "LFMLFR"
                                                 << "1" << false;
        QTest::newRow("and the next one is new") << "LFMLFRLFM"
                                                 << "11" << true;
        QTest::newRow("a later request unanswered") << "LFRM"
                                                    << "" << false;
        QTest::newRow("a scan on the open link, without a login") << "FM"
                                                                  << "" << false;
    }
    void silenceAfterALoginIsSaidOnceAnOutage()
    {
        QFETCH(QString, events);
        QFETCH(QString, said);
        QFETCH(bool, noted);
        StatusCaptions captions;
        LoginCheck check(captions);
        QString reports;
        connect(&check, &LoginCheck::firstReadingUnanswered, this,
                [&reports](bool newOutage) { reports += newOutage ? u'1' : u'0'; });
        for (const QChar event : std::as_const(events)) {
            switch (event.toLatin1()) {
            case 'L': check.onLoggedIn(); break;
            case 'F': check.onFirstRequest(); break;
            case 'B': check.onLinkAnswered(); break;
            case 'R': check.onReplyHandled(); break;
            case 'M': check.onReplyMissing(); break;
            }
        }
        QCOMPARE(reports, said);
        QCOMPARE(captions.note(StatusCaptions::PassCount),
                 noted ? LoginCheck::FirstReadingUnanswered : QString());
    }
};

QTEST_GUILESS_MAIN(LoginCheckTest)
#include "LoginCheckTest.moc"
