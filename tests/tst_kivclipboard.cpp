// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QWidget>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KivOleControlInterface.h"
#include "KivRichTextBase.h"
#include "KivTestSupport.h"
#include "document/KivTextDocument.h"
#include "objects/KivOleControlFormat.h"

namespace {

// Built once as a QString because the QMimeData calls here take the format name in that form.
// Tests use it both to read what a copy put on the clipboard and to hand the view a payload of
// their own.
const QString InternalType = QString::fromLatin1(KivRichTextBase::MessageEditMimeType);
const QChar ObjectChar = QChar::ObjectReplacementCharacter;

// Opens the protected clipboard hooks and the document member to the tests.
using TestEdit = KivTest::OpenRichTextBase;
using KivTest::imageNames;

// The smallest control a document will host. It records the host it is given and otherwise returns
// fixed answers, so a test can see that insertion reached it without depending on a real control.
class TestControl : public KivOleControlInterface
{
public:
    // The widget is made on first request and has no parent yet, so until something embeds it, it
    // counts as a top-level window. This class never deletes it; once it sits inside a view, it
    // goes when that view is destroyed.
    QWidget *widget() override
    {
        if (!controlWidget)
            controlWidget = new QWidget;
        return controlWidget;
    }
    QSizeF controlSize(qreal, qreal) override { return QSizeF(40, 20); }
    void initFormat(QTextCharFormat &) override {}
    void setSelected(bool) override {}
    void setHost(KivOleHostInterface *h) override { host = h; }

    // A guarded pointer, because the widget can be destroyed with the view that hosts it while
    // this object lives on. It then reads as null instead of dangling.
    QPointer<QWidget> controlWidget;
    // Stays null until setHost() is called, which lets a test check that inserting the control
    // really connected it.
    KivOleHostInterface *host = nullptr;
};

// Makes an independent copy that the caller owns. The clipboard owns its own data object and
// replaces it on each new copy, so keeping the pointer from mimeData() across a test would not
// preserve the content. A null source gives an empty object, never null.
QMimeData *copyOf(const QMimeData *source)
{
    auto *copy = new QMimeData;
    if (!source)
        return copy;
    // Images and colours live as variants, which data() cannot give as bytes.
    if (source->hasImage())
        copy->setImageData(source->imageData());
    if (source->hasColor())
        copy->setColorData(source->colorData());
    // The remaining formats are copied as raw bytes. Formats already present are skipped, so the
    // image or colour set above as a variant is not overwritten by whatever bytes data() returns
    // for it.
    for (const QString &format : source->formats()) {
        if (!copy->hasFormat(format))
            copy->setData(format, source->data(format));
    }
    return copy;
}

// Walks every text fragment of every block and compares the object type in its character format.
// An inline object is one character in the text, so only the format tells a hosted control from an
// image.
bool hasObjectOfType(const QTextDocument *doc, int objectType)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().objectType() == objectType)
                return true;
        }
    }
    return false;
}

// Whether this process still holds a descriptor on the file.
bool isOpenInProcess(const QString &path)
{
    // The links under /proc/self/fd point to resolved paths, so the given path is resolved as well
    // before comparing. For a missing file the canonical path is empty, which is why the caller
    // checks first that the file exists.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The System filter brings in descriptors whose link leads to no regular file, such as pipes
    // and sockets.
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == canonical)
            return true;
    }
    return false;
}

// Returns bare file names in QDir's default name order, so two listings of an unchanged folder
// compare equal. A folder that does not exist gives an empty list, so tests may call this where no
// image was ever written.
QStringList jpegFilesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden);
}

// Lowers the process's file size limit for its lifetime; the signal that a write
// past the limit raises is ignored, so the write just fails.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered, since a process without privileges may raise that again up
    // to the hard one. The signal is ignored before the limit takes effect; the other way round, a
    // write in between could end the process. If the limit cannot even be read, nothing changes
    // and isActive() stays false.
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
            return;
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Undoes the steps in reverse: first the limit, then the signal handler, so the default action
    // is never back in force while the low limit still applies. Each part is restored only if the
    // constructor got as far as changing it.
    ~FileSizeLimit()
    {
        if (active)
            ::setrlimit(RLIMIT_FSIZE, &saved);
        if (oldHandler != SIG_ERR)
            std::signal(SIGXFSZ, oldHandler);
    }
    bool isActive() const { return active; }

private:
    rlimit saved{};
    // SIG_ERR doubles as the mark for "no handler was replaced", because std::signal() returns it
    // only on failure. In both cases there is nothing to put back.
    void (*oldHandler)(int) = SIG_ERR;
    bool active = false;
};

// The caller owns the result: it either keeps it in a unique_ptr for a direct insert or passes it
// to the clipboard, which then takes it over.
QMimeData *imageData(const QImage &image)
{
    auto *data = new QMimeData;
    data->setImageData(image);
    return data;
}

} // namespace

// Qt Test runs init() and cleanup() around every test function, and around each data row of those
// with a _data() partner. Each run therefore starts with two empty views, a fresh control and an
// empty private temporary root, and no test depends on another.
class tst_KivClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void copyPasteKeepsImagePath();
    void internalFormLosesStyleAttributes();
    void removeHtmlStyleAttributes_data();
    void removeHtmlStyleAttributes();
    void emptySelectionGivesNoHtml();
    void internalTypeWinsOverImage();
    void foreignHtmlArrivesAsPlainText();
    void objectCharactersAreStripped_data();
    void objectCharactersAreStripped();
    void pasteReplacesSelection_data();
    void pasteReplacesSelection();
    void readOnlyIgnoresPasteAndDrop_data();
    void readOnlyIgnoresPasteAndDrop();
    void pastedImagesGetPrivateJpegFiles();
    void transparentImageComesOutWhite();
    void failedImageWriteInsertsNothing_data();
    void failedImageWriteInsertsNothing();
    void imageOnlyDragIsRefusedButPasted();
    void dropAcceptsOnlyWhatPasteInserts_data();
    void dropAcceptsOnlyWhatPasteInserts();
    void hostedControlIsLostOnCopy();
    void unknownDataIsIgnored();

private:
    // A view whose cursor stands at the end of long content while it shows the top,
    // so any ensureCursorVisible() moves the scroll bar.
    void prepareScrolledView(TestEdit *edit);
    // Only names the folder and does not create it. The tests expect the view to create it when it
    // first stores a pasted image, so its absence proves that no image was written.
    QString chatEditFolder() const { return tempRoot->path() + QStringLiteral("/ChatEdit"); }

    // Two separate views, so a test can tell what travels through the clipboard from what the
    // copying document already knows. cleanup() deletes both.
    TestEdit *source = nullptr;
    TestEdit *target = nullptr;
    // Must outlive the view whose document hosts it, so cleanup() resets it only after deleting
    // the views.
    std::unique_ptr<TestControl> control;
    std::unique_ptr<QTemporaryDir> tempRoot;
    std::unique_ptr<QTemporaryDir> pictures;
    // Owned by the fixture from init() until cleanup() either gives it to the clipboard or deletes
    // it.
    QMimeData *savedClipboard = nullptr;
    QByteArray savedTempDir;
    // Kept apart from the saved value so that a variable that was set but empty is restored as
    // such, and not removed.
    bool hadTempDir = false;
    // Listings taken before the test, compared again in cleanup(). A comparison is needed because
    // other programs may already have left JPEG files in the shared folder.
    QStringList sharedTempJpegs;
    QStringList workingFolderFiles;
};

void tst_KivClipboard::init()
{
    // The clipboard belongs to the whole session, so its content is saved before any test
    // overwrites it.
    savedClipboard = copyOf(QGuiApplication::clipboard()->mimeData());
    hadTempDir = qEnvironmentVariableIsSet("KIV_TEMP_DIR");
    savedTempDir = qgetenv("KIV_TEMP_DIR");
    tempRoot.reset(new QTemporaryDir);
    pictures.reset(new QTemporaryDir);
    QVERIFY(tempRoot->isValid());
    QVERIFY(pictures->isValid());
    // Points the view's image storage at this run's own folder. The old value was read above,
    // since it is lost from here on.
    qputenv("KIV_TEMP_DIR", QFile::encodeName(tempRoot->path()));
    // KIV_TEMP_DIR does not influence QDir::tempPath(), so this still lists the folder shared by
    // all programs, where a stray image would show up.
    sharedTempJpegs = jpegFilesIn(QDir::tempPath());
    workingFolderFiles = QDir::current().entryList(QDir::Files | QDir::Hidden);

    source = new TestEdit;
    target = new TestEdit;
    control.reset(new TestControl);
}

void tst_KivClipboard::cleanup()
{
    // The views go before the control, because a document may still refer to the control it hosts
    // while it is being destroyed.
    delete source;
    delete target;
    source = target = nullptr;
    control.reset();
    // Catches widgets that lost their owner, for example a control widget that was created but
    // never embedded in a view, or one taken out again and left without a parent.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);

    // Whatever happened, nothing may have landed in the shared temporary folder,
    // nor in the working folder, where QTemporaryFile puts a relative template.
    QCOMPARE(jpegFilesIn(QDir::tempPath()), sharedTempJpegs);
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), workingFolderFiles);

    // With nothing saved, the clipboard is cleared and the empty copy deleted here, because nobody
    // else takes it. In the other branch setMimeData() takes ownership, so the pointer is only
    // reset afterwards.
    if (savedClipboard->formats().isEmpty()) {
        delete savedClipboard;
        QGuiApplication::clipboard()->clear();
    } else {
        QGuiApplication::clipboard()->setMimeData(savedClipboard);
    }
    savedClipboard = nullptr;
    if (hadTempDir)
        qputenv("KIV_TEMP_DIR", savedTempDir);
    else
        qunsetenv("KIV_TEMP_DIR");
    // Folders made read-only or foreign by a test must be removable again.
    if (QFileInfo::exists(chatEditFolder()))
        QVERIFY(::chmod(QFile::encodeName(chatEditFolder()).constData(), 0700) == 0);
    tempRoot.reset();
    pictures.reset();
}

// The checks in here return from this helper only, so after a failure the calling test carries on,
// although it is already marked as failed.
void tst_KivClipboard::prepareScrolledView(TestEdit *edit)
{
    edit->resize(200, 100);
    edit->setPlainText(KivTest::manyLines(60));
    edit->show();
    // The scroll range depends on the laid-out size of the viewport, which is settled only once
    // the window is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Setting the cursor scrolls the view down to it, so the scroll bar is put back to the top
    // afterwards. Swapping these steps would leave the view at the bottom and make the later
    // checks on the scroll bar meaningless.
    edit->setTextCursor(cursor);
    // Retried rather than checked once, because the range may be updated only after further events
    // are processed.
    QTRY_VERIFY(edit->verticalScrollBar()->maximum() > 0);
    edit->verticalScrollBar()->setValue(0);
    QCOMPARE(edit->verticalScrollBar()->value(), 0);
}

void tst_KivClipboard::copyPasteKeepsImagePath()
{
    const QString picture = KivTest::makeImage(*pictures, QStringLiteral("red.png"), QSize(120, 80), Qt::red);
    QVERIFY(!picture.isEmpty());

    QTextCursor cursor(source->document());
    cursor.insertText(QStringLiteral("Hello "));
    // The image is inserted by its file path, which becomes the name in its format. That name is
    // what must survive the round trip.
    cursor.insertImage(picture);
    cursor.insertText(QStringLiteral(" world"));
    source->selectAll();
    source->copy();

    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clip);
    QVERIFY(clip->hasFormat(InternalType));
    QVERIFY(clip->hasHtml());

    target->paste();
    QCOMPARE(target->toPlainText(), QStringLiteral("Hello ") + ObjectChar + QStringLiteral(" world"));
    QCOMPARE(imageNames(target->document()), QStringList{picture});
    // characterCount() includes the final paragraph separator. The text has 6 + 1 + 6 = 13
    // characters, the count is 14, and the cursor belongs at 13, right behind the pasted content.
    QCOMPARE(target->textCursor().position(), target->document()->characterCount() - 1);

    // Inside one widget the same: a second object naming the same file.
    QTextCursor end = source->textCursor();
    // Everything is still selected from the copy, and a paste would replace it. Moving to the end
    // drops the selection, so the second image is added beside the first.
    end.movePosition(QTextCursor::End);
    source->setTextCursor(end);
    source->paste();
    QCOMPARE(imageNames(source->document()), QStringList({picture, picture}));

    // The image went through the internal form, not as a pasted picture.
    QVERIFY(jpegFilesIn(chatEditFolder()).isEmpty());
}

void tst_KivClipboard::internalFormLosesStyleAttributes()
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(Qt::blue));
    QTextCursor cursor(source->document());
    cursor.insertText(QStringLiteral("plain "));
    cursor.insertText(QStringLiteral("loud"), bold);
    source->selectAll();

    std::unique_ptr<QMimeData> data(source->createMimeDataFromSelection());
    QVERIFY(data->hasHtml());
    QVERIFY(data->hasFormat(InternalType));
    // Both forms come from the same selection. The standard one is checked to contain styles
    // first; otherwise their absence from the internal one would prove nothing.
    const QString standard = data->html();
    const QString internal = QString::fromUtf8(data->data(InternalType));
    const QRegularExpression anyStyle(QStringLiteral("style\\s*=\\s*\""), QRegularExpression::CaseInsensitiveOption);
    QVERIFY(standard.contains(anyStyle));
    QVERIFY(standard.contains(QLatin1String("font-weight")));
    QVERIFY(!internal.contains(anyStyle));
    QVERIFY(!internal.contains(QLatin1String("font-weight")));
    // Only the attributes go: the style sheet element and the text stay.
    QVERIFY(internal.contains(QLatin1String("<style")));
    QVERIFY(internal.contains(QLatin1String("loud")));

    // Through the clipboard the text arrives without the formatting.
    source->copy();
    target->paste();
    QCOMPARE(target->toPlainText(), QStringLiteral("plain loud"));
    QTextCursor atLoud(target->document());
    // charFormat() describes the character before the cursor. "plain " fills positions 0 to 5, so
    // position 8 looks at index 7, the "o" of "loud", well inside the formerly bold word.
    atLoud.setPosition(8);
    QVERIFY(atLoud.charFormat().fontWeight() != QFont::Bold);
    QVERIFY(!atLoud.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    // The copied widget's own clipboard HTML is untouched for other applications.
    QVERIFY(QGuiApplication::clipboard()->mimeData()->html().contains(QLatin1String("font-weight")));
}

// Each row gives the exact output, blanks included. Removal covers the text from the attribute
// name to the closing quote and leaves the blanks around it, so an attribute between two blanks
// leaves both of them behind.
void tst_KivClipboard::removeHtmlStyleAttributes_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower-case attribute goes, the blank before it stays")
        << QStringLiteral("<p style=\"color:red\">x</p>") << QStringLiteral("<p >x</p>");
    QTest::newRow("upper-case attribute goes")
        << QStringLiteral("<P STYLE=\"COLOR:RED\">x</P>") << QStringLiteral("<P >x</P>");
    QTest::newRow("mixed-case attribute goes, other attributes stay")
        << QStringLiteral("<span StYlE=\"a:b\" class=\"c\">x</span>") << QStringLiteral("<span  class=\"c\">x</span>");
    QTest::newRow("empty value goes")
        << QStringLiteral("<p style=\"\">x</p>") << QStringLiteral("<p >x</p>");
    QTest::newRow("every attribute of a document goes")
        << QStringLiteral("<body style=\"a\"><p style=\"b\">x</p><p style=\"c\">y</p></body>")
        << QStringLiteral("<body ><p >x</p><p >y</p></body>");
    // From here on the rows mark the limits of the match: double quotes, no blank next to the
    // equals sign and no closing angle bracket in the value. Markup outside that shape must come
    // through unchanged.
    QTest::newRow("single-quoted value stays")
        << QStringLiteral("<p style='color:red'>x</p>") << QStringLiteral("<p style='color:red'>x</p>");
    QTest::newRow("style element stays")
        << QStringLiteral("<style type=\"text/css\">p { color: red; }</style>")
        << QStringLiteral("<style type=\"text/css\">p { color: red; }</style>");
    QTest::newRow("value with an angle bracket is no attribute")
        << QStringLiteral("<p style=\"a>b\">x</p>") << QStringLiteral("<p style=\"a>b\">x</p>");
    QTest::newRow("blanks around the equals sign keep it")
        << QStringLiteral("<p style = \"a\">x</p>") << QStringLiteral("<p style = \"a\">x</p>");
    QTest::newRow("text without attributes is unchanged")
        << QStringLiteral("style is fine") << QStringLiteral("style is fine");
}

void tst_KivClipboard::removeHtmlStyleAttributes()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    // The string is edited in place, so the fetched input is also the result that gets compared.
    source->removeHtmlStyleAttributes(html);
    QCOMPARE(html, expected);
}

// Even with nothing selected the caller receives a valid object that it owns, only without either
// HTML form, so no null check is needed before asking for formats.
void tst_KivClipboard::emptySelectionGivesNoHtml()
{
    source->setPlainText(QStringLiteral("some text"));
    QVERIFY(!source->textCursor().hasSelection());
    std::unique_ptr<QMimeData> data(source->createMimeDataFromSelection());
    QVERIFY(data);
    QVERIFY(!data->hasHtml());
    QVERIFY(!data->hasFormat(InternalType));
}

void tst_KivClipboard::internalTypeWinsOverImage()
{
    // The pixels are left unset because the image must never be looked at. If the view chose it
    // over the internal form, an image and a JPEG file would appear, and the checks below would
    // fail.
    std::unique_ptr<QMimeData> data(imageData(QImage(QSize(30, 30), QImage::Format_RGB32)));
    data->setData(InternalType, QByteArrayLiteral("<p>inner <b>text</b></p>"));
    target->insertFromMimeData(data.get());
    QCOMPARE(target->toPlainText(), QStringLiteral("inner text"));
    QVERIFY(imageNames(target->document()).isEmpty());
    QVERIFY(jpegFilesIn(chatEditFolder()).isEmpty());
}

void tst_KivClipboard::foreignHtmlArrivesAsPlainText()
{
    // The picture really exists, so its absence from the pasted text cannot be put down to a file
    // that failed to load.
    const QString picture = KivTest::makeImage(*pictures, QStringLiteral("p.png"), QSize(10, 10), Qt::green);
    auto *data = new QMimeData;
    // Only HTML is offered, with no plain text beside it, so the view has to derive the text from
    // the markup itself.
    data->setHtml(QStringLiteral("<p><b>bold</b> <a href=\"https://example.org/\">link</a> <img src=\"%1\"/></p>"
                                 "<p>second</p>").arg(picture));
    QGuiApplication::clipboard()->setMimeData(data);

    target->paste();
    // The image leaves nothing behind, but the blank before it remains, and the paragraph boundary
    // becomes a line break.
    QCOMPARE(target->toPlainText(), QStringLiteral("bold link \nsecond"));
    QVERIFY(imageNames(target->document()).isEmpty());
    QTextCursor cursor(target->document());
    // Starts at 1 because charFormat() looks at the character before the cursor; the first check
    // thus covers the "b" of "bold".
    for (cursor.setPosition(1); !cursor.atEnd(); cursor.movePosition(QTextCursor::NextCharacter)) {
        QVERIFY(!cursor.charFormat().isAnchor());
        QVERIFY(cursor.charFormat().fontWeight() != QFont::Bold);
    }
}

void tst_KivClipboard::objectCharactersAreStripped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("object characters inside text go")
        << (QStringLiteral("a") + ObjectChar + QStringLiteral("b") + ObjectChar) << QStringLiteral("ab");
    QTest::newRow("only object characters insert nothing")
        << QString(3, ObjectChar) << QString();
    QTest::newRow("text without them arrives whole")
        << QStringLiteral("abc") << QStringLiteral("abc");
}

void tst_KivClipboard::objectCharactersAreStripped()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // The helper is tested alone first and then through a real paste, so a failure shows whether
    // the stripping or its use is at fault.
    QString helped = text;
    target->removeObjectReplacementChar(helped);
    QCOMPARE(helped, expected);

    prepareScrolledView(target);
    // The prepared cursor stands at the end of the text, so whatever is pasted is appended and the
    // expected result is a plain concatenation.
    const QString before = target->toPlainText();
    auto *data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    target->paste();
    QCOMPARE(target->toPlainText(), before + expected);
    // The view goes to the cursor after every paste, also when nothing was inserted.
    QVERIFY(target->verticalScrollBar()->value() > 0);
    QVERIFY(target->verticalScrollInBottom(0));
}

// The same word arrives through three different insertion paths, each of which has to remove the
// selection by itself.
void tst_KivClipboard::pasteReplacesSelection_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("internal form") << InternalType << QByteArrayLiteral("there");
    QTest::newRow("html") << QStringLiteral("text/html") << QByteArrayLiteral("<b>there</b>");
    QTest::newRow("plain text") << QStringLiteral("text/plain") << QByteArrayLiteral("there");
}

void tst_KivClipboard::pasteReplacesSelection()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);

    target->setPlainText(QStringLiteral("hello world"));
    QTextCursor cursor = target->textCursor();
    // Selects positions 6 to 11, the word "world". Its replacement "there" also has five letters,
    // so the cursor must end at 6 + 5 = 11 with no selection left.
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    target->setTextCursor(cursor);

    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setData(format, payload);
    target->insertFromMimeData(data.get());
    QCOMPARE(target->toPlainText(), QStringLiteral("hello there"));
    QVERIFY(!target->textCursor().hasSelection());
    QCOMPARE(target->textCursor().position(), 11);
}

void tst_KivClipboard::readOnlyIgnoresPasteAndDrop_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("internal form") << QStringLiteral("internal");
    QTest::newRow("image") << QStringLiteral("image");
    QTest::newRow("html") << QStringLiteral("html");
    QTest::newRow("plain text") << QStringLiteral("text");
}

void tst_KivClipboard::readOnlyIgnoresPasteAndDrop()
{
    QFETCH(QString, kind);

    auto *data = new QMimeData;
    if (kind == QLatin1String("internal"))
        data->setData(InternalType, QByteArrayLiteral("<p>inner</p>"));
    else if (kind == QLatin1String("image"))
        data->setImageData(QImage(QSize(20, 20), QImage::Format_RGB32));
    else if (kind == QLatin1String("html"))
        data->setHtml(QStringLiteral("<p>foreign</p>"));
    else
        data->setText(QStringLiteral("plain"));

    // The text is filled in and scrolled before the view becomes read-only, so the starting state
    // is the same as in the editable tests.
    prepareScrolledView(target);
    target->setReadOnly(true);
    // Compared as HTML, so a change that touched only formatting would be noticed too.
    const QString before = target->toHtml();

    // The clipboard owns the data from here on. The pointer stays usable for the direct insert and
    // the drop because nothing replaces the clipboard content before they are done.
    QGuiApplication::clipboard()->setMimeData(data);
    target->paste();
    // Called directly as well, so the insertion hook has to respect the read-only state by itself
    // and cannot rely on paste() to stop earlier.
    target->insertFromMimeData(data);

    const QPoint pos = target->viewport()->rect().center();
    QDropEvent drop(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Drag and drop events go to the viewport, because that is the widget a scroll area receives
    // them on.
    QApplication::sendEvent(target->viewport(), &drop);

    QCOMPARE(target->toHtml(), before);
    QCOMPARE(target->verticalScrollBar()->value(), 0);
    // For the image row this shows that the refusal comes before any disk access: not even the
    // folder was made.
    QVERIFY(!QFileInfo::exists(chatEditFolder()));
}

void tst_KivClipboard::pastedImagesGetPrivateJpegFiles()
{
    QImage picture(QSize(90, 60), QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));

    // Even with a permissive umask the folder and the files are the user's alone.
    const mode_t oldMask = ::umask(0);
    QGuiApplication::clipboard()->setImage(picture);
    target->paste();
    // The same picture is pasted again, so a name derived from the content, or one reused file,
    // would fail the check for two different names.
    QGuiApplication::clipboard()->setImage(picture);
    target->paste();
    ::umask(oldMask);

    const QStringList names = imageNames(target->document());
    QCOMPARE(names.size(), 2);
    QVERIFY(names.at(0) != names.at(1));
    QCOMPARE(target->toPlainText(), QString(2, ObjectChar));
    QCOMPARE(target->textCursor().position(), 2);

    QCOMPARE(jpegFilesIn(chatEditFolder()).size(), 2);
    for (const QString &name : names) {
        const QFileInfo info(name);
        QVERIFY2(info.isAbsolute(), qPrintable(name));
        QCOMPARE(info.absolutePath(), chatEditFolder());
        QVERIFY(name.endsWith(QLatin1String(".jpg")));
        // The file name must be as long as the template: six filled-in characters plus ".jpg", 10
        // in all.
        QCOMPARE(info.fileName().size(), int(qstrlen("XXXXXX.jpg")));
        QVERIFY(info.exists());
        QVERIFY(!isOpenInProcess(name));
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // The mode is read from the system as well, because the check above does not cover the
        // execute bits; 0600 fixes them all.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        QImageReader reader(name);
        QCOMPARE(reader.format(), QByteArrayLiteral("jpeg"));
        const QImage decoded = reader.read();
        QCOMPARE(decoded.size(), picture.size());
        const QColor middle = decoded.pixelColor(45, 30);
        // JPEG is lossy, so the colour is compared with some slack: red may lie between 189 and
        // 211, while green and blue, filled with 30, must stay below 50.
        QVERIFY(qAbs(middle.red() - 200) < 12 && middle.green() < 50 && middle.blue() < 50);
    }
    struct stat folder;
    QCOMPARE(::stat(QFile::encodeName(chatEditFolder()).constData(), &folder), 0);
    QCOMPARE(folder.st_mode & 0777, mode_t(0700));
}

void tst_KivClipboard::transparentImageComesOutWhite()
{
    QImage picture(QSize(40, 40), QImage::Format_ARGB32);
    // This colour is black with zero opacity. JPEG stores no alpha, so merely dropping the channel
    // would turn these pixels black; white corners prove that the picture was laid on a white
    // background first.
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on, so no painting is active
        // on it any more.
        QPainter painter(&picture);
        painter.fillRect(QRect(10, 10, 20, 20), QColor(0, 0, 255));
    }
    std::unique_ptr<QMimeData> data(imageData(picture));
    target->insertFromMimeData(data.get());

    const QStringList names = imageNames(target->document());
    QCOMPARE(names.size(), 1);
    const QImage decoded(names.first());
    QVERIFY(!decoded.isNull());
    QVERIFY(!decoded.hasAlphaChannel());
    // The blue square covers 10 to 29 in both directions, so (1, 1) lies in the transparent border
    // and (20, 20) inside the square.
    const QColor corner = decoded.pixelColor(1, 1);
    QVERIFY2(corner.red() > 240 && corner.green() > 240 && corner.blue() > 240,
             qPrintable(corner.name()));
    const QColor middle = decoded.pixelColor(20, 20);
    QVERIFY2(middle.blue() > 200 && middle.red() < 40 && middle.green() < 40, qPrintable(middle.name()));
}

// Each value selects a branch in the test. The numeric ones are octal folder modes, which the test
// reads from the string.
void tst_KivClipboard::failedImageWriteInsertsNothing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("null image") << QStringLiteral("null");
    QTest::newRow("folder cannot be created") << QStringLiteral("uncreatable");
    QTest::newRow("group-writable folder is refused") << QStringLiteral("0770");
    QTest::newRow("world-writable folder is refused") << QStringLiteral("0777");
    QTest::newRow("read-only folder") << QStringLiteral("0500");
    QTest::newRow("folder of another user is refused") << QStringLiteral("foreign");
    QTest::newRow("write fails partway") << QStringLiteral("short");
    QTest::newRow("write fails at the final flush") << QStringLiteral("short-small");
}

void tst_KivClipboard::failedImageWriteInsertsNothing()
{
    QFETCH(QString, setup);

    QImage picture(QSize(20, 20), QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Not constant, because the case of the uncreatable folder moves the root, and the leftover
    // check at the end has to look there instead.
    QString folder = chatEditFolder();
    const QByteArray encoded = QFile::encodeName(folder);
    if (setup == QLatin1String("null")) {
        picture = QImage();
    } else if (setup == QLatin1String("uncreatable")) {
        // The root is a plain file, so no folder can be made below it.
        const QString blocker = tempRoot->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("KIV_TEMP_DIR", QFile::encodeName(blocker));
        folder = blocker + QStringLiteral("/ChatEdit");
    } else if (setup == QLatin1String("foreign")) {
        // Skipped before anything is created, since only root may give a folder away.
        if (::geteuid() != 0)
            QSKIP("Handing a folder to another user needs root");
        QVERIFY(QDir().mkdir(folder));
        // The mode is correct on purpose, so the owner is the only thing left for the view to
        // object to.
        QCOMPARE(::chmod(encoded.constData(), 0700), 0);
        QCOMPARE(::chown(encoded.constData(), 65534, 65534), 0);
    } else if (setup.startsWith(QLatin1String("short"))) {
        // Noise compresses badly: the JPEG is larger than the file size limit below,
        // the small one only by a little, so it fails when the file's buffer is flushed.
        const int side = setup == QLatin1String("short") ? 300 : 40;
        picture = QImage(QSize(side, side), QImage::Format_RGB32);
        // A fixed seed gives the same noise on every run, so the size of the JPEG does not vary
        // between runs.
        QRandomGenerator random(7);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, random.generate() | 0xff000000u);
        }
    } else {
        // Permission bits do not stop root, so the write would succeed and the case would test
        // nothing.
        if (setup == QLatin1String("0500") && ::geteuid() == 0)
            QSKIP("Root writes into read-only folders");
        QVERIFY(QDir().mkdir(folder));
        // Set separately after mkdir(), because the process umask would otherwise remove bits such
        // as group write. The name is read in base 8, so "0770" becomes 504 in decimal.
        QCOMPARE(::chmod(encoded.constData(), mode_t(setup.toUInt(nullptr, 8))), 0);
    }

    prepareScrolledView(target);
    const QString before = target->toPlainText();
    std::unique_ptr<QMimeData> data(imageData(picture));
    if (setup.startsWith(QLatin1String("short"))) {
        // A file size limit makes the write fail after the file was created, as a
        // full disk would.
        const FileSizeLimit limit(512);
        // Without the lowered limit the image would be written normally, and the later checks
        // would fail for the wrong reason. The limit ends with this block, so it covers nothing
        // but the insert.
        QVERIFY(limit.isActive());
        target->insertFromMimeData(data.get());
    } else {
        target->insertFromMimeData(data.get());
    }
    // In the size-limit cases the folder must exist, which shows that the failure came during
    // writing and not already when the folder was made.
    QVERIFY(!setup.startsWith(QLatin1String("short")) || QFileInfo(folder).isDir());

    QCOMPARE(target->toPlainText(), before);
    QVERIFY(imageNames(target->document()).isEmpty());
    // A failed image leaves the view where it was, unlike a text paste, which scrolls to the
    // cursor even when it inserts nothing.
    QCOMPARE(target->verticalScrollBar()->value(), 0);
    // Lists entries of every kind, hidden ones included, so a partly written file is found
    // whatever its name. A folder that was never created gives an empty list and passes too.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    // Takes the folder back before cleanup() changes its mode and deletes it.
    if (setup == QLatin1String("foreign"))
        QCOMPARE(::chown(encoded.constData(), ::geteuid(), ::getegid()), 0);
}

// Each row pairs the answer given during a drag with what an insert really does, so the two cannot
// drift apart: a refused form must also insert nothing.
void tst_KivClipboard::dropAcceptsOnlyWhatPasteInserts_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("inserted");

    const QByteArray html("<p>one <b>two</b></p>");
    // Qt Test turns plain string literals in a row into QString, which matches the column types,
    // while the payload has to be spelled as QByteArray.
    QTest::newRow("plain text") << "text/plain" << QByteArray("one two") << true << "one two";
    QTest::newRow("HTML as its text") << "text/html" << html << true << "one two";
    QTest::newRow("another Qt program's rich text as its text")
        << "application/x-qrichtext" << html << true << "one two";
    QTest::newRow("Qt's other rich text form is refused") << "application/x-qt-richtext" << html << false << "";
    QTest::newRow("empty text is refused") << "text/plain" << QByteArray() << false << "";
    QTest::newRow("an unknown form is refused") << "application/x-unknown" << html << false << "";
}

void tst_KivClipboard::dropAcceptsOnlyWhatPasteInserts()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(bool, accepted);
    QFETCH(QString, inserted);
    // This local object hides the member view of the same name; the test uses only the target
    // view.
    QMimeData source;
    source.setData(format, data);

    QCOMPARE(target->canInsertFromMimeData(&source), accepted);
    target->insertFromMimeData(&source);
    QCOMPARE(target->toPlainText(), inserted);
}

void tst_KivClipboard::imageOnlyDragIsRefusedButPasted()
{
    QImage picture(QSize(30, 20), QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    std::unique_ptr<QMimeData> image(imageData(picture));
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText(QStringLiteral("dragged"));

    // The hook is asked directly first, then real drag events follow, so the answer is shown to
    // reach the event handling as well.
    QVERIFY(!target->canInsertFromMimeData(image.get()));
    QVERIFY(target->canInsertFromMimeData(text.get()));

    target->show();
    QVERIFY(QTest::qWaitForWindowExposed(target));
    const QPoint pos = target->viewport()->rect().center();
    QDragEnterEvent imageEnter(pos, Qt::CopyAction, image.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &imageEnter);
    QVERIFY(!imageEnter.isAccepted());
    // The drop is sent even though the drag was refused. The document must stay empty without
    // relying on the sender to hold it back.
    QDropEvent imageDrop(pos, Qt::CopyAction, image.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &imageDrop);
    QVERIFY(target->document()->isEmpty());

    QDragEnterEvent textEnter(pos, Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &textEnter);
    QVERIFY(textEnter.isAccepted());

    // The same picture is accepted from the clipboard, so the refusal above belongs to dragging
    // and not to the image. The clipboard takes ownership of the new object.
    QGuiApplication::clipboard()->setMimeData(imageData(picture));
    target->paste();
    QCOMPARE(imageNames(target->document()).size(), 1);
    QCOMPARE(QImageReader(imageNames(target->document()).first()).size(), picture.size());
}

void tst_KivClipboard::hostedControlIsLostOnCopy()
{
    QTextCursor cursor(source->document());
    cursor.insertText(QStringLiteral("ab"));
    // The control sits between "ab" and "cd" as a single character, and it is given its host
    // during this call.
    source->ownDocument()->insertOleControl(&cursor, control.get());
    cursor.insertText(QStringLiteral("cd"));
    QVERIFY(hasObjectOfType(source->document(), KivOleControlFormat::OleControlObject));
    QVERIFY(control->host);

    source->selectAll();
    source->copy();
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clip->hasFormat(InternalType));
    // The control was part of the selection; it describes itself with nothing,
    // so the plain form has no trace of it. Qt's own form marks it.
    QCOMPARE(clip->text(), QStringLiteral("abcd"));
    // With object names switched off, the plain text keeps the raw object character, so the paste
    // that follows can show that the receiving side copes with it too.
    source->setPlainTextObjectNames(false);
    source->copy();
    // Fetched again because copy() gave the clipboard a new data object, and the earlier pointer
    // must not be used any longer.
    clip = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clip->text().contains(ObjectChar));

    target->paste();
    QCOMPARE(target->toPlainText(), QStringLiteral("abcd"));
    QVERIFY(!hasObjectOfType(target->document(), KivOleControlFormat::OleControlObject));
    // Copying must not move the live widget: it still belongs to the view it was inserted into.
    QVERIFY(source->isAncestorOf(control->controlWidget));

    // The plain text of another application's copy loses it the same way.
    auto *plain = new QMimeData;
    // The text is taken from the old clipboard data before setMimeData() replaces it; afterwards
    // clip may no longer be valid.
    plain->setText(clip->text());
    QGuiApplication::clipboard()->setMimeData(plain);
    // Emptied first, so that the text of the previous paste cannot be mistaken for the result of
    // this one.
    target->clear();
    target->paste();
    QCOMPARE(target->toPlainText(), QStringLiteral("abcd"));
}

// Unlike a text paste, data in an unknown format must not even scroll the view. The prepared
// position at the top makes such a scroll visible.
void tst_KivClipboard::unknownDataIsIgnored()
{
    prepareScrolledView(target);
    const QString before = target->toHtml();
    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setData(QStringLiteral("application/x-unknown"), QByteArrayLiteral("whatever"));
    target->insertFromMimeData(data.get());
    QCOMPARE(target->toHtml(), before);
    QCOMPARE(target->verticalScrollBar()->value(), 0);
}

// Supplies main() with the QApplication that widgets and the clipboard need. The generated moc
// file is included below because the test class is declared in this source file and not in a
// header.
QTEST_MAIN(tst_KivClipboard)
#include "tst_kivclipboard.moc"
