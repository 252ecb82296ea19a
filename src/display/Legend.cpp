/*
 * Colours the legend's swatches and ties its panel's visibility to the options; nothing here
 * watches the colours, so paintSwatches must be called again when they change.
 */
#include "Legend.h"

#include "model/Options.h"
#include "model/PlotColors.h"

#include <QWidget>

namespace {

void paintSwatch(QWidget *swatch, const QColor &color)
{
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
}

}  // namespace

Legend::Legend(const Options &options, const LegendControls &controls, QObject *parent)
    : QObject(parent), m_controls(controls)
{
    // The signal reports later changes only, so the present state is set here.
    m_controls.panel->setHidden(!options.legendShown());
    connect(&options, &Options::legendShownChanged, m_controls.panel, &QWidget::setVisible);
}

void Legend::paintSwatches(const PlotColors &colors)
{
    paintSwatch(m_controls.backgroundSwatch, colors.BackgroundColor);
    paintSwatch(m_controls.lastSwatch, colors.LastColor);
    paintSwatch(m_controls.peakSwatch, colors.PeakColor);
    paintSwatch(m_controls.averageSwatch, colors.AverageColor);
}
