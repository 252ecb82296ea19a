#include "ColorScheme.h"

#include "ColorPaletteDialog.h"
#include "DisplayColors.h"
#include "PlotColors.h"
#include "display/PlotSurface.h"
#include "platform/Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

namespace {

void paintSwatch(QWidget *swatch, const QColor &color)
{
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
}

}  // namespace

ColorScheme::ColorScheme(const Profile &profile, const TwipsLayout &twips, PlotColors &colors,
                         const ColorSchemeControls &controls, QObject *parent)
    : QObject(parent), m_profile(profile), m_twips(twips), m_colors(colors), m_controls(controls)
{
    connect(m_controls.chkLine, &QCheckBox::toggled, this, &ColorScheme::chkLine_Click);
    connect(m_controls.mnuDisplayColor, &QAction::triggered, this, &ColorScheme::ShowColorPalette);
}

ColorScheme::~ColorScheme() = default;

void ColorScheme::ApplyDisplayColors()
{
    const PlotView view = m_controls.chkLine->isChecked() ? PlotView::Line : PlotView::Bar;
    const DisplayColorKeys &keys = ColorKeysOf(view);
    const QPalette &palette = m_controls.window->palette();
    const auto colorOf = [&](const QString &key, ColorReference fallback) {
        return ColorFromReference(StoredColor(m_profile, key).value_or(fallback), palette);
    };
    m_colors.BackgroundColor = colorOf(keys.background, DefaultBackgroundColor);
    m_colors.LastColor = colorOf(keys.last, DefaultLastColor);
    m_colors.PeakColor = colorOf(keys.peak, DefaultPeakColor);
    m_colors.AverageColor = colorOf(keys.average, DefaultAverageColor);
    m_colors.MakeBrushes();

    m_controls.frDisplay->setBackgroundColor(m_colors.BackgroundColor);
    paintSwatch(m_controls.clrPickerBackBox, m_colors.BackgroundColor);
    paintSwatch(m_controls.clrPickerLast, m_colors.LastColor);
    paintSwatch(m_controls.clrPickerPeak, m_colors.PeakColor);
    paintSwatch(m_controls.clrPickerAverage, m_colors.AverageColor);
}

void ColorScheme::chkLine_Click()
{
    m_controls.frDisplay->clear();
    ApplyDisplayColors();
}

void ColorScheme::ShowColorPalette()
{
    QWidget *window = m_controls.window;
    window->setEnabled(false);
    const PlotView shown = m_controls.chkLine->isChecked() ? PlotView::Line : PlotView::Bar;
    m_frmColorPalette =
        std::make_unique<ColorPaletteDialog>(m_profile, m_twips, shown, [this] { ApplyDisplayColors(); });
    connect(m_frmColorPalette.get(), &ColorPaletteDialog::unloaded, this,
            &ColorScheme::frmColorPalette_Unload);

    const QRect frame = window->frameGeometry();
    const int dialogWidth = TwipsLayout::rect(m_frmColorPalette.get()).width;
    const int left = m_twips.twipsX(frame.x()) + m_twips.twipsX(frame.width()) / 2 - dialogWidth / 2;
    const int top = m_twips.twipsY(frame.y()) + 2 * TwipsLayout::rect(m_controls.frDisplay).top + 120;
    m_frmColorPalette->move(m_twips.pixelsX(left), m_twips.pixelsY(top));
    m_frmColorPalette->show();
}

void ColorScheme::CloseColorPalette()
{
    if (!m_frmColorPalette)
        return;
    m_frmColorPalette.reset();
    m_controls.window->setEnabled(true);
}

void ColorScheme::frmColorPalette_Unload()
{
    m_controls.window->setEnabled(true);
    // The dialog is still inside its own close handling; let it finish first.
    QTimer::singleShot(0, this, [this] {
        if (m_frmColorPalette && m_frmColorPalette->isHidden())
            m_frmColorPalette.reset();
    });
}
