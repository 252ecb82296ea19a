#pragma once

#include <QObject>

class Options;
class QLabel;
class QWidget;
struct PlotColors;

// The legend's own controls: its panel inside the plot, the caption and a
// colour swatch beside each word.
struct LegendControls {
    QWidget *panel = nullptr;
    QLabel *caption = nullptr;
    QWidget *lastSwatch = nullptr;
    QWidget *peakSwatch = nullptr;
    QWidget *averageSwatch = nullptr;
    QWidget *backgroundSwatch = nullptr;
};

// The panel that explains the plot's colours; shown as the options say.
class Legend : public QObject {
    Q_OBJECT
public:
    Legend(const Options &options, const LegendControls &controls, QObject *parent = nullptr);

    void paintSwatches(const PlotColors &colors);

private:
    LegendControls m_controls;
};
