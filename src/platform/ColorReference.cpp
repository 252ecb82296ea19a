#include "ColorReference.h"

#include <QPalette>
#include <array>

namespace {

struct SystemColorRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Indexed by system colour number: scroll bar, desktop, active caption,
// inactive caption, menu, window, window frame, menu text, window text,
// caption text, active border, inactive border, application workspace,
// highlight, highlight text, button face, button shadow, grey text, button
// text, inactive caption text, button highlight, dark 3-D shadow, light 3-D,
// tooltip text, tooltip background, (unused), hot-tracked item, the two
// caption gradients, menu highlight, menu bar.
constexpr QPalette::ColorGroup A = QPalette::Active;
constexpr QPalette::ColorGroup D = QPalette::Disabled;
constexpr std::array<SystemColorRole, 31> SystemColors{{
    {A, QPalette::Button},
    {A, QPalette::Dark},
    {A, QPalette::Highlight},
    {A, QPalette::Mid},
    {A, QPalette::Window},
    {A, QPalette::Base},
    {A, QPalette::Shadow},
    {A, QPalette::WindowText},
    {A, QPalette::Text},
    {A, QPalette::HighlightedText},
    {A, QPalette::Button},
    {A, QPalette::Button},
    {A, QPalette::Dark},
    {A, QPalette::Highlight},
    {A, QPalette::HighlightedText},
    {A, QPalette::Button},
    {A, QPalette::Dark},
    {D, QPalette::WindowText},
    {A, QPalette::ButtonText},
    {D, QPalette::WindowText},
    {A, QPalette::Light},
    {A, QPalette::Shadow},
    {A, QPalette::Midlight},
    {A, QPalette::ToolTipText},
    {A, QPalette::ToolTipBase},
    {A, QPalette::NoRole},
    {A, QPalette::Link},
    {A, QPalette::Highlight},
    {A, QPalette::Mid},
    {A, QPalette::Highlight},
    {A, QPalette::Window},
}};

}  // namespace

QColor colorFromReference(ColorReference reference, const QPalette &palette)
{
    if (reference & SystemColorFlag) {
        const ColorReference index = reference & ~SystemColorFlag;
        if (index >= SystemColors.size() || SystemColors[index].role == QPalette::NoRole)
            return Qt::black;
        return palette.color(SystemColors[index].group, SystemColors[index].role);
    }
    return QColor(static_cast<int>(reference & 0xFF), static_cast<int>((reference >> 8) & 0xFF),
                  static_cast<int>((reference >> 16) & 0xFF));
}

ColorReference referenceFromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return static_cast<ColorReference>(rgb.red()) | static_cast<ColorReference>(rgb.green()) << 8
           | static_cast<ColorReference>(rgb.blue()) << 16;
}
