/*
 * Builds a top-level window that edits the four plot colours of one view at a time and stores them
 * in the profile. The ticked option button decides which keys the pickers stand for, and loading
 * and saving share one table of keys and pickers. Both end by calling the callback, which
 * recolours the main window from the profile, not from the pickers. A colour picked but not yet
 * confirmed therefore does not reach the plot, and "Cancel" has nothing to undo.
 */
#include "ColorPaletteDialog.h"

#include "Profile.h"
#include "platform/ColorPicker.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int SmallPicker = 375;
constexpr int RowHeight = 255;

template <typename W>
W *placed(const TwipsLayout &twips, W *widget, const QString &name, const TwipsRect &rect)
{
    widget->setObjectName(name);
    twips.place(widget, rect);
    return widget;
}

}  // namespace

ColorPaletteDialog::ColorPaletteDialog(const Profile &profile, const TwipsLayout &twips, PlotView shownView,
                                       std::function<void()> applyDisplayColors)
    : QWidget(nullptr, Qt::Dialog), m_profile(profile), m_applyDisplayColors(std::move(applyDisplayColors))
{
    setObjectName(QStringLiteral("frmColorPalette"));
    setWindowTitle(QStringLiteral("Display Color's"));
    twips.resize(this, 4215, 3270);

    placed(twips, new QLabel(QStringLiteral("Bar/Line Graph Colors"), this), QStringLiteral("lblBarGraph"),
           {240, 120, 3735, RowHeight});
    m_barOption = placed(twips, new QRadioButton(QStringLiteral("Bar"), this), QStringLiteral("optBar"),
                         {240, 480, 975, RowHeight});
    m_lineOption = placed(twips, new QRadioButton(QStringLiteral("Line"), this), QStringLiteral("optLine"),
                          {1335, 480, 975, RowHeight});

    // Until a key says otherwise the pickers show the colours a view without
    // stored colours gets, so "OK" on an empty profile keeps those colours.
    m_lastPicker = new ColorPicker(QStringLiteral("ColorPicker1"), DefaultLastColor, this);
    m_averagePicker = new ColorPicker(QStringLiteral("ColorPicker2"), DefaultAverageColor, this);
    m_peakPicker = new ColorPicker(QStringLiteral("ColorPicker3"), DefaultPeakColor, this);
    m_backgroundPicker = new ColorPicker(QStringLiteral("ColorPicker4"), DefaultBackgroundColor, this);
    twips.place(m_lastPicker, {240, 960, SmallPicker, SmallPicker});
    twips.place(m_averagePicker, {240, 1440, SmallPicker, SmallPicker});
    twips.place(m_peakPicker, {240, 1920, SmallPicker, SmallPicker});
    twips.place(m_backgroundPicker, {2160, 960, 1815, 1335});
    const std::pair<ColorPicker *, const char *> captions[] = {
        {m_lastPicker, " Last Level"}, {m_averagePicker, " Average"}, {m_peakPicker, " Peak"}};
    // Each label takes its place from its picker, so the pickers must be placed before this loop.
    // The label is centred on the picker's height: beside a picker at top 960 it starts at 960 +
    // (375 - 255) / 2 = 1020 twips.
    for (const auto &[picker, caption] : captions) {
        const TwipsRect at = TwipsLayout::rect(picker);
        auto *label = new QLabel(QLatin1String(caption), this);
        label->setObjectName(picker->objectName() + QStringLiteral("_label"));
        twips.place(label, {at.right() + 60, at.top + (SmallPicker - RowHeight) / 2, 1335, RowHeight});
    }

    auto *applyButton = placed(twips, new QPushButton(QStringLiteral("OK"), this),
                               QStringLiteral("cmdApplyColor"), {240, 2640, 1215, 375});
    auto *cancelButton = placed(twips, new QPushButton(QStringLiteral("Cancel"), this),
                                QStringLiteral("cmdCancelColor"), {1575, 2640, 1215, 375});

    (shownView == PlotView::Line ? m_lineOption : m_barOption)->setChecked(true);
    // The option is ticked before this call, which asks for the selected view, and the toggled
    // signals are connected after it, so opening the dialog loads only once. The callback already
    // runs here, inside the constructor, and must not rely on a finished dialog.
    loadPaletteColors();

    // A switch makes both buttons emit toggled, one with false and one with true; acting on true
    // alone gives one load per switch.
    connect(m_barOption, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            loadPaletteColors();
    });
    connect(m_lineOption, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            loadPaletteColors();
    });
    connect(applyButton, &QPushButton::clicked, this, &ColorPaletteDialog::applyColors);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

PlotView ColorPaletteDialog::selectedView() const
{
    return m_barOption->isChecked() ? PlotView::Bar : PlotView::Line;
}

std::array<std::pair<QString, ColorPicker *>, 4> ColorPaletteDialog::pickerKeys() const
{
    const DisplayColorKeys &keys = colorKeysOf(selectedView());
    return {{{keys.last, m_lastPicker},
             {keys.average, m_averagePicker},
             {keys.peak, m_peakPicker},
             {keys.background, m_backgroundPicker}}};
}

void ColorPaletteDialog::loadPaletteColors()
{
    for (const auto &[key, picker] : pickerKeys())
        if (const auto stored = storedColor(m_profile, key))
            picker->setValue(*stored);
    m_applyDisplayColors();
}

void ColorPaletteDialog::applyColors()
{
    // The keys are written before the callback runs, because it reads the colours back from the
    // profile. close() comes last, as it lets the owner drop the dialog.
    for (const auto &[key, picker] : pickerKeys())
        m_profile.writeProfileValue(DisplayColorsSection, key, colorReferenceText(picker->value()));
    m_applyDisplayColors();
    close();
}

void ColorPaletteDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Emitted while close() is still at work on this dialog, so a receiver must put off deleting
    // it.
    emit unloaded();
}
