/*
 * Rebuilds the level grid lines and their labels from the two limits and the plot's present size,
 * then stores the dB scale factors in the shared PlotGeometry. The limits' signals trigger a
 * rebuild, but the plot's size is not watched, so buildLevelScale must be called again after the
 * plot is resized.
 */
#include "LevelScale.h"

#include "LevelScaleMath.h"
#include "PlotCanvas.h"
#include "model/Options.h"
#include "model/PlotGeometry.h"
#include "platform/ColorReference.h"
#include "platform/Twips.h"

#include <QLabel>

LevelScale::LevelScale(const TwipsLayout &twips, const Options &options, PlotGeometry &geometry,
                       PlotCanvas &plot, QWidget *labelParent, QObject *parent)
    : QObject(parent), m_twips(twips), m_options(options), m_geometry(geometry), m_plot(plot),
      m_labelParent(labelParent), m_labelTemplate(new QLabel(labelParent))
{
    m_labelTemplate->setObjectName(QStringLiteral("lblDBM_0"));
    m_labelTemplate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labelTemplate->hide();

    connect(&m_options, &Options::upperLevelLimitChanged, this, &LevelScale::buildLevelScale);
    connect(&m_options, &Options::lowerLevelLimitChanged, this, &LevelScale::buildLevelScale);
}

void LevelScale::buildLevelScale()
{
    const int upper = m_options.upperLevelLimit();
    const int lower = m_options.lowerLevelLimit();

    for (QLabel *label : m_levelLabels)
        delete label;
    m_levelLabels.clear();

    const TwipsRect plot = TwipsLayout::rect(&m_plot);
    const int divisions = levelDivisions(upper, lower);
    const int step = levelGridStep(plot.height, divisions);

    const QFont font = m_labelParent->font();
    const int labelHeight = m_twips.textHeight(font);
    m_twips.resize(m_labelTemplate, m_twips.textWidth(font, levelLabelText(upper, 1)), labelHeight);

    const QColor gridColor = colorFromReference(SystemGrayText, m_labelParent->palette());
    std::vector<GridLine> lines;
    int i = 0;
    for (const TwipsRect &rect :
         levelLineRects(plot.width, step, divisions, m_twips.twipsX(1), m_twips.twipsY(1))) {
        ++i;
        // i runs from 1 in the order levelLineRects returns the lines, so a line, its label text
        // and its label position share one number.
        lines.push_back({rect, i == BlackGridLine ? QColor(Qt::black) : gridColor});

        auto *label = new QLabel(levelLabelText(upper, i), m_labelParent);
        label->setObjectName(QStringLiteral("lblDBM_%1").arg(i));
        label->setAlignment(m_labelTemplate->alignment());
        // Each label is measured by its own text, so the right edges line up beside the plot
        // although "-95" and "-100" differ in width.
        const int width = m_twips.textWidth(font, label->text());
        m_twips.place(label, {levelLabelLeft(plot.left, width), levelLabelTop(plot.top, step, i, labelHeight),
                              width, labelHeight});
        label->show();
        m_levelLabels.push_back(label);
    }
    m_plot.setGridLines(PlotCanvas::GridLayer::LevelLines, std::move(lines));

    computeLevelScale();
}

void LevelScale::computeLevelScale()
{
    // A plot 3000 twips high for -40 to -120 dBm gives 37.5 twips per dB and, at 15 twips per
    // pixel, 2.5 pixels per dB.
    const int plotHeight = TwipsLayout::rect(&m_plot).height;
    m_geometry.TwipsPerDb =
        twipsPerDbFor(plotHeight, m_options.upperLevelLimit(), m_options.lowerLevelLimit());
    m_geometry.PixelsPerDb = pixelsPerDbFor(m_geometry.TwipsPerDb, m_twips.tppy());
}
