#pragma once

#include "analyzer/AutoRange.h"

#include <QWidget>

class QComboBox;
class QSpinBox;

// The waterfall's colours (a typed range of levels, or from the floor to the strongest peak)
// and its time window (the whole recording, or the last minutes of a scan).
class WaterfallPanel : public QWidget {
    Q_OBJECT

public:
    explicit WaterfallPanel(QWidget *parent = nullptr);

    bool automaticColours() const;
    DbmRange typedColours() const;
    void setColours(bool automatic, DbmRange typed);
    // The range on show, for the typed range to start from.
    void showColours(DbmRange range);
    // 0: the whole recording.
    int minutes() const;
    void setMinutes(int minutes);

signals:
    void coloursChanged();
    void minutesChanged();

private:
    void enable();

    QComboBox *m_coloursChoice, *m_timeChoice;
    QSpinBox *m_strongestSpin, *m_weakestSpin, *m_minutesSpin;
};
