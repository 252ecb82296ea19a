#pragma once

#include "analyzer/ChannelAdvice.h"

#include <QWidget>

class HourlyChart;
class HourlyOccupancy;
class QLabel;
class QSpinBox;
class QTableWidget;

// The channel groups over the recording or the scan so far, cleanest first, with the threshold
// their share of busy passes is counted against (as shown: the level offset included), and beside
// them when in the day each is busy.
class ChannelGroupPanel : public QWidget {
    Q_OBJECT

public:
    explicit ChannelGroupPanel(QWidget *parent = nullptr);
    // The groups in their order, with the sentence naming the cleanest.
    void showAdvice(const std::vector<GroupAdvice> &advice, const QString &sentence, qint64 passes,
                    double levelOffsetDb);
    // The hour-of-day chart, at a threshold as the recording holds levels; nullptr: no passes.
    void showHours(const HourlyOccupancy *hourly, double thresholdDbm);
    int thresholdDbm() const;
    void setThresholdDbm(int dbm);

signals:
    void thresholdChanged(int dbm);

private:
    QSpinBox *m_thresholdSpin;
    QLabel *m_summary;
    QTableWidget *m_table;
    HourlyChart *m_hours;
    QLabel *m_hoursCaption;
};
