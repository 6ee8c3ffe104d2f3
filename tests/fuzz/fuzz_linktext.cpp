// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Link text against link target: what a person is told before following a
// link, and the address a click opens or Copy link address copies.
//
// Two ways in (the first byte picks). Free: arbitrary href, link text and the
// words beside it. Built: a host name of known letters, written in the text
// the way a deceiver would (dots that are not U+002E, full-width letters,
// hidden characters, words around it, split over neighbouring runs), and a
// target host of known letters, perhaps with Latin look-alikes of other
// scripts; the target knows what the text says without the library's reading.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "KivFuzzEnvironment.h"
#include "trust/KivLinkAddress.h"
#include "trust/KivLinkTargetText.h"

#include <cstddef>
#include <cstdint>

namespace {

// What must never reach the screen unescaped: bidirectional controls and
// isolates, zero-width and other format characters, controls, line and
// paragraph separators, and the letters and marks that draw nothing. Written
// out by range here, not taken from the library.
bool isHiddenOnScreen(uint c)
{
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0xad || c == 0x034f || c == 0x061c || c == 0x115f || c == 0x1160
        || c == 0x180e || (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f)
        || c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c == 0xffa0 || (c >= 0xfff9 && c <= 0xfffb)
        || (c >= 0xe0000 && c <= 0xe007f) || (c >= 0xe0100 && c <= 0xe01ef))
        return true;
    return QChar::category(c) == QChar::Other_Format;
}

bool showsHidden(const QString &text)
{
    const auto codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        if (isHiddenOnScreen(c))
            return true;
    }
    return false;
}

// Whether a mail program that decodes a mailto address once or more before
// splitting it would find any field but to, cc, bcc, subject and body.
bool mailtoBringsOtherField(const QString &address)
{
    static const QStringList allowed{QStringLiteral("to"), QStringLiteral("cc"), QStringLiteral("bcc"),
                                     QStringLiteral("subject"), QStringLiteral("body")};
    QString decoded = address.mid(7);
    for (int depth = 0; depth < 64; ++depth) {
        const int question = decoded.indexOf(QLatin1Char('?'));
        if (question >= 0) {
            const QStringList pieces = decoded.mid(question + 1).split(QRegularExpression(QStringLiteral("[&;?]")));
            for (const QString &piece : pieces) {
                const int equals = piece.indexOf(QLatin1Char('='));
                if (equals >= 0 && !allowed.contains(piece.left(equals).trimmed().toLower()))
                    return true;
            }
        }
        const QString next = QUrl::fromPercentEncoding(decoded.toUtf8());
        if (next == decoded)
            break;
        decoded = next;
    }
    return false;
}

// Reads the built case from the bytes, one at a time.
class Bytes
{
public:
    Bytes(const std::uint8_t *data, std::size_t size)
        : data(data)
        , size(size)
    {
    }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    template<std::size_t N>
    const char *pick(const char *const (&pool)[N]) { return pool[next() % N]; }

private:
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;
};

const char *const Labels[] = {"bank", "paypal", "login", "secure", "mail", "shop", "a", "x1", "my-bank", "scope"};
// Top-level domains and suffixes of the list that are no file types.
const char *const Suffixes[] = {"com", "org", "net", "de", "co.uk", "bank", "cloud", "support", "live", "example"};
const char *const Words[] = {"see", "Log in at", "click", "here", "now", "your", "account", "-", "at:"};

// How a "." may be written so that it still reads as one.
QString dot(Bytes &bytes)
{
    static const ushort dots[] = {'.', '.', '.', 0xff0e, 0x3002, 0xff61, 0x2024, 0xfe52};
    return QString(QChar(dots[bytes.next() % (sizeof dots / sizeof *dots)]));
}

// @p host as a deceiver might write it in link text.
QString writtenHost(const QString &host, Bytes &bytes)
{
    QString written;
    const std::uint8_t style = bytes.next();
    for (const QChar c : host) {
        if (c == QLatin1Char('.')) {
            written += dot(bytes);
            continue;
        }
        QChar shown = c;
        if ((style & 1) && c.isLetter())
            shown = QChar(ushort(c.unicode() - 'a' + 0xff41)); // full-width
        else if ((style & 2) && c.isLetter() && (bytes.next() & 1))
            shown = c.toUpper();
        written += shown;
        if ((style & 4) && (bytes.next() & 3) == 0)
            written += QChar(bytes.next() & 1 ? 0x200b : 0x200e);
    }
    return written;
}

// Latin letters a reader takes another script's letter for.
QString withLookAlikes(const QString &host, Bytes &bytes, bool *replaced)
{
    static const struct
    {
        char latin;
        ushort other;
    } lookAlikes[] = {{'a', 0x0430}, {'c', 0x0441}, {'e', 0x0435}, {'o', 0x043e}, {'p', 0x0440},
                      {'s', 0x0455}, {'x', 0x0445}, {'y', 0x0443}, {'i', 0x0456}, {'o', 0x03bf}};
    QString result = host;
    const int topLevel = host.lastIndexOf(QLatin1Char('.'));
    for (int i = 0; i < topLevel; ++i) {
        for (const auto &pair : lookAlikes) {
            if (result.at(i) == QLatin1Char(pair.latin) && (bytes.next() & 1)) {
                result[i] = QChar(pair.other);
                *replaced = true;
                break;
            }
        }
    }
    return result;
}

QString randomHost(Bytes &bytes)
{
    QString host = QString::fromLatin1(bytes.pick(Labels));
    if (bytes.next() & 1)
        host = QString::fromLatin1(bytes.pick(Labels)) + QLatin1Char('.') + host;
    return host + QLatin1Char('.') + QString::fromLatin1(bytes.pick(Suffixes));
}

void checkShown(const QString &description, const QString &href)
{
    for (const QString &line : description.split(QLatin1Char('\n')))
        KIV_FUZZ_CHECK(!showsHidden(line), "a hidden character shows unescaped in the description");
    const QString address = KivLinkAddress::linkAddress(href);
    KIV_FUZZ_CHECK(!showsHidden(address), "the link's address holds a hidden character unescaped");
    if (address.startsWith(QLatin1String("mailto:")))
        KIV_FUZZ_CHECK(!mailtoBringsOtherField(address), "a mail address brings a field that is no mail field");
}

void freeCase(const std::uint8_t *data, std::size_t size)
{
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QChar(0x1f));
    const QString href = parts.value(0);
    const QString text = parts.value(1);
    const QString words = parts.value(2) + text + parts.value(3);
    checkShown(KivLinkTargetText::describe(href, text, words), href);
    checkShown(KivLinkTargetText::describe(href, text), href);
}

void builtCase(const std::uint8_t *data, std::size_t size)
{
    Bytes bytes(data, size);
    const QString textHost = randomHost(bytes);
    const QString targetHost = bytes.next() % 4 == 0 ? textHost : randomHost(bytes);
    bool lookAlike = false;
    const QString shownTargetHost = (bytes.next() & 1) ? withLookAlikes(targetHost, bytes, &lookAlike) : targetHost;

    // The address in the text: bare, with a scheme, a path or "www.", among words.
    QString address = writtenHost(textHost, bytes);
    switch (bytes.next() % 5) {
    case 1: address = QStringLiteral("https://") + address + QStringLiteral("/login"); break;
    case 2: address += QStringLiteral("/login"); break;
    case 3: address = QStringLiteral("(") + address + QStringLiteral(")."); break;
    case 4: address = QStringLiteral("ann@") + address; break;
    default: break;
    }
    const QString blank = bytes.next() & 1 ? QStringLiteral(" ") : QString(QChar(0x00a0));
    QString line = address;
    for (int i = bytes.next() % 3; i > 0; --i)
        line = QString::fromLatin1(bytes.pick(Words)) + blank + line;
    for (int i = bytes.next() % 3; i > 0; --i)
        line += blank + QString::fromLatin1(bytes.pick(Words));

    // The link is a piece of that line; the rest stands beside it, as
    // neighbouring links or plain text do, and is read with it.
    const int from = line.isEmpty() ? 0 : bytes.next() % line.size();
    const int to = from + 1 + bytes.next() % (line.size() - from);
    const QString text = line.mid(from, to - from);
    const QString href = QStringLiteral("https://") + shownTargetHost + QStringLiteral("/path");

    const QString description = KivLinkTargetText::describe(href, text, line);
    checkShown(description, href);

    auto site = [](QString host) { return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host; };
    const bool textInView = true; // the whole line is read
    if (textInView && site(textHost) != site(targetHost)) {
        KIV_FUZZ_CHECK(description.contains(QStringLiteral("reads as an address at ") + textHost + QLatin1Char(',')),
                       "the text names another host and no warning names it");
    }
    if (!lookAlike && site(textHost) == site(targetHost))
        KIV_FUZZ_CHECK(!description.contains(QLatin1String("Warning")), "a warning for a text that names the target");
    const QString first = description.section(QLatin1Char('\n'), 0, 0);
    for (const QChar c : first)
        KIV_FUZZ_CHECK(c.unicode() < 0x80, "the target line shows a host in a form that is not ASCII");
    if (lookAlike)
        KIV_FUZZ_CHECK(description.contains(QLatin1String("only look like")), "a look-alike host gets no warning");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    KivFuzzEnvironment::initialize((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        builtCase(data + 1, size - 1);
    else
        freeCase(data + 1, size - 1);
    return 0;
}
