// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextObjectInterface>

#include <memory>

#include "KivRichTextBase.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTestSupport.h"
#include "document/KivTextDocument.h"

namespace {

// The same number goes into registerHandler() and into the character's format; the layout finds
// the handler by it. Application types start at UserObject, so this one can't clash with
// ImageObject.
constexpr int CountedObject = QTextFormat::UserObject + 40;

// Measures its objects at a height the test changes behind the layout's back: the
// document size shows the new height only after the layout ran again.
class SizedHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    // The width stays 20, so a changed height can't alter line wrapping, and a point 10 to the
    // right of the object's left edge lies in its middle.
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &) override
    {
        return QSizeF(20, height);
    }
    // Must exist because the interface declares it pure virtual. The tests look at geometry, not
    // at pixels, so nothing is painted.
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}
    // With 20 a one-line document stays below the limit of 50 that the relayout tests check first.
    // The heights they switch to, 60, 80 and 120, lie above it, so old and new layout can't be
    // confused.
    qreal height = 20;
};

using TestView = KivTest::OpenRichTextBase;

} // namespace

// Qt Test calls init() and cleanup() around each test function, and for a function with a _data()
// partner around each of its rows. No text, scroll position or handler carries over from one row
// to the next.
class tst_KivRichTextBase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void construction();
    void documentIsOwnedByTheWidget();
    void layoutIsTheDocumentPointer();
    void freshWidgetIsUnmodified_data();
    void freshWidgetIsUnmodified();
    void noContextMenu();

    void scrollTolerance_data();
    void scrollTolerance();
    void scrollToBottom();
    void contentThatFitsIsAlwaysAtBottom_data();
    void contentThatFitsIsAlwaysAtBottom();

    void hitTestBelowTextIsMinusOne();
    void hitTestAddsScrollOffsets();
    void hitTestFindsObjectCharacterExactly();
    void formatFromPosition_data();
    void formatFromPosition();

    void relayoutOnRequest();
    void relayoutOnHeightOnlyResize();
    void relayoutOnEveryResize_data();
    void relayoutOnEveryResize();
    void requestRelayoutWithoutTextEditParent();

private:
    // Made in init() and deleted in cleanup(). A test that deletes it early has to set it to null.
    TestView *view = nullptr;
};

void tst_KivRichTextBase::init()
{
    view = new TestView;
    // relayoutOnHeightOnlyResize() relies on the width of 300: it resizes to 300 by 260 and counts
    // that as a change of height alone.
    view->resize(300, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void tst_KivRichTextBase::cleanup()
{
    // Also frees the SizedHandler objects, which are children of the view. After
    // documentIsOwnedByTheWidget() the pointer is already null, and deleting null does nothing.
    delete view;
    view = nullptr;
}

void tst_KivRichTextBase::construction()
{
    KivRichTextBase plain;
    QCOMPARE(plain.parent(), nullptr);
    auto *doc = qobject_cast<KivTextDocument *>(plain.document());
    QVERIFY(doc);
    QVERIFY(!doc->isOleControlsOnly());
    QCOMPARE(doc->documentMargin(), 0.0);
    QCOMPARE(plain.contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(plain.testAttribute(Qt::WA_MouseTracking));
    QVERIFY(plain.hasMouseTracking());
    QCOMPARE(plain.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Everything else keeps the text edit's defaults.
    QTextEdit stock;
    // Compared with a live QTextEdit instead of fixed values, so the test holds whatever defaults
    // the Qt in use has.
    QCOMPARE(plain.lineWrapMode(), stock.lineWrapMode());
    QCOMPARE(plain.isReadOnly(), stock.isReadOnly());
    QCOMPARE(plain.textInteractionFlags(), stock.textInteractionFlags());
    QCOMPARE(plain.frameShape(), stock.frameShape());

    // Declared before its child, so the child is destroyed first and leaves the parent's list. In
    // the other order the parent would delete an object that lives on the stack.
    QWidget parent;
    KivRichTextBase browserMode(&parent, true);
    QCOMPARE(browserMode.parent(), &parent);
    // The constructor's second argument ends up in the document; the widget built without it
    // reported false above.
    QVERIFY(qobject_cast<KivTextDocument *>(browserMode.document())->isOleControlsOnly());
}

void tst_KivRichTextBase::documentIsOwnedByTheWidget()
{
    QCOMPARE(view->document(), view->ownDocument());
    // Through the view's private object, its child.
    QVERIFY(view->ownDocument()->parent());
    QCOMPARE(view->ownDocument()->parent()->parent(), view);
    // A QPointer becomes null when its object is destroyed, which is how the deletion can be seen
    // from outside. It must be taken while the view still exists.
    QPointer<QTextDocument> doc = view->document();
    delete view;
    // Without this, cleanup() would delete the view a second time.
    view = nullptr;
    QVERIFY(doc.isNull());
}

void tst_KivRichTextBase::layoutIsTheDocumentPointer()
{
    // Clients subclass the widget: after QTextEdit's part comes the document
    // pointer and nothing else, wherever the derived fields start.
    QCOMPARE(sizeof(KivRichTextBase), sizeof(QTextEdit) + sizeof(KivTextDocument *));
    QCOMPARE(view->documentOffset(), std::ptrdiff_t(sizeof(QTextEdit)));
}

void tst_KivRichTextBase::freshWidgetIsUnmodified_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("base widget") << QStringLiteral("base");
    QTest::newRow("base widget in browser mode") << QStringLiteral("base browser");
    QTest::newRow("edit view") << QStringLiteral("edit");
    QTest::newRow("browser view") << QStringLiteral("browser");
}

// Setup done by a constructor must not count as a user's edit: no modified flag, no undo step.
// Checked for both constructor modes of the base and for the two views.
void tst_KivRichTextBase::freshWidgetIsUnmodified()
{
    QFETCH(QString, kind);
    std::unique_ptr<QTextEdit> edit;
    if (kind == QLatin1String("base"))
        edit.reset(new KivRichTextBase);
    else if (kind == QLatin1String("base browser"))
        edit.reset(new KivRichTextBase(nullptr, true));
    else if (kind == QLatin1String("edit"))
        edit.reset(new KivRichTextEditView);
    else
        edit.reset(new KivRichTextBrowserView);
    QTextDocument *doc = edit->document();
    QVERIFY(!doc->isModified());
    QCOMPARE(doc->availableUndoSteps(), 0);
    // The read-only history keeps no undo stack unless asked to.
    QCOMPARE(doc->isUndoRedoEnabled(), kind != QLatin1String("browser"));
    // Needed for the browser view, whose undo is off: without it the insertion below would record
    // no step. The other kinds have it on already.
    doc->setUndoRedoEnabled(true);
    QCOMPARE(doc->documentMargin(), 0.0);

    // The first edit is the first step, and undoing it leaves the widget as new.
    QSignalSpy undoAvailable(edit.get(), &QTextEdit::undoAvailable);
    edit->textCursor().insertText(QStringLiteral("draft"));
    QCOMPARE(doc->availableUndoSteps(), 1);
    QCOMPARE(undoAvailable.count(), 1);
    QVERIFY(doc->isModified());
    doc->undo();
    QVERIFY(doc->toPlainText().isEmpty());
    // The document ties its modified flag to the undo position, so going back to the unmodified
    // state clears the flag.
    QVERIFY(!doc->isModified());
}

void tst_KivRichTextBase::noContextMenu()
{
    view->setPlainText(QStringLiteral("some text to select"));
    // With a selection a stock text edit would have a menu with Copy to offer, so a missing popup
    // is down to the widget's policy.
    view->selectAll();
    const QPoint pos(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
    QApplication::processEvents();
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // NoContextMenu leaves the event to the parent widget, so it has to come back unaccepted.
    QVERIFY(!event.isAccepted());
}

// The distance is the scroll bar's maximum minus its value. The view counts as at the bottom when
// that is no more than the tolerance without its sign: 5 passes with 5 and -5, but not with 4.
void tst_KivRichTextBase::scrollTolerance_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("inBottom");

    QTest::newRow("exactly at bottom, tolerance 0") << 0 << 0 << true;
    QTest::newRow("5 above, tolerance 5 is inclusive") << 5 << 5 << true;
    QTest::newRow("5 above, tolerance 4 is too small") << 5 << 4 << false;
    QTest::newRow("5 above, negative tolerance counts as its size") << 5 << -5 << true;
    QTest::newRow("5 above, tolerance 0") << 5 << 0 << false;
    QTest::newRow("1 above, tolerance 0") << 1 << 0 << false;
    QTest::newRow("far above, large tolerance") << 40 << 100 << true;
}

void tst_KivRichTextBase::scrollTolerance()
{
    QFETCH(int, distance);
    QFETCH(int, tolerance);
    QFETCH(bool, inBottom);

    view->setPlainText(KivTest::manyLines(200));
    QScrollBar *bar = view->verticalScrollBar();
    // The largest distance in the table is 40. With a shorter range setValue() would clamp at the
    // minimum and the row would test another distance.
    QVERIFY(bar->maximum() > 50);
    bar->setValue(bar->maximum() - distance);
    QCOMPARE(bar->maximum() - bar->value(), distance);
    QCOMPARE(view->verticalScrollInBottom(tolerance), inBottom);
}

void tst_KivRichTextBase::scrollToBottom()
{
    view->setPlainText(KivTest::manyLines(200));
    QScrollBar *bar = view->verticalScrollBar();
    // Start at the top, so that the call below has a real way to go.
    bar->setValue(0);
    QVERIFY(!view->verticalScrollInBottom(0));
    view->setVerticalScrollInBottom();
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(view->verticalScrollInBottom(0));
}

void tst_KivRichTextBase::contentThatFitsIsAlwaysAtBottom_data()
{
    QTest::addColumn<int>("tolerance");
    QTest::newRow("0") << 0;
    QTest::newRow("positive") << 7;
    QTest::newRow("negative") << -3;
}

void tst_KivRichTextBase::contentThatFitsIsAlwaysAtBottom()
{
    QFETCH(int, tolerance);
    view->setPlainText(QStringLiteral("short"));
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    // Maximum and value are both 0, so the distance is 0 and fits any tolerance; -3 counts as 3.
    QVERIFY(view->verticalScrollInBottom(tolerance));
}

void tst_KivRichTextBase::hitTestBelowTextIsMinusOne()
{
    view->setPlainText(QStringLiteral("one line"));
    // One line of text leaves the lower part of the viewport empty, and this point lies there.
    QPoint below(5, view->viewport()->height() - 5);
    QCOMPARE(view->cursorPositionFromPoint(below), -1);
    // The hit test works with document coordinates, yet the caller's point must keep its viewport
    // coordinates.
    QCOMPARE(below, QPoint(5, view->viewport()->height() - 5));
    // Beside the end of the line is no exact hit either, unlike cursorForPosition().
    QPoint beside(view->viewport()->width() - 10, 3);
    QCOMPARE(view->cursorPositionFromPoint(beside), -1);
    QVERIFY(view->cursorForPosition(beside).position() >= 0);

    // The -1 of a missed hit test can be passed straight on: the result is an empty character
    // format with object type 0, not an invalid format.
    const QTextFormat none = view->formatFromPosition(-1);
    QVERIFY(none.properties().isEmpty());
    QCOMPARE(none.type(), int(QTextFormat::CharFormat));
    QCOMPARE(none.objectType(), 0);
}

void tst_KivRichTextBase::hitTestAddsScrollOffsets()
{
    view->setPlainText(KivTest::manyLines(200));
    QTextCursor first(view->document());
    // The caret stands at the left edge of the first character; 2 pixels to the right is inside
    // it, which an exact hit needs.
    QPoint point = view->cursorRect(first).center() + QPoint(2, 0);
    QCOMPARE(view->cursorPositionFromPoint(point), 0);

    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int scrolled = view->cursorPositionFromPoint(point);
    QVERIFY(scrolled > 0);
    // The same viewport point now lies on the line the scroll offset brings there.
    const QTextBlock block = view->document()->findBlock(scrolled);
    const QRectF blockRect = view->document()->documentLayout()->blockBoundingRect(block);
    // Block rectangles are in document coordinates, so the scroll value is added to the viewport's
    // y. With y 8 and a scroll value of 1000, the block has to cover 1008.
    QVERIFY(blockRect.top() <= point.y() + bar->value());
    QVERIFY(blockRect.bottom() >= point.y() + bar->value());
}

void tst_KivRichTextBase::hitTestFindsObjectCharacterExactly()
{
    auto *handler = new SizedHandler(view);
    // Registered before the object is inserted, so the layout can already measure it when the
    // character arrives.
    view->document()->documentLayout()->registerHandler(CountedObject, handler);

    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("ab"));
    QTextCharFormat objectFormat;
    objectFormat.setObjectType(CountedObject);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), objectFormat);
    cursor.insertText(QStringLiteral("cd"));

    QTextCursor before(view->document());
    // "ab" takes positions 0 and 1, the object 2 and "cd" 3 and 4. The caret at 2 therefore marks
    // the object's left edge.
    before.setPosition(2);
    const QRect caret = view->cursorRect(before);
    QPoint onObject(caret.left() + 10, caret.bottom() - 5);
    QCOMPARE(view->cursorPositionFromPoint(onObject), 2);
    QCOMPARE(view->formatFromPosition(2).objectType(), CountedObject);

    // The image object of a real thumbnail is hit the same way.
    QTemporaryDir dir;
    const QString path = KivTest::makeImage(dir, QStringLiteral("p.png"), QSize(40, 30), Qt::red);
    QVERIFY(!path.isEmpty());
    view->clear();
    QTextCursor imageCursor(view->document());
    imageCursor.insertImage(path);
    // The middle of the 40 by 30 image: the document margin is 0 and the image is the first thing
    // in the cleared document, so it starts at the top left.
    QPoint onImage(20, 15);
    QCOMPARE(view->cursorPositionFromPoint(onImage), 0);
    QCOMPARE(view->formatFromPosition(0).objectType(), int(QTextFormat::ImageObject));
}

void tst_KivRichTextBase::formatFromPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("empty");

    // Document: "ab" plain, "CD" bold, then a second block "ef".
    QTest::newRow("plain fragment") << 1 << false << false;
    QTest::newRow("start of bold fragment") << 2 << true << false;
    QTest::newRow("last bold character") << 3 << true << false;
    QTest::newRow("end of first block") << 4 << false << true;
    QTest::newRow("second block") << 5 << false << false;
    QTest::newRow("end of document") << 7 << false << true;
    QTest::newRow("beyond the document") << 1000 << false << true;
    QTest::newRow("-1") << -1 << false << true;
}

void tst_KivRichTextBase::formatFromPosition()
{
    QFETCH(int, position);
    QFETCH(bool, bold);
    QFETCH(bool, empty);

    QTextCharFormat plainFormat;
    // Gives the plain text a property of its own. Without one its format would be as empty as that
    // of a position without text, and the rows couldn't tell them apart.
    plainFormat.setForeground(Qt::darkGreen);
    QTextCharFormat boldFormat;
    boldFormat.setFontWeight(QFont::Bold);
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("ab"), plainFormat);
    cursor.insertText(QStringLiteral("CD"), boldFormat);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("ef"), plainFormat);

    const QTextFormat format = view->formatFromPosition(position);
    QCOMPARE(format.type(), int(QTextFormat::CharFormat));
    QCOMPARE(format.properties().isEmpty(), empty);
    QCOMPARE(format.toCharFormat().fontWeight() == QFont::Bold, bold);
}

// The edit becomes the handler's parent, since the layout doesn't take ownership. The handler is
// returned so that the test can change its height later.
static SizedHandler *addSizedObject(QTextEdit *edit)
{
    auto *handler = new SizedHandler(edit);
    edit->document()->documentLayout()->registerHandler(CountedObject, handler);
    QTextCharFormat objectFormat;
    objectFormat.setObjectType(CountedObject);
    // A new cursor stands at position 0; the callers pass an edit with an empty document, so the
    // object is its only character.
    QTextCursor(edit->document()).insertText(QString(QChar::ObjectReplacementCharacter), objectFormat);
    return handler;
}

static qreal documentHeight(QTextEdit *edit)
{
    return edit->document()->documentLayout()->documentSize().height();
}

void tst_KivRichTextBase::relayoutOnRequest()
{
    SizedHandler *handler = addSizedObject(view);
    // Lets pending layout work finish at the old height. Left pending, it could pick up the new
    // height and hide a request that does nothing.
    QApplication::processEvents();
    QVERIFY(documentHeight(view) < 50);

    // A relayout must not leave a different wrap setting behind.
    const int wrap = view->lineWrapColumnOrWidth();
    handler->height = 60;
    static_cast<KivOleHostInterface *>(view->ownDocument())->requestRelayout();
    // Queued, to the next pass of the event loop.
    QTRY_VERIFY(documentHeight(view) >= 60);
    QCOMPARE(view->lineWrapColumnOrWidth(), wrap);

    handler->height = 120;
    // Unlike the request above this one works at once: the new height is checked without returning
    // to the event loop.
    view->relayoutDocument();
    QVERIFY(documentHeight(view) >= 120);
}

void tst_KivRichTextBase::relayoutOnHeightOnlyResize()
{
    // A stock text edit keeps its layout when only the height changes...
    QTextEdit stock;
    SizedHandler *stockHandler = addSizedObject(&stock);
    stock.resize(300, 200);
    stock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stock));
    stockHandler->height = 60;
    // The width stays 300, so a stock text edit sees no reason to wrap its lines anew and keeps
    // the old height.
    stock.resize(300, 260);
    QApplication::processEvents();
    QVERIFY(documentHeight(&stock) < 50);

    // ...ours lays the document out again on every resize.
    SizedHandler *handler = addSizedObject(view);
    QApplication::processEvents();
    QVERIFY(documentHeight(view) < 50);
    handler->height = 60;
    view->resize(300, 260);
    QApplication::processEvents();
    QVERIFY(documentHeight(view) >= 60);
}

void tst_KivRichTextBase::relayoutOnEveryResize_data()
{
    QTest::addColumn<QSize>("change");
    QTest::addColumn<int>("wrapMode");

    const int widgetWidth = QTextEdit::WidgetWidth;
    QTest::newRow("wider") << QSize(40, 0) << widgetWidth;
    QTest::newRow("narrower") << QSize(-40, 0) << widgetWidth;
    QTest::newRow("taller") << QSize(0, 60) << widgetWidth;
    QTest::newRow("both") << QSize(30, 30) << widgetWidth;
    // In the fixed and no-wrap modes the wrap width doesn't follow the widget, so a wider widget
    // changes no line. The relayout has to happen all the same.
    QTest::newRow("wider, fixed column width") << QSize(40, 0) << int(QTextEdit::FixedColumnWidth);
    QTest::newRow("wider, fixed pixel width") << QSize(40, 0) << int(QTextEdit::FixedPixelWidth);
    QTest::newRow("wider, no wrap") << QSize(40, 0) << int(QTextEdit::NoWrap);
    QTest::newRow("taller, no wrap") << QSize(0, 60) << int(QTextEdit::NoWrap);
}

void tst_KivRichTextBase::relayoutOnEveryResize()
{
    QFETCH(QSize, change);
    QFETCH(int, wrapMode);
    view->setLineWrapMode(QTextEdit::LineWrapMode(wrapMode));
    // The value's unit depends on the mode, 30 columns or 250 pixels, so the mode is set first.
    if (wrapMode == QTextEdit::FixedColumnWidth)
        view->setLineWrapColumnOrWidth(30);
    else if (wrapMode == QTextEdit::FixedPixelWidth)
        view->setLineWrapColumnOrWidth(250);
    SizedHandler *handler = addSizedObject(view);
    // Any layout work caused by the mode change has to be done before the height changes;
    // otherwise the test could pass without the resize.
    QApplication::processEvents();
    QVERIFY(documentHeight(view) < 50);

    handler->height = 80;
    // Added to the 300 by 200 of init(): "narrower" gives 260 by 200, "both" 330 by 230.
    view->resize(view->size() + change);
    QApplication::processEvents();
    QVERIFY(documentHeight(view) >= 80);
}

// A document may have a parent that is no text edit, or none at all. A relayout request then has
// no widget to turn to and must leave the document usable.
void tst_KivRichTextBase::requestRelayoutWithoutTextEditParent()
{
    QObject notAnEdit;
    KivTextDocument owned(&notAnEdit, false);
    owned.setPlainText(QStringLiteral("x"));
    owned.requestRelayout();
    QCOMPARE(owned.parent(), &notAnEdit);

    KivTextDocument orphan(nullptr, false);
    orphan.requestRelayout();
    // No widget is involved here, so the zero margin comes from the document itself.
    QCOMPARE(orphan.documentMargin(), 0.0);
}

// Creates the QApplication that widgets need and runs the slots. The moc file is included below
// because the Q_OBJECT classes are defined in this source file, not in a header.
QTEST_MAIN(tst_KivRichTextBase)
#include "tst_kivrichtextbase.moc"
