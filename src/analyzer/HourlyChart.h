#pragma once

#include "recordings/HourlyOccupancy.h"

#include <QWidget>

#include <array>
#include <vector>

// When in the day each channel group is busy: the hours of the day across, the groups measured
// down, each cell in the report's shade of its share of busy passes, its figures in its tooltip. A
// group not measured in an hour leaves its cell blank.
class HourlyChart : public QWidget {
    Q_OBJECT

public:
    explicit HourlyChart(QWidget *parent = nullptr);

    // The shares at or above the threshold (a level as the recording holds it); nullptr: none.
    void showHours(const HourlyOccupancy *hourly, double thresholdDbm);
    qint64 days() const { return m_days; }
    const HourlyOccupancy::Cell &cell(int hour, int group) const
    {
        return m_cells[size_t(hour)][size_t(group)];
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    static constexpr int Groups = int(Band::ChannelGroups.size());
    // The cell of the chart's row, whose group is m_rows[row].
    QRect cellRect(int hour, int row) const;
    int labelWidth() const;
    int headerHeight() const;

    std::array<std::array<HourlyOccupancy::Cell, Groups>, HourlyOccupancy::Hours> m_cells{};
    qint64 m_days = 0;
    std::vector<int> m_rows;
};
