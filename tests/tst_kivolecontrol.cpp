// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

#include <memory>
#include <vector>

#include "KivRichTextBase.h"
#include "KivTestControl.h"
#include "KivTestSupport.h"
#include "document/KivTextDocument.h"
#include "objects/KivFragmentFormat.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivOleControlHandler.h"

using namespace KivTest;

namespace {

// Where a control's widget belongs: 2 pixels right of the character's left edge,
// its top at the top of the character's box (the control stands on the baseline).
QPoint widgetPlace(QTextDocument *doc, int pos, int height, const QPoint &scroll = QPoint())
{
    // Both points are in document coordinates until the scroll offsets are subtracted, so the
    // default scroll is right only while both bars stand at 0. With a baseline at (0, 30) and a
    // height of 30, the widget belongs at (2, 0); scrolled down by 50, it belongs at (2, -50).
    // Rounding comes last, after all the fractions are summed.
    const ObjectBox box = objectBox(doc, pos);
    return QPointF(box.baseline.x() + 2 - scroll.x(), box.baseline.y() - height - scroll.y()).toPoint();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and for each row of a
// data-driven one, so no test sees the view, document or controls of another. A slot named with
// the suffix _data fills the table for the slot of the same name and is not run as a test itself.
class tst_KivOleControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void formatDefaults();
    void formatValidity_data();
    void formatValidity();
    void formatCarriesTheControl();
    void formatWithoutControl_data();
    void formatWithoutControl();
    void mergeFromKeepsAlignmentAndType();
    void metaType();

    void insertion();
    void insertionBesideAnImageKeepsTheControlType();
    void sizeRule_data();
    void sizeRule();
    void hostRelayoutMeasuresAgain();
    void placementAfterScrolling();
    void selection_data();
    void selection();
    void collapsingTheSelectionDeselects();
    void hideOnResize_data();
    void hideOnResize();
    void heightOnlyResizeMeasuresControlsAgain();
    void farWidgetsLeaveTheViewport();
    void clearReleasesEveryWidget_data();
    void clearReleasesEveryWidget();
    void removedCharacterHidesTheControl_data();
    void removedCharacterHidesTheControl();
    void staleHostReachesNoOtherView();
    void duplicates();
    void characterWithoutControlTakesNoRoom();
    void nullControlIsIgnored();

private:
    // The returned pointer is borrowed: it stays good until cleanup() empties the vector. Tests
    // may thus keep it past the deletion of the view.
    KivTestControl *makeControl(const QSize &size = QSize(100, 30));
    void setViewportWidth(int width);

    // Owned by the fixture and deleted by hand, because a test may have to end the view's life
    // early; such a test sets this to null so that cleanup() has nothing left to delete.
    KivRichTextBase *view = nullptr;
    // The view's own document, so it must never be deleted here and is dead as soon as the view
    // is.
    KivTextDocument *doc = nullptr;
    // Held through unique_ptr so that a growing vector moves only the pointers; the controls keep
    // their addresses, which formats in the document store.
    std::vector<std::unique_ptr<KivTestControl>> controls;
};

KivTestControl *tst_KivOleControl::makeControl(const QSize &size)
{
    controls.push_back(std::make_unique<KivTestControl>(size));
    return controls.back().get();
}

// Must be called with the scroll bar policies already fixed. A bar that came or went through the
// resize would change the difference that is added below.
void tst_KivOleControl::setViewportWidth(int width)
{
    // The frame and any scroll bar take the difference between the two widths. If the view is 400
    // wide and its viewport 398, a request for 250 resizes the view to 252.
    view->resize(width + view->width() - view->viewport()->width(), view->height());
    // A failed QCOMPARE returns from this helper only; the test is marked as failed, but the
    // caller goes on.
    QCOMPARE(view->viewport()->width(), width);
}

void tst_KivOleControl::init()
{
    // The view has no parent, so nothing but the fixture deletes it.
    view = new KivRichTextBase;
    doc = qobject_cast<KivTextDocument *>(view->document());
    QVERIFY(doc);
    QFont font = view->font();
    // A small font keeps the ascent of the text below that of the controls that are measured, so a
    // line's ascent of 30 or 40 can come only from the control in it.
    font.setPixelSize(6);
    doc->setDefaultFont(font);
    view->resize(400, 200);
    view->show();
    // Widgets are shown and placed while their characters are drawn, so a window that is never
    // exposed would leave each later wait for visibility to time out.
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void tst_KivOleControl::cleanup()
{
    // The view first: the controls must outlive every widget they hand out.
    delete view;
    // Reset so that no pointer to the deleted view or its document is carried into the next test,
    // even if its init() fails early.
    view = nullptr;
    doc = nullptr;
    controls.clear();
}

void tst_KivOleControl::formatDefaults()
{
    const KivOleControlFormat format;
    QCOMPARE(format.type(), int(QTextFormat::CharFormat));
    // Read as a raw property as well: a property that is not stored reads as 0, which is
    // AlignNormal, so this shows the alignment is really kept in the format.
    QCOMPARE(format.intProperty(QTextFormat::TextVerticalAlignment), int(QTextCharFormat::AlignBaseline));
    QCOMPARE(format.verticalAlignment(), QTextCharFormat::AlignBaseline);
    // UserObject is 4096, which makes the type 4098, the number the validity rows name.
    QCOMPARE(format.intProperty(QTextFormat::ObjectType), int(QTextFormat::UserObject) + 2);
    QCOMPARE(int(KivOleControlFormat::OleControlObject), int(QTextFormat::UserObject) + 2);
    QCOMPARE(int(KivOleControlFormat::OleControl), int(QTextFormat::UserProperty) + 2);
    QVERIFY(format.isValid());
    QCOMPARE(format.control(), nullptr);
    // Just the alignment and the object type. The control has no entry until one is set, so an
    // unset control and a missing property are the same state.
    QCOMPARE(format.properties().size(), 2);
}

// A format is valid only if it is a character format and has the control's object type. Each false
// row breaks one of these two conditions.
void tst_KivOleControl::formatValidity_data()
{
    QTest::addColumn<QTextFormat>("format");
    QTest::addColumn<bool>("valid");

    QTextCharFormat typed;
    typed.setObjectType(QTextFormat::UserObject + 2);
    QTest::newRow("a character format of type 4098 is valid without a control") << QTextFormat(typed) << true;
    QTest::newRow("a plain character format is not") << QTextFormat(QTextCharFormat()) << false;
    QTest::newRow("an image format is not") << QTextFormat(QTextImageFormat()) << false;
    QTextCharFormat link;
    link.setObjectType(QTextFormat::UserObject + 3);
    QTest::newRow("the link mark is not") << QTextFormat(link) << false;
    QTextBlockFormat block;
    // The right object type on the wrong kind of format: a check of the object type alone would
    // let this row pass as valid.
    block.setObjectType(QTextFormat::UserObject + 2);
    QTest::newRow("a block format of type 4098 is not") << QTextFormat(block) << false;
}

void tst_KivOleControl::formatValidity()
{
    QFETCH(QTextFormat, format);
    QFETCH(bool, valid);
    // The conversion from QTextFormat must take over what it is given. If it stamped its own
    // object type as the default constructor does, the plain character format would come out
    // valid.
    QCOMPARE(KivOleControlFormat(format).isValid(), valid);
}

void tst_KivOleControl::formatCarriesTheControl()
{
    KivTestControl control;
    KivOleControlFormat format;
    format.setControl(&control);
    // The variant must hold the interface pointer type itself. Stored as a pointer to the concrete
    // class it would have another type id, and a lookup by the interface type would not match.
    QCOMPARE(format.property(KivOleControlFormat::OleControl).userType(), qMetaTypeId<KivOleControlInterface *>());
    // The cast gives both sides the same pointer type, and it adjusts the address should the
    // interface not be the first base of the control.
    QCOMPARE(format.control(), static_cast<KivOleControlInterface *>(&control));

    // The pointer survives a trip through a plain QTextFormat and the document.
    const QTextFormat plain = format;
    QCOMPARE(KivOleControlFormat(plain).control(), static_cast<KivOleControlInterface *>(&control));
    QTextDocument scratch;
    // The document keeps its own copy of the format in its collection, so what is read back at
    // position 0 has gone through that storage and is not the local object.
    QTextCursor(&scratch).insertText(QString(QChar::ObjectReplacementCharacter), format);
    QCOMPARE(KivOleControlFormat(KivFragmentFormat::at(&scratch, 0)).control(), static_cast<KivOleControlInterface *>(&control));
}

// Anything but a stored interface pointer has to read as no control. A value of another type must
// not be reinterpreted as an address, which is what the nonzero int is for.
void tst_KivOleControl::formatWithoutControl_data()
{
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("no property") << QVariant();
    QTest::newRow("a string") << QVariant(QStringLiteral("control"));
    QTest::newRow("an int") << QVariant(42);
}

void tst_KivOleControl::formatWithoutControl()
{
    QFETCH(QVariant, stored);
    KivOleControlFormat format;
    // The first row stores nothing and so tests the default format; the other two overwrite the
    // property with a value of a foreign type.
    if (stored.isValid())
        format.setProperty(KivOleControlFormat::OleControl, stored);
    QCOMPARE(format.control(), nullptr);
}

// A plain merge lets the other format win for each property it has, which here would turn the
// control into an image aligned to the top. mergeFrom() takes the rest, such as weight and image
// name, and holds on to its own alignment and object type.
void tst_KivOleControl::mergeFromKeepsAlignmentAndType()
{
    QTextImageFormat other;
    other.setName(QStringLiteral("a.png"));
    other.setVerticalAlignment(QTextCharFormat::AlignTop);
    other.setFontWeight(QFont::Bold);

    KivOleControlFormat format;
    format.mergeFrom(other);
    QCOMPARE(format.verticalAlignment(), QTextCharFormat::AlignBaseline);
    QCOMPARE(format.objectType(), int(KivOleControlFormat::OleControlObject));
    QCOMPARE(format.fontWeight(), int(QFont::Bold));
    // A leftover image name does no harm, since the object type decides what the character is, and
    // that stays the control's.
    QCOMPARE(format.stringProperty(QTextFormat::ImageName), QStringLiteral("a.png"));
    QVERIFY(format.isValid());
}

// The pointer type needs a meta type to travel inside a QVariant. The tests on the name guard
// against a registration under another spelling, which would break lookups by string.
void tst_KivOleControl::metaType()
{
    const int id = qMetaTypeId<KivOleControlInterface *>();
    QCOMPARE(QByteArray(QMetaType(id).name()), QByteArray("KivOleControlInterface*"));
    const QMetaType::TypeFlags flags = QMetaType(id).flags();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 knows every type by name once its id is taken, and keeps no mark of
    // the declaration.
    QCOMPARE(QMetaType::fromName("KivOleControlInterface*").id(), id);
    QVERIFY(flags.testFlag(QMetaType::RelocatableType));
#else
    QCOMPARE(QMetaType::type("KivOleControlInterface*"), id);
    QVERIFY(flags.testFlag(QMetaType::MovableType));
    QVERIFY(flags.testFlag(QMetaType::WasDeclaredAsMetaType));
#endif
    // The interface is not a QObject, so a variant that holds it cannot be converted to QObject*
    // and has to be read by its exact type.
    QVERIFY(!flags.testFlag(QMetaType::PointerToQObject));
    // Asking again must give the same id, not register the type a second time.
    QCOMPARE(qMetaTypeId<KivOleControlInterface *>(), id);
}

void tst_KivOleControl::insertion()
{
    KivTestControl *control = makeControl();
    QTextCharFormat boldRed;
    boldRed.setFontWeight(QFont::Bold);
    boldRed.setForeground(QColor(Qt::red));
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("ab"), boldRed);
    // Between the two letters, so the text on both sides can show that nothing was overwritten and
    // that the formatting comes from the character before.
    cursor.setPosition(1);

    doc->insertOleControl(&cursor, control);

    // Taken into the view, given the host, hidden and off the viewport (where a
    // scroll would move it) until its character is drawn.
    QVERIFY(view->isAncestorOf(control->widget()));
    QVERIFY(control->widget()->parentWidget() != view->viewport());
    // The control records its parent at the moment it gets the host, which proves the order: the
    // widget is taken into the view first, then the host is handed over.
    QCOMPARE(control->parentAtSetHost, control->widget()->parentWidget());
    QVERIFY(!control->widget()->isVisible());
    QCOMPARE(control->hostCalls, 1);
    QVERIFY(control->host);
    QCOMPARE(control->initCalls, 1);
    // The control reads itself from the format it is given to initialise, so the pointer has to be
    // set before that call, not after it.
    QCOMPARE(control->controlInFormatAtInit, static_cast<KivOleControlInterface *>(control));
    QCOMPARE(doc->controlHandler()->controls(), QList<KivOleControlInterface *>() << control);

    QCOMPARE(doc->toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("b"));
    // The cursor was at 1 and has moved behind the new character, so text inserted next follows
    // the control.
    QCOMPARE(cursor.position(), 2);
    const KivOleControlFormat inserted(KivFragmentFormat::at(doc, 1));
    QVERIFY(inserted.isValid());
    QCOMPARE(inserted.control(), static_cast<KivOleControlInterface *>(control));
    QCOMPARE(inserted.verticalAlignment(), QTextCharFormat::AlignBaseline);
    // The surrounding text's weight and colour are merged into the control's format, while
    // alignment and object type stay those of a control.
    QCOMPARE(inserted.fontWeight(), int(QFont::Bold));
    QCOMPARE(inserted.foreground().color(), QColor(Qt::red));
    QCOMPARE(inserted.toolTip(), QStringLiteral("test control"));

    // Text typed behind the control keeps bold and red but must lose the object type and the
    // pointer. Otherwise the letter would carry a second reference to the same control.
    cursor.insertText(QStringLiteral("c"));
    const QTextCharFormat typed = KivFragmentFormat::at(doc, 2);
    QCOMPARE(typed.objectType(), int(QTextFormat::NoObject));
    QCOMPARE(KivOleControlFormat(typed).control(), nullptr);
    QCOMPARE(typed.fontWeight(), int(QFont::Bold));
    QCOMPARE(typed.foreground().color(), QColor(Qt::red));

    // Only now does the event loop run, so the first paint happens here; up to this point the
    // widget had to be hidden.
    QTRY_VERIFY(control->widget()->isVisible());
}

void tst_KivOleControl::insertionBesideAnImageKeepsTheControlType()
{
    // A cursor right after an image takes the image's format, raised above the baseline here.
    QTextImageFormat image;
    // No such image needs to exist: only the format left at the cursor matters, with its image
    // type and raised alignment.
    image.setName(QStringLiteral("missing.png"));
    image.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTextCursor cursor(doc);
    cursor.insertImage(image);
    QTextCursor after(doc);
    after.setPosition(1);
    // Checks the precondition. If the cursor did not hold the image's format, the rest would pass
    // without testing the merge.
    QCOMPARE(after.charFormat().objectType(), int(QTextFormat::ImageObject));

    KivTestControl *control = makeControl(QSize(100, 30));
    doc->insertOleControl(&after, control);
    const KivOleControlFormat inserted(KivFragmentFormat::at(doc, 1));
    QCOMPARE(inserted.objectType(), int(KivOleControlFormat::OleControlObject));
    QCOMPARE(inserted.verticalAlignment(), QTextCharFormat::AlignBaseline);
    QCOMPARE(inserted.control(), static_cast<KivOleControlInterface *>(control));
    // Asking for the size makes the layout finish its pending work, so the box read next is up to
    // date.
    doc->documentLayout()->documentSize();
    // The control's 100 pixels plus 2 on each side, the left one being the 2 that widgetPlace()
    // adds.
    QCOMPARE(objectBox(doc, 1).width, qreal(104));
    QTRY_COMPARE(control->widget()->pos(), widgetPlace(doc, 1, 30));
}

// The width offered to a control is the viewport's less the 4 pixels of side room: 400 - 4 = 396
// and 250 - 4 = 246.
void tst_KivOleControl::sizeRule_data()
{
    QTest::addColumn<int>("viewportWidth");
    QTest::addColumn<qreal>("askedWidth");

    QTest::newRow("a 400 px viewport asks with 396") << 400 << qreal(396);
    QTest::newRow("a 250 px viewport asks with 246") << 250 << qreal(246);
}

void tst_KivOleControl::sizeRule()
{
    QFETCH(int, viewportWidth);
    QFETCH(qreal, askedWidth);

    // With both bars off the viewport cannot change its width during the layout, so the width that
    // is asked with depends on nothing but the row's number.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportWidth(viewportWidth);
    // A margin would narrow the text further and shift the expected width by twice its size.
    QCOMPARE(doc->documentMargin(), 0.0);

    KivTestControl *control = makeControl(QSize(100, 30));
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("x"));
    doc->insertOleControl(&cursor, control);
    cursor.insertText(QStringLiteral("y"));
    doc->documentLayout()->documentSize();

    QCOMPARE(control->lastAvailableWidth, askedWidth);
    // A height of 0 is passed along with the width, so a control gets no usable height limit from
    // this call.
    QCOMPARE(control->lastAvailableHeight, qreal(0));
    const ObjectBox box = objectBox(doc, 1);
    QCOMPARE(box.width, qreal(104));
    // The whole height of the control lies above the baseline, so it alone sets the ascent of the
    // line it shares with the two letters.
    QCOMPARE(box.lineAscent, qreal(30));

    QTRY_COMPARE(control->widget()->pos(), widgetPlace(doc, 1, 30));
    QVERIFY(control->widget()->isVisible());
    // Insertion left the widget outside the viewport; the first draw has moved it in, which makes
    // its position relative to the viewport.
    QCOMPARE(control->widget()->parentWidget(), view->viewport());
    // The widget keeps the size the control gave it.
    QCOMPARE(control->widget()->size(), QSize(100, 30));
}

void tst_KivOleControl::hostRelayoutMeasuresAgain()
{
    KivTestControl *control = makeControl(QSize(100, 30));
    QTextCursor cursor(doc);
    doc->insertOleControl(&cursor, control);
    cursor.insertText(QStringLiteral("after"));
    doc->documentLayout()->documentSize();
    QCOMPARE(objectBox(doc, 0).width, qreal(104));

    // Changes only what the control will answer when asked. Nothing is measured until the host is
    // told.
    control->setSize(QSize(150, 40));
    QVERIFY(control->host);
    control->host->requestRelayout();
    // Queued, to the next pass of the event loop.
    QTRY_COMPARE(objectBox(doc, 0).width, qreal(154));
    QTRY_COMPARE(objectBox(doc, 0).lineAscent, qreal(40));
    QTRY_COMPARE(control->widget()->pos(), widgetPlace(doc, 0, 40));
}

void tst_KivOleControl::placementAfterScrolling()
{
    // Without wrapping, the line of 200 letters is wider than the viewport and gives the
    // horizontal bar a range.
    view->setLineWrapMode(QTextEdit::NoWrap);
    view->setPlainText(manyLines(60) + QStringLiteral("\n") + QString(200, QLatin1Char('w')));
    doc->documentLayout()->documentSize();
    QVERIFY(view->verticalScrollBar()->maximum() > 50);
    QVERIFY(view->horizontalScrollBar()->maximum() > 30);
    view->verticalScrollBar()->setValue(50);
    view->horizontalScrollBar()->setValue(30);

    // Inserted while scrolled: its first placement comes from the draw alone.
    KivTestControl *control = makeControl(QSize(100, 30));
    QTextCursor cursor(doc->findBlockByNumber(8));
    doc->insertOleControl(&cursor, control);
    // The control was inserted at the very start of the block, so the block's position is the
    // position of the control's character.
    const int pos = doc->findBlockByNumber(8).position();
    doc->documentLayout()->documentSize();
    // The insertion must not have scrolled the view, as the expected place is computed from
    // exactly these two offsets.
    QCOMPARE(view->verticalScrollBar()->value(), 50);
    QCOMPARE(view->horizontalScrollBar()->value(), 30);

    const QPoint documentPlace = widgetPlace(doc, pos, 30);
    // The top of the widget must lie below the scrolled-off part, or its character might not be
    // drawn and the wait would run out.
    QVERIFY(documentPlace.y() > 50);
    QTRY_VERIFY(control->widget()->isVisible());
    // Document place less scroll offset: a control whose box starts at x = 0 belongs at 2 - 30 =
    // -28 and so is partly cut off at the left.
    QCOMPARE(control->widget()->pos(), documentPlace - QPoint(30, 50));
}

// A control counts as selected if its one character lies in the half-open range from the smaller
// to the larger end. 1 to 4 covers position 2 in either direction; 0 to 2 stops just before it,
// and an empty range covers nothing.
void tst_KivOleControl::selection_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("selected");

    // "ab", the control at 2, "cd"
    QTest::newRow("a selection of the control") << 2 << 3 << true;
    QTest::newRow("a selection around the control") << 1 << 4 << true;
    QTest::newRow("a backward selection over the control") << 4 << 1 << true;
    QTest::newRow("a selection that ends at the control") << 0 << 2 << false;
    QTest::newRow("a selection after the control") << 3 << 5 << false;
    QTest::newRow("a cursor at the control") << 2 << 2 << false;
}

void tst_KivOleControl::selection()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(bool, selected);

    KivTestControl *control = makeControl(QSize(40, 20));
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("ab"));
    doc->insertOleControl(&cursor, control);
    cursor.insertText(QStringLiteral("cd"));
    // The control is told its state when it is drawn, so the first call shows that the initial
    // paint is done.
    QTRY_VERIFY(control->selectedCalls > 0);
    QCOMPARE(control->lastSelected, false);

    QTextCursor selection(doc);
    selection.setPosition(anchor);
    selection.setPosition(position, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    // Counted after the selection is set, so the wait below can end only with a draw that already
    // knows the new selection.
    const int calls = control->selectedCalls;
    view->viewport()->update();
    QTRY_VERIFY(control->selectedCalls > calls);
    QCOMPARE(control->lastSelected, selected);
}

void tst_KivOleControl::collapsingTheSelectionDeselects()
{
    KivTestControl *control = makeControl(QSize(40, 20));
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("ab"));
    doc->insertOleControl(&cursor, control);
    cursor.insertText(QStringLiteral("cd"));
    QTRY_VERIFY(control->selectedCalls > 0);

    // Selected and collapsed through the mouse, as a user does it.
    const QPoint start = view->cursorRect(QTextCursor(doc)).center();
    QTextCursor endCursor(doc);
    endCursor.movePosition(QTextCursor::End);
    const QPoint end = view->cursorRect(endCursor).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand so that the left button is listed among the pressed ones; the text control
    // extends a selection only for moves made with that button down.
    QMouseEvent move(QEvent::MouseMove, end, view->viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    QVERIFY(view->textCursor().hasSelection());
    // The drag goes from the first to the last position, so it spans the control, and the repaint
    // it causes must tell the control.
    QTRY_VERIFY(control->lastSelected);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QVERIFY(!view->textCursor().hasSelection());
    // No explicit update here: collapsing the selection must itself redraw the control's
    // character, or the control would go on showing itself as selected.
    QTRY_VERIFY(!control->lastSelected);
}

// The change is added to the view's 400 by 200: the first row gives 340 by 230, the second 400 by
// 160, where the text keeps its width.
void tst_KivOleControl::hideOnResize_data()
{
    QTest::addColumn<QSize>("change");

    QTest::newRow("width and height") << QSize(-60, 30);
    QTest::newRow("height only") << QSize(0, -40);
}

void tst_KivOleControl::hideOnResize()
{
    QFETCH(QSize, change);

    KivTestControl *top = makeControl(QSize(60, 20));
    KivTestControl *bottom = makeControl(QSize(60, 20));
    QTextCursor cursor(doc);
    doc->insertOleControl(&cursor, top);
    cursor.insertText(QStringLiteral("\n") + manyLines(80) + QStringLiteral("\n"));
    doc->insertOleControl(&cursor, bottom);
    QTRY_VERIFY(top->widget()->isVisible());
    // Its character lies far below the viewport and was never drawn, so the widget was never
    // shown.
    QVERIFY(!bottom->widget()->isVisible());

    // Scrolled into view once and far away again: hidden.
    view->setVerticalScrollInBottom();
    QTRY_VERIFY(bottom->widget()->isVisible());
    QCOMPARE(bottom->widget()->parentWidget(), view->viewport());
    view->verticalScrollBar()->setValue(0);
    QTRY_VERIFY(top->widget()->isVisible());
    QTRY_VERIFY(!bottom->widget()->isVisible());
    // Scrolled back, it is shown at its character again.
    view->setVerticalScrollInBottom();
    QTRY_VERIFY(bottom->widget()->isVisible());
    // The character count includes the closing paragraph separator, so the last real character is
    // at count - 2. A document that holds just one control has a count of 2 and the control at 0.
    QCOMPARE(bottom->widget()->pos(), widgetPlace(doc, doc->characterCount() - 2, 20,
                                                  QPoint(0, view->verticalScrollBar()->value())));
    view->verticalScrollBar()->setValue(0);
    QTRY_VERIFY(top->widget()->isVisible());

    view->resize(view->size() + change);
    // No event loop runs between the resize and this check, so the hiding has to happen inside the
    // resize itself. Showing comes later, with the next draw.
    QVERIFY2(!top->widget()->isVisible(), "hidden before the view handled its new size");
    QVERIFY(!bottom->widget()->isVisible());

    QTRY_VERIFY(top->widget()->isVisible());
    QCOMPARE(top->widget()->pos(), widgetPlace(doc, 0, 20));
    // A repaint draws at once, unlike an update, so a wrongly shown widget would already be
    // visible at the next check.
    view->viewport()->repaint();
    QVERIFY2(!bottom->widget()->isVisible(), "a control whose character is not drawn stays hidden");
}

void tst_KivOleControl::heightOnlyResizeMeasuresControlsAgain()
{
    KivTestControl *control = makeControl(QSize(50, 20));
    QTextCursor cursor(doc);
    cursor.insertText(manyLines(3) + QStringLiteral("\n"));
    // Taken before the insertion, which puts the control's character exactly here and moves the
    // cursor on by one.
    const int pos = cursor.position();
    doc->insertOleControl(&cursor, control);
    cursor.insertText(QStringLiteral(" after\n") + manyLines(3));
    doc->documentLayout()->documentSize();
    QCOMPARE(objectBox(doc, pos).width, qreal(54));

    // A new size the control did not announce: the next resize, also one of the
    // height alone, measures it again and places the widget for it.
    control->setSize(QSize(80, 40));
    const int sizeCalls = control->sizeCalls;
    // The width is left alone, so the text does not need to wrap anew; only an explicit new
    // measurement can bring in the changed size.
    view->resize(view->width(), view->height() + 30);
    doc->documentLayout()->documentSize();
    QVERIFY(control->sizeCalls > sizeCalls);
    // 80 + 4, where the old size gave 54.
    QCOMPARE(objectBox(doc, pos).width, qreal(84));
    QCOMPARE(objectBox(doc, pos).lineAscent, qreal(40));
    QTRY_COMPARE(control->widget()->pos(), widgetPlace(doc, pos, 40));
    QVERIFY(control->widget()->isVisible());
}

void tst_KivOleControl::farWidgetsLeaveTheViewport()
{
    // Qt moves every child of the viewport at every scroll, shown or hidden: a
    // long history keeps only a bounded number of control widgets there.
    constexpr int Count = 80;
    QTextCursor cursor(doc);
    QVector<KivTestControl *> all;
    for (int i = 0; i < Count; ++i) {
        all << makeControl(QSize(40, 10));
        doc->insertOleControl(&cursor, all.last());
        cursor.insertText(QStringLiteral("\n") + manyLines(60) + QStringLiteral("\n"));
    }
    auto viewportChildren = [this] {
        // Direct children only, since a control's widget may have children of its own that a
        // scroll does not move one by one.
        return view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    // Insertion alone puts no widget into the viewport, however many controls there are.
    QCOMPARE(viewportChildren(), 0);
    QScrollBar *bar = view->verticalScrollBar();
    // Steps of one viewport height leave no gap between the drawn pages, and the immediate repaint
    // shows the controls of each page before the next step.
    for (int value = 0; value <= bar->maximum(); value += view->viewport()->height()) {
        bar->setValue(value);
        view->viewport()->repaint();
    }
    QVERIFY2(viewportChildren() <= 40, QByteArray::number(viewportChildren()).constData());
    // Leaving the viewport is not a release: the handler still knows all 80 controls.
    QCOMPARE(doc->controlHandler()->controls().size(), Count);
    // Each one still shows when its character comes into view.
    bar->setValue(0);
    view->viewport()->repaint();
    // This widget was shown on the first page and has since gone far out of view, so it proves
    // that a widget can come back after that.
    QVERIFY(all.first()->widget()->isVisible());
    QCOMPARE(all.first()->widget()->parentWidget(), view->viewport());
    QCOMPARE(all.first()->widget()->pos(), widgetPlace(doc, 0, 10));
}

// The number picks the branch of the switch. The first two calls also drop the undo history; the
// third leaves it in place, so release takes one step more.
void tst_KivOleControl::clearReleasesEveryWidget_data()
{
    QTest::addColumn<int>("how");

    QTest::newRow("clear()") << 0;
    QTest::newRow("setting empty text") << 1;
    QTest::newRow("deleting everything") << 2;
}

void tst_KivOleControl::clearReleasesEveryWidget()
{
    QFETCH(int, how);

    KivTestControl *first = makeControl();
    KivTestControl *second = makeControl();
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("one "));
    doc->insertOleControl(&cursor, first);
    cursor.insertText(QStringLiteral(" two "));
    doc->insertOleControl(&cursor, second);
    QTRY_VERIFY(second->widget()->isVisible());
    // A QPointer turns null when its widget is destroyed, which lets the test watch the deletion
    // without touching freed memory.
    const QPointer<QWidget> firstWidget = first->widget();
    const QPointer<QWidget> secondWidget = second->widget();

    switch (how) {
    case 0:
        view->clear();
        break;
    case 1:
        view->setPlainText(QString());
        break;
    default: {
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
        // An undo could bring the controls back: hidden, not released, until
        // the document can no longer undo.
        QVERIFY(doc->isEmpty());
        QCOMPARE(doc->controlHandler()->controls().size(), 2);
        QVERIFY(!firstWidget->isVisible());
        QVERIFY(!secondWidget->isVisible());
        // Dropping the history removes the last way back for the two characters, and this is what
        // releases their widgets.
        doc->clearUndoRedoStacks();
        break;
    }
    }

    QVERIFY(doc->isEmpty());
    QVERIFY(doc->controlHandler()->controls().isEmpty());
    // Deleted later, not at once.
    QVERIFY(firstWidget);
    QVERIFY(secondWidget);
    // Ordinary event processing may leave deferred deletions for an outer loop. Sending this event
    // type explicitly carries them out right here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(firstWidget.isNull());
    QVERIFY(secondWidget.isNull());
}

void tst_KivOleControl::removedCharacterHidesTheControl_data()
{
    QTest::addColumn<QString>("how");
    // The document can undo the removal: released only once it no longer can.
    QTest::addColumn<bool>("undoKept");
    // False for the two rows that replace the whole content, where the second control goes
    // together with the first.
    QTest::addColumn<bool>("otherStays");

    QTest::newRow("a cursor deletes it, no undo kept") << QStringLiteral("cursor") << false << true;
    QTest::newRow("a cursor deletes it, undo kept") << QStringLiteral("cursor") << true << true;
    QTest::newRow("text typed over it, undo kept") << QStringLiteral("type") << true << true;
    QTest::newRow("setMaximumBlockCount drops its message") << QStringLiteral("blocks") << false << true;
    QTest::newRow("setHtml replaces the content") << QStringLiteral("html") << false << false;
    QTest::newRow("setPlainText replaces the content") << QStringLiteral("plain") << false << false;
}

void tst_KivOleControl::removedCharacterHidesTheControl()
{
    QFETCH(QString, how);
    QFETCH(bool, undoKept);
    QFETCH(bool, otherStays);

    // Set before the insertions, so the history either holds every edit of this test or none.
    doc->setUndoRedoEnabled(undoKept);
    KivTestControl *removed = makeControl(QSize(50, 20));
    KivTestControl *other = makeControl(QSize(50, 20));
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("x"));
    doc->insertOleControl(&cursor, removed);
    cursor.insertText(QStringLiteral("y\nkeep "));
    doc->insertOleControl(&cursor, other);
    cursor.insertText(QStringLiteral(" z"));
    QTRY_VERIFY(removed->widget()->isVisible() && other->widget()->isVisible());
    const QPointer<QWidget> removedWidget = removed->widget();
    const QPointer<QWidget> otherWidget = other->widget();

    QTextCursor edit(doc);
    // The text is "x", the control, "y", a line break, "keep " and the other control. Positions 1
    // to 2 therefore select the first control and nothing else.
    edit.setPosition(1);
    edit.setPosition(2, QTextCursor::KeepAnchor);
    if (how == QLatin1String("cursor"))
        edit.removeSelectedText();
    else if (how == QLatin1String("type"))
        edit.insertText(QStringLiteral("w"));
    else if (how == QLatin1String("blocks"))
        doc->setMaximumBlockCount(1);
    else if (how == QLatin1String("html"))
        view->setHtml(QStringLiteral("<p>new text</p>"));
    else
        view->setPlainText(QStringLiteral("new text"));
    QVERIFY(!doc->isEmpty());

    // Hidden at once, and never drawn again.
    QVERIFY(!removedWidget->isVisible());
    view->viewport()->repaint();
    QVERIFY(!removedWidget->isVisible());

    if (undoKept) {
        // The undo stack holds the character: the widget must still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(removedWidget);
        QVERIFY(doc->controlHandler()->controls().contains(removed));
        doc->undo();
        // Undo restores the character with its format and thus the pointer, and the next draw
        // shows the same widget again. Hence the wait, while redo hides at once.
        QTRY_VERIFY(removedWidget->isVisible());
        doc->redo();
        QVERIFY(!removedWidget->isVisible());
        doc->clearUndoRedoStacks();
    }
    // Released: forgotten, its widget deleted later, the control itself left alone.
    QVERIFY(!doc->controlHandler()->controls().contains(removed));
    QVERIFY(removedWidget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(removedWidget.isNull());
    // One call in total: neither undo nor release sets the host again, so a control is not told
    // through it that it has been let go.
    QCOMPARE(removed->hostCalls, 1);

    if (otherStays) {
        // A formatting change on what is left releases nothing either.
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        edit.select(QTextCursor::Document);
        // Changing the format of a control's character rewrites its format but keeps the pointer
        // in it, so it must not be taken for a removal.
        edit.mergeCharFormat(bold);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(doc->controlHandler()->controls(), QList<KivOleControlInterface *>() << other);
        QVERIFY(otherWidget);
        view->viewport()->update();
        QTRY_VERIFY(otherWidget->isVisible());
    } else {
        QVERIFY(doc->controlHandler()->controls().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(otherWidget.isNull());
    }
}

void tst_KivOleControl::staleHostReachesNoOtherView()
{
    KivTestControl *control = makeControl();
    QTextCursor cursor(doc);
    doc->insertOleControl(&cursor, control);
    // Kept as a bare pointer and called after the view is deleted, so the host object has to
    // outlive its view for as long as the control may use it.
    KivOleHostInterface *host = control->host;
    QVERIFY(host);
    delete view;
    view = nullptr;
    doc = nullptr;

    // A view made right after often gets the memory of the one that went.
    auto next = std::make_unique<KivRichTextBase>();
    next->resize(200, 100);
    next->setPlainText(QStringLiteral("another conversation"));
    // Finishes the first layout before the spy is attached, so updates of the new view's own
    // making are not counted.
    next->document()->documentLayout()->documentSize();
    QSignalSpy relaidOut(next->document()->documentLayout(), &QAbstractTextDocumentLayout::update);

    // A control's late call after its view is gone does nothing.
    host->requestRelayout();
    host->requestRelayout();
    QCOMPARE(relaidOut.count(), 0);
}

// One control may stand in several characters but has a single widget, so the handler must choose
// the character at which it is shown.
void tst_KivOleControl::duplicates()
{
    KivTestControl *control = makeControl(QSize(50, 20));
    QTextCursor cursor(doc);
    doc->insertOleControl(&cursor, control);
    cursor.insertText(QStringLiteral("\nmiddle\n"));
    doc->insertOleControl(&cursor, control);
    // With the first control at 0, "middle" at 2 to 7 and the line breaks at 1 and 8, the second
    // control stands at 9.
    const int second = doc->findBlockByNumber(2).position();

    // The list has one entry for each character, not for each control, so releasing one of them
    // can leave the other in place.
    QCOMPARE(doc->controlHandler()->controls(), QList<KivOleControlInterface *>() << control << control);
    QCOMPARE(doc->toPlainText().count(QChar(QChar::ObjectReplacementCharacter)), 2);
    QCOMPARE(KivOleControlFormat(KivFragmentFormat::at(doc, 0)).control(), static_cast<KivOleControlInterface *>(control));
    QCOMPARE(KivOleControlFormat(KivFragmentFormat::at(doc, second)).control(), static_cast<KivOleControlInterface *>(control));
    QCOMPARE(control->hostCalls, 2);

    // One full paint draws both characters in document order: the later wins.
    view->viewport()->repaint();
    QCOMPARE(control->widget()->pos(), widgetPlace(doc, second, 20));
    QVERIFY(control->widget()->isVisible());

    // Drawing the first character again keeps the widget where it is, so moving
    // it does not start an endless chain of repaints between the two places.
    view->viewport()->repaint(QRect(widgetPlace(doc, 0, 20), QSize(50, 20)));
    QCOMPARE(control->widget()->pos(), widgetPlace(doc, second, 20));
    // Lets the paints already queued run out. If the count then stays the same over five more
    // passes, no draw is causing another.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const int calls = control->selectedCalls;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(control->selectedCalls, calls);

    // Once the later character is gone the widget goes to the one that is left.
    QTextCursor last(doc);
    last.setPosition(second);
    // Removes the later duplicate only. The widget still has a character to stand at, so it moves
    // there instead of staying hidden.
    last.deleteChar();
    view->viewport()->repaint();
    QCOMPARE(control->widget()->pos(), widgetPlace(doc, 0, 20));

    // A duplicate far below, shown once and scrolled away: after a resize the
    // character in view shows the widget again.
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("\n") + manyLines(80) + QStringLiteral("\n"));
    // The cursor is at the end, so this is where the third character goes.
    const int far = end.position();
    doc->insertOleControl(&end, control);
    view->setVerticalScrollInBottom();
    view->viewport()->repaint();
    QCOMPARE(control->widget()->pos(), widgetPlace(doc, far, 20, QPoint(0, view->verticalScrollBar()->value())));
    view->verticalScrollBar()->setValue(0);
    // The scroll back and the resize follow each other without a paint in between. The widget
    // still belongs to the far character when it is hidden, and must not wait for that one to be
    // drawn again.
    view->resize(view->width(), view->height() - 20);
    QVERIFY(!control->widget()->isVisible());
    QTRY_VERIFY(control->widget()->isVisible());
    QCOMPARE(control->widget()->pos(), widgetPlace(doc, 0, 20));
}

// Such a character can arise when the object type is set without a pointer. Its format counts as
// valid, so layout and drawing have to cope with a missing control.
void tst_KivOleControl::characterWithoutControlTakesNoRoom()
{
    QTextCharFormat bare;
    bare.setObjectType(KivOleControlFormat::OleControlObject);
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("a"));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), bare);
    cursor.insertText(QStringLiteral("b"));
    doc->documentLayout()->documentSize();

    // Not even the 4 pixels of side room are added, so the two letters stand directly next to each
    // other.
    QCOMPARE(objectBox(doc, 1).width, qreal(0));
    // The line is as high as its text alone; a control of default height would have raised it to
    // 30.
    QVERIFY(objectBox(doc, 1).lineAscent < 16);
    view->viewport()->repaint();
    QVERIFY(view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

// The call has to do nothing at all: had it inserted the character first, an empty place without a
// control would remain in the text.
void tst_KivOleControl::nullControlIsIgnored()
{
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("a"));
    doc->insertOleControl(&cursor, nullptr);
    QCOMPARE(doc->toPlainText(), QStringLiteral("a"));
    QVERIFY(doc->controlHandler()->controls().isEmpty());
}

// Supplies a main() with a QApplication, which widgets need. The moc output is included below
// because the class is declared in this source and not in a header.
QTEST_MAIN(tst_KivOleControl)
#include "tst_kivolecontrol.moc"
