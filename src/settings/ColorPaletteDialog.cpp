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
    m_optBar = placed(twips, new QRadioButton(QStringLiteral("Bar"), this), QStringLiteral("optBar"),
                      {240, 480, 975, RowHeight});
    m_optLine = placed(twips, new QRadioButton(QStringLiteral("Line"), this), QStringLiteral("optLine"),
                       {1335, 480, 975, RowHeight});

    // Until a key says otherwise the pickers show the colours a view without
    // stored colours gets, so "OK" on an empty profile keeps those colours.
    m_colorPicker1 = new ColorPicker(QStringLiteral("ColorPicker1"), DefaultLastColor, this);
    m_colorPicker2 = new ColorPicker(QStringLiteral("ColorPicker2"), DefaultAverageColor, this);
    m_colorPicker3 = new ColorPicker(QStringLiteral("ColorPicker3"), DefaultPeakColor, this);
    m_colorPicker4 = new ColorPicker(QStringLiteral("ColorPicker4"), DefaultBackgroundColor, this);
    twips.place(m_colorPicker1, {240, 960, SmallPicker, SmallPicker});
    twips.place(m_colorPicker2, {240, 1440, SmallPicker, SmallPicker});
    twips.place(m_colorPicker3, {240, 1920, SmallPicker, SmallPicker});
    twips.place(m_colorPicker4, {2160, 960, 1815, 1335});
    const std::pair<ColorPicker *, const char *> captions[] = {
        {m_colorPicker1, " Last Level"}, {m_colorPicker2, " Average"}, {m_colorPicker3, " Peak"}};
    for (const auto &[picker, caption] : captions) {
        const TwipsRect at = TwipsLayout::rect(picker);
        auto *label = new QLabel(QLatin1String(caption), this);
        label->setObjectName(picker->objectName() + QStringLiteral("_label"));
        twips.place(label, {at.right() + 60, at.top + (SmallPicker - RowHeight) / 2, 1335, RowHeight});
    }

    auto *cmdApplyColor = placed(twips, new QPushButton(QStringLiteral("OK"), this),
                                 QStringLiteral("cmdApplyColor"), {240, 2640, 1215, 375});
    auto *cmdCancelColor = placed(twips, new QPushButton(QStringLiteral("Cancel"), this),
                                  QStringLiteral("cmdCancelColor"), {1575, 2640, 1215, 375});

    (shownView == PlotView::Line ? m_optLine : m_optBar)->setChecked(true);
    LoadPaletteColors();

    connect(m_optBar, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            LoadPaletteColors();
    });
    connect(m_optLine, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            LoadPaletteColors();
    });
    connect(cmdApplyColor, &QPushButton::clicked, this, &ColorPaletteDialog::cmdApplyColor_Click);
    connect(cmdCancelColor, &QPushButton::clicked, this, &QWidget::close);
}

PlotView ColorPaletteDialog::selectedView() const
{
    return m_optBar->isChecked() ? PlotView::Bar : PlotView::Line;
}

std::array<std::pair<QString, ColorPicker *>, 4> ColorPaletteDialog::pickerKeys() const
{
    const DisplayColorKeys &keys = ColorKeysOf(selectedView());
    return {{{keys.last, m_colorPicker1},
             {keys.average, m_colorPicker2},
             {keys.peak, m_colorPicker3},
             {keys.background, m_colorPicker4}}};
}

void ColorPaletteDialog::LoadPaletteColors()
{
    for (const auto &[key, picker] : pickerKeys())
        if (const auto stored = StoredColor(m_profile, key))
            picker->setValue(*stored);
    m_applyDisplayColors();
}

void ColorPaletteDialog::cmdApplyColor_Click()
{
    for (const auto &[key, picker] : pickerKeys())
        m_profile.WriteProfileValue(DisplayColorsSection, key, ColorReferenceText(picker->value()));
    m_applyDisplayColors();
    close();
}

void ColorPaletteDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit unloaded();
}
