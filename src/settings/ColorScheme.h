#pragma once

#include <QObject>
#include <memory>

struct PlotColors;
class ColorPaletteDialog;
class Options;
class Profile;
class QRect;
class TwipsLayout;

// The colours of the plot: the bar view and the line view each have four,
// kept in the profile; the shown view's colours go to the shared colour set,
// which the plot and the legend then take.
class ColorScheme : public QObject {
    Q_OBJECT
public:
    ColorScheme(const Profile &profile, const TwipsLayout &twips, const Options &options, PlotColors &colors,
                QObject *parent = nullptr);
    ~ColorScheme() override;

    void applyDisplayColors();
    // Opens the colour dialog centred on the window, below the plot's top.
    void showColorPalette(const QRect &windowFrame, int plotTop);
    // Closes the dialog, if open, without saving.
    void closeColorPalette();

signals:
    void colorsApplied(const PlotColors &colors);
    // The main window takes no input while the dialog is up.
    void paletteOpened();
    void paletteClosed();

private:
    void onPaletteUnloaded();

    const Profile &m_profile;
    const TwipsLayout &m_twips;
    const Options &m_options;
    PlotColors &m_colors;
    std::unique_ptr<ColorPaletteDialog> m_paletteDialog;
};
