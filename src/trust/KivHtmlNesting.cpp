// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivHtmlNesting.h"

#include <QTextDocumentFragment>
#include <QVector>

#include <initializer_list>

namespace {

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names) {
        if (name == QLatin1String(candidate))
            return true;
    }
    return false;
}

// The elements Qt's HTML parser never gives children.
bool isVoidElement(const QString &name)
{
    return isOneOf(name, {"br", "hr", "img", "meta"});
}

bool isBlockElement(const QString &name)
{
    return isOneOf(name, {"blockquote", "br", "dd", "div", "dt", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "li",
                          "ol", "p", "pre", "table", "td", "th", "tr", "ul"});
}

// Reads html the way Qt's HTML parser reads it, so that both see the same
// tags: every "<" opens one, blanks may follow it, a name or value is one
// quoted string or runs to '>', '<', '=', a blank or "/>", and numeric
// entities count inside names ("<tab&#108;e>" is a table to Qt).
struct HtmlTagReader
{
    explicit HtmlTagReader(const QString &html)
        : text(html)
        , length(html.size())
    {
    }

    const QString &text;
    const int length;
    int pos = 0;

    bool at(QChar c, int offset = 0) const { return pos + offset < length && text.at(pos + offset) == c; }

    void skipSpace()
    {
        while (pos < length && text.at(pos).isSpace())
            ++pos;
    }

    QString word()
    {
        QString result;
        if (at(QLatin1Char('"')) || at(QLatin1Char('\''))) {
            const QChar quote = text.at(pos++);
            while (pos < length) {
                const QChar c = text.at(pos++);
                if (c == quote)
                    break;
                result += c == QLatin1Char('&') ? entity() : QString(c);
            }
            return result;
        }
        while (pos < length) {
            const QChar c = text.at(pos);
            if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace()
                || (c == QLatin1Char('/') && at(QLatin1Char('>'), 1)))
                break;
            ++pos;
            result += c == QLatin1Char('&') ? entity() : QString(c);
        }
        return result;
    }

    // After the '&': a numeric entity as its character, anything else as it stands.
    QString entity()
    {
        if (!at(QLatin1Char('#')))
            return QStringLiteral("&");
        const int end = text.indexOf(QLatin1Char(';'), pos);
        if (end < 0 || end - pos > 10)
            return QStringLiteral("&");
        const QStringView digits = QStringView(text).mid(pos + 1, end - pos - 1);
        bool ok = false;
        const uint code = digits.startsWith(QLatin1Char('x'), Qt::CaseInsensitive) ? digits.mid(1).toUInt(&ok, 16)
                                                                                   : digits.toUInt(&ok, 10);
        if (!ok || code > 0xffff)
            return QStringLiteral("&");
        pos = end + 1;
        return QString(QChar(ushort(code)));
    }

    // Skips what follows a tag's name, as Qt does; tells whether a '/' closed it.
    bool skipAttributes()
    {
        while (pos < length) {
            skipSpace();
            if (at(QLatin1Char('>')) || at(QLatin1Char('/')))
                break;
            if (word().isEmpty())
                break;
            skipSpace();
            if (at(QLatin1Char('='))) {
                ++pos;
                skipSpace();
                word();
            }
        }
        bool closed = false;
        while (pos < length && text.at(pos) != QLatin1Char('>')) {
            if (text.at(pos) == QLatin1Char('/'))
                closed = true;
            ++pos;
        }
        ++pos;
        return closed;
    }
};

// Walks the tags of html once, keeping the elements still open; an element
// not open is not closed, as Qt ignores such an end tag. With flattened given,
// also writes html with its markup removed and every run of block-level tags
// turned into one line break.
bool walkTags(const QString &html, QString *flattened)
{
    QVector<QString> open;
    int tables = 0;
    int elements = 0;
    int cells = 0;
    bool tooLarge = false;
    HtmlTagReader reader(html);
    auto lineBreak = [flattened](const QString &name) {
        if (flattened && isBlockElement(name) && !flattened->endsWith(QLatin1String("<br>")))
            flattened->append(QLatin1String("<br>"));
    };
    while (reader.pos < reader.length) {
        const QChar c = html.at(reader.pos++);
        if (c != QLatin1Char('<')) {
            if (flattened)
                flattened->append(c);
            continue;
        }
        reader.skipSpace();
        if (reader.at(QLatin1Char('!'))) {
            ++reader.pos;
            if (reader.at(QLatin1Char('-')) && reader.at(QLatin1Char('-'), 1)) {
                const int end = html.indexOf(QLatin1String("-->"), reader.pos + 2);
                reader.pos = end < 0 ? reader.length : end + 3;
            } else {
                const int end = html.indexOf(QLatin1Char('>'), reader.pos);
                reader.pos = end < 0 ? reader.length : end + 1;
            }
            continue;
        }
        if (reader.at(QLatin1Char('/'))) {
            ++reader.pos;
            const QString name = reader.word().toLower().trimmed();
            const int end = html.indexOf(QLatin1Char('>'), reader.pos);
            reader.pos = end < 0 ? reader.length : end + 1;
            lineBreak(name);
            const int match = open.lastIndexOf(name);
            if (match >= 0) {
                for (int i = match; i < open.size(); ++i)
                    tables -= open.at(i) == QLatin1String("table");
                open.resize(match);
            }
            continue;
        }
        const QString name = reader.word().toLower();
        const bool closed = reader.skipAttributes();
        lineBreak(name);
        ++elements;
        cells += name == QLatin1String("td") || name == QLatin1String("th");
        if ((elements > KivHtmlNesting::MaxElements || cells > KivHtmlNesting::MaxTableCells) && !tooLarge) {
            tooLarge = true;
            if (!flattened)
                return true;
        }
        if (closed || isVoidElement(name))
            continue;
        open.append(name);
        tables += name == QLatin1String("table");
        if (open.size() > KivHtmlNesting::MaxElementDepth || tables > KivHtmlNesting::MaxTableDepth) {
            tooLarge = true;
            if (!flattened)
                return true;
            // Only the text is wanted from here on: the depth no longer matters.
            open.clear();
            tables = 0;
        }
    }
    return tooLarge;
}

} // namespace

bool KivHtmlNesting::isTooLarge(const QString &html)
{
    return walkTags(html, nullptr);
}

QString KivHtmlNesting::plainText(const QString &html)
{
    // The markup goes first; the parser then only decodes entities and line
    // breaks, which is quick.
    QString flattened;
    flattened.reserve(html.size());
    walkTags(html, &flattened);
    return QTextDocumentFragment::fromHtml(flattened).toPlainText();
}
