// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVFRAGMENTFORMAT_H
#define KIVFRAGMENTFORMAT_H

#include <QTextCharFormat>

class QTextDocument;

/** The character format a document holds at a position. */
class KivFragmentFormat
{
public:
    KivFragmentFormat() = delete;

    /**
     * The format of the text fragment that holds @p pos in @p doc; a character
     * format without properties when none does (a negative position, one beyond
     * the document, the end of a block).
     */
    static QTextCharFormat at(const QTextDocument *doc, int pos);
};

#endif // KIVFRAGMENTFORMAT_H
