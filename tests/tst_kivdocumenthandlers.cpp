// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QTextFrame>

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextBlock>

#include <memory>
#include <vector>

#include "KivRichTextBase.h"
#include "KivTestControl.h"
#include "KivTestSupport.h"
#include "document/KivTextDocument.h"
#include "objects/KivFragmentFormat.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivOleControlHandler.h"

using namespace KivTest;

namespace {

// Whether any pixel is red: a picture, not text or chrome.
bool hasRed(const QImage &image)
{
    // A null box means that no pixel passed isRed.
    return !boxOf(image, isRed).isNull();
}

QTextObjectInterface *asInterface(QObject *handler)
{
    // The layout hands out QTextObjectInterface pointers, whose address can differ from that of
    // the QObject they belong to, so a handler must be cast this way before the two are compared.
    // Null stays null.
    return qobject_cast<QTextObjectInterface *>(handler);
}

} // namespace

// Checks which handler the document layout uses for image and control characters in each of the
// two modes, what that does to sizes and painting, and in which order document and handlers go
// away. Most tests call makeView() first, which sets both view and doc; cleanup() takes them down
// again.
class tst_KivDocumentHandlers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void defaultModeHandlers();
    void browserModeHandlers();
    void defaultModeShowsImagesAsThumbnails();
    void browserModeImagesTakeNoRoom();
    void browserModeImageWithControlShowsTheControl();
    void browserModeHtmlImagesAreNoFloats();
    void onlyAnObjectCharacterIsNotEmpty();
    void handlersAreUnregisteredFirst_data();
    void handlersAreUnregisteredFirst();
    void documentWithoutTextEditKeepsItsControlHandler();

private:
    KivRichTextBase *makeView(bool oleControlsOnly);
    KivTestControl *makeControl(const QSize &size = QSize(100, 30));

    QTemporaryDir dir;
    // Made once in initTestCase() and shared by the tests, which only read it.
    QString redPicture;
    KivRichTextBase *view = nullptr;
    // Borrowed from the view and gone with it, so it is cleared wherever the view is deleted.
    KivTextDocument *doc = nullptr;
    // Owns the controls. Each one is allocated separately, so pointers from makeControl() stay
    // valid when the vector grows.
    std::vector<std::unique_ptr<KivTestControl>> controls;
};

void tst_KivDocumentHandlers::initTestCase()
{
    QVERIFY(dir.isValid());
    redPicture = makeImage(dir, QStringLiteral("red.jpg"), QSize(1000, 500), Qt::red, "JPG");
    QVERIFY(!redPicture.isEmpty());
}

KivRichTextBase *tst_KivDocumentHandlers::makeView(bool oleControlsOnly)
{
    // The second argument chooses the mode: false is what the tests call default mode, true
    // browser mode.
    view = new KivRichTextBase(nullptr, oleControlsOnly);
    doc = qobject_cast<KivTextDocument *>(view->document());
    QFont font = view->font();
    // A fixed pixel size keeps line heights from following the default font size of the machine.
    font.setPixelSize(6);
    doc->setDefaultFont(font);
    view->resize(400, 300);
    view->show();
    // QVERIFY cannot be used in a function that returns a value, so failure is reported as null
    // and the caller's QVERIFY(makeView(...)) stops the test. The view member stays set, and
    // cleanup() still deletes it.
    if (!QTest::qWaitForWindowExposed(view))
        return nullptr;
    return view;
}

KivTestControl *tst_KivDocumentHandlers::makeControl(const QSize &size)
{
    controls.push_back(std::make_unique<KivTestControl>(size));
    return controls.back().get();
}

void tst_KivDocumentHandlers::cleanup()
{
    // The view and its document go before the controls, so whatever they do with a hosted control
    // while being destroyed finds it still alive.
    delete view;
    view = nullptr;
    doc = nullptr;
    controls.clear();
}

void tst_KivDocumentHandlers::defaultModeHandlers()
{
    QVERIFY(makeView(false));
    QVERIFY(!doc->isOleControlsOnly());
    QAbstractTextDocumentLayout *layout = doc->documentLayout();

    QVERIFY(doc->imageHandler());
    QVERIFY(doc->controlHandler());
    QCOMPARE(layout->handlerForObject(QTextFormat::ImageObject), asInterface(doc->imageHandler()));
    QCOMPARE(layout->handlerForObject(KivOleControlFormat::OleControlObject), asInterface(doc->controlHandler()));
    // The two handler classes are compared through their common base, as pointers to unrelated
    // types cannot be compared directly.
    QVERIFY(static_cast<QObject *>(doc->imageHandler()) != static_cast<QObject *>(doc->controlHandler()));
    // An object type that nobody registered gives null, so the matches above are not just some
    // fallback handler.
    QCOMPARE(layout->handlerForObject(QTextFormat::UserObject + 3), nullptr);

    // Both handlers are the document's, the model's: the image handler made first.
    QCOMPARE(doc->imageHandler()->parent(), static_cast<QObject *>(doc));
    QCOMPARE(doc->controlHandler()->parent(), static_cast<QObject *>(doc));
    // QObject lists children in the order they were added and deletes them in that order too,
    // which handlersAreUnregisteredFirst() relies on.
    const QObjectList children = doc->children();
    QVERIFY(children.indexOf(doc->imageHandler()) < children.indexOf(doc->controlHandler()));
}

void tst_KivDocumentHandlers::browserModeHandlers()
{
    QVERIFY(makeView(true));
    QVERIFY(doc->isOleControlsOnly());
    QAbstractTextDocumentLayout *layout = doc->documentLayout();

    // There is no image handler in this mode: the control handler is registered for both object
    // types, so images reach it as well.
    QCOMPARE(doc->imageHandler(), nullptr);
    QVERIFY(doc->controlHandler());
    QCOMPARE(layout->handlerForObject(QTextFormat::ImageObject), asInterface(doc->controlHandler()));
    QCOMPARE(layout->handlerForObject(KivOleControlFormat::OleControlObject), asInterface(doc->controlHandler()));
    QCOMPARE(doc->controlHandler()->parent(), static_cast<QObject *>(doc));
    QVERIFY(doc->findChildren<KivImageThumbHandler *>().isEmpty());
    // The search goes through the whole tree below the view, document included, so a second
    // control handler anywhere in it would be counted.
    QCOMPARE(view->findChildren<KivOleControlHandler *>().size(), 1);
}

void tst_KivDocumentHandlers::defaultModeShowsImagesAsThumbnails()
{
    QVERIFY(makeView(false));
    // An image that comes with HTML goes to the thumbnail handler as well.
    view->setHtml(QStringLiteral("<p><img src=\"%1\"></p>").arg(redPicture.toHtmlEscaped()));
    // Asking for the size makes Qt finish the layout, which the object boxes below depend on.
    doc->documentLayout()->documentSize();
    // The picture is 1000 by 500 pixels, so a width of 64 shows that it was scaled down and not
    // laid out at its own size.
    QCOMPARE(objectBox(doc, 0).width, 64.0);
    QVERIFY(hasRed(view->viewport()->grab().toImage()));
}

void tst_KivDocumentHandlers::browserModeImagesTakeNoRoom()
{
    QVERIFY(makeView(true));
    QTextCursor cursor(doc);
    // Gives "a" at position 0, the image at 1 and "b" at 2, hence the position 1 used below.
    cursor.insertText(QStringLiteral("a"));
    doc->insertImageThumb(&cursor, redPicture);
    cursor.insertText(QStringLiteral("b"));
    QCOMPARE(doc->toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("b"));
    // Only the display differs in this mode: the character keeps its thumbnail format and the
    // picture's name.
    QVERIFY(KivImageThumbFormat(KivFragmentFormat::at(doc, 1)).isValid());
    QCOMPARE(KivFragmentFormat::at(doc, 1).toImageFormat().name(), redPicture);

    cursor.insertBlock();
    cursor.insertHtml(QStringLiteral("<img src=\"%1\">").arg(redPicture.toHtmlEscaped()));
    // The first block holds three characters and its break is at 3, so this block, and the image
    // in it, starts at 4.
    const int htmlImage = doc->findBlockByNumber(1).position();
    QCOMPARE(doc->characterAt(htmlImage), QChar(QChar::ObjectReplacementCharacter));

    cursor.insertBlock();
    KivTestControl *control = makeControl();
    // Taken before the insertion, which puts the control's character at this position.
    const int controlPos = cursor.position();
    doc->insertOleControl(&cursor, control);
    doc->documentLayout()->documentSize();

    QCOMPARE(objectBox(doc, 1).width, KivOleControlHandler::NoRoomWidth);
    QCOMPARE(objectBox(doc, htmlImage).width, KivOleControlHandler::NoRoomWidth);
    // The control is 100 wide and gets 2 pixels on either side, which makes 104.
    QCOMPARE(objectBox(doc, controlPos).width, 104.0);

    // The widget need not be visible straight after the layout, so this waits with the event loop
    // running.
    QTRY_VERIFY(control->widget()->isVisible());
    const QPointF baseline = objectBox(doc, controlPos).baseline;
    // The widget starts 2 pixels into its box and, being 30 high, has its lower edge on the
    // baseline. Document and viewport coordinates agree here because the view is not scrolled.
    QCOMPARE(control->widget()->pos(), QPointF(baseline.x() + 2, baseline.y() - 30).toPoint());
    // The control's widget is plain; nothing red is drawn for the images.
    QVERIFY(!hasRed(view->viewport()->grab().toImage()));
}

void tst_KivDocumentHandlers::browserModeHtmlImagesAreNoFloats()
{
    QVERIFY(makeView(true));
    // HTML gives each image a frame; Qt places a zero-width object with a frame
    // as a float, at its line, and every later line then looks through the floats.
    view->setHtml(QStringLiteral("<p>one</p><p>two</p><p>three <img src=\"%1\"> four</p>").arg(redPicture.toHtmlEscaped()));
    // Each paragraph break counts as one character in the plain text, so the index is also the
    // document position: "one", a break, "two", a break and "three " put the image at 14.
    const int image = doc->toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter));
    // indexOf() gives -1 when there is no image character, which this rules out as well.
    QVERIFY(image > 0);
    auto *frame = qobject_cast<QTextFrame *>(doc->objectForFormat(KivFragmentFormat::at(doc, image)));
    QVERIFY(frame);
    doc->documentLayout()->documentSize();
    // Following from the note above, NoRoomWidth has to be more than zero, or Qt would treat the
    // framed image as a float.
    QCOMPARE(objectBox(doc, image).width, KivOleControlHandler::NoRoomWidth);
    // Not placed: a float would stand at its line, well below the top.
    QVERIFY(objectBox(doc, image).baseline.y() > 20);
    QCOMPARE(doc->documentLayout()->frameBoundingRect(frame).top(), 0.0);
}

void tst_KivDocumentHandlers::browserModeImageWithControlShowsTheControl()
{
    QVERIFY(makeView(true));
    KivTestControl *control = makeControl(QSize(80, 25));
    // A hosted control's character turned into an image that still carries the
    // control: only controls the view hosts are shown, a pointer alone is not trusted.
    QTextCursor cursor(doc);
    doc->insertOleControl(&cursor, control);
    // A copy of the format from the hosted character, taken before that character is changed
    // below.
    const QTextFormat hosted = KivFragmentFormat::at(doc, 0);
    QTextImageFormat image;
    image.setName(redPicture);
    // Pointer and id are both copied, so the new image format names the very control the view
    // already hosts.
    image.setProperty(KivOleControlFormat::OleControl, hosted.property(KivOleControlFormat::OleControl));
    image.setProperty(KivOleControlFormat::OleControlId, hosted.property(KivOleControlFormat::OleControlId));
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    // Replaces the whole format instead of merging into it, so the object type becomes
    // ImageObject. From here on the layout finds the handler through the image registration.
    cursor.setCharFormat(image);
    QVERIFY(KivFragmentFormat::at(doc, 0).isImageFormat());
    doc->documentLayout()->documentSize();

    // 80 for the control plus 2 on either side.
    QCOMPARE(objectBox(doc, 0).width, 84.0);
    // The width offered to the control is the viewport's less the same 4 pixels.
    QCOMPARE(control->lastAvailableWidth, qreal(view->viewport()->width() - 4));
    QTRY_VERIFY(control->widget()->isVisible());
    const QPointF baseline = objectBox(doc, 0).baseline;
    QCOMPARE(control->widget()->pos(), QPointF(baseline.x() + 2, baseline.y() - 25).toPoint());
}

void tst_KivDocumentHandlers::onlyAnObjectCharacterIsNotEmpty()
{
    QVERIFY(makeView(true));
    KivTestControl *control = makeControl();
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("before "));
    doc->insertOleControl(&cursor, control);
    cursor.insertText(QStringLiteral(" after"));

    QTextCursor text(doc);
    text.setPosition(0);
    // "before " is seven characters long, so this selects exactly the text ahead of the control,
    // which then moves to position 0.
    text.setPosition(7, QTextCursor::KeepAnchor);
    text.removeSelectedText();
    text.movePosition(QTextCursor::End);
    // Selects backwards from the end to just behind the control's character, which is the only one
    // left afterwards.
    text.setPosition(1, QTextCursor::KeepAnchor);
    text.removeSelectedText();
    QCOMPARE(doc->toPlainText(), QString(QChar::ObjectReplacementCharacter));
    QVERIFY(!doc->isEmpty());

    // Carries out any deleteLater() the edits may have caused, so a control or widget dropped by
    // them would be gone before the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(doc->controlHandler()->controls().size(), 1);
    // Looks at the member itself first, without going through widget().
    QVERIFY(control->m_widget);
    QTRY_VERIFY(control->widget()->isVisible());
}

void tst_KivDocumentHandlers::handlersAreUnregisteredFirst_data()
{
    QTest::addColumn<bool>("oleControlsOnly");

    QTest::newRow("default mode") << false;
    QTest::newRow("browser mode") << true;
}

void tst_KivDocumentHandlers::handlersAreUnregisteredFirst()
{
    QFETCH(bool, oleControlsOnly);
    QVERIFY(makeView(oleControlsOnly));
    KivTestControl *control = makeControl();
    QTextCursor cursor(doc);
    doc->insertImageThumb(&cursor, redPicture);
    doc->insertOleControl(&cursor, control);
    doc->documentLayout()->documentSize();

    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // QPointer turns null by itself once its object is destroyed. In browser mode this one is null
    // from the start.
    const QPointer<QObject> imageHandler = doc->imageHandler();
    const QPointer<QObject> controlHandler = doc->controlHandler();
    QStringList events;
    // All three start with the value that fails the test, so it cannot pass if the lambda below
    // never runs.
    bool imageRegistered = true;
    bool controlRegistered = true;
    bool handlersAlive = false;
    // destroyed() is sent from the QObject destructor, after the document's own destructors have
    // run but before its children are deleted. Handlers unregistered by then were unregistered
    // while they still existed.
    connect(doc, &QObject::destroyed, this, [&] {
        events << QStringLiteral("document");
        // The layout, a child of the document, still exists here.
        imageRegistered = layout->handlerForObject(QTextFormat::ImageObject) != nullptr;
        controlRegistered = layout->handlerForObject(KivOleControlFormat::OleControlObject) != nullptr;
        // In browser mode there is no image handler, so only the control handler has to be alive.
        handlersAlive = controlHandler && (oleControlsOnly || imageHandler);
    });
    if (imageHandler)
        connect(imageHandler, &QObject::destroyed, this, [&] { events << QStringLiteral("image handler"); });
    connect(controlHandler, &QObject::destroyed, this, [&] { events << QStringLiteral("control handler"); });

    // Must happen inside this function, because the lambdas hold its local variables by reference.
    delete view;
    view = nullptr;
    doc = nullptr;

    QVERIFY(!imageRegistered);
    QVERIFY(!controlRegistered);
    QVERIFY2(handlersAlive, "unregistered while the handlers still lived");
    // The document reports first, then its children in the order they were made: "document",
    // "image handler", "control handler", or the same without the middle one in browser mode.
    QStringList expected;
    expected << QStringLiteral("document");
    if (!oleControlsOnly)
        expected << QStringLiteral("image handler");
    expected << QStringLiteral("control handler");
    QCOMPARE(events, expected);
    QVERIFY(imageHandler.isNull());
    QVERIFY(controlHandler.isNull());
}

void tst_KivDocumentHandlers::documentWithoutTextEditKeepsItsControlHandler()
{
    // A parent that is a plain QObject: having a parent is not enough, it has to be a text edit
    // for controls to be taken.
    QObject notAnEdit;
    auto *owned = new KivTextDocument(&notAnEdit, false);
    QCOMPARE(owned->controlHandler()->parent(), static_cast<QObject *>(owned));
    // Without a text edit a control is not taken.
    KivTestControl *control = makeControl();
    QTextCursor cursor(owned);
    owned->insertOleControl(&cursor, control);
    QVERIFY(owned->isEmpty());
    QVERIFY(owned->controlHandler()->controls().isEmpty());
    // The refused control's widget was not given a parent either, so it stays with the control,
    // which cleanup() frees.
    QCOMPARE(control->widget()->parent(), nullptr);
    // Not reachable through the view or doc members, so cleanup() would not delete it. Deleting it
    // here also removes it from its parent, which then has nothing left to delete.
    delete owned;

    auto *orphan = new KivTextDocument(nullptr, false);
    const QPointer<KivOleControlHandler> handler = orphan->controlHandler();
    QCOMPARE(handler->parent(), static_cast<QObject *>(orphan));
    QCOMPARE(orphan->documentLayout()->handlerForObject(KivOleControlFormat::OleControlObject),
             asInterface(handler));
    delete orphan;
    // The document owns its handler even without a parent of its own, so the two go together.
    QVERIFY(handler.isNull());
}

QTEST_MAIN(tst_KivDocumentHandlers)
#include "tst_kivdocumenthandlers.moc"
