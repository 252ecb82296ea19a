#pragma once

#include "analyzer/AnalyzerSettings.h"
#include "analyzer/AutoRange.h"
#include "analyzer/TraceModes.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// How the traces are made, drawn and measured: the peak trace (the scan's own, or a max hold that
// decays), the average trace (the scan's own since the reset, over the last N passes or
// exponential), the level axis (the main window's limits, automatic or typed) and the level
// offset every figure of the analyzer carries; and "Copy" and "Save..." of the traces shown as CSV.
class TracesPanel : public QWidget {
    Q_OBJECT

public:
    explicit TracesPanel(QWidget *parent = nullptr);

    LevelAxisMode levelAxis() const;
    DbmRange typedRange() const;
    int levelOffsetTenths() const;
    double levelOffsetDb() const { return levelOffsetTenths() / 10.0; }
    void setLevelAxis(LevelAxisMode mode, DbmRange typed);
    void setLevelOffsetTenths(int tenths);
    // The range on show, for the typed range to start from.
    void showRange(DbmRange range);
    // Decay 0: the scan's own peak trace. Kind SinceReset: the scan's own average.
    MaxHoldMode peakMode() const;
    AverageMode averageMode() const;
    void setModes(int decayTenths, int averageKind, int averagePasses);

signals:
    void levelAxisChanged();
    void levelOffsetChanged();
    void peakModeChanged();
    void averageModeChanged();
    // The shown traces as CSV: to the clipboard, or to a file.
    void copyAsked();
    void saveAsked();

private:
    void enableTyping();

    QComboBox *m_axisChoice;
    QSpinBox *m_topSpin, *m_bottomSpin;
    QDoubleSpinBox *m_offsetSpin;
    QComboBox *m_peakChoice, *m_averageChoice;
    QDoubleSpinBox *m_decaySpin;
    QSpinBox *m_passesSpin;
};
