#pragma once

#include <QObject>
#include <vector>

class Options;
class PlotCanvas;
class QCheckBox;
class QWidget;
class PassAccumulator;
class TwipsLayout;
struct PlotGeometry;

// The axis's own controls as the window is designed: "Grp 1" and the two
// low-band boxes. The other group boxes are made by every rebuild.
struct GroupBoxes {
    QCheckBox *firstGroup = nullptr;
    QCheckBox *lowBand1 = nullptr;
    QCheckBox *lowBand2 = nullptr;
};

// The frequency axis: one plot column per step between the two frequency
// limits, the channel-group boxes above the plot that choose what is
// measured, and the group boundary lines on the plot. Every rebuild empties
// the spectrum and the plot, because the columns change.
class FrequencyAxis : public QObject {
    Q_OBJECT
public:
    FrequencyAxis(const TwipsLayout &twips, Options &options, PlotGeometry &geometry,
                  PassAccumulator &readings, PlotCanvas &plot, const GroupBoxes &boxes, QWidget *window,
                  QObject *parent = nullptr);

    void buildChannelGroups();

signals:
    // The plot has its new width; what is placed by it follows.
    void plotWidthChanged(int plotWidth);
    // The columns are laid out anew; the spectrum and the plot are empty.
    void axisRebuilt();

private:
    void placeLowBands();
    QCheckBox *createGroupBox(int index);
    void placeGroupRow();
    int captionWidth(const QCheckBox *box) const;
    void watchGroupBox(QCheckBox *box, int index);
    void onGroupBoxToggled(int index, bool checked);

    const TwipsLayout &m_twips;
    Options &m_options;
    PlotGeometry &m_geometry;
    PassAccumulator &m_readings;
    PlotCanvas &m_plot;
    GroupBoxes m_boxes;
    QWidget *m_window;

    // Element 0 is the designed "Grp 1"; the rest are rebuilt. Group box
    // i: 0 "Grp 1" ... 7 "Grp 8", 8 "Hi 1", 9 "Hi 2".
    std::vector<QCheckBox *> m_channelGroupBoxes;
    // The designed width of a group box, which no caption needs more of.
    int m_boxWidth;
};
