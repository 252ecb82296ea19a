#pragma once

#include "analyzer/PowerTable.h"

#include <QWidget>

class QTableWidget;

// The power table: per range (the span shown, between the markers, each channel group) its noise
// floor and the power of the last, peak and average traces, summed over the steps in linear
// units. Each step is a reading in the radio's receive bandwidth, so the sums compare ranges and
// passes; they are no calibrated channel power.
class PowerPanel : public QWidget {
    Q_OBJECT

public:
    explicit PowerPanel(QWidget *parent = nullptr);
    void showRows(const std::vector<PowerRow> &rows, double levelOffsetDb);

private:
    QTableWidget *m_table;
};
