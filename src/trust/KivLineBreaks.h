// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVLINEBREAKS_H
#define KIVLINEBREAKS_H

#include <QString>

class QTextDocument;

/**
 * Break opportunities in long unbroken runs of pasted text.
 *
 * Where a run has nowhere to break at a word boundary, Qt's layout in the
 * mode the widgets use (word boundary, else anywhere) looks for the run's end
 * again on every line: its time grows with the square of the run (a
 * 200 000-character line takes seconds, a hundred times the same line wrapped
 * anywhere). A run longer than MaxUnbrokenRun gets a zero-width space every
 * BreakInterval characters, which costs nothing to the eye and keeps the
 * layout linear. Shorter runs, long addresses among them, stay as they are.
 */
class KivLineBreaks
{
public:
    KivLineBreaks() = delete;

    static constexpr int MaxUnbrokenRun = 2048;
    static constexpr int BreakInterval = 256;
    /** The break opportunity added: U+200B ZERO WIDTH SPACE. */
    static constexpr ushort BreakCharacter = 0x200B;

    /** Whether @p text holds a run longer than MaxUnbrokenRun. */
    static bool hasLongRun(const QString &text);

    /** @p text with break opportunities in every run longer than MaxUnbrokenRun. */
    static QString withBreaks(const QString &text);

    /** The same for every block of @p doc, in place. */
    static void addBreaks(QTextDocument *doc);
};

#endif // KIVLINEBREAKS_H
