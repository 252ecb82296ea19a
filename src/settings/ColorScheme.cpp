/*
 * Copies the shown view's four colours from the profile into the shared colour set and announces
 * them, at each change of view and whenever the dialog asks for it. It also owns the colour
 * dialog, from opening and placing it to deleting it. The constructor applies nothing, so the
 * first colours need a call of their own or a change of view.
 */
#include "ColorScheme.h"

#include "ColorPaletteDialog.h"
#include "DisplayColors.h"
#include "model/Options.h"
#include "model/PlotColors.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QTimer>

ColorScheme::ColorScheme(const Profile &profile, const TwipsLayout &twips, const Options &options,
                         PlotColors &colors, QObject *parent)
    : QObject(parent), m_profile(profile), m_twips(twips), m_options(options), m_colors(colors)
{
    connect(&m_options, &Options::lineViewChanged, this, &ColorScheme::applyDisplayColors);
}

ColorScheme::~ColorScheme() = default;

void ColorScheme::applyDisplayColors()
{
    const PlotView view = m_options.lineView() ? PlotView::Line : PlotView::Bar;
    const DisplayColorKeys &keys = colorKeysOf(view);
    const QPalette palette = QApplication::palette();
    const auto colorOf = [&](const QString &key, ColorReference fallback) {
        return colorFromReference(storedColor(m_profile, key).value_or(fallback), palette);
    };
    m_colors.BackgroundColor = colorOf(keys.background, DefaultBackgroundColor);
    m_colors.LastColor = colorOf(keys.last, DefaultLastColor);
    m_colors.PeakColor = colorOf(keys.peak, DefaultPeakColor);
    m_colors.AverageColor = colorOf(keys.average, DefaultAverageColor);
    emit colorsApplied(m_colors);
}

void ColorScheme::showColorPalette(const QRect &windowFrame, int plotTop)
{
    const PlotView shown = m_options.lineView() ? PlotView::Line : PlotView::Bar;
    m_paletteDialog =
        std::make_unique<ColorPaletteDialog>(m_profile, m_twips, shown, [this] { applyDisplayColors(); });
    connect(m_paletteDialog.get(), &ColorPaletteDialog::unloaded, this, &ColorScheme::onPaletteUnloaded);
    emit paletteOpened();

    const int dialogWidth = TwipsLayout::rect(m_paletteDialog.get()).width;
    // The sums are in twips: a frame at 1500 that is 9000 wide and a dialog 4215 wide give 1500 +
    // 4500 - 2107 = 3893. plotTop is added below without conversion, so it must come in twips
    // already.
    const int left =
        m_twips.twipsX(windowFrame.x()) + m_twips.twipsX(windowFrame.width()) / 2 - dialogWidth / 2;
    const int top = m_twips.twipsY(windowFrame.y()) + 2 * plotTop + 120;
    m_paletteDialog->move(m_twips.pixelsX(left), m_twips.pixelsY(top));
    m_paletteDialog->show();
}

void ColorScheme::closeColorPalette()
{
    if (!m_paletteDialog)
        return;
    m_paletteDialog.reset();
    // Deleting the dialog does not run its closeEvent, so unloaded is not emitted and the news has
    // to be sent from here.
    emit paletteClosed();
}

void ColorScheme::onPaletteUnloaded()
{
    emit paletteClosed();
    // The dialog is still inside its own close handling; let it finish first.
    QTimer::singleShot(0, this, [this] {
        // A dialog opened again before this runs is visible and must stay; one deleted meanwhile
        // has left a null pointer.
        if (m_paletteDialog && m_paletteDialog->isHidden())
            m_paletteDialog.reset();
    });
}
