// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef DEMOCOLORS_H
#define DEMOCOLORS_H

#include <QColor>
#include <QPalette>

/**
 * The demo's own colours, made from the palette so that they read on a light
 * and a dark one alike: every text colour reaches MinContrast against what it
 * is drawn on.
 */
class DemoColors
{
public:
    DemoColors() = delete;

    /** The least contrast of the demo's text, as for normal-sized text on the web. */
    static constexpr double MinContrast = 4.5;

    /** The contrast ratio of @p a and @p b, from 1 (the same) to 21 (black on white). */
    static double contrast(const QColor &a, const QColor &b);

    /**
     * @p wanted, made lighter or darker in its own hue until it reaches
     * MinContrast against @p background; as it is when it does already.
     */
    static QColor readable(const QColor &wanted, const QColor &background);

    /** Quieter text (times, counts, states) on @p background of @p palette. */
    static QColor secondaryText(const QPalette &palette, QPalette::ColorRole background);

    /** The palette Fusion takes in a dark colour scheme. */
    static QPalette darkPalette();
};

#endif // DEMOCOLORS_H
