#pragma once

#include "alarms/LimitMask.h"
#include "alarms/MaskMaking.h"
#include "analyzer/AlarmSpans.h"
#include "analyzer/ReferenceTrace.h"

#include <QWidget>

#include <optional>
#include <vector>

class ElidedLabel;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The "Alarms" tab: the limit mask the scans are watched against (loaded, saved, made as a flat
// level, a level per group or from a recording) with its rule's K, M, C and H, and the alarm
// events of the open recording, from its events file and live as the scan raises them. A
// malformed mask file is refused in a box and the mask before it stays.
class AlarmPanel : public QWidget {
    Q_OBJECT

public:
    // The table keeps the last events; a long survey's file holds them all.
    static constexpr size_t ListedEvents = 1000;

    explicit AlarmPanel(QWidget *parent = nullptr);

    const std::optional<LimitMask> &mask() const { return m_mask; }
    // A mask from elsewhere (the program's, as the window opens): shown, not announced.
    void showMask(const std::optional<LimitMask> &mask);
    bool loadMask(const QString &path);
    bool saveMask(const QString &path);
    void makeFlatMask(double dbm);
    void makeGroupMask(const GroupMaskLevels &levels);
    // Reads the recording's statistics off the window's thread; the mask follows.
    void makeMaskFromRecording(const QString &path, MaskStatistic statistic, double marginDb);
    bool makingFromRecording() const { return m_statisticsLoader.isLoading(); }

    // The events of a recording opened (a scan's working file too), from the file beside it.
    void showRecordingEvents(const QString &recordingPath);
    // An event the running scan raised for the recording at the path.
    void addLiveEvent(const AlarmEvent &event, const QString &recordingPath);
    // The scan is watched afresh: what was on stopped at the pass.
    void stopLiveAlarms(qint64 pass);
    // The last ListedEvents of them.
    const std::vector<AlarmEvent> &events() const { return m_events; }
    const AlarmSpans &spans() const { return m_spans; }

signals:
    // The user set another mask (nullopt: none).
    void maskChanged(const std::optional<LimitMask> &mask);
    void eventsChanged();
    // A click on an event: its first pass, shown in both windows.
    void passRequested(qint64 pass);

private:
    void buildMakeMenu();
    void setMask(const std::optional<LimitMask> &mask, const QString &origin);
    void showRule();
    void onRuleEdited();
    void onStatisticsLoaded(const ReferenceLoad &load);
    void chooseMaskFile();
    void chooseSavePath();
    void askFlatLevel();
    void askGroupLevels();
    void askRecording();
    void refuse(const QString &title, const QString &text);
    void appendRow(const AlarmEvent &event);
    void showEventsState();

    std::optional<LimitMask> m_mask;
    QString m_origin;  // where the mask came from, in words
    QString m_maskDirectory;
    ReferenceLoader m_statisticsLoader;
    MaskStatistic m_statistic = MaskStatistic::Percentile90;
    double m_marginDb = DefaultMaskMarginDb;
    QString m_recordingPath;
    QString m_eventsProblem;
    std::vector<AlarmEvent> m_events;
    qint64 m_eventCount = 0;
    AlarmSpans m_spans;
    bool m_showingRule = false;

    QPushButton *m_loadButton, *m_saveButton, *m_makeButton, *m_clearButton;
    QMenu *m_makeMenu;
    ElidedLabel *m_maskState, *m_eventsState;
    QLabel *m_ruleText;
    QSpinBox *m_kSpin, *m_mSpin, *m_cSpin;
    QDoubleSpinBox *m_hSpin;
    QTableWidget *m_table;
};
