#pragma once

#include <QObject>
#include <array>

class AutoSizeLabel;
class QWidget;
class StatusCaptions;
class TwipsLayout;

// The strip's own controls: its frame, the five texts, and the frame of the
// replay bar with the bar it places.
struct StatusStripControls {
    QWidget *strip = nullptr;
    AutoSizeLabel *clock = nullptr;
    AutoSizeLabel *status = nullptr;
    AutoSizeLabel *passCount = nullptr;
    AutoSizeLabel *elapsed = nullptr;
    AutoSizeLabel *shownPassTime = nullptr;
    QWidget *replayBarFrame = nullptr;
    // May be absent; the frame then keeps room for one.
    QWidget *replayBar = nullptr;
};

// The one-line strip under the plot: clock, status, pass count and elapsed
// time packed from the left, the time of the shown pass at the right end,
// and the replay bar in its frame underneath.
class StatusStrip : public QObject {
    Q_OBJECT
public:
    StatusStrip(const TwipsLayout &twips, const QWidget *plot, const StatusCaptions &captions,
                const StatusStripControls &controls, QObject *parent = nullptr);

    void layoutStatusStrip();

private:
    void labelTextChanged(int label);

    const TwipsLayout &m_twips;
    const QWidget *m_plot;
    StatusStripControls m_controls;
    std::array<AutoSizeLabel *, 5> m_labels;
    // Each label's width after its previous text change.
    std::array<int, 5> m_rememberedWidths{};
};
