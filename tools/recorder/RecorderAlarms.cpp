/*
 * Passes each alarm event on in a fixed order: to the log, to the hook if one is configured, then
 * out as a signal carrying the event as JSON. The constructor does the wiring and then hands the
 * monitor its mask, and finish() ends the hook's part. The connections hold the log by reference,
 * so it must outlive this object.
 */
#include "RecorderAlarms.h"

#include "Recorder.h"
#include "RecorderLog.h"
#include "alarms/AlarmEventFields.h"
#include "alarms/AlarmHook.h"
#include "alarms/AlarmJournal.h"
#include "alarms/AlarmMonitor.h"

#include <QDir>
#include <QJsonDocument>

RecorderAlarms::RecorderAlarms(Recorder &recorder, RecorderLog &log, const AlarmOptions &options,
                               QObject *parent)
    : QObject(parent), m_monitor(new AlarmMonitor(recorder.engine(), this))
{
    if (!options.hook.isEmpty()) {
        m_hook = new AlarmHook(options.hook, recorder.time(), this);
        connect(m_hook, &AlarmHook::reported, this, [&log](const QString &text) { log.info(text); });
        connect(m_hook, &AlarmHook::problem, this, [&log](const QString &text) { log.error(text); });
    }
    connect(m_monitor, &AlarmMonitor::alarmEvent, this,
            [this, &log](const AlarmEvent &event, const QString &recording) {
                log.warning(alarmEventText(event),
                            alarmJournalFields(event, recording, QByteArrayLiteral("spectrumscope-record")));
                if (m_hook)
                    m_hook->run(alarmEventFields(event, recording));
                emit eventAnnounced(QJsonDocument::fromJson(alarmEventLine(event)).object());
            });
    connect(m_monitor, &AlarmMonitor::eventsFileProblem, this, [&log](const QString &text) {
        log.error(QStringLiteral("the alarm events cannot be kept beside the recording: %1; the scan goes on")
                      .arg(text));
    });
    // Set once the connections stand, so that nothing the monitor emits from here on goes unheard.
    m_monitor->setMask(options.mask);
    QString watching =
        QStringLiteral("watching the band against the mask %1: %2")
            .arg(QDir::toNativeSeparators(options.maskPath), alarmRuleText(options.mask.rule()));
    if (!options.hook.isEmpty())
        watching += QStringLiteral("; each alarm runs %1").arg(options.hook.front());
    log.info(watching);
}

void RecorderAlarms::finish(std::function<void()> done)
{
    // Without a hook there is nothing to wait for, and `done` runs before this returns, so the
    // caller must be ready for that.
    if (m_hook)
        m_hook->finish(AlarmHook::TermGraceMs, std::move(done));
    else
        done();
}
