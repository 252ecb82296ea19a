#pragma once

#include "analyzer/AnalyzerSettings.h"
#include "analyzer/AutoRange.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// How the traces are drawn and measured: the level axis (the main window's limits, automatic or
// typed) and the level offset every figure of the analyzer carries.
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

signals:
    void levelAxisChanged();
    void levelOffsetChanged();

private:
    void enableTyping();

    QComboBox *m_axisChoice;
    QSpinBox *m_topSpin, *m_bottomSpin;
    QDoubleSpinBox *m_offsetSpin;
};
