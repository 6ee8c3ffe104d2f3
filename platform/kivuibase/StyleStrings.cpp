// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "StyleStrings.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <cmath>
#include <map>
#include <set>

namespace {

const char LinkColorKey[] = "color_link_blue";
// The link colour before any application exists to give a palette.
const char StockLinkColor[] = "#2a6fdb";
// WCAG AA for normal text.
constexpr double MinimumLinkContrast = 4.5;

std::map<std::string, std::string> &styleTable()
{
    // Never freed: callers hold references into it for the life of the process.
    static auto *table = new std::map<std::string, std::string>{
        {LinkColorKey, StockLinkColor},
    };
    return *table;
}

// Keys whose value the client set itself; the others keep their defaults.
std::set<std::string> &clientKeys()
{
    static auto *keys = new std::set<std::string>;
    return *keys;
}

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

// The palette's link colour, made lighter on a dark base and darker on a light
// one, keeping its hue, until it is readable there.
QColor readableLinkColor(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QColor link = palette.color(QPalette::Active, QPalette::Link);
    const bool darkBase = luminance(base) < 0.18;
    const double hue = link.hslHueF();
    const double saturation = link.hslSaturationF();
    double lightness = link.lightnessF();
    for (int step = 0; step <= 255 && styleContrastRatio(link, base) < MinimumLinkContrast; ++step) {
        lightness = qBound(0.0, darkBase ? lightness + 1.0 / 255 : lightness - 1.0 / 255, 1.0);
        link = QColor::fromHslF(hue, saturation, lightness).toRgb();
    }
    return link;
}

} // namespace

double styleContrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

const std::string &getStyleString(const char *key)
{
    static const std::string empty;
    if (!key)
        return empty;
    auto &table = styleTable();
    const auto it = table.find(key);
    if (it == table.end())
        return empty;
    // Unless the client chose one, links take the application palette's link
    // colour, readable on its base: a dark palette gives a light one.
    if (it->first == LinkColorKey && !clientKeys().count(it->first) && qobject_cast<QGuiApplication *>(qApp))
        it->second = readableLinkColor(QGuiApplication::palette()).name().toStdString();
    return it->second;
}

void setStyleString(const char *key, const std::string &value)
{
    if (!key)
        return;
    auto &table = styleTable();
    if (value.empty() && std::string(key) == LinkColorKey) {
        clientKeys().erase(key);
        table[key] = StockLinkColor;
        return;
    }
    table[key] = value;
    clientKeys().insert(key);
}
