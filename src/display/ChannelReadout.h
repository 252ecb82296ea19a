#pragma once

#include <QObject>

class LineShape;
class QPlainTextEdit;
class TwipsLayout;

// The readout's own controls: the box inside the plot that names the step
// under the pointer, and the short level marker beside the level scale.
struct ReadoutControls {
    QPlainTextEdit *box = nullptr;
    LineShape *levelMarker = nullptr;
};

// The channel readout under the pointer.
class ChannelReadout : public QObject {
    Q_OBJECT
public:
    ChannelReadout(const TwipsLayout &twips, const ReadoutControls &controls, QObject *parent = nullptr);

    // Parks the box at the right of a plot of the given width.
    void park(int plotWidth);

private:
    const TwipsLayout &m_twips;
    ReadoutControls m_controls;
};
