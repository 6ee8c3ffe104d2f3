// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivPlainToolTip.h"

#include <QStringList>
#include <QToolTip>

namespace {

const QChar Ellipsis(0x2026);

// Cuts before @p end, never between the halves of a surrogate pair.
int safeCut(const QString &text, int end)
{
    if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

} // namespace

QString KivPlainToolTip::bounded(const QString &text)
{
    QString source = text;
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Tabs stretch to the next tab stop and the Unicode separators break lines
    // of their own: neither may get past the bounds below.
    for (QChar &c : source) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
        else if (c != QLatin1Char('\n') && (c.category() == QChar::Other_Control || c.isSpace()))
            c = QLatin1Char(' ');
    }
    bool cut = false;
    if (source.size() > MaxLength) {
        source.truncate(safeCut(source, MaxLength));
        cut = true;
    }
    // An unbroken run would make a tip as wide as its text: long lines are
    // broken, at a blank where there is one.
    QStringList lines;
    for (QString line : source.split(QLatin1Char('\n'))) {
        while (line.size() > MaxLineLength) {
            int end = line.lastIndexOf(QLatin1Char(' '), MaxLineLength);
            if (end <= 0)
                end = safeCut(line, MaxLineLength);
            lines << line.left(end);
            line = line.mid(end).trimmed();
        }
        lines << line;
    }
    if (lines.size() > MaxLines) {
        lines = lines.mid(0, MaxLines);
        cut = true;
    }
    QString result = lines.join(QLatin1Char('\n'));
    if (cut)
        result += Ellipsis;
    return result;
}

QString KivPlainToolTip::markup(const QString &text)
{
    // Rich text that holds nothing but escaped text: QToolTip would take a
    // plain text that happens to start with a tag for markup. Its lines are
    // bounded already, so the label keeps them as they are, like a plain tip.
    QString escaped = bounded(text).toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<p style=\"white-space:pre\">") + escaped + QLatin1String("</p>");
}

void KivPlainToolTip::show(const QPoint &globalPos, const QString &text, QWidget *widget, const QRect &rect)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, markup(text), widget, rect);
}
