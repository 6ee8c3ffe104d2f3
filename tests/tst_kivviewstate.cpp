// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <private/qguiapplication_p.h>
#include <private/qtextdocument_p.h>
#include <private/qtextformat_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "KivOleHostInterface.h"
#include "KivRichTextBrowserView.h"
#include "KivTestControl.h"
#include "KivTestControls.h"
#include "KivTestSupport.h"
#include "document/KivTextDocument.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivOleControlHandler.h"
#include "accessibility/KivAccessibleView.h"

using namespace KivTest;

namespace {

// A control that asks for a new layout from inside its size query, and whose
// size may change at every query.
class RelayoutAsker : public KivTestControl
{
public:
    // With @p growing false the size is steady and only the request from inside the query is
    // tried. With true the width changes from query to query and each draw asks again, so the
    // layout never comes to rest by itself.
    explicit RelayoutAsker(bool growing)
        : growing(growing)
    {
    }
    QSizeF controlSize(qreal availableWidth, qreal availableHeight) override
    {
        const QSizeF size = KivTestControl::controlSize(availableWidth, availableHeight);
        // There is no host until the control has been put into a view.
        if (host)
            host->requestRelayout();
        // Adds 0 to 6 to the width: at a count of 9 a width of 100 becomes 102. The next query
        // gives another width, so each new layout finds a change.
        return growing ? QSizeF(size.width() + (sizeCalls % 7), size.height()) : size;
    }
    void setSelected(bool selected) override
    {
        KivTestControl::setSelected(selected);
        // Once more at every draw.
        if (growing && host)
            host->requestRelayout();
    }
    const bool growing;
};

// A poll that counts how often its text is asked for.
class CountedPoll : public ButtonControl
{
public:
    using ButtonControl::ButtonControl;
    QString describe() const override
    {
        ++asked;
        return ButtonControl::describe();
    }
    // Mutable, as describe() is const. The tests set it back to 0 between their questions.
    mutable int asked = 0;
};

// @p count lines, each with a poll, appended to the view, scrolled to the last.
std::vector<std::unique_ptr<CountedPoll>> appendPolls(KivRichTextBrowserView *view, int count)
{
    // The view is given plain pointers. Each control has its own allocation, so its address stays
    // the same while the vector grows; the caller owns the controls and has to keep them.
    std::vector<std::unique_ptr<CountedPoll>> polls;
    QTextCursor cursor(view->document());
    // The first line goes into the block an empty document already has, so there are exactly @p
    // count blocks and poll i is in block i.
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("vote "));
        polls.push_back(std::make_unique<CountedPoll>(QStringLiteral("Vote %1").arg(i), QStringLiteral("poll %1 open").arg(i)));
        view->appendOleControl(&cursor, polls.back().get());
    }
    // With a long history the last poll is now on screen and the first is not, which the callers
    // rely on.
    view->setVerticalScrollInBottom();
    return polls;
}

// A client's document layout whose freed memory is overwritten, so that any
// later use of it is noticed at once.
class ScribbledLayout : public QAbstractTextDocumentLayout
{
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return QSizeF(); }
    QRectF frameBoundingRect(QTextFrame *) const override { return QRectF(); }
    QRectF blockBoundingRect(const QTextBlock &) const override { return QRectF(); }
    void documentChanged(int, int, int) override {}

    // Paired with the delete below, which does not give the memory back; the test frees it with
    // std::free().
    static void *operator new(size_t size) { return std::malloc(size); }
    // The block is overwritten and kept, not freed: the allocator could otherwise hand it out
    // again and a late use would find valid data. As the destructor is virtual, @p size is that of
    // the whole object.
    static void operator delete(void *p, size_t size)
    {
        std::memset(p, 0xa5, size);
        scribbled().push_back(p);
    }
    static std::vector<void *> &scribbled()
    {
        static std::vector<void *> blocks;
        return blocks;
    }
};

// Focus events of objects without a QObject: the links of a view.
int linkFocusEvents = 0;

// The links of a view have accessible interfaces but no QObject, so a focus event without an
// object is taken as one for a link. Focus events of widgets carry their object and are not
// counted.
void recordingHandler(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus && !event->object())
        ++linkFocusEvents;
}

} // namespace

// Faults of state held twice or in the wrong place, each a test of its own (a
// crash in one would hide the others): CTest runs each function alone.
class tst_KivViewState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void undoBringsBackAControlAfterEmptying();
    void newViewportTakesTheControls();
    void appendLeavesTheCursorAtTheEnd_data();
    void appendLeavesTheCursorAtTheEnd();
    void focusedControlIsNotParked();
    void menuPasteAgreesWithPaste_data();
    void menuPasteAgreesWithPaste();
    void oneFocusEventPerTab();
    void hiddenPictureIsNeitherReadNorNamed();
    void deletedClientLayoutIsNotTouched();
    void relayoutFromSizeQueryDoesNotReenter();
    void relayoutRateIsBounded();
    void deletedWidgetCountsAsReleased();
    void danglingAppendIsClosed();
    void insertRemoveCyclesKeepFormatsBounded();
    void newControlsDoNotShareAFormatHash();
    void controlTextFollowsInALongHistory();
    void questionAfterAPassAsksAFewControls();
    void textAtOffsetAsQtFindsIt_data();
    void textAtOffsetAsQtFindsIt();
    void itemIndexAndReadingFollowEdits_data();
    void itemIndexAndReadingFollowEdits();

private:
    KivTestControl *makeControl(const QSize &size = QSize(100, 30));
    KivRichTextBrowserView *makeHistory();

    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<KivTestControl>> controls;
};

void tst_KivViewState::initTestCase()
{
    // Before the first view: the library hands its events on to this handler.
    QAccessible::installUpdateHandler(&recordingHandler);
}

void tst_KivViewState::cleanup()
{
    // The view is deleted first, while the controls handed to it still exist, so its teardown can
    // still reach them.
    window.reset();
    controls.clear();
}

// The test object keeps the control until cleanup(), so the pointer is good for the whole test,
// even after the view has released the control.
KivTestControl *tst_KivViewState::makeControl(const QSize &size)
{
    controls.push_back(std::make_unique<KivTestControl>(size));
    return controls.back().get();
}

// Gives a shown history view that belongs to window, or null if it never came on screen. The
// checking macros return without a value and cannot be used here, so each caller has to verify the
// result.
KivRichTextBrowserView *tst_KivViewState::makeHistory()
{
    auto *view = new KivRichTextBrowserView;
    window.reset(view);
    view->resize(400, 200);
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        return nullptr;
    return view;
}

void tst_KivViewState::undoBringsBackAControlAfterEmptying()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    // A history has no undo by default, and without it the removal below would release the control
    // at once.
    view->document()->setUndoRedoEnabled(true);
    auto *doc = qobject_cast<KivTextDocument *>(view->document());
    KivTestControl *control = makeControl();
    QTextCursor cursor(doc);
    // Five characters, so the control's own character is at position 5, where objectBox() looks
    // for it below.
    cursor.insertText(QStringLiteral("poll "));
    view->appendOleControl(&cursor, control);
    QTRY_VERIFY(control->widget() && control->widget()->isVisible());
    // A copy of the character, kept by the client beyond the control's life.
    QTextCursor whole(doc);
    whole.select(QTextCursor::Document);
    const QTextDocumentFragment kept(whole);

    whole.removeSelectedText();
    QVERIFY(doc->isEmpty());
    // Carries out any deleteLater() now. If emptying the document had released the widget, the
    // pointer checked next would be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(control->m_widget);
    doc->undo();
    view->viewport()->repaint();
    QTRY_VERIFY(control->widget()->isVisible());
    // One and not two: undo has to bring back the known control, not register it a second time.
    QCOMPARE(doc->controlHandler()->controls().size(), 1);

    // Released for good once no undo can bring it back; the client may then delete it.
    doc->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(control->m_widget.isNull());
    QVERIFY(doc->controlHandler()->controls().isEmpty());
    // The control object itself is now gone while the kept fragment still holds its character.
    // What follows must not reach the object through that character's format.
    controls.clear();
    // Its character, brought back, draws and measures nothing.
    QTextCursor(doc).insertFragment(kept);
    doc->documentLayout()->documentSize();
    QCOMPARE(objectBox(doc, 5).width, 0.0);
    view->viewport()->repaint();
}

void tst_KivViewState::newViewportTakesTheControls()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    KivTestControl *control = makeControl();
    QTextCursor cursor(view->document());
    view->appendOleControl(&cursor, control);
    QTRY_VERIFY(control->widget()->isVisible());

    // Qt deletes the old viewport, and a widget still parented to it would go with it. The widget
    // has to be moved out before that, so it is checked at once, before any event is handled.
    view->setViewport(new QWidget);
    QVERIFY(control->m_widget);
    view->viewport()->repaint();
    view->verticalScrollBar()->setValue(1);
    QTRY_COMPARE(control->widget()->parentWidget(), view->viewport());
    QTRY_VERIFY(control->widget()->isVisible());
}

void tst_KivViewState::appendLeavesTheCursorAtTheEnd_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");

    // "Ann: noon" has 9 characters: 9 is the end of the text and 5 the start of "noon".
    QTest::newRow("a selection up to the end") << 5 << 9;
    QTest::newRow("a selection from the end") << 9 << 5;
    QTest::newRow("a caret at the end") << 9 << 9;
}

// Qt moves a cursor that stands where text is inserted, so a selection ending at 9 would grow over
// the appended line. beginAppend() and endAppend() have to leave the user's cursor as it was.
void tst_KivViewState::appendLeavesTheCursorAtTheEnd()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    view->setPlainText(QStringLiteral("Ann: noon"));
    QTextCursor selection = view->textCursor();
    selection.setPosition(anchor);
    selection.setPosition(position, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    const QString selected = view->textCursor().selectedText();

    QTextCursor append = view->beginAppend();
    append.insertBlock();
    append.insertText(QStringLiteral("Ben: ok"));
    view->endAppend(&append);

    // Anchor and position are compared one by one, as a selection made backwards must stay
    // backwards; the selected text alone would not show that.
    QCOMPARE(view->textCursor().anchor(), anchor);
    QCOMPARE(view->textCursor().position(), position);
    QCOMPARE(view->textCursor().selectedText(), selected);
}

void tst_KivViewState::focusedControlIsNotParked()
{
    window.reset(new QWidget);
    auto *layout = new QVBoxLayout(window.get());
    auto *view = new KivRichTextBrowserView;
    // A second place for the focus. Hiding a focused widget makes Qt pass the focus on, and here
    // it would land in this line.
    auto *compose = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(compose);
    window->resize(400, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    ButtonControl control(QStringLiteral("Vote"));
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("poll "));
    view->appendOleControl(&cursor, &control);
    // 200 lines push the control far out of sight once the view is scrolled to its end.
    cursor.insertText(QStringLiteral("\n") + manyLines(200));
    // Asking for the size makes Qt finish the layout, which it otherwise does bit by bit. Only
    // then is the end of the text known for the scrolling below.
    view->document()->documentLayout()->documentSize();
    QTRY_VERIFY(control.button->isVisible());
    control.button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(control.button));

    view->setVerticalScrollInBottom();
    view->viewport()->repaint();
    // Gives work that was put off until the event loop a chance to hide the control, before the
    // focus is checked again.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(control.button));
}

void tst_KivViewState::menuPasteAgreesWithPaste_data()
{
    QTest::addColumn<QString>("format");

    QTest::newRow("another Qt program's rich text") << "application/x-qrichtext";
    QTest::newRow("Qt's other rich text form") << "application/x-qt-richtext";
}

// Does not say whether these formats should be pasted, only that the menu and paste() agree on it.
// An enabled entry that does nothing fails just as a disabled one that would have worked.
void tst_KivViewState::menuPasteAgreesWithPaste()
{
    QFETCH(QString, format);
    const KivTest::ClipboardKeeper keeper;
    auto *data = new QMimeData;
    data->setData(format, QByteArrayLiteral("<p>pasted</p>"));
    QGuiApplication::clipboard()->setMimeData(data);

    auto *view = new KivRichTextEditView;
    window.reset(view);
    view->setContextMenuActions(KivRichTextEditView::SelectAllAction);
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    bool pasteEnabled = false;
    bool shown = false;
    // Armed before the menu opens and run by the menu's own event loop, since the signal below
    // does not return until the menu is closed.
    QTimer::singleShot(0, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown = true;
            // The paste entry is found by its place, the second in the menu, so a change in the
            // order of the entries has to be followed here.
            pasteEnabled = menu->actions().at(1)->isEnabled();
            menu->close();
        }
    });
    Q_EMIT view->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(shown);
    view->paste();
    // The document was empty before, so any content now comes from paste().
    QCOMPARE(pasteEnabled, !view->document()->isEmpty());
}

void tst_KivViewState::oneFocusEventPerTab()
{
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        QSKIP("The platform has no accessibility");
    // Acts as if a screen reader were present. Qt sends no accessibility updates while this is
    // off, and the count would stay at 0.
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
    // Turned off again even if a check fails, so that other tests run without it.
    const auto inactive = qScopeGuard([platform] { platform->setActive(false); });
    window.reset(new QWidget);
    auto *layout = new QVBoxLayout(window.get());
    auto *before = new QLineEdit;
    auto *view = new KivRichTextBrowserView;
    // The line edit comes before the view in the tab order, so one Tab leads from it into the view
    // and to its link.
    layout->addWidget(before);
    layout->addWidget(view);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("see "));
    view->appendHyperLink(&cursor, QStringLiteral("https://example.org/"), QStringLiteral("the notes"));
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());

    // Set back only now, so that events from building and showing the window do not count.
    linkFocusEvents = 0;
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(view->hasFocus());
    // A second event might be sent late, from the event loop; this lets it arrive before the count
    // is checked.
    QCoreApplication::processEvents();
    QCOMPARE(linkFocusEvents, 1);
}

// The picture is inserted straight into the document and not through the view. It takes one
// character between the two words, which neither the clipboard nor the accessible text may show,
// be it as a placeholder or as the file name.
void tst_KivViewState::hiddenPictureIsNeitherReadNorNamed()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = makeImage(dir, QStringLiteral("secret-plan.png"), QSize(20, 20), Qt::red);
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("before"));
    QTextImageFormat image;
    image.setName(picture);
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral("after"));

    const KivTest::ClipboardKeeper keeper;
    view->selectAll();
    view->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beforeafter"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QVERIFY(iface && iface->textInterface());
    QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()), QStringLiteral("beforeafter"));
}

void tst_KivViewState::deletedClientLayoutIsNotTouched()
{
    // Not handed to window, as the test itself has to delete the view while the overwritten memory
    // is still held.
    auto *view = new KivRichTextBrowserView;
    view->setPlainText(QStringLiteral("text"));
    auto *custom = new ScribbledLayout(view->document());
    view->document()->setDocumentLayout(custom);
    // The document is not told beforehand that its layout goes away. Deleting the view next must
    // not follow a pointer into it.
    delete custom;
    delete view;
    // Only now that the view is gone may the memory be given back.
    for (void *block : ScribbledLayout::scribbled())
        std::free(block);
    ScribbledLayout::scribbled().clear();
}

// Asking for a layout within a layout would start the next one from inside the first, without end.
// The request has to wait until the running layout is done.
void tst_KivViewState::relayoutFromSizeQueryDoesNotReenter()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    RelayoutAsker control(false);
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("poll "));
    view->appendOleControl(&cursor, &control);
    cursor.insertText(QStringLiteral(" after"));
    view->document()->documentLayout()->documentSize();
    QTRY_VERIFY(control.widget()->isVisible());
    // Position 5 is the control, after the five characters of "poll ". It has its width although a
    // new layout was asked for while that was being measured.
    QCOMPARE(objectBox(view->document(), 5).width, 104.0);
}

void tst_KivViewState::relayoutRateIsBounded()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    RelayoutAsker control(true);
    QTextCursor cursor(view->document());
    view->appendOleControl(&cursor, &control);
    QTRY_VERIFY(control.widget()->isVisible());
    // Takes in what showing the control has set off, so that the count starts from steady running.
    QCoreApplication::processEvents();

    // The difference is used because the queries made up to here are counted as well. For 50
    // passes up to 150 queries are accepted.
    const int before = control.sizeCalls;
    constexpr int Passes = 50;
    for (int i = 0; i < Passes; ++i)
        QCoreApplication::processEvents();
    // At most one layout and one paint per pass of the event loop.
    QVERIFY2(control.sizeCalls - before <= 3 * Passes, qPrintable(QString::number(control.sizeCalls - before)));
}

void tst_KivViewState::deletedWidgetCountsAsReleased()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    auto *doc = qobject_cast<KivTextDocument *>(view->document());
    KivTestControl *control = makeControl();
    QTextCursor cursor(doc);
    cursor.insertText(QStringLiteral("card "));
    view->appendOleControl(&cursor, control);
    QTRY_VERIFY(control->widget()->isVisible());

    // The client deletes the widget behind the view's back. The handler has to drop the control at
    // once, as no event is handled before the next check.
    delete control->widget();
    QVERIFY(doc->controlHandler()->controls().isEmpty());
    view->viewport()->repaint();
    // A new width forces a new layout, and so a fresh measuring of the character whose widget is
    // gone.
    view->resize(300, 150);
    view->viewport()->repaint();
    doc->documentLayout()->documentSize();
    // The character is still in the text after "card ", but takes no room.
    QCOMPARE(objectBox(doc, 5).width, 0.0);
}

void tst_KivViewState::danglingAppendIsClosed()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    try {
        QTextCursor cursor = view->beginAppend();
        cursor.insertText(QStringLiteral("Ann: half"));
        // Leaves without endAppend(). A QTextCursor does not close its edit block when it is
        // destroyed, so the block stays open in the document.
        throw std::runtime_error("client failure");
    } catch (const std::runtime_error &) {
    }
    // The next append has to close the open block first. Otherwise the endAppend() below would end
    // only the inner of two.
    QTextCursor cursor = view->beginAppend();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Ben: whole"));
    view->endAppend(&cursor);

    // Laid out: no edit block is left open.
    const QTextBlock last = view->document()->lastBlock();
    QCOMPARE(last.text(), QStringLiteral("Ben: whole"));
    // Qt puts off the layout while an edit block is open, so the last block would have no lines.
    QVERIFY(last.layout()->lineCount() > 0);
}

// A document never drops a format it has once held. If each insertion made a new one, a long-lived
// history would grow without limit even with its messages removed.
void tst_KivViewState::insertRemoveCyclesKeepFormatsBounded()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    QTextDocument *doc = view->document();
    // With undo on, a removed control would be kept for coming back and would not be released in
    // each round.
    QVERIFY(!doc->isUndoRedoEnabled());
    KivTestControl *control = makeControl();
    int formatsAfterFirst = 0;
    for (int i = 0; i < 2000; ++i) {
        // The widget went with the last release: a new one for the next message.
        if (!control->m_widget) {
            control->m_widget = new QWidget;
            control->m_widget->resize(control->m_size);
        }
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        view->appendOleControl(&cursor, control);
        // Selects the one character just inserted, so each round leaves the document as it found
        // it.
        cursor.setPosition(cursor.position() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // The released widget is deleted here, which the check at the top of the next round relies
        // on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (i == 0)
            formatsAfterFirst = doc->allFormats().size();
    }
    // The same control has to get the same format each time: 2000 rounds leave as many formats as
    // the first.
    QCOMPARE(doc->allFormats().size(), formatsAfterFirst);
}

void tst_KivViewState::newControlsDoNotShareAFormatHash()
{
    // A history that slides: each message's control is a new object, taking
    // the id a released one gave back. Qt looks a format up by its hash and
    // then compares it with every format of that hash it ever kept.
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    QTextDocument *doc = view->document();
    for (int i = 0; i < 200; ++i) {
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        // The released controls are kept until cleanup(), so no new one can get the address of an
        // old one and all 200 are different objects.
        view->appendOleControl(&cursor, makeControl());
        cursor.setPosition(cursor.position() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt offers no public way to the hashes, and the private one differs between Qt 5 and Qt 6.
    const QTextFormatCollection *collection = QTextDocumentPrivate::get(doc)->formatCollection();
#else
    const QTextFormatCollection *collection = doc->docHandle()->formatCollection();
#endif
    QHash<quint64, int> controlsByHash;
    int controlFormats = 0;
    // The table has one entry for each kept format, under its hash, so several formats with one
    // hash come up as entries with equal keys.
    for (auto it = collection->hashes.cbegin(); it != collection->hashes.cend(); ++it) {
        if (collection->format(it.value()).objectType() == KivOleControlFormat::OleControlObject) {
            ++controlsByHash[quint64(it.key())];
            ++controlFormats;
        }
    }
    // Makes sure the formats were found at all. With none counted, the limit below would hold
    // without saying anything.
    QVERIFY(controlFormats >= 200);
    int largest = 0;
    for (const int n : qAsConst(controlsByHash))
        largest = qMax(largest, n);
    // A chance pair is accepted. Were the hash the same for all controls, this would be 200 and
    // each lookup would go through all of them.
    QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
}

void tst_KivViewState::controlTextFollowsInALongHistory()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    // More controls than are asked at every question.
    const std::vector<std::unique_ptr<CountedPoll>> polls = appendPolls(view, 100);
    QTRY_VERIFY(polls.back()->button->isVisible());
    QVERIFY(!polls.front()->button->isVisible());
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(view)->textInterface();
    // The first reading. It fills what the interface keeps, so the questions below test how that
    // is brought up to date.
    QVERIFY(text->text(0, -1).contains(QLatin1String("poll 99 open")));

    // On screen: at the next question.
    polls.back()->description = QStringLiteral("poll 99 closed");
    QVERIFY(text->text(0, -1).contains(QLatin1String("poll 99 closed")));
    // Far away: once the event loop came round.
    polls.front()->description = QStringLiteral("poll 0 closed");
    // Keeps handling events between its tries, which gives the view time to get round to controls
    // out of sight.
    QTRY_VERIFY(text->text(0, -1).contains(QLatin1String("poll 0 closed")));
    KivAccessibleView fresh(view);
    // A new interface has nothing kept and reads every control, so it shows what the text should
    // be.
    QCOMPARE(text->text(0, -1), fresh.text(0, -1));
}

void tst_KivViewState::questionAfterAPassAsksAFewControls()
{
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    constexpr int Polls = 300;
    const std::vector<std::unique_ptr<CountedPoll>> polls = appendPolls(view, Polls);
    QTRY_VERIFY(polls.back()->button->isVisible());
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(view)->textInterface();
    QVERIFY(text->text(0, -1).contains(QLatin1String("poll 299 open")));
    // Gives the number of queries since the last call and starts again from 0.
    const auto takeAsked = [&polls] {
        int total = 0;
        for (const auto &poll : polls) {
            total += poll->asked;
            poll->asked = 0;
        }
        return total;
    };

    // A screen reader asks each question in a pass of the event loop of its
    // own: one question must not ask every control of the history.
    for (int question = 0; question < 5; ++question) {
        QCoreApplication::processEvents();
        // Drops what the pass of the event loop has asked, so that only the question itself is
        // counted below.
        takeAsked();
        QVERIFY(text->characterCount() > Polls);
        const int asked = takeAsked();
        // With 300 polls fewer than 75 may be asked. It must not be 0 either, as those on screen
        // are asked each time.
        QVERIFY2(asked > 0 && asked < Polls / 4, qPrintable(QString::number(asked)));
    }
    // A far control's new text is still read after a few passes.
    polls.front()->description = QStringLiteral("poll 0 closed");
    QTRY_VERIFY(text->text(0, -1).contains(QLatin1String("poll 0 closed")));
    KivAccessibleView fresh(view);
    QCOMPARE(text->text(0, -1), fresh.text(0, -1));
}

void tst_KivViewState::textAtOffsetAsQtFindsIt_data()
{
    QTest::addColumn<int>("boundary");

    QTest::newRow("characters") << int(QAccessible::CharBoundary);
    QTest::newRow("words") << int(QAccessible::WordBoundary);
    QTest::newRow("sentences") << int(QAccessible::SentenceBoundary);
    QTest::newRow("lines") << int(QAccessible::LineBoundary);
}

// The view has its own search for boundaries. It has to give the same text, start and end as Qt's
// general one at every offset, including those inside a control's text.
void tst_KivViewState::textAtOffsetAsQtFindsIt()
{
    QFETCH(int, boundary);
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    // The text read for the control has a sentence end of its own, so boundaries fall inside what
    // is a single character in the document.
    ButtonControl control(QStringLiteral("Vote"), QStringLiteral("Poll: Tacos 1. Open"));
    QTextCursor cursor(view->document());
    // No blank separates the control from "vote" before it and "now!" after it, so words run
    // across its edges. The two blanks after "Ben:" are meant as well.
    cursor.insertText(QStringLiteral("Ann: Lunch? Maybe at noon.\nBen:  we vote"));
    view->appendOleControl(&cursor, &control);
    // An empty line, an e with a separate accent, the same letter as one character, and a sign
    // made of two code units: places where one character is not one offset.
    cursor.insertText(QStringLiteral("now! See\n\ne\u0301t\u00e9 \U0001F600 end."));
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(view)->textInterface();
    const auto type = QAccessible::TextBoundaryType(boundary);
    for (int offset = 0; offset < text->characterCount(); ++offset) {
        int start = 0;
        int end = 0;
        int qtStart = 0;
        int qtEnd = 0;
        const QString ours = text->textAtOffset(offset, type, &start, &end);
        // Qt's own, over the whole text.
        const QString qts = text->QAccessibleTextInterface::textAtOffset(offset, type, &qtStart, &qtEnd);
        QCOMPARE(ours, qts);
        QCOMPARE(start, qtStart);
        QCOMPARE(end, qtEnd);
    }
}

void tst_KivViewState::itemIndexAndReadingFollowEdits_data()
{
    QTest::addColumn<QString>("edit");

    QTest::newRow("messages appended") << "append";
    QTest::newRow("a link typed into the middle") << "middle";
    QTest::newRow("a block with a control removed") << "remove";
    QTest::newRow("two messages joined") << "join";
    QTest::newRow("a link's text turned plain") << "format";
    QTest::newRow("a control's widget deleted") << "vanish";
    QTest::newRow("everything replaced") << "replace";
}

// The item index and the accessible text are kept and updated with each edit. After one edit of
// each kind they have to equal what is built anew from the document.
void tst_KivViewState::itemIndexAndReadingFollowEdits()
{
    QFETCH(QString, edit);
    KivRichTextBrowserView *view = makeHistory();
    QVERIFY(view);
    auto *doc = qobject_cast<KivTextDocument *>(view->document());
    std::vector<std::unique_ptr<ButtonControl>> buttons;
    // Adds one message in a block of its own with a link, and a control in every third: messages
    // 0, 3, 6 and 9 of the first twelve. So the block number is the message number.
    const auto message = [&](int i) {
        QTextCursor cursor = view->beginAppend();
        if (!doc->isEmpty())
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Ann: see "));
        view->appendHyperLink(&cursor, QStringLiteral("https://example.org/%1").arg(i), QStringLiteral("notes %1").arg(i));
        if (i % 3 == 0) {
            buttons.push_back(std::make_unique<ButtonControl>(QStringLiteral("Vote %1").arg(i), QStringLiteral("poll %1").arg(i)));
            cursor.insertText(QStringLiteral(" and"));
            view->appendOleControl(&cursor, buttons.back().get());
        }
        cursor.insertText(QStringLiteral(" now"));
        view->endAppend(&cursor);
    };
    for (int i = 0; i < 12; ++i)
        message(i);
    // Read once, so that what follows is an update of what is kept.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QVERIFY(iface && iface->textInterface());
    QVERIFY(iface->textInterface()->characterCount() > 0);
    QVERIFY(iface->childCount() > 0);
    QVERIFY(!doc->items().items().empty());

    QTextCursor cursor(doc);
    if (edit == QLatin1String("append")) {
        for (int i = 12; i < 16; ++i)
            message(i);
    } else if (edit == QLatin1String("middle")) {
        // Three characters into message 4, right after "Ann", so all kept items behind it have to
        // move.
        cursor.setPosition(doc->findBlockByNumber(4).position() + 3);
        view->appendHyperLink(&cursor, QStringLiteral("https://example.org/new"), QStringLiteral("new"));
    } else if (edit == QLatin1String("remove")) {
        // Message 3 has a link and a control. The selection runs to the start of the next block,
        // so the block itself goes too.
        cursor = QTextCursor(doc->findBlockByNumber(3));
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else if (edit == QLatin1String("join")) {
        // The character before message 6 is the paragraph separator; without it messages 5 and 6
        // become one block.
        cursor.setPosition(doc->findBlockByNumber(6).position() - 1);
        cursor.deleteChar();
    } else if (edit == QLatin1String("format")) {
        // Message 2 has no control, so only the link is affected. The block's length counts its
        // separator, which the selection leaves out. The text stays the same, only its format
        // changes.
        const QTextBlock block = doc->findBlockByNumber(2);
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(QTextCharFormat());
    } else if (edit == QLatin1String("vanish")) {
        // The second button belongs to message 3. No text is edited here, so the news has to come
        // from the widget's end.
        delete buttons.at(1)->button.data();
    } else {
        // Takes all items away, then adds a message with a link but no control, as 40 is not a
        // multiple of 3.
        view->setPlainText(QStringLiteral("fresh start"));
        message(40);
    }

    // As a walk of the whole document finds them.
    const QList<KivDocumentItems::Item> scanned = KivDocumentItems::scan(doc);
    const std::vector<KivDocumentItems::Item> &kept = doc->items().items();
    QCOMPARE(int(kept.size()), scanned.size());
    for (int i = 0; i < scanned.size(); ++i) {
        QCOMPARE(int(kept[size_t(i)].kind), int(scanned.at(i).kind));
        QCOMPARE(kept[size_t(i)].position, scanned.at(i).position);
        QCOMPARE(kept[size_t(i)].length, scanned.at(i).length);
        QCOMPARE(kept[size_t(i)].target, scanned.at(i).target);
        QCOMPARE(kept[size_t(i)].control, scanned.at(i).control);
    }
    // As an interface that never read the view before reads it.
    KivAccessibleView fresh(view);
    QAccessibleTextInterface *text = iface->textInterface();
    QCOMPARE(text->characterCount(), fresh.characterCount());
    QCOMPARE(text->text(0, -1), fresh.text(0, -1));
    // A control is one character in the document but a longer text for a reader, so positions and
    // offsets drift apart. Each position is tried, not only those near the edit.
    for (int position = 0; position < doc->characterCount(); ++position)
        QCOMPARE(static_cast<KivAccessibleView *>(iface)->toAccessible(position), fresh.toAccessible(position));
    // Includes the offset behind the last character, where a caret at the end stands.
    for (int offset = 0; offset <= fresh.characterCount(); ++offset)
        QCOMPARE(static_cast<KivAccessibleView *>(iface)->toDocument(offset), fresh.toDocument(offset));
    QCOMPARE(iface->childCount(), fresh.childCount());
    for (int i = 0; i < fresh.childCount(); ++i)
        QCOMPARE(iface->child(i)->text(QAccessible::Description), fresh.child(i)->text(QAccessible::Description));
}

QTEST_MAIN(tst_KivViewState)
#include "tst_kivviewstate.moc"
