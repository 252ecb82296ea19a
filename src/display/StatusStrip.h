#pragma once

#include <QObject>
#include <array>

class AutoSizeLabel;
class PlotSurface;
class QWidget;
class TwipsLayout;

struct StatusStripControls {
    QWidget *window;
    PlotSurface *frDisplay;
    QWidget *frTextDisplay;
    AutoSizeLabel *lblCurrentTime;
    AutoSizeLabel *lblStatus;
    AutoSizeLabel *lblCount;
    AutoSizeLabel *lblElapsed;
    AutoSizeLabel *lblDisplayTime;
    QWidget *scrollBarBorder;
    // The replay bar; may be absent, the frame then keeps room for one.
    QWidget *scrollTime;
};

// The one-line strip under the plot: clock, status, pass count and elapsed
// time packed from the left, the time of the shown pass at the right end,
// and the replay bar in its frame underneath.
class StatusStrip : public QObject {
    Q_OBJECT
public:
    StatusStrip(const TwipsLayout &twips, const StatusStripControls &controls, QObject *parent = nullptr);

    void LayoutStatusStrip();

private:
    void labelTextChanged(int label);

    const TwipsLayout &m_twips;
    StatusStripControls m_controls;
    std::array<AutoSizeLabel *, 5> m_labels;
    // Each label's width after its previous text change.
    std::array<int, 5> m_rememberedWidths{};
};
