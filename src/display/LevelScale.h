#pragma once

#include <QObject>
#include <functional>
#include <vector>

struct AppState;
struct PlotGeometry;
class LineShape;
class PlotSurface;
class QLabel;
class QLineEdit;
class QWidget;
class TwipsLayout;
class UpDown;

struct LevelScaleControls {
    QWidget *window;
    PlotSurface *frDisplay;
    UpDown *udULimit;
    QLineEdit *txtULimit;
    UpDown *udLLimit;
    QLineEdit *txtLLimit;
    UpDown *udAtten;
    QLineEdit *txtAtten;
};

// The level axis: the two level limits, the attenuation, and the dBm grid
// lines and labels every 5 dB from the upper limit down, rebuilt whenever
// a limit changes.
class LevelScale : public QObject {
    Q_OBJECT
public:
    LevelScale(const TwipsLayout &twips, const AppState &state, PlotGeometry &geometry,
               const LevelScaleControls &controls, QObject *parent = nullptr);

    void BuildLevelScale();

    // How a new upper limit reaches a replayed pass: the replay bar's
    // maximum, and its position handler, which draws the pass again.
    void setReplay(std::function<int()> replayMaximum, std::function<void()> replayPositionChanged);

private:
    void ComputeLevelScale();
    void udULimit_Change();
    void udLLimit_Change();
    void udAtten_Change();

    const TwipsLayout &m_twips;
    const AppState &m_state;
    PlotGeometry &m_geometry;
    LevelScaleControls m_controls;
    std::function<int()> m_replayMaximum;
    std::function<void()> m_replayPositionChanged;

    // Element 0 of each array: hidden templates the rebuilt elements copy.
    LineShape *m_gridLineTemplate;
    QLabel *m_labelTemplate;
    std::vector<LineShape *> m_gridLineH;
    std::vector<QLabel *> m_lblDBM;
};
