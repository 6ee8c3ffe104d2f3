// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Writes the seed corpora of the fuzz targets: real copies out of a compose
// view, pictures in the formats Qt reads, names and strings that sit on the
// edges the targets look at. Usage: kivfuzz_seeds <folder>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextCursor>

#include "KivRichTextBase.h"
#include "KivRichTextEditView.h"
#include "KivTestBytes.h"

#include <cstddef>
#include <memory>

namespace {

// Each seed is put together in memory by one of the functions below, headed by the byte or bytes
// its target reads first, and stored by write() as <folder>/<target>/<name>. main() sets outFolder
// and saves one picture before it calls them, since the paste and layout seeds name that picture
// by its path. The names and bytes are fixed or counted, not random, so a second run into the same
// folder replaces the files of the first. This class opens the view's protected copy function, so
// that the paste seeds hold what a real copy gives.
class CopyView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    using KivRichTextBase::createMimeDataFromSelection;
};

// Set once in main() before the first seed function runs; write() resolves each path against it.
QDir outFolder;

// The target is both the corpus and the name of its subfolder. An existing file of the same name
// is replaced, so names must differ within one target.
void write(const QString &target, const QString &name, const QByteArray &bytes)
{
    // Made on each call, so that no seed function has to prepare its folder; a folder that is
    // there already does no harm.
    outFolder.mkpath(target);
    QFile file(outFolder.filePath(target + QLatin1Char('/') + name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Puts the selector in front: the targets take byte 0 as their mode and the rest as content, so
// withByte(0x05, jpeg) gives 0x05 followed by the JPEG from offset 1. Empty content still gives a
// seed of one byte.
QByteArray withByte(char first, const QByteArray &rest)
{
    // The count comes first in this constructor: one copy of the character.
    return QByteArray(1, first) + rest;
}

using KivTest::encoded;

// An ellipse as wide and high as the picture, on a transparent ground with alpha and on white
// without it.
QImage picture(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn; otherwise the
    // corners outside the ellipse would differ from run to run.
    image.fill(alpha ? QColor(0, 0, 0, 0) : QColor(Qt::white));
    QPainter painter(&image);
    painter.setBrush(QColor(200, 40, 40, 180));
    painter.drawEllipse(QRect(0, 0, width, height));
    // Ended before the image is handed back, so that no painter is still at work on it.
    painter.end();
    return image;
}

// A PNG whose header declares a picture far larger than its few bytes.
QByteArray hugeDeclaredPng()
{
    // A real 4 x 4 picture gives a signature and chunks that are well formed; what changes is the
    // size it claims, 20000 x 20000 (0x4e20).
    QByteArray png = encoded(picture(4, 4, false), "png");
    // IHDR's width and height follow the signature and the chunk header.
    const char big[] = {0x00, 0x00, 0x4e, 0x20};
    // The signature takes 8 bytes, the chunk's length 4 and its type 4, so the width stands at 16
    // and the height at 20. The length of the new bytes is passed because they begin with NULs, at
    // which a plain C string would end.
    png.replace(16, 4, big, 4);
    png.replace(20, 4, big, 4);
    return png;
}

using KivTest::bmpEntry;
using KivTest::iconFile;
using KivTest::littleEndian;

// A PNG header of a 16-bit RGBA or interlaced picture of 10000 x 9999.
QByteArray deepDeclaredPng(bool sixteenBits)
{
    // Starts from the header that already claims 20000 x 20000, then changes the three bytes that
    // decide how much memory a pixel takes and how the rows come.
    QByteArray png = hugeDeclaredPng();
    // Offset 24 is the bit depth, right after the height. At 16 bits a pixel of four channels
    // takes 8 bytes, so 20000 x 20000 of them would need 3.2 GB; at 8 bits half of that.
    png[24] = char(sixteenBits ? 16 : 8);
    // Colour type 6 is RGB with alpha.
    png[25] = char(6);
    // Offset 28 is the interlace method, behind the compression and filter bytes, which stay as
    // they were. The 16-bit picture is not interlaced and the 8-bit one is, so each seed shows one
    // of the two traits.
    png[28] = char(sixteenBits ? 0 : 1);
    return png;
}

// Copies six documents out of one view, each as three seeds, then adds content written by hand
// that no copy would give. The first byte works as a set of flags: 0x01 heads the internal type,
// 0x02 HTML, 0x04 plain text and 0x08 an image, so 0x09 offers an image and the internal type
// together.
void pasteSeeds(const QString &pngPath)
{
    CopyView view;
    view.resize(300, 200);
    // The fifth document names the picture that main() has saved, so the file must exist before
    // this function is called.
    const QStringList documents = {
        QStringLiteral("<p>Hello <b>bold</b> <i style=\"color:red\">styled</i></p><p>second</p>"),
        QStringLiteral("<ul><li>one</li><li>two<ul><li>nested</li></ul></li></ul>"),
        QStringLiteral("<table border=1><tr><td>a</td><td><table><tr><td>inner</td></tr></table></td></tr></table>"),
        QStringLiteral("<p>link <a href=\"https://example.org/x\">there</a></p>"),
        QStringLiteral("<p>picture <img src=\"%1\"> after</p>").arg(pngPath),
        QStringLiteral("<h1>Title</h1><pre>code\n  indented</pre><blockquote>quote</blockquote>"),
    };
    int n = 0;
    for (const QString &html : documents) {
        view.setHtml(html);
        view.selectAll();
        // The caller owns the data of a copy, so the pointer frees it at the end of each round.
        std::unique_ptr<QMimeData> mime(view.createMimeDataFromSelection());
        const QByteArray internal = mime->data(QString::fromLatin1(KivRichTextBase::MessageEditMimeType));
        write(QStringLiteral("paste"), QStringLiteral("copy-%1").arg(n), withByte(0x01, internal));
        write(QStringLiteral("paste"), QStringLiteral("html-%1").arg(n), withByte(0x02, mime->html().toUtf8()));
        write(QStringLiteral("paste"), QStringLiteral("text-%1").arg(n), withByte(0x04, mime->text().toUtf8()));
        ++n;
    }
    // Names and backgrounds of another host, which must never be read.
    const QByteArray remote =
        "<p style=\"background-image:url(//host/share/bg.png)\">x<img src=\"\\\\host\\share\\a.png\">"
        "<img src=\"file://host/share/b.png\"><img src=\"file:////host/c.png\"><img src=\"%5C%5Chost%5Cd.png\">"
        "<link rel=\"stylesheet\" href=\"//host/share/s.css\"><table background=\"FILE://host/t.png\"><tr><td>t"
        "</td></tr></table></p>";
    write(QStringLiteral("paste"), QStringLiteral("remote-internal"), withByte(0x01, remote));
    write(QStringLiteral("paste"), QStringLiteral("remote-html"), withByte(0x02, remote));
    // Twelve tables, each inside a cell of the one before and none of them closed.
    write(QStringLiteral("paste"), QStringLiteral("deep-tables"),
          withByte(0x01, QByteArray("<table><tr><td>").repeated(12) + "x"));
    // Tags broken by a quote, a space or a character reference, where &#108; is the letter l: a
    // count of tables that looks for the plain spelling and the HTML parser may see different
    // depths.
    write(QStringLiteral("paste"), QStringLiteral("quoted-tables"),
          withByte(0x01, QByteArray("<ta\"le><tr><td>< \"table\"><tr><td><tab&#108;e><tr><td>").repeated(5) + "x"));
    // The literal is split before the b, which would otherwise be read as one more digit of the
    // hex escape.
    write(QStringLiteral("paste"), QStringLiteral("object-chars"), withByte(0x04, "a\xef\xbf\xbc" "b\xef\xbf\xbc"));
    // Sequences that UTF-8 forbids: a lead byte without its continuation, continuation bytes on
    // their own, an encoded surrogate and a five-byte form.
    write(QStringLiteral("paste"), QStringLiteral("invalid-utf8"), withByte(0x01, "<p>\xc3\x28\xa0\xa1\xed\xa0\x80\xf8\x88\x80\x80\x80</p>"));
    write(QStringLiteral("paste"), QStringLiteral("image-png"), withByte(0x08, encoded(picture(40, 30, true), "png")));
    write(QStringLiteral("paste"), QStringLiteral("image-raw"), withByte(0x18, QByteArray("\x20\x10\x03rawpixels")));
    write(QStringLiteral("paste"), QStringLiteral("image-and-internal"), withByte(0x09, "<p>internal wins</p>"));
    write(QStringLiteral("paste"), QStringLiteral("read-only"), withByte(0x27, "<p>ignored</p>"));
}

// The low two bits of a mode choose the way in (0 cache, 1 file, 2 both, 3 insertion) and the bits
// above them the suffix, as an index into the target's list. So 0x0e is both with .bmp (index 3),
// 0x1b an insertion with .ppm (index 6) and 0x1d a file with .ico (index 7).
void thumbnailSeeds()
{
    const QImage wide = picture(200, 50, false);
    const QImage small = picture(20, 30, true);
    // The mode stands beside the bytes, so content and suffix can disagree on purpose:
    // "svg-as-png" has mode 0x01, which writes SVG text to a .png file. A new row needs a name of
    // its own, since the name becomes the file name.
    const struct {
        const char *name;
        char mode;
        QByteArray bytes;
    } seeds[] = {
        {"png-cache", 0x00, encoded(wide, "png")},
        {"png-file", 0x01, encoded(small, "png")},
        {"jpeg-file", 0x05, encoded(wide, "jpg")},
        {"bmp-both", 0x0e, encoded(small, "bmp")},
        {"ppm-insert", 0x1b, encoded(wide, "ppm")},
        {"xpm-file", 0x15, encoded(small, "xpm")},
        {"ico-cache", 0x1c, encoded(small, "ico")},
        {"gif-file", 0x09, QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b")},
        {"huge-declared-png", 0x01, hugeDeclaredPng()},
        {"one-row-png", 0x03, encoded(picture(1000, 1, false), "png")},
        {"svg-as-png", 0x01,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" "
         "height=\"10\"><image xlink:href=\"//host/share/a.png\" width=\"10\" height=\"10\"/></svg>"},
        {"truncated-jpeg", 0x07, encoded(wide, "jpg").left(300)},
        {"empty", 0x01, QByteArray()},
        // Icon files: a directory that says little about the pictures inside.
        {"ico-around-png", 0x1d, iconFile(1, 1, 1, encoded(small, "png"))},
        {"cur-around-huge-png", 0x1d, iconFile(2, 1, 1, hugeDeclaredPng())},
        {"ico-around-huge-png-cache", 0x00, iconFile(1, 0, 0, hugeDeclaredPng())},
        {"ico-bmp-header-huge", 0x1d, iconFile(1, 0, 0, bmpEntry(30000, 30000))},
        {"ico-bmp-small", 0x1f, iconFile(1, 8, 8, bmpEntry(8, 8) + QByteArray(8 * 8 * 4 + 8 * 4, '\x7f'))},
        {"png-16-bit-declared", 0x01, deepDeclaredPng(true)},
        {"png-interlaced-declared", 0x02, deepDeclaredPng(false)},
    };
    for (const auto &seed : seeds)
        write(QStringLiteral("thumbnail"), QString::fromLatin1(seed.name), withByte(seed.mode, seed.bytes));
}

void styleSheetSeeds()
{
    // The icon goes into a data: URL in one of the sheets below, so it is needed as Base64 text;
    // that is plain ASCII, and the trip through Latin-1 loses nothing.
    const QString icon = QString::fromLatin1(iconFile(2, 1, 1, hugeDeclaredPng()).toBase64());
    // Relative names count on the target's folder: the sheet itself is written there as sheet.css,
    // so "@import url(sheet.css)" makes it import itself, twice, while picture.png and icon.ico
    // are the files prepared beside it.
    const QByteArray sheets[] = {
        "p { color: #ff0000; background-color: yellow } td.c { font-weight: bold }",
        "@import url(/proc/self/pagemap); p { color: red }",
        "@import url(/dev/zero); @import url(/sys/kernel/uevent_seqnum); @import url(/proc/kmsg);",
        "@import url(//host/share/s.css); @import url(\\\\host\\share\\t.css); @import url(file://host/u.css);",
        "@import url(sheet.css); @import url(sheet.css); p { color: blue }",
        "p { background-image: url(picture.png) } span { background-image: url(icon.ico) }",
        "p { background-image: url(/proc/self/pagemap) } td { background-image: url(//host/share/bg.png) }",
        "p { background-image: url(data:image/x-icon;base64," + icon.toLatin1() + ") }",
        "#b { margin: 12px; padding: 3px } .a > span { text-decoration: underline } li { list-style: square }",
        "p { color: \"unterminated ; } @media screen { p { color: green } } @font-face { src: url(//h/f.ttf) }",
    };
    int n = 0;
    // Four modes give each sheet every way in and every destination once, instead of all sixteen
    // pairs: 0x00 is a linked file set in the compose view, 0x05 an imported one in the history,
    // 0x0a an inline sheet pasted as the internal type, 0x0f a data: URL pasted as foreign HTML.
    for (const QByteArray &sheet : sheets) {
        // The mode byte: how the sheet comes (two bits), where the HTML goes (two bits).
        for (const char mode : {char(0x00), char(0x05), char(0x0a), char(0x0f)})
            write(QStringLiteral("stylesheet"), QStringLiteral("sheet-%1-%2").arg(n).arg(int(mode)),
                  withByte(mode, sheet));
        ++n;
    }
}

void htmlCleanSeeds()
{
    // The third seed is about removal in one pass: cutting style="a" out of stystyle="a"le="b"
    // joins the rest to style="b", a new attribute. The others try quotes, letter case, an
    // attribute without an end and object characters with and without an image.
    const QByteArray seeds[] = {
        "<p style=\"color:red\">a</p><span STYLE=\"font-weight:600\">b</span>",
        "<p style='single'>kept</p><style>p{}</style>",
        "stystyle=\"a\"le=\"b\"",
        "style=\"unterminated <b>",
        "a\xef\xbf\xbc" "b\xef\xbf\xbc\xef\xbf\xbc",
        "<img src=\"x.png\" style=\"width:10px\">\xef\xbf\xbc",
    };
    int n = 0;
    for (const QByteArray &seed : seeds)
        write(QStringLiteral("htmlclean"), QStringLiteral("seed-%1").arg(n++), withByte(0x00, seed));
    // Stored as UTF-16 units in the machine's own byte order, two bytes each and without the
    // closing NUL: 18 units make 36 bytes. The first byte 0x01 tells these from the byte strings
    // above.
    const QString utf16 = QStringLiteral("<b style=\"x\">\uFFFC</b>");
    write(QStringLiteral("htmlclean"), QStringLiteral("utf16"),
          withByte(0x01, QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2)));
}

void registrySeeds()
{
    // A name is a module and a component with "@" between them. Beside well-formed ones stand
    // names with no "@", one at the front or two, and modules given with a parent folder, a host
    // or a drive.
    const char *const names[] = {
        "kivmiscutil.dll@KivUtils.UrlHelper",
        "kivmiscutil.dll@Another.Component",
        "kivfuzzempty.dll@Nothing",
        "@starts.with.at",
        "no-at-sign",
        "../kivmiscutil.dll@KivUtils.UrlHelper",
        "//host/share/x.dll@c",
        "\\\\host\\share\\x.dll@c",
        "C:x.dll@c",
        "libc.so.6@c",
        "a.dll@b@c",
    };
    int n = 0;
    for (const char *name : names)
        write(QStringLiteral("registry"), QStringLiteral("name-%1").arg(n++), withByte(0x00, name));
    // The same well-formed name as the first above, now as 34 UTF-16 units, so 68 bytes behind the
    // mode.
    const QString wide = QStringLiteral("kivmiscutil.dll@KivUtils.UrlHelper");
    write(QStringLiteral("registry"), QStringLiteral("utf16"),
          withByte(0x01, QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2)));
}

// Lengths that overflow Qt's layout, and titles that would load pictures.
void layoutSeeds(const QString &pngPath)
{
    // Qt lays out text in 64ths of a pixel held in 32 bits, which ends near 33.5 million pixels:
    // 30000000 still fits, but twice that does not. In the nested seed it is the sum that grows, 7
    // tables x 2 sides x 3000000 = 42 million. Quotes inside a title are written &quot;, as a
    // plain one would end the attribute.
    const QByteArray seeds[] = {
        "<table cellpadding=30000000><tr><td>x</td></tr></table>",
        "<table cellspacing=30000000 border=30000000 width=30000000><tr><td width=30000000>x</td></tr></table>",
        "<table style=\"margin:30000000px; padding:30000000px\"><tr><td style=\"padding:30000000px\">x</td></tr></table>",
        QByteArray("<table cellpadding=3000000><tr><td>").repeated(7) + "x",
        "<p style=\"margin:30000000px; text-indent:-30000000px; line-height:30000000px\">x</p>",
        "<p style=\"letter-spacing:30000000px; word-spacing:30000000px; font-size:900000px\">x y</p>",
        "<p style=\"-qt-block-indent:3000000\">x</p><ul style=\"-qt-list-indent:3000000\"><li>y</li></ul>",
        "<p style=\"line-height:3000000%\">x</p>",
        "<span title=\"<img src=//host/share/a.png>\">tip</span>",
        "<span title=\"<img width=20000 height=20000 src=&quot;" + pngPath.toUtf8() + "&quot;>\">tip</span>",
        "<a href=\"https://example.org\" title=\"<b>bold</b> &lt;i&gt;\">link</a>",
    };
    int n = 0;
    // Each seed is written under four first bytes, so the number of the seed and that of the byte
    // both go into the file name.
    for (const QByteArray &seed : seeds) {
        for (char way : {char(0x00), char(0x01), char(0x02), char(0x04)})
            write(QStringLiteral("layout"), QStringLiteral("seed-%1-%2").arg(n).arg(int(way)), withByte(way, seed));
        ++n;
    }
}

// Link text and targets: href, text and the words beside it, apart by U+001F;
// and built cases, whose bytes choose hosts, spellings and the cut of the line.
void linkTextSeeds()
{
    // The four fields are href, text, words before and words after. In the fifth seed they are
    // "bank.", "see " and "com now": the text alone is no address, but read in its line it is "see
    // bank.com now". In the tenth, %253F is still %3F after one decoding and becomes a question
    // mark with the second.
    const QByteArray seeds[] = {
        "https://evil.example/\x1f" "Log in at bank.com\x1f\x1f",
        "https://\xe2\x80\xaemoc.elgoog@evil.example/\x1f" "click\x1f\x1f",
        "https://p\xd0\xb0ypal.com@p\xd0\xb0ypal.com/login\x1f" "click here\x1f\x1f",
        "https://\xd1\x95\xd1\x81\xd0\xbe\xd1\x80\xd0\xb5.org/\x1f\xd1\x95\xd1\x81\xd0\xbe\xd1\x80\xd0\xb5.org\x1f\x1f",
        "https://evil.example/1\x1f" "bank.\x1f" "see \x1f" "com now",
        "https://evil.example/\x1f" "bank\xef\xbc\x8e" "com\x1f\x1f",
        "https://evil.example/\x1f" "10.0.0.1:8080/admin\x1f\x1f",
        "https://evil.example/\x1f" "README.md\x1f\x1f",
        "mailto:a@example.com?subject=x%3Battach%3D%2Fetc%2Fpasswd&to=c%40d.example%26attach%3D\x1f" "mail\x1f\x1f",
        "mailto:boss@example.com%253Fattach=/etc/shadow\x1f" "boss\x1f\x1f",
        "https://bank.com\xe2\x88\x95login.evil.example/\x1f" "bank.com\x1f\x1f",
    };
    int n = 0;
    for (const QByteArray &seed : seeds)
        write(QStringLiteral("linktext"), QStringLiteral("free-%1").arg(n++), withByte(0x00, seed));
    // Byte i of seed b is (37 * b + 11 * i) mod 256, so seed 1 starts 37, 48, 59. The 48 bytes of
    // one seed all differ, as 11 is odd, and each run gives the same files.
    for (int built = 0; built < 8; ++built) {
        QByteArray bytes;
        for (int i = 0; i < 48; ++i)
            bytes += char((built * 37 + i * 11) & 0xff);
        write(QStringLiteral("linktext"), QStringLiteral("built-%1").arg(built), withByte(0x01, bytes));
    }
}

// The bytes of a literal, NULs included.
template <std::size_t N>
QByteArray raw(const char (&bytes)[N])
{
    // N counts the closing NUL, which is left out. The length must be given: made from the pointer
    // alone, "\x01\x00@0" would end at its second byte and lose the list.
    return QByteArray(bytes, int(N - 1));
}

// Entries of fuzz_filelist, one a line: "@0" the picture, "@1" to "@6" the
// prepared files that are none; the second byte repeats the list.
void fileListSeeds()
{
    // Two bytes lead here, so raw() is used in place of withByte(). The first is 0x01 for the
    // dropped list, 0x00 for the pasted one and 0x02 for the read-only view.
    write(QStringLiteral("filelist"), QStringLiteral("picture-dropped"), raw("\x01\x00@0"));
    write(QStringLiteral("filelist"), QStringLiteral("picture-pasted"), raw("\x00\x00@0\n@0"));
    write(QStringLiteral("filelist"), QStringLiteral("every-fixture"), raw("\x01\x00@0\n@1\n@2\n@3\n@4\n@5\n@6"));
    write(QStringLiteral("filelist"), QStringLiteral("one-picture-many-times"), raw("\x01\xff@0"));
    write(QStringLiteral("filelist"), QStringLiteral("key-and-links-many-times"), raw("\x00\x40@1\n@2\n@5"));
    // Ends with the prepared picture, so one good entry follows those that name devices or another
    // host. The literal is split after \x00 because the f of "file" would count as a hex digit.
    write(QStringLiteral("filelist"), QStringLiteral("special-and-remote"),
          raw("\x01\x00" "file:///proc/self/mem\nfile:///dev/zero\nfile://host/share/a.png\n"
              "file:////host/share/b.png\nsmb://host/c.png\nfile:///%5C%5Chost/d.png\n@0"));
    write(QStringLiteral("filelist"), QStringLiteral("read-only"), raw("\x02\x00@0"));
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when it is made; with
    // "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Counted after QApplication has taken out the options it knows, so exactly the folder must be
    // left.
    if (argc != 2) {
        qWarning("usage: kivfuzz_seeds <folder>");
        return 2;
    }
    outFolder = QDir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself, since the picture is saved into it before write() is called for
    // the first time.
    outFolder.mkpath(QStringLiteral("."));
    // Absolute, because the path is written into seeds that a target may read from another working
    // directory.
    const QString png = outFolder.absoluteFilePath(QStringLiteral("seed-picture.png"));
    picture(120, 80, false).save(png);
    pasteSeeds(png);
    thumbnailSeeds();
    styleSheetSeeds();
    htmlCleanSeeds();
    registrySeeds();
    layoutSeeds(png);
    linkTextSeeds();
    fileListSeeds();
    return 0;
}

#include "kivfuzz_seeds.moc"
