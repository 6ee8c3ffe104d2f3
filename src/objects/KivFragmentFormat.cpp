// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivFragmentFormat.h"

#include <QTextBlock>
#include <QTextDocument>

// Finds the block around pos, then walks its fragments in order until one contains it; outside the
// document the block is invalid and has none.
QTextCharFormat KivFragmentFormat::at(const QTextDocument *doc, int pos)
{
    const QTextBlock block = doc->findBlock(pos);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(pos))
            return fragment.charFormat();
    }
    return QTextCharFormat();
}
