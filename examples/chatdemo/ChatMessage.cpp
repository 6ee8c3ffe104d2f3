// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "ChatMessage.h"

#include <QRegularExpression>

// Collects a message as an ordered list of parts through chained calls, each returning the same
// object, and answers questions about the whole from that list. linkedText() splits a plain string
// into text and link parts by way of text() and link(). Controls are kept as plain pointers that
// nothing here deletes.
ChatMessage::ChatMessage(const QString &sender, const QTime &time)
    : m_sender(sender)
    , m_time(time)
{
}

// Empty strings add no part, which lets linkedText() pass on empty gaps unchecked.
ChatMessage &ChatMessage::text(const QString &text)
{
    if (!text.isEmpty())
        m_parts.append(Part{Kind::Text, text, QString(), nullptr});
    return *this;
}

ChatMessage &ChatMessage::linkedText(const QString &text)
{
    // Scheme-prefixed addresses, and bare e-mail addresses; a trailing full stop
    // or bracket ends the sentence, not the address.
    static const QRegularExpression address(
        QStringLiteral("\\b(?:https?://|mailto:|file:)[^\\s<>\"\\x{2028}\\x{2029}]*[^\\s<>\"\\x{2028}\\x{2029}.,;:!?)\\]']"
                       "|(?<![\\w.%+-])[\\w.%+-]+@[\\w-]+(?:\\.[\\w-]+)*\\.[A-Za-z]{2,}\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Marks where the text not yet stored begins. An address of 21 characters at position 4 gives
    // the text 0 to 3, the link, and then the rest from 25.
    int from = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        this->text(text.mid(from, match.capturedStart() - from));
        const QString found = match.captured();
        // The pattern for a bare mail address admits no colon, while the other form must have one
        // after its scheme, so this test tells them apart.
        const bool bareMail = !found.contains(QLatin1Char(':'));
        link(bareMail ? QStringLiteral("mailto:") + found : found, found);
        from = match.capturedEnd();
    }
    return this->text(text.mid(from));
}

ChatMessage &ChatMessage::link(const QString &href, const QString &text)
{
    m_parts.append(Part{Kind::Link, text, href, nullptr});
    return *this;
}

ChatMessage &ChatMessage::picture(const QString &path)
{
    m_parts.append(Part{Kind::Picture, QString(), path, nullptr});
    return *this;
}

ChatMessage &ChatMessage::control(ChatControl *control)
{
    if (control)
        m_parts.append(Part{Kind::Control, QString(), QString(), control});
    return *this;
}

ChatMessage &ChatMessage::lineBreak()
{
    m_parts.append(Part{Kind::LineBreak, QString(), QString(), nullptr});
    return *this;
}

bool ChatMessage::isEmpty() const
{
    for (const Part &part : m_parts) {
        if (part.kind == Kind::Picture || part.kind == Kind::Control)
            return false;
        // Line breaks have no text and count as blank, so a message of spaces and breaks alone is
        // empty.
        if (!part.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

// The majority of strongly directed letters decides; digits, spaces and punctuation do not count.
// Four Latin letters followed by six Hebrew ones give right to left, while five of each give the
// direction of the first.
Qt::LayoutDirection ChatMessage::direction(Qt::LayoutDirection fallback) const
{
    int leftToRight = 0;
    int rightToLeft = 0;
    Qt::LayoutDirection first = fallback;
    for (const Part &part : m_parts) {
        if (part.kind != Kind::Text && part.kind != Kind::Link)
            continue;
        // Whole code points are needed because a QString stores characters beyond the basic plane
        // as two units, which have no direction of their own.
        const QVector<uint> codePoints = part.text.toUcs4();
        for (uint c : codePoints) {
            const QChar::Direction d = QChar::direction(c);
            const bool ltr = d == QChar::DirL;
            const bool rtl = d == QChar::DirR || d == QChar::DirAL;
            if (!ltr && !rtl)
                continue;
            if (leftToRight + rightToLeft == 0)
                first = ltr ? Qt::LeftToRight : Qt::RightToLeft;
            (ltr ? leftToRight : rightToLeft) += 1;
        }
    }
    // This also covers text without any strong letter: both counts are 0 and first still holds the
    // fallback.
    if (leftToRight == rightToLeft)
        return first;
    return leftToRight > rightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
}
