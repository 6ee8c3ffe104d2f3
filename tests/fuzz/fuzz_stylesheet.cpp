// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Style sheets from strangers: arbitrary bytes as a sheet linked from a local
// file, imported from one, written inline or given as a data: URL, in HTML set
// in the compose or the history view or pasted (as the internal type or as
// HTML from another program). The sheet may name further sheets, backgrounds
// and pictures anywhere: beside it a little icon file and a PNG lie ready.

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "KivFuzzEnvironment.h"
#include "KivRichTextBase.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTestBytes.h"
#include "document/KivTextDocument.h"

#include <cstddef>
#include <cstdint>

namespace {

class SheetView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    using KivRichTextBase::insertFromMimeData;
    KivTextDocument *ownDocument() const { return textDocument; }
};

class SheetHistory : public KivRichTextBrowserView
{
    Q_OBJECT
public:
    using KivRichTextBrowserView::KivRichTextBrowserView;
    KivTextDocument *ownDocument() const { return textDocument; }
};

SheetView *view = nullptr;
SheetHistory *history = nullptr;

const QString InternalType = QString::fromLatin1(KivRichTextBase::MessageEditMimeType);

QString folderFile(const char *name)
{
    return KivFuzzEnvironment::temporaryRoot() + QLatin1Char('/') + QLatin1String(name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(bytes);
}

using KivTest::encoded;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    KivFuzzEnvironment::initialize((*argv)[0]);
    view = new SheetView;
    view->resize(320, 240);
    view->show();
    history = new SheetHistory;
    history->resize(320, 240);
    history->show();
    QImage picture(24, 16, QImage::Format_ARGB32);
    picture.fill(QColor(20, 120, 200, 160));
    writeFile(folderFile("picture.png"), encoded(picture, "png"));
    writeFile(folderFile("icon.ico"), encoded(picture, "ico"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const QByteArray sheet(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QString sheetPath = folderFile("sheet.css");
    const QString sheetUrl = QUrl::fromLocalFile(sheetPath).toString();

    QString head;
    switch (mode & 3) {
    case 0:
        writeFile(sheetPath, sheet);
        head = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(sheetUrl);
        break;
    case 1:
        writeFile(sheetPath, sheet);
        head = QStringLiteral("<style>@import url(%1);</style>").arg(sheetUrl);
        break;
    case 2:
        head = QStringLiteral("<style>%1</style>").arg(QString::fromUtf8(sheet));
        break;
    default:
        head = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"data:text/css;base64,%1\">")
                   .arg(QString::fromLatin1(sheet.toBase64()));
        break;
    }
    const QString html = QStringLiteral("<html><head>%1</head><body><p class=\"a\" id=\"b\">text <span>in</span> "
                                        "<a href=\"#x\">link</a></p><table><tr><td class=\"c\">cell</td></tr></table>"
                                        "<ul><li>item</li></ul></body></html>")
                             .arg(head);

    view->clear();
    history->clear();
    KivTextDocument *doc = view->ownDocument();
    switch ((mode >> 2) & 3) {
    case 0:
        view->setHtml(html);
        break;
    case 1:
        doc = history->ownDocument();
        history->setHtml(html);
        history->grab();
        break;
    default: {
        QMimeData mime;
        if ((mode >> 2) & 1)
            mime.setHtml(html);
        else
            mime.setData(InternalType, html.toUtf8());
        view->insertFromMimeData(&mime);
        // Only the text of HTML from another program goes in: nothing it names is kept.
        if ((mode >> 2) & 1)
            KIV_FUZZ_CHECK(doc->keptResourceBytes() == 0, "a foreign paste kept a resource");
        break;
    }
    }
    view->grab();
    KIV_FUZZ_CHECK(doc->keptResourceBytes() <= doc->resourceBudget(), "the resources exceed the budget");

    view->clear();
    history->clear();
    KIV_FUZZ_CHECK(view->ownDocument()->keptResourceBytes() == 0, "a cleared document keeps resources");
    QFile::remove(sheetPath);
    KivFuzzEnvironment::removePastedFiles();
    return 0;
}

#include "fuzz_stylesheet.moc"
