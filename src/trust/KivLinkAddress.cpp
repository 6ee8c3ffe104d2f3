// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivLinkAddress.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool isHiddenCodePoint(uint c, bool controls = true)
{
    // Hangul fillers, the combining grapheme joiner and the variation
    // selectors draw nothing, yet are letters or marks rather than formats.
    if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x034F || (c >= 0xFE00 && c <= 0xFE0F)
        || (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Format:     // bidi controls, zero-width characters, BOM, tags
        return true;
    case QChar::Other_Control:    // C0 and C1 controls
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return controls;
    default:
        return false;
    }
}

QString codePointText(uint c)
{
    if (!QChar::requiresSurrogates(c))
        return QString(QChar(c));
    const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(pair, 2);
}

bool holdsHidden(const QString &text, bool controls = true)
{
    const auto codePoints = text.toUcs4();
    for (uint c : codePoints) {
        if (isHiddenCodePoint(c, controls))
            return true;
    }
    return false;
}

bool isAllowedMailField(const QString &key)
{
    static const char *const fields[] = {"to", "cc", "bcc", "subject", "body"};
    for (const char *field : fields) {
        if (key.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Whether a value, once a mail program has decoded it (perhaps more than once),
// would start a field of its own that is not a mail field: "x;attach=/etc/passwd"
// in a subject, "c@d.example&attach=..." in a "to".
bool valueStartsOtherField(const QString &value)
{
    static const QRegularExpression field(QStringLiteral("[&;?]([^&;?=]*)="));
    QString decoded = value;
    // Each round takes a '%' away or makes the text shorter, until nothing is
    // left to decode.
    for (;;) {
        for (auto it = field.globalMatch(decoded); it.hasNext();) {
            const QString key = it.next().captured(1).trimmed();
            if (!isAllowedMailField(key))
                return true;
        }
        const QString next = QUrl::fromPercentEncoding(decoded.toUtf8());
        if (next == decoded)
            break;
        decoded = next;
    }
    return false;
}

// Whether a value, in some round of decoding, ends in an escape it cannot
// finish ("x?%4"). Decoded in the whole address, that '%' takes the '&' after
// it as one of its two digits (Qt's decoder, like others, does not check
// them), and the rest of the value joins the next key: "?%4&cc=" reads as
// "?fcc=". Decoded alone, the value cannot show that.
bool valueEndsInOpenEscape(const QString &value)
{
    QString decoded = value;
    for (;;) {
        const QByteArray bytes = decoded.toUtf8();
        const int percent = bytes.lastIndexOf('%');
        if (percent >= 0 && percent >= bytes.size() - 2)
            return true;
        const QString next = QUrl::fromPercentEncoding(bytes);
        if (next == decoded)
            break;
        decoded = next;
    }
    return false;
}

QString mailtoForm(const QUrl &url)
{
    // The address part ends at a '?' even when it came percent-encoded, once
    // or more: a mail program may decode before it splits.
    QString addresses = url.path(QUrl::FullyDecoded);
    for (QString decoded = addresses, next;; decoded = next) {
        const int question = decoded.indexOf(QLatin1Char('?'));
        if (question >= 0) {
            addresses = decoded.left(question);
            break;
        }
        next = QUrl::fromPercentEncoding(decoded.toUtf8());
        if (next == decoded)
            break;
    }
    QStringList fields;
    bool lastOpen = false;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        // The same holds for the values: a field that would bring another one
        // along after decoding goes as a whole.
        if (!isAllowedMailField(item.first) || valueStartsOtherField(item.second))
            continue;
        // Only a field with another one after it can swallow its '&'.
        if (lastOpen)
            fields.removeLast();
        lastOpen = valueEndsInOpenEscape(item.second);
        fields << item.first.toLower() + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    QString result = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(addresses, "@,+"));
    if (!fields.isEmpty())
        result += QLatin1Char('?') + fields.join(QLatin1Char('&'));
    return result;
}

} // namespace

bool KivLinkAddress::hasHiddenCharacters(const QString &text)
{
    if (holdsHidden(text))
        return true;
    // Encoded line breaks are the text of a mail body, not a disguise.
    const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
    if (holdsHidden(decoded, false))
        return true;
    // A host in its ASCII form ("xn--...") may stand for hidden characters too.
    const QUrl url(text, QUrl::TolerantMode);
    return holdsHidden(url.host(QUrl::FullyDecoded)) || holdsHidden(QUrl::fromAce(url.host().toLatin1()));
}

QString KivLinkAddress::displayForm(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    const auto codePoints = text.toUcs4();
    for (uint c : codePoints) {
        const QString character = codePointText(c);
        if (isHiddenCodePoint(c))
            shown += QString::fromLatin1(QUrl::toPercentEncoding(character));
        else
            shown += character;
    }
    return shown;
}

QString KivLinkAddress::linkAddress(const QString &href, bool *openable)
{
    const bool hidden = hasHiddenCharacters(href);
    if (openable)
        *openable = !hidden;
    const QUrl url(href.trimmed(), QUrl::TolerantMode);
    const QString address =
        url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0 ? mailtoForm(url) : href;
    return hidden ? displayForm(address) : address;
}
