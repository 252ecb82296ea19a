#pragma once

#include "EngineEvents.h"
#include "model/Site.h"
#include "recordings/EventLineAppender.h"
#include "recordings/RecordingMeta.h"
#include "scans/ScanEvents.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

// What a scan writes beside its recording: the account (where, with what and when it was made),
// written as the scan starts, again at its first pass and at every change of the UTC offset, and
// completed at the save; the events file, empty as the scan starts so that anyone may add to it
// from the first pass; and every outage of the link, with its cause and the time from the last
// pass before it to the first after. Nothing the disk refuses here stops the scan: it is said, and
// the scan goes on.
class RecordingEvidence : public QObject {
    Q_OBJECT
public:
    explicit RecordingEvidence(QString programVersion, QObject *parent = nullptr);

    void onScanStarted(const ScanStart &start, const SiteDescription &site);
    void onPassCompleted(const CompletedPass &pass);
    // The scan's recording was saved at the path, its sidecars beside it.
    void onRecordingSaved(const QString &path);
    void onLinkLost(LinkLoss cause);
    void onLinkRestored();

signals:
    void problem(const QString &detail);

private:
    void say(const QString &outcome);
    void writeOutage(const CompletedPass &nextPass);

    // An outage from the link's loss until a pass is recorded again: the first cause, the last pass
    // before it, and when the link was last back.
    struct Outage {
        LinkLoss cause = LinkLoss::NoReply;
        QDateTime lastPassUtc;
        std::optional<QDateTime> backUtc;
    };

    QString m_programVersion;
    std::optional<RecordingMetaWriter> m_account;
    std::optional<EventLineAppender> m_events;
    std::optional<QDateTime> m_lastPassUtc;  // the start of the last pass completed, in any scan
    std::optional<Outage> m_outage;
};
