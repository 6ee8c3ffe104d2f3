// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// A client of the installed package, built once through CMake and once through
// pkg-config: it must find the headers by their public names, link against the
// installed library alone and reach the installed URL-helper module at run time.
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <IUrlHelper.h>
#include <KivOleControlInterface.h>
#include <KivOleHostInterface.h>
#include <KivRichTextBase.h>
#include <KivRichTextBrowserView.h>
#include <KivRichTextEditView.h>
#include <KivTranslations.h>
#include <kivrichtextedit_version.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

static_assert(KIVRICHTEXTEDIT_VERSION_MAJOR == 1, "the package's major version is 1");
static_assert(KIVRICHTEXTEDIT_VERSION >= 0x010000, "version 1.0.0 or later");

class ClientView : public KivRichTextBase
{
public:
    using KivRichTextBase::KivRichTextBase;
    int positionAtOrigin()
    {
        QPoint origin(1, 1);
        return cursorPositionFromPoint(origin);
    }
};

// What the URL helper hands to the desktop: recorded instead of opening a browser.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void openUrl(const QUrl &url) { urls << url; }
};

static int fail(int code, const char *what)
{
    std::fprintf(stderr, "package client: %s\n", what);
    return code;
}

static void click(QWidget *viewport, const QPoint &point)
{
    const QPointF global = viewport->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::sendEvent(viewport, &release);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (std::strcmp(KIVRICHTEXTEDIT_VERSION_STRING, "1.0.0") < 0)
        return fail(1, "version string");
    if (std::wcscmp(KivUtils::UrlHelperComponentName, L"kivmiscutil.dll@KivUtils.UrlHelper") != 0)
        return fail(2, "URL helper interface header");

    ClientView base;
    base.resize(300, 200);
    base.setPlainText(QStringLiteral("hello from an installed client"));
    base.show();
    QApplication::processEvents();
    if (!base.verticalScrollInBottom(0) || base.positionAtOrigin() != 0)
        return fail(3, "base widget");

    // A link click reaches the URL-helper module installed with the library.
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "openUrl");
    // Without the module the library shows its load error box: closed and reported.
    bool errorBox = false;
    QTimer boxCloser;
    QObject::connect(&boxCloser, &QTimer::timeout, [&errorBox] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            errorBox = true;
            box->close();
        }
    });
    boxCloser.start(50);
    KivRichTextBrowserView history;
    history.resize(300, 200);
    history.show();
    QTextCursor cursor(history.document());
    QString href = QStringLiteral("https://example.org/installed");
    QString text = QStringLiteral("an installed link");
    history.insertHyperLink(&cursor, href, text);
    QApplication::processEvents();
    QTextCursor onLink(history.document());
    onLink.setPosition(3);
    click(history.viewport(), history.cursorRect(onLink).center());
    QApplication::processEvents();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    boxCloser.stop();
    if (errorBox)
        return fail(4, "the URL-helper module was not loaded");
    if (opened.urls != QList<QUrl>{QUrl(href)})
        return fail(4, "link click did not reach the URL helper");

    // A picture becomes a thumbnail that fits 64 x 64.
    QTemporaryDir folder;
    QString picture = folder.filePath(QStringLiteral("wide.jpg"));
    QImage image(256, 128, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!folder.isValid() || !image.save(picture, "JPEG"))
        return fail(5, "no JPEG written");
    KivRichTextEditView compose;
    compose.resize(300, 200);
    compose.show();
    if (!compose.insertImageThumb(picture))
        return fail(6, "thumbnail refused");
    QApplication::processEvents();
    const QTextBlock block = compose.document()->firstBlock();
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() != 1 || qRound(layout->lineAt(0).naturalTextWidth()) != 64)
        return fail(7, "thumbnail is not 64 pixels wide");
    std::printf("package client: link opened, thumbnail %d pixels wide\n", qRound(layout->lineAt(0).naturalTextWidth()));

    // The installed German catalogue, found beside the installed library.
    if (!KivTranslations::install(QLocale(QLocale::German, QLocale::Germany)))
        return fail(8, "no German catalogue installed");
    if (QCoreApplication::translate("KivRichTextEditView", "Copy") != QStringLiteral("Kopieren"))
        return fail(9, "the German catalogue does not translate the menu");
    std::printf("package client: German catalogue in %s\n", qPrintable(KivTranslations::directory()));
    return 0;
}

#include "main.moc"
