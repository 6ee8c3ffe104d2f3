// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "DemoColors.h"

#include <cmath>

namespace {

// Measures contrast the way the web guidelines do and uses the result to pick text colours. A
// channel is made linear, three of them are weighted into a luminance, and two luminances give a
// ratio; readable() then shifts a colour's lightness until the ratio is high enough, and
// secondaryText() feeds it a blend of text and background.
double channel(double value)
{
    // Takes a channel from 0 to 1. Half intensity, 0.5, comes out near 0.21, as sRGB values are
    // not proportional to light.
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double DemoColors::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger on top makes the order of the arguments irrelevant, and the 0.05 keeps
    // black from dividing by zero.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor DemoColors::readable(const QColor &wanted, const QColor &background)
{
    if (contrast(wanted, background) >= MinContrast)
        return wanted;
    // Away from the background: lighter on a dark one, darker on a light one.
    const bool lighten = luminance(background) < 0.18;
    const QColor hsl = wanted.toHsl();
    for (int step = 1; step <= 100; ++step) {
        // Each step covers a hundredth of the way to white or black, so the first hit is the
        // smallest change that will do. From lightness 0.4, step 25 gives 0.55 when lightening and
        // 0.3 when darkening.
        const double lightness = lighten ? hsl.lightnessF() + (1.0 - hsl.lightnessF()) * step / 100.0
                                         : hsl.lightnessF() * (100 - step) / 100.0;
        const QColor candidate = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).toRgb();
        if (contrast(candidate, background) >= MinContrast)
            return candidate;
    }
    // The last step is already white or black, and the split at 0.18 makes that enough: white
    // gives at least 1.05 / 0.23, about 4.57, and black at least 0.23 / 0.05, or 4.6.
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

QColor DemoColors::secondaryText(const QPalette &palette, QPalette::ColorRole background)
{
    // Part of the way from the text to the background, then as far back as it
    // takes to stay readable.
    const QColor text = palette.color(QPalette::Text).toRgb();
    const QColor back = palette.color(background).toRgb();
    // Black on white gives 0.45 per channel, a contrast of about 4.8, which readable() leaves
    // alone.
    const auto mix = [](double a, double b) { return a * 0.55 + b * 0.45; };
    const QColor quiet = QColor::fromRgbF(mix(text.redF(), back.redF()), mix(text.greenF(), back.greenF()),
                                          mix(text.blueF(), back.blueF()));
    return readable(quiet, back);
}

QPalette DemoColors::darkPalette()
{
    const QColor windowText(240, 240, 240);
    const QColor window(50, 50, 50);
    QPalette palette(windowText, window, window.lighter(150), window.darker(150), window.darker(130), windowText,
                     window.darker(140));
    palette.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    palette.setColor(QPalette::AlternateBase, window.lighter(115));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, windowText);
    palette.setColor(QPalette::Link, QColor(48, 140, 198));
    palette.setColor(QPalette::ToolTipBase, window.darker(120));
    palette.setColor(QPalette::ToolTipText, windowText);
    // A setColor() without a group writes all groups, so one for these roles placed after this
    // would undo the disabled greys.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    return palette;
}
