#include "LevelScale.h"

#include "LevelScaleMath.h"
#include "PlotGeometry.h"
#include "PlotSurface.h"
#include "app/AppState.h"
#include "platform/ColorReference.h"
#include "platform/DisplayOnlyText.h"
#include "platform/LineShape.h"
#include "platform/Twips.h"
#include "platform/UpDown.h"

#include <QLabel>
#include <QLineEdit>

namespace {
const QString LabelHeightSample = QStringLiteral("-55");
}

LevelScale::LevelScale(const TwipsLayout &twips, const AppState &state, PlotGeometry &geometry,
                       const LevelScaleControls &controls, QObject *parent)
    : QObject(parent), m_twips(twips), m_state(state), m_geometry(geometry), m_controls(controls),
      m_gridLineTemplate(new LineShape(twips, QStringLiteral("gridLineH_0"), controls.frDisplay)),
      m_labelTemplate(new QLabel(controls.window))
{
    m_gridLineTemplate->setBorderColor(ColorFromReference(SystemGrayText, controls.window->palette()));
    m_gridLineTemplate->hide();
    m_labelTemplate->setObjectName(QStringLiteral("lblDBM_0"));
    m_labelTemplate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labelTemplate->hide();

    const LevelScaleControls &c = m_controls;
    connect(c.udULimit, &UpDown::Change, this, &LevelScale::udULimit_Change);
    connect(c.udLLimit, &UpDown::Change, this, &LevelScale::udLLimit_Change);
    connect(c.udAtten, &UpDown::Change, this, &LevelScale::udAtten_Change);
    for (auto [box, upDown] : {std::pair{c.txtULimit, c.udULimit}, std::pair{c.txtLLimit, c.udLLimit},
                               std::pair{c.txtAtten, c.udAtten}})
        MakeDisplayOnly(box, c.frDisplay, [upDown] { return QString::number(upDown->value()); });
}

void LevelScale::setReplay(std::function<int()> replayMaximum, std::function<void()> replayPositionChanged)
{
    m_replayMaximum = std::move(replayMaximum);
    m_replayPositionChanged = std::move(replayPositionChanged);
}

void LevelScale::BuildLevelScale()
{
    const int upper = m_controls.udULimit->value();
    const int lower = m_controls.udLLimit->value();

    for (LineShape *line : m_gridLineH)
        delete line;
    m_gridLineH.clear();
    for (QLabel *label : m_lblDBM)
        delete label;
    m_lblDBM.clear();

    const TwipsRect plot = TwipsLayout::rect(m_controls.frDisplay);
    const int divisions = LevelDivisions(upper, lower);
    const int step = LevelGridStep(plot.height, divisions);

    const QFont font = m_controls.window->font();
    const int labelHeight = m_twips.textHeight(font);
    m_twips.resize(m_labelTemplate, m_twips.textWidth(font, LevelLabelText(upper, 1)), labelHeight);

    for (int i = 1; i < divisions; ++i) {
        auto *line = new LineShape(m_twips, QStringLiteral("gridLineH_%1").arg(i), m_controls.frDisplay);
        line->setBorderColor(i == BlackGridLine ? QColor(Qt::black) : m_gridLineTemplate->borderColor());
        line->setPoints(1, step * i, plot.width - 1, step * i);
        line->show();
        m_gridLineH.push_back(line);

        auto *label = new QLabel(LevelLabelText(upper, i), m_controls.window);
        label->setObjectName(QStringLiteral("lblDBM_%1").arg(i));
        label->setAlignment(m_labelTemplate->alignment());
        const int width = m_twips.textWidth(font, label->text());
        m_twips.place(label, {LevelLabelLeft(plot.left, width), LevelLabelTop(plot.top, step, i, labelHeight),
                              width, labelHeight});
        label->show();
        m_lblDBM.push_back(label);
    }

    ComputeLevelScale();
}

void LevelScale::ComputeLevelScale()
{
    const int plotHeight = TwipsLayout::rect(m_controls.frDisplay).height;
    m_geometry.TwipsPerDb =
        TwipsPerDbFor(plotHeight, m_controls.udULimit->value(), m_controls.udLLimit->value());
    m_geometry.PixelsPerDb = PixelsPerDbFor(m_geometry.TwipsPerDb, m_twips.tppy());
}

void LevelScale::udULimit_Change()
{
    m_controls.txtULimit->setText(QString::number(m_controls.udULimit->value()));
    BuildLevelScale();
    if (!m_state.ScanActive && m_replayMaximum && m_replayMaximum() >= 2 && m_replayPositionChanged)
        m_replayPositionChanged();
}

void LevelScale::udLLimit_Change()
{
    m_controls.txtLLimit->setText(QString::number(m_controls.udLLimit->value()));
    BuildLevelScale();
}

void LevelScale::udAtten_Change()
{
    m_controls.txtAtten->setText(QString::number(m_controls.udAtten->value()));
}
