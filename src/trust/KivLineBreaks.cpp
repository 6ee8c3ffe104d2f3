// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivLineBreaks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

namespace {

// A blank the layout may break at. No-break spaces glue, like letters.
bool isBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x00A0:
    case 0x2007:
    case 0x202F:
    case 0xFEFF:
        return false;
    case KivLineBreaks::BreakCharacter:
        return true;
    default:
        return c.isSpace();
    }
}

// Where breaks go in @p text: after each BreakInterval characters of a long run.
QVector<int> breakPositions(const QString &text)
{
    QVector<int> positions;
    int runStart = 0;
    const int length = text.size();
    for (int i = 0; i <= length; ++i) {
        if (i < length && !isBreak(text.at(i)))
            continue;
        if (i - runStart > KivLineBreaks::MaxUnbrokenRun) {
            for (int at = runStart + KivLineBreaks::BreakInterval; at < i; at += KivLineBreaks::BreakInterval) {
                // Never between the halves of a surrogate pair.
                positions << (text.at(at).isLowSurrogate() ? at + 1 : at);
            }
        }
        runStart = i + 1;
    }
    return positions;
}

} // namespace

bool KivLineBreaks::hasLongRun(const QString &text)
{
    int run = 0;
    for (const QChar c : text) {
        run = isBreak(c) ? 0 : run + 1;
        if (run > MaxUnbrokenRun)
            return true;
    }
    return false;
}

QString KivLineBreaks::withBreaks(const QString &text)
{
    const QVector<int> positions = breakPositions(text);
    if (positions.isEmpty())
        return text;
    QString result;
    result.reserve(text.size() + positions.size());
    int from = 0;
    for (int at : positions) {
        result += QStringView(text).mid(from, at - from);
        result += QChar(BreakCharacter);
        from = at;
    }
    result += QStringView(text).mid(from);
    return result;
}

void KivLineBreaks::addBreaks(QTextDocument *doc)
{
    QTextCursor cursor(doc);
    // One edit: outside of one, every insertion would lay its block out again
    // to place the cursor.
    cursor.beginEditBlock();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QVector<int> positions = breakPositions(block.text());
        // From the end, so the earlier positions stay where they are; each
        // break takes the format of the text before it.
        for (int i = positions.size() - 1; i >= 0; --i) {
            cursor.setPosition(block.position() + positions.at(i));
            cursor.insertText(QString(QChar(BreakCharacter)));
        }
    }
    cursor.endEditBlock();
}
