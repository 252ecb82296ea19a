#pragma once

#include <QObject>
#include <vector>

struct AppState;
struct PlotGeometry;
class LineShape;
class PlotSurface;
class QCheckBox;
class QLineEdit;
class QWidget;
class SpectrumStore;
class StatusStrip;
class TwipsLayout;
class UpDown;

struct FrequencyAxisControls {
    QWidget *window;
    PlotSurface *frDisplay;
    QWidget *txtStatBox;
    QWidget *frScan;
    QCheckBox *chkChGroup0;
    QCheckBox *chkLB1;
    QCheckBox *chkLB2;
    UpDown *udFLLimit;
    QLineEdit *txtFLLimit;
    UpDown *udFULimit;
    QLineEdit *txtFULimit;
    QCheckBox *chkSpectrum;
    QCheckBox *chkChannel;
    UpDown *udChanNum;
    QLineEdit *txtUDChanNum;
};

// The frequency axis: the two frequency limits, one plot column per step,
// the channel-group boxes above the plot that choose what is measured, and
// the group boundary lines inside it. Every rebuild empties the spectrum
// and the plot, because the columns change.
class FrequencyAxis : public QObject {
    Q_OBJECT
public:
    FrequencyAxis(const TwipsLayout &twips, AppState &state, PlotGeometry &geometry, SpectrumStore &store,
                  StatusStrip &statusStrip, const FrequencyAxisControls &controls, QObject *parent = nullptr);

    void BuildChannelGroups();

private:
    void placeLowBands();
    QCheckBox *createGroupBox(int index);
    LineShape *createBoundaryLine(const QString &name);
    void placeBoundaryLine(LineShape *line, int x);
    void chkChGroup_Click(int index);
    void udFLLimit_Change();
    void udFULimit_Change();
    void chkSpectrum_Click();
    void chkChannel_Click();

    const TwipsLayout &m_twips;
    AppState &m_state;
    PlotGeometry &m_geometry;
    SpectrumStore &m_store;
    StatusStrip &m_statusStrip;
    FrequencyAxisControls m_controls;

    // Element 0 of each array is the designed one; the rest are rebuilt.
    // Group box i: 0 "Grp 1" ... 7 "Grp 8", 8 "Hi 1", 9 "Hi 2".
    std::vector<QCheckBox *> m_chkChGroup;
    std::vector<LineShape *> m_gridLineV;
    LineShape *m_gridlineLow1;
    LineShape *m_gridLineLow2;
};
