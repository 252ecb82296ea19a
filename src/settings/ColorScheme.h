#pragma once

#include <QObject>
#include <memory>

struct PlotColors;
class ColorPaletteDialog;
class PlotSurface;
class Profile;
class QAction;
class QCheckBox;
class QWidget;
class TwipsLayout;

struct ColorSchemeControls {
    QWidget *window;
    QCheckBox *chkLine;
    PlotSurface *frDisplay;
    QWidget *clrPickerLast;
    QWidget *clrPickerPeak;
    QWidget *clrPickerAverage;
    QWidget *clrPickerBackBox;
    QAction *mnuDisplayColor;
};

// The colours of the plot: the bar view and the line view each have four,
// kept in the profile; the shown view's colours go to the shared colour set,
// the plot's background and the legend swatches.
class ColorScheme : public QObject {
    Q_OBJECT
public:
    ColorScheme(const Profile &profile, const TwipsLayout &twips, PlotColors &colors,
                const ColorSchemeControls &controls, QObject *parent = nullptr);
    ~ColorScheme() override;

    void ApplyDisplayColors();
    // Opens the colour dialog; the main window takes no input until it closes.
    void ShowColorPalette();
    // Closes the dialog, if open, without saving.
    void CloseColorPalette();

private:
    void chkLine_Click();
    void frmColorPalette_Unload();

    const Profile &m_profile;
    const TwipsLayout &m_twips;
    PlotColors &m_colors;
    ColorSchemeControls m_controls;
    std::unique_ptr<ColorPaletteDialog> m_frmColorPalette;
};
