#pragma once

#include <QObject>
#include <vector>

class Options;
class PlotCanvas;
class QLabel;
class QWidget;
class TwipsLayout;
struct PlotGeometry;

// The level axis: a grid line every 5 dB from the upper limit down, drawn on
// the plot, and its dBm labels beside it on the window, rebuilt whenever a
// limit changes; and the scale factors that turn a level into a height.
class LevelScale : public QObject {
    Q_OBJECT
public:
    LevelScale(const TwipsLayout &twips, const Options &options, PlotGeometry &geometry, PlotCanvas &plot,
               QWidget *labelParent, QObject *parent = nullptr);

    void buildLevelScale();

private:
    void computeLevelScale();

    const TwipsLayout &m_twips;
    const Options &m_options;
    PlotGeometry &m_geometry;
    PlotCanvas &m_plot;
    QWidget *m_labelParent;
    // Element 0 of the labels: a hidden template the rebuilt ones copy.
    QLabel *m_labelTemplate;
    std::vector<QLabel *> m_levelLabels;
};
