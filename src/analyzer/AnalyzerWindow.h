#pragma once

#include "analyzer/AnalyzerSettings.h"
#include "analyzer/AutoRange.h"
#include "analyzer/MarkerPanel.h"
#include "analyzer/Measurements.h"
#include "analyzer/MinHold.h"
#include "analyzer/PeakTable.h"
#include "analyzer/PlotPainter.h"
#include "analyzer/RecordingAnalysis.h"
#include "analyzer/RecordingNotes.h"
#include "analyzer/ReferenceTrace.h"
#include "analyzer/TraceCsv.h"
#include "analyzer/TraceModes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class AlarmPanel;
class AnalyzerPlot;
class AnalyzerSource;
class ChannelGroupPanel;
class ElidedLabel;
class NotesPanel;
class PeakPanel;
class PowerPanel;
class ReferencePanel;
class TracesPanel;
class WaterfallPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

// "SpectrumScope Analyzer": a second, resizable window on the spectrum, fed by an AnalyzerSource
// alone. It shows the plot (spectrum and waterfall), the markers, the peak table, the
// channel groups and the alarms with their mask; it keeps the live min hold, and reads the open recording
// itself, off its own thread, for the waterfall, the channel groups and the min hold of a pass looked back
// at.
class AnalyzerWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int TableRefreshMs = 250;
    // What a scan brings (readings, passes) is shown once ReadingsPerFrame readings have come,
    // at most once a display frame, or else LiveFrameMs after the last frame: a frame costs as
    // much as a hundred readings, and a paced line brings a few hundred readings a second, so
    // it is shown twice a second.
    static constexpr int ReadingsPerFrame = 128;
    static constexpr int LiveFrameMs = 500;

    explicit AnalyzerWindow(AnalyzerSource *source, QWidget *parent = nullptr);
    ~AnalyzerWindow() override;

    // What the profile keeps of the window; Open says whether it is shown now.
    AnalyzerSettings settings() const;
    void applySettings(const AnalyzerSettings &settings);
    // Unless the settings gave it a place, the window opens beside this one, on its screen,
    // where there is room.
    void openBeside(const QWidget *window) { m_besideWindow = window; }

    // Reads a recording as the reference to compare with, off the window's thread.
    void loadReference(const QString &path);

    // Writes the view as a PNG picture; false, with the reason in the status line, when it
    // could not.
    bool savePicture(const QString &path);
    // The plot under a caption: what it shows, when, and the legend of its traces.
    QImage picture();
    // Writes the traces shown as CSV; false, with the reason in the status line, when it could not.
    bool saveTraces(const QString &path);
    TraceTable shownTraceTable() const;

    AnalyzerPlot *plot() const { return m_plot; }
    AlarmPanel *alarms() const { return m_alarmPanel; }
    const RecordingFollower &recording() const { return m_follower; }

signals:
    // The user asked for pass `pass` of the open recording to be shown, in both windows.
    void passRequested(qint64 pass);
    // The user closed the window.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void connectSource();
    void onReadingArrived(int step);
    void onShownPassChanged(qint64 pass);
    void onAnalysisChanged();
    void showAnalysis();
    void applyDisplay();
    void applyLevelAxis();
    void applyWaterfall();
    void updateAutoRange();
    void scheduleRefresh();
    void showLiveData(int readings);
    void refreshWithin(int due);
    void scheduleTables();
    void refreshPlot();
    void refreshTables();
    void refreshAdvice();
    void refreshStatus();
    void refreshRangeEntry();
    void updateReplayMin();
    void connectAlarms();
    void showAlarmState();
    void chooseReference();
    void onReferenceLoaded(const ReferenceLoad &load);
    void applyReferenceView();
    StepRange shownSteps() const;
    StepLevels liveLastLevels() const;
    QString peakModeText() const;
    QString averageModeText() const;
    void showNotes();
    void applyTypedRange();
    void choosePicturePath();
    void placeBesideWindow();
    void fitTables();
    std::vector<PeakRow> peakRows();
    void moveMarkerToPeak(MarkerPanel::PeakSearch search);
    std::vector<LegendEntry> legend() const;
    QString referenceText() const;
    void chooseTracesPath();
    void chooseSavePath(const QString &title, const QString &filter, const QString &suffix,
                        const std::function<void(const QString &)> &save);
    QString passTime(qint64 pass);
    // The user's notes at passes of the recording.
    void connectRecordingNotes();
    NoteRefusal noteRefusal() const;
    void refreshNoteRefusal();
    void refreshRecordingNotes();
    void askNewNote();
    void askChangedNote(const QString &id);
    // Writes the note unless the recording open now is no longer the file it was asked for.
    void writeNote(const std::optional<FileIdentity> &askedFor, const NoteEvent &note);

    AnalyzerSource *m_source;
    AnalyzerPlot *m_plot;
    QSplitter *m_splitter;
    QTabWidget *m_tabs;
    MarkerPanel *m_markerPanel;
    PeakPanel *m_peakPanel;
    ChannelGroupPanel *m_groupPanel;
    AlarmPanel *m_alarmPanel;
    TracesPanel *m_tracesPanel;
    PowerPanel *m_powerPanel;
    ReferencePanel *m_referencePanel;
    WaterfallPanel *m_waterfallPanel;
    NotesPanel *m_notesPanel;
    QCheckBox *m_showLastBox, *m_showPeakBox, *m_showAverageBox, *m_showMinBox;
    QPushButton *m_resetMinButton, *m_fullBandButton, *m_applyRangeButton;
    QPushButton *m_savePictureButton, *m_copyPictureButton;
    QComboBox *m_rangeModeChoice;
    QLineEdit *m_rangeFirstEdit, *m_rangeSecondEdit;
    QLabel *m_rangeFirstLabel, *m_rangeSecondLabel;
    ElidedLabel *m_rangeError, *m_statusLabel;

    RecordingFollower m_follower;
    std::shared_ptr<const RecordingAnalysis> m_analysis;
    MinHold m_liveMin;
    MaxHold m_peakHold;
    AverageTrace m_averageTrace;
    QElapsedTimer m_sinceHold;  // since the max hold took the last levels
    std::optional<StepLevels> m_replayMin;
    std::optional<DbmRange> m_autoRange, m_autoColours;
    DbmRange m_differenceRange{20, -20};
    ReferenceLoader m_referenceLoader;
    std::optional<ReferenceTrace> m_reference;
    // A scan is adding its passes to the open recording: the waterfall's time window applies.
    bool m_scanRecords = false;
    QHash<quint64, qint64> m_readingPasses;  // (pass k, step, level) -> pass of the reading
    QString m_saveError;
    QString m_saveDirectory;  // where the last picture or traces were saved
    // What the range entry shows of the view: while it is unchanged, "Show" leaves the view as
    // it is rather than as the figures round it.
    std::pair<QString, QString> m_shownRange;

    // While hidden the window keeps the live min hold and follows the recording, and shows the
    // rest once it is shown again.
    QTimer *m_refreshTimer = new QTimer(this), *m_tableTimer = new QTimer(this);
    QElapsedTimer m_sinceRefresh, m_sinceTables;
    int m_unshownReadings = 0;
    int m_refreshDue = 0;
    bool m_analysisGrew = false;
    bool m_peaksStale = true;
    bool m_shownBefore = false;
    bool m_placed = false;
    const QWidget *m_besideWindow = nullptr;
};
