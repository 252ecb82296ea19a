#pragma once

#include "DisplayColors.h"

#include <QWidget>
#include <array>
#include <functional>
#include <utility>

class ColorPicker;
class Profile;
class QRadioButton;
class TwipsLayout;

// The colour dialog: the four colours of the bar view or of the line view,
// chosen with the option buttons and saved to the profile with "OK".
class ColorPaletteDialog : public QWidget {
    Q_OBJECT
public:
    // Opens on the view the plot shows. applyDisplayColors recolours the
    // main window from the profile.
    ColorPaletteDialog(const Profile &profile, const TwipsLayout &twips, PlotView shownView,
                       std::function<void()> applyDisplayColors);

signals:
    // The dialog has closed, by "OK", "Cancel" or its frame.
    void unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    PlotView selectedView() const;
    // The four pickers, each with its key of the selected view.
    std::array<std::pair<QString, ColorPicker *>, 4> pickerKeys() const;
    void LoadPaletteColors();
    void cmdApplyColor_Click();

    const Profile &m_profile;
    std::function<void()> m_applyDisplayColors;

    QRadioButton *m_optBar;
    QRadioButton *m_optLine;
    ColorPicker *m_colorPicker1;
    ColorPicker *m_colorPicker2;
    ColorPicker *m_colorPicker3;
    ColorPicker *m_colorPicker4;
};
