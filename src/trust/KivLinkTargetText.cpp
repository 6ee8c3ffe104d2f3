// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivLinkTargetText.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include "trust/KivLinkAddress.h"
#include "trust/KivPublicSuffixList.h"

#include <algorithm>

namespace {

// The shared rule of what shows as nothing or turns text around.
bool isHidden(uint c)
{
    if (!QChar::requiresSurrogates(c))
        return KivLinkAddress::hasHiddenCharacters(QString(QChar(ushort(c))));
    const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return KivLinkAddress::hasHiddenCharacters(QString(pair, 2));
}

// Calls @p f with each code point of @p text and the one or two UTF-16 units of it.
template<typename F>
void forEachCodePoint(const QString &text, F f)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1)), text.mid(i, 2));
            ++i;
        } else {
            f(uint(c.unicode()), QString(c));
        }
    }
}

QString bounded(const QString &text)
{
    if (text.size() <= KivLinkTargetText::MaxShown)
        return text;
    int cut = KivLinkTargetText::MaxShown;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

// @p text without its hidden characters, also those written percent-encoded
// (as link text shows them), for reading it as an address.
QString withoutHidden(const QString &text)
{
    static const QRegularExpression encoded(QStringLiteral("(?:%[0-9A-Fa-f]{2})+"));
    QString plain = text;
    for (int at = 0;;) {
        const QRegularExpressionMatch match = encoded.match(plain, at);
        if (!match.hasMatch())
            break;
        const QString decoded = QUrl::fromPercentEncoding(match.captured().toUtf8());
        bool allHidden = !decoded.isEmpty();
        forEachCodePoint(decoded, [&allHidden](uint c, const QString &) { allHidden = allHidden && isHidden(c); });
        if (allHidden) {
            plain.remove(match.capturedStart(), match.capturedLength());
            at = match.capturedStart();
        } else {
            at = match.capturedEnd();
        }
    }
    QString kept;
    forEachCodePoint(plain, [&kept](uint c, const QString &units) {
        if (!isHidden(c))
            kept += units;
    });
    return kept;
}

// Han, Hiragana and Katakana are written together in one word; every other
// script counts on its own. Digits, hyphens and combining marks belong to all.
int scriptGroup(uint c)
{
    const QChar::Script script = QChar::script(c);
    switch (script) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown:
        return -1;
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return QChar::Script_Han;
    default:
        return script;
    }
}

bool labelMixesScripts(const QString &label)
{
    int group = -1;
    bool mixed = false;
    forEachCodePoint(label, [&](uint c, const QString &) {
        const int next = scriptGroup(c);
        if (next < 0)
            return;
        if (group >= 0 && next != group)
            mixed = true;
        group = next;
    });
    return mixed;
}

// Letters of other scripts that a reader takes for Latin ones in a host name,
// lower case as host names are compared.
const QHash<uint, QChar> &latinLookAlikes()
{
    static const QHash<uint, QChar> letters = [] {
        QHash<uint, QChar> map;
        const struct
        {
            uint c;
            char latin;
        } table[] = {
            // Cyrillic
            {0x0430, 'a'}, {0x0441, 'c'}, {0x0501, 'd'}, {0x0435, 'e'}, {0x04BD, 'e'}, {0x0433, 'r'}, {0x04BB, 'h'},
            {0x0456, 'i'}, {0x0458, 'j'}, {0x04CF, 'l'}, {0x043F, 'n'}, {0x043E, 'o'}, {0x0440, 'p'}, {0x051B, 'q'},
            {0x0455, 's'}, {0x0475, 'v'}, {0x051D, 'w'}, {0x0461, 'w'}, {0x0445, 'x'}, {0x0443, 'y'}, {0x04AF, 'y'},
            {0x044C, 'b'},
            // Greek
            {0x03B1, 'a'}, {0x03B9, 'i'}, {0x03BA, 'k'}, {0x03BD, 'v'}, {0x03BF, 'o'}, {0x03C1, 'p'}, {0x03C5, 'u'},
            {0x03B3, 'y'}, {0x03C7, 'x'}, {0x03C9, 'w'},
            // Armenian
            {0x0561, 'w'}, {0x0563, 'q'}, {0x0566, 'q'}, {0x0570, 'h'}, {0x0575, 'j'}, {0x0578, 'n'}, {0x057D, 'u'},
            {0x0581, 'g'}, {0x0585, 'o'},
        };
        for (const auto &entry : table)
            map.insert(entry.c, QLatin1Char(entry.latin));
        return map;
    }();
    return letters;
}

// The Latin name @p label reads as, look-alike letters taken for what they look like.
QString latinReading(const QString &label)
{
    QString reading;
    forEachCodePoint(label, [&reading](uint c, const QString &units) {
        const auto it = latinLookAlikes().constFind(c);
        reading += it == latinLookAlikes().constEnd() ? units : QString(*it);
    });
    return reading;
}

// The one script of the letters of @p label, or -1 when it has none or several.
int scriptOfLetters(const QString &label)
{
    int script = -1;
    bool several = false;
    forEachCodePoint(label, [&](uint c, const QString &) {
        if (!QChar::isLetter(c))
            return;
        const int next = QChar::script(c);
        if (script >= 0 && next != script)
            several = true;
        script = next;
    });
    return several ? -1 : script;
}

// A label in one script other than Latin whose letters all pass for Latin ones
// ("ѕсоре" in Cyrillic), as browsers judge it.
bool isWholeScriptLookAlike(const QString &label)
{
    const int script = scriptOfLetters(label);
    if (script < 0 || script == QChar::Script_Latin || script == QChar::Script_Common)
        return false;
    bool allLookAlike = true;
    forEachCodePoint(label, [&allLookAlike](uint c, const QString &) {
        if (QChar::isLetter(c) && !latinLookAlikes().contains(c))
            allLookAlike = false;
    });
    return allLookAlike;
}

// Characters other than letters, marks and digits beyond ASCII (a division
// slash passes for "/", a fraction slash too): a host that holds one is shown
// in its ASCII form.
bool holdsNonAsciiSymbol(const QString &label)
{
    bool symbol = false;
    forEachCodePoint(label, [&symbol](uint c, const QString &) {
        if (c > 0x7f && !QChar::isLetterOrNumber(c) && !QChar::isMark(c))
            symbol = true;
    });
    return symbol;
}

QString aceOf(const QString &host)
{
    return QString::fromLatin1(QUrl::toAce(host)).toLower();
}

// One label's ASCII form ("xn--...") decoded, RFC 3492; QUrl::fromAce decodes
// only for the top-level domains it trusts. Empty when it is no valid form.
QString decodedLabel(const QString &label)
{
    if (!label.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive))
        return label;
    const QString input = label.mid(4).toLower();
    constexpr uint base = 36, tMin = 1, tMax = 26, skew = 38, damp = 700;
    QVector<uint> output;
    const int delimiter = input.lastIndexOf(QLatin1Char('-'));
    for (int i = 0; i < delimiter; ++i) {
        if (input.at(i).unicode() >= 0x80)
            return QString();
        output << input.at(i).unicode();
    }
    uint n = 0x80, bias = 72;
    quint64 i = 0;
    for (int at = delimiter + 1; at < input.size();) {
        const quint64 oldI = i;
        quint64 w = 1;
        for (uint k = base;; k += base) {
            if (at >= input.size())
                return QString();
            const ushort c = input.at(at++).unicode();
            const uint digit = c >= 'a' && c <= 'z' ? c - 'a' : c >= '0' && c <= '9' ? c - '0' + 26 : base;
            if (digit >= base)
                return QString();
            i += digit * w;
            const uint t = k <= bias ? tMin : k >= bias + tMax ? tMax : k - bias;
            if (digit < t)
                break;
            w *= base - t;
            if (i > 0x10FFFF * quint64(output.size() + 1) || w > 0x10FFFF)
                return QString();
        }
        // Adapt the bias.
        quint64 delta = oldI == 0 ? (i - oldI) / damp : (i - oldI) / 2;
        delta += delta / quint64(output.size() + 1);
        uint k = 0;
        while (delta > ((base - tMin) * tMax) / 2) {
            delta /= base - tMin;
            k += base;
        }
        bias = uint(k + (base - tMin + 1) * delta / (delta + skew));
        n += uint(i / quint64(output.size() + 1));
        i %= quint64(output.size() + 1);
        if (n > 0x10FFFF)
            return QString();
        output.insert(int(i), n);
        ++i;
    }
    QString decoded;
    for (const uint c : qAsConst(output)) {
        if (QChar::requiresSurrogates(c))
            decoded += QChar(QChar::highSurrogate(c)) + QString(QChar(QChar::lowSurrogate(c)));
        else
            decoded += QChar(ushort(c));
    }
    return decoded;
}

// What is wrong with showing @p host as it is: empty when nothing, else the
// Latin name it passes for.
QString lookAlikeReading(const QString &host)
{
    // QUrl gives the ASCII form for some top-level domains: judge the letters it stands for.
    QStringList labels = host.split(QLatin1Char('.'));
    for (QString &label : labels)
        label = decodedLabel(label);
    const int topLevelScript = labels.isEmpty() ? -1 : scriptOfLetters(labels.last());
    bool deceptive = false;
    for (const QString &label : labels) {
        if (labelMixesScripts(label) || holdsNonAsciiSymbol(label)
            || (isWholeScriptLookAlike(label) && scriptOfLetters(label) != topLevelScript))
            deceptive = true;
    }
    if (!deceptive)
        return QString();
    QStringList reading;
    for (const QString &label : labels)
        reading << latinReading(label);
    return reading.join(QLatin1Char('.'));
}

// The host an address goes to: a URL's host, or the domain of a mail address.
QString targetHost(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
        const QString path = url.path();
        const int at = path.lastIndexOf(QLatin1Char('@'));
        return at < 0 ? QString() : path.mid(at + 1).toLower();
    }
    return url.host().toLower();
}

bool sameSite(const QString &a, const QString &b)
{
    auto normal = [](const QString &host) {
        QString ace = aceOf(host);
        if (ace.isEmpty())
            ace = host.toLower();
        if (ace.startsWith(QLatin1String("www.")))
            ace.remove(0, 4);
        if (ace.endsWith(QLatin1Char('.')))
            ace.chop(1);
        return ace;
    };
    return normal(a) == normal(b);
}

// Text as a reader sees it: compatibility forms (full-width letters, the one
// dot leader) folded to the plain ones, and every other dot that passes for a
// full stop in a host name read as one.
QString asRead(const QString &text)
{
    QString folded = text.normalized(QString::NormalizationForm_KC);
    static const ushort dots[] = {0x3002, 0xFF0E, 0xFF61, 0x2024, 0xFE52, 0x0701, 0x0702, 0xA60E, 0xA4F8, 0x0660, 0x06F0};
    for (int i = 0; i < folded.size(); ++i) {
        if (std::find(std::begin(dots), std::end(dots), folded.at(i).unicode()) != std::end(dots))
            folded[i] = QLatin1Char('.');
    }
    return folded;
}

// File types that are top-level domains too: "README.md" and "setup.py" name files.
bool isFileExtension(const QString &label)
{
    static const QStringList extensions{
        QStringLiteral("md"), QStringLiteral("py"), QStringLiteral("sh"), QStringLiteral("zip"), QStringLiteral("mov"),
        QStringLiteral("rs"), QStringLiteral("pl"), QStringLiteral("pm"), QStringLiteral("cc"), QStringLiteral("so"),
        QStringLiteral("ps"), QStringLiteral("ai"), QStringLiteral("ml"), QStringLiteral("mk"), QStringLiteral("gd"),
        QStringLiteral("cr"), QStringLiteral("ly"), QStringLiteral("sc")};
    return extensions.contains(label);
}

// A bare name ("bank.com") names a host when its top-level domain is one; a
// last label that is a file type names a file ("README.md"), and what stands
// before it is read on its own ("github.com.zip" still reads as github.com).
QString bareHost(QString host)
{
    QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() > 2 && isFileExtension(labels.last())) {
        labels.removeLast();
        host = labels.join(QLatin1Char('.'));
    }
    if (labels.size() < 2 || isFileExtension(labels.last()) || !KivPublicSuffixList::isListed(labels.last())
        || KivPublicSuffixList::isPublicSuffix(host))
        return QString();
    return host;
}

// The host an IPv4 address in text goes to, as a browser reads it.
QString ipv4Host(const QString &address)
{
    return QUrl(QStringLiteral("http://") + address, QUrl::TolerantMode).host();
}

// The host that the one word @p word (hidden characters taken out) names.
QString hostOfWord(const QString &word)
{
    QString t = asRead(word);
    // Brackets and quotes around an address, and the sentence's full stop after it.
    static const QRegularExpression wrapping(QStringLiteral("^[<(\\[\"'\\x{201C}\\x{2018}]+|[>)\\]\"'\\x{201D}\\x{2019}.,;:!?]+$"));
    t.remove(wrapping);
    if (t.isEmpty())
        return QString();
    if (t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        t.remove(0, 7);

    static const QRegularExpression mail(QStringLiteral("^[^@/?#]+@([^@/?#:]+)$"));
    const QRegularExpressionMatch mailMatch = mail.match(t);
    if (mailMatch.hasMatch())
        return mailMatch.captured(1).toLower();

    if (t.contains(QLatin1String("://"))) {
        const QUrl url(t, QUrl::TolerantMode);
        return url.host().toLower();
    }

    // A dotted quad, with a port and a path perhaps.
    static const QRegularExpression quad(
        QStringLiteral("^((?:(?:25[0-5]|2[0-4]\\d|1\\d\\d|0?\\d?\\d)\\.){3}(?:25[0-5]|2[0-4]\\d|1\\d\\d|0?\\d?\\d))"
                       "(?::\\d+)?(?:[/?#].*)?$"));
    const QRegularExpressionMatch quadMatch = quad.match(t);
    if (quadMatch.hasMatch())
        return ipv4Host(quadMatch.captured(1));

    // A bare host name: labels of letters, digits and hyphens, a top-level
    // domain of letters (or its ASCII form), then perhaps a port, a path, a
    // query or a fragment.
    static const QRegularExpression bare(
        QStringLiteral("^((?:[\\p{L}\\p{N}](?:[\\p{L}\\p{N}\\p{M}-]*[\\p{L}\\p{N}\\p{M}])?\\.)+"
                       "(?:xn--[a-z0-9-]+|\\p{L}[\\p{L}\\p{M}]+))"
                       "\\.?((?::\\d+)?(?:[/?#].*)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch bareMatch = bare.match(t);
    if (!bareMatch.hasMatch())
        return QString();
    const QString host = bareMatch.captured(1).toLower();
    if (host.startsWith(QLatin1String("www.")))
        return host;
    // A port or a path makes it an address, though its top-level domain must be one.
    if (!bareMatch.captured(2).isEmpty()) {
        const QString topLevel = host.mid(host.lastIndexOf(QLatin1Char('.')) + 1);
        return KivPublicSuffixList::isListed(topLevel) && !KivPublicSuffixList::isPublicSuffix(host) ? host : QString();
    }
    return bareHost(host);
}

// Where one word ends: blanks of every kind, line breaks, object characters.
bool endsWord(QChar c)
{
    return c.isSpace() || c.unicode() == QChar::ObjectReplacementCharacter;
}

// The user name of @p url as it is shown: encoded, so no letter of it passes
// for part of a host, and bounded, so the host after it stays in view.
QString shownUserName(const QUrl &url)
{
    QString name = url.userName(QUrl::FullyEncoded);
    constexpr int MaxUserName = 64;
    if (name.size() > MaxUserName)
        name = name.left(MaxUserName) + QChar(0x2026);
    return name;
}

// The target as it is shown: rebuilt from its parts, the host in its safe form.
QString shownTarget(const QUrl &url, const QString &href)
{
    if (!url.isValid() || url.host().isEmpty())
        return href.trimmed();
    QString shown = url.scheme() + QLatin1String("://");
    if (!url.userName().isEmpty())
        shown += shownUserName(url) + QLatin1Char('@');
    const QString host = KivLinkTargetText::displayHost(url.host());
    shown += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (url.port() >= 0)
        shown += QLatin1Char(':') + QString::number(url.port());
    shown += url.path(QUrl::PrettyDecoded);
    if (url.hasQuery())
        shown += QLatin1Char('?') + url.query(QUrl::PrettyDecoded);
    if (url.hasFragment())
        shown += QLatin1Char('#') + url.fragment(QUrl::PrettyDecoded);
    return shown;
}

} // namespace

QString KivLinkTargetText::visibleForm(const QString &text)
{
    return KivLinkAddress::displayForm(text);
}

bool KivLinkTargetText::hasHiddenCharacters(const QString &text)
{
    return KivLinkAddress::hasHiddenCharacters(text);
}

QString KivLinkTargetText::displayHost(const QString &host)
{
    if (lookAlikeReading(host).isEmpty())
        return host;
    // The ASCII form cannot pass for another name; QUrl itself shows Unicode
    // for many top-level domains without looking at the scripts.
    const QString ace = aceOf(host);
    return ace.isEmpty() ? visibleForm(host) : ace;
}

QString KivLinkTargetText::hostOfAddressText(const QString &text)
{
    const QString t = withoutHidden(text).trimmed();
    if (t.isEmpty() || std::any_of(t.begin(), t.end(), endsWord))
        return QString();
    return hostOfWord(t);
}

QStringList KivLinkTargetText::hostsOfAddressWords(const QString &text)
{
    QStringList hosts;
    int start = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsWord(text.at(i)))
            continue;
        if (i > start) {
            const QString host = hostOfWord(withoutHidden(text.mid(start, i - start)));
            if (!host.isEmpty() && !hosts.contains(host))
                hosts << host;
        }
        start = i + 1;
    }
    return hosts;
}

QString KivLinkTargetText::describe(const QString &href, const QString &text, const QString &visibleWords)
{
    const QUrl url(href.trimmed(), QUrl::TolerantMode);
    const QString host = targetHost(url);
    const QString goesTo = host.isEmpty() ? bounded(visibleForm(href.trimmed())) : bounded(visibleForm(displayHost(host)));

    const QString shown = shownTarget(url, href);
    QStringList lines;
    lines << bounded(visibleForm(shown));

    const QStringList textHosts = hostsOfAddressWords(visibleWords.isNull() ? text : visibleWords);
    for (const QString &textHost : textHosts) {
        if (sameSite(textHost, host))
            continue;
        lines << tr("Warning: the text reads as an address at %1, but the link goes to %2.")
                     .arg(bounded(visibleForm(displayHost(textHost))), goesTo);
    }
    if (url.isValid() && !url.host().isEmpty() && !url.userName().isEmpty()) {
        lines << tr("Warning: \u201C%1@\u201D is a user name, not the host; the link goes to %2.")
                     .arg(bounded(visibleForm(shownUserName(url))), goesTo);
    }
    const QString reading = host.isEmpty() ? QString() : lookAlikeReading(host);
    if (!reading.isEmpty()) {
        lines << tr("Warning: the link goes to %1, whose letters only look like \u201C%2\u201D.")
                     .arg(goesTo, bounded(visibleForm(reading)));
    }
    if (hasHiddenCharacters(text))
        lines << tr("The link text holds hidden or direction-changing characters: %1").arg(bounded(visibleForm(text)));
    if (hasHiddenCharacters(href) || hasHiddenCharacters(shown))
        lines << tr("The address holds hidden or direction-changing characters; it is not opened.");
    return lines.join(QLatin1Char('\n'));
}
