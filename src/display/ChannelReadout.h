#pragma once

#include "ReadoutText.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <optional>

class LineShape;
class QPlainTextEdit;
class TwipsLayout;
struct PlotGeometry;

// The readout's own controls: the box inside the plot that names the step
// under the pointer, and the short level marker beside the level scale, in
// the plot's parent.
struct ReadoutControls {
    QPlainTextEdit *box = nullptr;
    LineShape *levelMarker = nullptr;
};

// What the readout reads: the plot's columns, the state that gates it, and
// the entry to show for a step of the store (0-191 only; asked for no
// other). Pointing entryAt at a replayed record during a scan shows that
// pass without touching the live store; recordedEntry() makes its entries.
struct ReadoutSource {
    const PlotGeometry *geometry = nullptr;
    std::function<ReadoutGate()> gate;
    std::function<std::optional<SpectrumEntry>(int step)> entryAt;
};

// The channel readout under the pointer: a display-only box that follows
// the pointer or stays put, and a level marker at the pointer's height.
class ChannelReadout : public QObject {
    Q_OBJECT
public:
    ChannelReadout(const TwipsLayout &twips, const ReadoutControls &controls, QObject *parent = nullptr);

    // Until a source is given, the pointer moves the level marker only.
    void setSource(ReadoutSource source);

    // Parks the box at the right of a plot of the given width.
    void park(int plotWidth);

    bool readoutFollowsPointer() const { return m_readoutFollowsPointer; }
    // The box's text, with CR LF line breaks.
    QString text() const { return m_text; }

    // The plot's pointer, in twips of the plot.
    void onPlotMouseMoved(QPoint twips);
    void onPlotMouseReleased(Qt::MouseButton button, QPoint twips, QPoint globalPosition);

signals:
    // A right-button release on the plot: the display menu pops up there.
    void displayMenuRequested(QPoint globalPosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeDisplayOnly();
    void fitBoxToText();
    void showText(const QString &text);
    QWidget *plot() const;

    const TwipsLayout &m_twips;
    ReadoutControls m_controls;
    // Cleared once the box has gone, so no later object at its address is
    // taken for it.
    QPointer<QObject> m_boxViewport;
    ReadoutSource m_source;
    QString m_text;
    bool m_readoutFollowsPointer = false;
};
