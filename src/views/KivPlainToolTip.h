// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVPLAINTOOLTIP_H
#define KIVPLAINTOOLTIP_H

#include <QRect>
#include <QString>

class QPoint;
class QWidget;

/**
 * Tool tips whose text comes from a document, and so from whoever wrote it
 * (a title attribute of received or pasted HTML).
 *
 * QToolTip takes any text that looks like markup for rich text and lays it
 * out in a document of its own, outside every loading rule of ours: pictures
 * named there are read from wherever they point, at whatever size they say.
 * Here the text is always plain: escaped, at most MaxLength characters of it,
 * in lines of at most MaxLineLength, at most MaxLines of them.
 */
class KivPlainToolTip
{
public:
    KivPlainToolTip() = delete;

    static constexpr int MaxLength = 500;
    static constexpr int MaxLineLength = 100;
    static constexpr int MaxLines = 12;

    /** @p text cut to the bounds above, an ellipsis where something was left out. */
    static QString bounded(const QString &text);

    /** The markup that makes QToolTip show bounded(@p text) as it is, nothing loaded. */
    static QString markup(const QString &text);

    /** Shows @p text as a plain tool tip; hides any tip for an empty one. */
    static void show(const QPoint &globalPos, const QString &text, QWidget *widget, const QRect &rect = QRect());
};

#endif // KIVPLAINTOOLTIP_H
