#pragma once

#include "analyzer/PeakTable.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The peak table: the strongest peaks of the last or of the peak trace that stand a threshold
// above its noise floor and a prominence out of it, sortable by any column, and "Copy" to put
// it on the clipboard as CSV.
class PeakPanel : public QWidget {
    Q_OBJECT

public:
    explicit PeakPanel(QWidget *parent = nullptr);
    void showRows(const std::vector<PeakRow> &rows);
    const std::vector<PeakRow> &rows() const { return m_rows; }
    bool ofPeakTrace() const;
    void setOfPeakTrace(bool peak);
    PeakCriteria criteria() const;
    void setCriteria(int aboveFloorDb, int prominenceDb);
    // The table in the order shown, as CSV.
    QByteArray csv() const;

signals:
    void traceChoiceChanged(bool peak);
    void criteriaChanged();

private:
    std::vector<PeakRow> m_rows;
    QComboBox *m_traceChoice;
    QSpinBox *m_aboveFloorSpin, *m_prominenceSpin;
    QPushButton *m_copyButton;
    QTableWidget *m_table;
};
