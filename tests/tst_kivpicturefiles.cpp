// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QToolTip>

#include "KivFileAccessRecorder.h"
#include "KivJpegDecodeCounter.h"
#include "KivRichTextEditView.h"
#include "KivTestControl.h"
#include "KivTestSupport.h"
#include "clipboard/KivPictureFiles.h"
#include "document/KivTextDocument.h"
#include "objects/KivImageThumbFormat.h"

namespace {

// Gives the tests the view's inherited textDocument, which they need to insert controls directly
// into the document.
class TestView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    KivTextDocument *ownDocument() const { return textDocument; }
};

// Supplies a fixed description, which plainTextNamesObjects expects to find in brackets in the
// copied text.
class DescribedControl : public KivTestControl
{
public:
    QString describe() const override { return QStringLiteral("report.pdf, 40 % received"); }
};

constexpr QChar ObjectChar = QChar::ObjectReplacementCharacter;

// Collects the scales in document order by walking the fragments of each block. Neighbouring
// characters with an identical format form one fragment, so the same picture twice in a row can
// give a single entry; callers use different pictures or just one.
QList<double> zoomScales(QTextDocument *doc)
{
    QList<double> scales;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const KivImageThumbFormat format(it.fragment().charFormat());
            if (format.isValid())
                scales << format.zoomScale();
        }
    }
    return scales;
}

} // namespace

// Pictures as files: dropped and pasted file lists, copies that carry the
// picture, and the plain text of a copy.
class tst_KivPictureFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dropOfFileList_data();
    void dropOfFileList();
    void longFileListsAreCapped_data();
    void longFileListsAreCapped();
    void copyOfOnePictureOffersIt_data();
    void copyOfOnePictureOffersIt();
    void pictureFormsOnlyForPictures_data();
    void pictureFormsOnlyForPictures();
    void plainTextNamesObjects();
    void pastedPictureShowsZoomTooltip();

private:
    QString picture(const QString &name, const QSize &size, const QColor &color = Qt::red);

    // Holds the pictures and the temp root, and is removed with its contents when the test object
    // goes.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<KivTest::ClipboardKeeper> clipboard;
    // Null if KIV_TEMP_DIR was not set at the start, so that cleanupTestCase can unset it again
    // instead of leaving it empty.
    QByteArray savedTempRoot;
    // Owned by the test: created in init and deleted in cleanup, so each data row has a fresh
    // view.
    TestView *view = nullptr;
};

void tst_KivPictureFiles::initTestCase()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    savedTempRoot = qgetenv("KIV_TEMP_DIR");
    // Points the temp root into the test's own directory before the first view exists, so that
    // files written there go away with it.
    qputenv("KIV_TEMP_DIR", QFile::encodeName(dir->filePath(QStringLiteral("temp"))));
    clipboard.reset(new KivTest::ClipboardKeeper);
}

void tst_KivPictureFiles::cleanupTestCase()
{
    // The keeper goes first, while KIV_TEMP_DIR still points into the test directory.
    clipboard.reset();
    if (savedTempRoot.isNull())
        qunsetenv("KIV_TEMP_DIR");
    else
        qputenv("KIV_TEMP_DIR", savedTempRoot);
}

void tst_KivPictureFiles::init()
{
    view = new TestView;
    view->resize(400, 250);
    view->show();
    // The tests send events to the viewport and look up positions in the laid-out text, so the
    // view has to be on screen.
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void tst_KivPictureFiles::cleanup()
{
    // The tooltip belongs to the application rather than to the view, so one left showing could be
    // seen by the next test.
    QToolTip::hideText();
    delete view;
    view = nullptr;
}

// The file name picks the format: a name ending in .png is written as PNG, any other as JPG.
// Returns the full path.
QString tst_KivPictureFiles::picture(const QString &name, const QSize &size, const QColor &color)
{
    const QString path = KivTest::makeImage(*dir, name, size, color, name.endsWith(QLatin1String(".png")) ? "PNG" : "JPG");
    return path;
}

void tst_KivPictureFiles::dropOfFileList_data()
{
    QTest::addColumn<bool>("pictureFiles");
    QTest::addColumn<QStringList>("names");
    // The pictures that must become thumbnails; none means Qt's own handling.
    QTest::addColumn<int>("thumbnails");

    // The share's name begins with two slashes, by which dropOfFileList knows to make a URL of it
    // and no file.
    const QStringList mixed{QStringLiteral("one.jpg"), QStringLiteral("notes.txt"), QStringLiteral("//host/share/net.jpg"),
                            QStringLiteral("two.png")};
    QTest::newRow("two pictures, a text file and a share") << true << mixed << 2;
    QTest::newRow("no picture keeps Qt's handling") << true << QStringList{QStringLiteral("notes.txt")} << 0;
    QTest::newRow("turned off, Qt's handling") << false << mixed << 0;
}

void tst_KivPictureFiles::dropOfFileList()
{
    QFETCH(bool, pictureFiles);
    QFETCH(QStringList, names);
    QFETCH(int, thumbnails);

    // Only local pictures are collected, in the order of the list, as these are the names the
    // document must hold afterwards.
    QStringList pictures;
    QList<QUrl> urls;
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String("//"))) {
            urls << QUrl(QStringLiteral("file:") + name);
            continue;
        }
        QString path;
        if (name.endsWith(QLatin1String(".txt"))) {
            path = dir->filePath(name);
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture");
        } else {
            path = picture(name, QSize(640, 320));
            pictures << path;
        }
        urls << QUrl::fromLocalFile(path);
    }
    view->setPictureFileTransfer(pictureFiles);
    QMimeData data;
    data.setUrls(urls);

    // Set up after the test has written its own files, so that the checks are about what the drop
    // does.
    const KivFileAccessRecorder recorder;
    const QPoint pos(20, 20);
    // The events go to the viewport in the order of a real drag: enter, move, drop. The mime data
    // is on the stack and outlives all three.
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);

    QCOMPARE(recorder.networkAccesses(), QStringList());
    // Local requests are fine, but none may contain the share's host name, not even a mere test
    // for existence.
    for (const QString &name : recorder.fileRequests())
        QVERIFY2(!name.contains(QLatin1String("host")), qPrintable(name));
    if (thumbnails) {
        QCOMPARE(KivTest::imageNames(view->document()), pictures);
        // One object character for each picture and nothing else: the text file and the share
        // leave no trace when pictures are taken from the list.
        QCOMPARE(view->toPlainText(), QString(thumbnails, ObjectChar));
        // As inserted pictures are: 640 wide, shown 64 wide.
        QCOMPARE(zoomScales(view->document()), QList<double>({0.1, 0.1}).mid(0, thumbnails));
    } else {
        QCOMPARE(KivTest::imageNames(view->document()), QStringList());
        // Qt's own handling puts the URLs in as text, so their scheme shows up in the document.
        QVERIFY2(view->toPlainText().contains(QLatin1String("file:")), qPrintable(view->toPlainText()));
    }
}

void tst_KivPictureFiles::longFileListsAreCapped_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("decodes");

    // The rows assume a cap of at most 150, since the longer lists hold 150 different pictures and
    // expect the cap to be reached.
    const int cap = KivPictureFiles::MaxPicturesPerDrop;
    // A repeated file still gives one thumbnail per entry up to the cap, but it is to be decoded
    // only once.
    QTest::newRow("1000 entries naming one picture, dropped") << true << 1000 << 1 << 1;
    QTest::newRow("1000 entries naming one picture, pasted") << false << 1000 << 1 << 1;
    // The names past the cap are not even opened.
    QTest::newRow("150 pictures, dropped") << true << 150 << 150 << cap;
    // The list runs through all 150 names before repeating any, so the entries up to the cap are
    // all different and each costs one decode.
    QTest::newRow("150 pictures, each named twice, pasted") << false << 300 << 150 << cap;
}

void tst_KivPictureFiles::longFileListsAreCapped()
{
    QFETCH(bool, drop);
    QFETCH(int, entries);
    QFETCH(int, distinct);
    QFETCH(int, decodes);

    QStringList files;
    for (int i = 0; i < distinct; ++i)
        files << picture(QStringLiteral("many %1.jpg").arg(i), QSize(320, 240), QColor::fromHsv(i % 360, 200, 200));
    QList<QUrl> urls;
    // Wraps round the files: with one file every entry names it, with 150 files entry 150 names
    // file 0 again.
    for (int i = 0; i < entries; ++i)
        urls << QUrl::fromLocalFile(files.at(i % distinct));
    view->setPictureFileTransfer(true);
    view->setPlainText(QStringLiteral("look: "));
    view->moveCursor(QTextCursor::End);
    // Leaves the drop or paste as the only thing to undo, so the undo at the end cannot also
    // remove the text set here.
    view->document()->clearUndoRedoStacks();
    auto *data = new QMimeData;
    data->setUrls(urls);

    // decodeCount returns a reference to the counter. It is reset after the files are made, just
    // before the transfer.
    KivJpeg::decodeCount() = 0;
    if (drop) {
        // "look: " fills positions 0 to 5, so position 6 is the end of the text and the pictures
        // land behind it.
        const QPoint pos = KivTest::pointOnCharacter(view, 6);
        QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent dropped(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropped);
        // The drop events do not take over the mime data, so it is deleted here; in the other
        // branch the clipboard becomes its owner.
        delete data;
    } else {
        QGuiApplication::clipboard()->setMimeData(data);
        view->paste();
    }
    // Renders the view, so that decoding put off until painting is included in the count.
    view->grab();

    const int cap = KivPictureFiles::MaxPicturesPerDrop;
    const QStringList names = KivTest::imageNames(view->document());
    QCOMPARE(names.size(), cap);
    // Checks the order too. With a single file i % 1 is 0, so every thumbnail must name that file.
    for (int i = 0; i < cap; ++i)
        QCOMPARE(names.at(i), files.at(i % distinct));
    QCOMPARE(view->toPlainText(), QStringLiteral("look: ") + QString(cap, ObjectChar));
    QCOMPARE(KivJpeg::decodeCount(), decodes);
    // One step: one undo takes the whole drop back.
    view->undo();
    QCOMPARE(view->toPlainText(), QStringLiteral("look: "));
}

void tst_KivPictureFiles::copyOfOnePictureOffersIt_data()
{
    QTest::addColumn<bool>("pictureFiles");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<bool>("offered");

    QTest::newRow("one picture") << true << 1 << true;
    // A single image cannot stand for two pictures, so neither the PNG nor the file URL is
    // offered.
    QTest::newRow("two pictures") << true << 2 << false;
    QTest::newRow("one picture, turned off") << false << 1 << false;
}

void tst_KivPictureFiles::copyOfOnePictureOffersIt()
{
    QFETCH(bool, pictureFiles);
    QFETCH(int, pictures);
    QFETCH(bool, offered);

    const QString first = picture(QStringLiteral("first.jpg"), QSize(120, 80), Qt::blue);
    const QString second = picture(QStringLiteral("second.png"), QSize(30, 30));
    view->setPictureFileTransfer(pictureFiles);
    view->setPlainText(QStringLiteral("look "));
    view->moveCursor(QTextCursor::End);
    // A separate variable is passed to the insertion, so first is still the original path when the
    // URLs are compared below.
    QString path = first;
    QVERIFY(view->insertImageThumb(path));
    if (pictures == 2) {
        path = second;
        QVERIFY(view->insertImageThumb(path));
    }
    view->selectAll();
    view->copy();

    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    // The internal format is expected in every row; only the extra picture forms depend on the
    // setting and the number of pictures.
    QVERIFY(copied->hasFormat(QLatin1String(KivRichTextBase::MessageEditMimeType)));
    QCOMPARE(copied->hasFormat(QStringLiteral("image/png")), offered);
    QCOMPARE(copied->hasUrls(), offered);
    if (!offered)
        return;
    QCOMPARE(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(first)});
    QImage png;
    QVERIFY(png.loadFromData(copied->data(QStringLiteral("image/png")), "PNG"));
    // PNG is lossless, so the copy must equal the decoded JPEG pixel for pixel. Both are brought
    // to one pixel format because the two readers may choose different ones.
    QCOMPARE(png.convertToFormat(QImage::Format_RGB32), QImage(first).convertToFormat(QImage::Format_RGB32));
}

void tst_KivPictureFiles::pictureFormsOnlyForPictures_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("file");

    // Four files by four ways make 16 rows. The picture rows expect the forms, the other twelve
    // expect none.
    for (const char *file : {"private key", "link to key", "text named png", "picture"}) {
        QTest::addRow("select all and copy, image naming a %s", file) << "copy" << "image" << file;
        QTest::addRow("select all and copy, card naming a %s", file) << "copy" << "control" << file;
        QTest::addRow("drag of an image naming a %s", file) << "drag" << "image" << file;
        QTest::addRow("picture forms made for a %s", file) << "made" << "" << file;
    }
}

void tst_KivPictureFiles::pictureFormsOnlyForPictures()
{
    QFETCH(QString, how);
    QFETCH(QString, where);
    QFETCH(QString, file);

    // A real picture shows that each way offers its forms at all.
    const bool offered = file == QLatin1String("picture");
    // The real picture measures 40x30, which the size check at the end relies on.
    const QString path = offered ? picture(QStringLiteral("real.png"), QSize(40, 30)) : KivTest::makePeerFile(*dir, file);
    QVERIFY(!path.isEmpty());
    // Peer HTML as a message, a card named after a peer's file.
    KivPictureCardControl control(path);
    view->setPictureFileTransfer(true);
    if (where == QLatin1String("image")) {
        // The path is escaped because it becomes an attribute value; a quote or ampersand in it
        // would otherwise change the HTML.
        view->setHtml(QStringLiteral("<p><img src=\"%1\"> sent a picture</p>").arg(path.toHtmlEscaped()));
    } else if (where == QLatin1String("control")) {
        QTextCursor cursor(view->document());
        view->ownDocument()->insertOleControl(&cursor, &control);
        cursor.insertText(QStringLiteral(" sent a file"));
    }

    // createPictureMimeData hands its result over to the caller; this keeps it until the test
    // ends.
    std::unique_ptr<QMimeData> made;
    QStringList formats;
    QByteArray uriList;
    QByteArray png;
    // Copies everything out at once, since the mime data of a drag may be deleted before the
    // checks run.
    auto read = [&](const QMimeData *data) {
        formats = data->formats();
        uriList = data->data(QStringLiteral("text/uri-list"));
        png = data->data(QStringLiteral("image/png"));
    };
    if (how == QLatin1String("copy")) {
        view->selectAll();
        view->copy();
        read(QGuiApplication::clipboard()->mimeData());
    } else if (how == QLatin1String("made")) {
        made.reset(KivRichTextEditView::createPictureMimeData(path));
        read(made.get());
    } else {
        // Where the platform runs a loop for the drag its data is read from
        // inside, and the drag cancelled; elsewhere the drag is over at once and
        // waits for its deletion.
        bool dragged = false;
        // Looks for the drag as a child of the view. It may run twice, from the timer and
        // directly, so the flag lets only the first call read the data.
        auto readDrag = [&] {
            if (auto *drag = view->findChild<QDrag *>()) {
                if (!dragged)
                    read(drag->mimeData());
                dragged = true;
                QDrag::cancel();
            }
        };
        // Queued before the mouse moves: if starting the drag blocks in a loop, this is what runs
        // inside it and ends it.
        QTimer::singleShot(0, this, readDrag);
        const QPoint press = KivTest::pointOnCharacter(view, 0);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, press);
        // Three times the start distance, clearly past the point where a press turns into a drag.
        const QPoint away = press + QPoint(3 * QApplication::startDragDistance(), 0);
        // Built by hand because a drag needs the left button reported as held; for a move the
        // changed button itself is none.
        QMouseEvent move(QEvent::MouseMove, away, view->viewport()->mapToGlobal(away), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        // Covers a drag that did not block: the object still exists here and can be read before
        // its deletion is handled.
        readDrag();
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, away);
        // For a file that is no picture, no drag may start at all. The formats then stay empty,
        // which also meets the checks below.
        QCOMPARE(dragged, offered);
    }

    QCOMPARE(formats.contains(QStringLiteral("text/uri-list")), offered);
    QCOMPARE(formats.contains(QStringLiteral("image/png")), offered);
    if (offered) {
        // In text/uri-list each line ends with CR LF, the last one included.
        QCOMPARE(uriList, QUrl::fromLocalFile(path).toEncoded() + "\r\n");
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(40, 30));
        return;
    }
    QVERIFY(!uriList.contains("id_rsa") && !uriList.contains(".png"));
    QVERIFY(png.isEmpty());
}

void tst_KivPictureFiles::plainTextNamesObjects()
{
    const QString photo = picture(QStringLiteral("photo 1.jpg"), QSize(100, 100));
    DescribedControl control;
    view->setPlainText(QStringLiteral("a"));
    view->moveCursor(QTextCursor::End);
    QTextCursor cursor = view->textCursor();
    view->ownDocument()->insertOleControl(&cursor, &control);
    cursor.insertText(QStringLiteral("b"));
    // textCursor() returned a copy. Setting it back places the view's own cursor behind the "b",
    // where the picture is to go.
    view->setTextCursor(cursor);
    QString path = photo;
    QVERIFY(view->insertImageThumb(path));
    view->textCursor().insertText(QStringLiteral("c"));
    view->selectAll();

    QVERIFY(view->plainTextObjectNames());
    view->copy();
    const QMimeData *named = QGuiApplication::clipboard()->mimeData();
    // The text, the internal data and the HTML are taken out now because the second copy replaces
    // the clipboard's contents.
    const QString text = named->text();
    const QByteArray internal = named->data(QLatin1String(KivRichTextBase::MessageEditMimeType));
    const QString html = named->html();

    view->setPlainTextObjectNames(false);
    view->copy();
    const QMimeData *standard = QGuiApplication::clipboard()->mimeData();

    // The control appears by its description and the picture by its file name without the
    // directory, each in brackets at its place in the text.
    QCOMPARE(text, QStringLiteral("a[report.pdf, 40 % received]b[photo 1.jpg]c"));
    // Both %1 are replaced by the one argument, giving an object character for the control and
    // another for the picture.
    QCOMPARE(standard->text(), QStringLiteral("a%1b%1c").arg(ObjectChar));
    // The setting affects plain text only, so the internal format and the HTML must be the same in
    // both copies.
    QCOMPARE(internal, standard->data(QLatin1String(KivRichTextBase::MessageEditMimeType)));
    QCOMPARE(html, standard->html());
}

void tst_KivPictureFiles::pastedPictureShowsZoomTooltip()
{
    // The clipboard gets bare image data and no file, so the paste has to create the picture
    // itself.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    auto *data = new QMimeData;
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
    view->setPlainText(QStringLiteral("look: "));
    view->moveCursor(QTextCursor::End);
    view->paste();

    QCOMPARE(zoomScales(view->document()), QList<double>{0.1});
    QTextCursor cursor(view->document());
    // Position 6 lies right behind "look: " and so directly before the picture, whose left edge is
    // where the caret stands.
    cursor.setPosition(6);
    const QRect caret = view->cursorRect(cursor);
    // At a scale of 0.1 the 640 pixels shrink to 64, so 20 pixels right of the caret is well
    // inside the picture.
    QTest::mouseMove(view->viewport(), QPoint(caret.left() + 20, caret.center().y()));
    // Waits, since a tooltip appears only after the mouse has rested for a moment. The scale of
    // 0.1 must read as 10%.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Zoom scale: 10%. Double click to view image."));
}

// The classes with Q_OBJECT are defined in this source, so the moc output has to be included after
// them.
QTEST_MAIN(tst_KivPictureFiles)
#include "tst_kivpicturefiles.moc"
