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
    void loadPaletteColors();
    void applyColors();

    const Profile &m_profile;
    std::function<void()> m_applyDisplayColors;

    QRadioButton *m_barOption;
    QRadioButton *m_lineOption;
    ColorPicker *m_lastPicker;
    ColorPicker *m_averagePicker;
    ColorPicker *m_peakPicker;
    ColorPicker *m_backgroundPicker;
};
