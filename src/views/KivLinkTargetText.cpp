#include "KivLinkTargetText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "objects/KivLinkAddress.h"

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

QString aceOf(const QString &host)
{
    return QString::fromLatin1(QUrl::toAce(host)).toLower();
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
    const QStringList labels = host.split(QLatin1Char('.'));
    if (std::none_of(labels.begin(), labels.end(), labelMixesScripts))
        return host;
    // The ASCII form cannot pass for another name; QUrl itself shows Unicode
    // for many top-level domains without looking at the scripts.
    const QString ace = aceOf(host);
    return ace.isEmpty() ? visibleForm(host) : ace;
}

QString KivLinkTargetText::hostOfAddressText(const QString &text)
{
    QString t = withoutHidden(text).trimmed();
    // Brackets and quotes around an address, and the sentence's full stop after it.
    static const QRegularExpression wrapping(QStringLiteral("^[<(\\[\"'\\x{201C}\\x{2018}]+|[>)\\]\"'\\x{201D}\\x{2019}.,;:!?]+$"));
    t.remove(wrapping);
    if (t.isEmpty() || t.contains(QRegularExpression(QStringLiteral("\\s"))))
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

    // A bare host name: labels of letters, digits and hyphens, a top-level
    // domain of letters, then perhaps a port, a path, a query or a fragment.
    static const QRegularExpression bare(
        QStringLiteral("^((?:[\\p{L}\\p{N}](?:[\\p{L}\\p{N}\\p{M}-]*[\\p{L}\\p{N}\\p{M}])?\\.)+\\p{L}[\\p{L}\\p{M}]+)"
                       "\\.?(?::\\d+)?(?:[/?#].*)?$"));
    const QRegularExpressionMatch bareMatch = bare.match(t);
    if (!bareMatch.hasMatch())
        return QString();
    // A file name ("report.pdf") has the shape of a host name too: without a
    // scheme or "www." only top-level domains people write count.
    const QString host = bareMatch.captured(1).toLower();
    const QString topLevel = host.mid(host.lastIndexOf(QLatin1Char('.')) + 1);
    static const QStringList generic{QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("net"),
                                     QStringLiteral("edu"), QStringLiteral("gov"), QStringLiteral("mil"),
                                     QStringLiteral("int"), QStringLiteral("info"), QStringLiteral("biz"),
                                     QStringLiteral("name"), QStringLiteral("pro"), QStringLiteral("mobi"),
                                     QStringLiteral("app"), QStringLiteral("dev"), QStringLiteral("page"),
                                     QStringLiteral("shop"), QStringLiteral("online"), QStringLiteral("site"),
                                     QStringLiteral("xyz"), QStringLiteral("top"), QStringLiteral("club")};
    const bool countryCode = topLevel.size() == 2 && topLevel.at(0).isLetter() && topLevel.at(1).isLetter();
    const bool international = topLevel.startsWith(QLatin1String("xn--"))
        || std::any_of(topLevel.begin(), topLevel.end(), [](QChar c) { return c.unicode() > 0x7f; });
    if (host.startsWith(QLatin1String("www.")) || countryCode || international || generic.contains(topLevel))
        return host;
    return QString();
}

QString KivLinkTargetText::describe(const QString &href, const QString &text)
{
    const QUrl url(href.trimmed(), QUrl::TolerantMode);
    const QString host = targetHost(url);

    QString shownTarget = href.trimmed();
    if (url.isValid() && !url.host().isEmpty()) {
        shownTarget = url.toDisplayString();
        const QString urlHost = url.host();
        const int at = shownTarget.indexOf(urlHost);
        if (at >= 0)
            shownTarget.replace(at, urlHost.size(), displayHost(urlHost));
    }
    QStringList lines;
    lines << bounded(visibleForm(shownTarget));

    const QString textHost = hostOfAddressText(text);
    if (!textHost.isEmpty() && !sameSite(textHost, host)) {
        const QString goesTo = host.isEmpty() ? bounded(visibleForm(href.trimmed())) : displayHost(host);
        lines << tr("Warning: the text reads as an address at %1, but the link goes to %2.")
                     .arg(bounded(visibleForm(displayHost(textHost))), goesTo);
    }
    if (hasHiddenCharacters(text))
        lines << tr("The link text holds hidden or direction-changing characters: %1").arg(bounded(visibleForm(text)));
    if (hasHiddenCharacters(href) || hasHiddenCharacters(shownTarget))
        lines << tr("The address holds hidden or direction-changing characters; it is not opened.");
    return lines.join(QLatin1Char('\n'));
}
