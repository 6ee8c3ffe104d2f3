// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAccessible>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include "KivOleControlInterface.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTestControls.h"
#include "KivTestSupport.h"
#include "views/KivLinkNavigator.h"

namespace {

using KivTest::ButtonControl;

// A hosted button with a text of its own for screen readers.
ButtonControl *describedControl(const QString &description)
{
    // The caller owns the control. It must be gone from the view before it is deleted, which the
    // tests bring about by deleting or clearing the view first.
    auto *control = new ButtonControl(QStringLiteral("Vote"), description);
    control->button->resize(60, 24);
    return control;
}

// What reaches the platform: the events our views' text edits report, as the
// library tells them.
struct EventRecord
{
    // Decides which event class the handler may cast to, and so which of the fields below are
    // filled.
    QAccessible::Event type;
    // Compared with known addresses and not followed, so a record may outlive its object.
    QObject *object;
    // An offset in the read text for insertions and caret moves; -1 for other events.
    int position;
    // The inserted text; empty for events other than insertions.
    QString text;
};
// Global because the update handler is a plain function without an object. init() empties it for
// each test.
QList<EventRecord> recorded;

// Copies out what the tests compare, since the event need not live longer than this call. It
// passes nothing on, so while it is installed the list is where events end.
void recordingHandler(QAccessibleEvent *event)
{
    EventRecord record{event->type(), event->object(), -1, QString()};
    // The type is checked before each cast: an insertion carries a position and a text, a caret
    // move a position alone.
    if (event->type() == QAccessible::TextInserted) {
        const auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        record.position = insert->changePosition();
        record.text = insert->textInserted();
    } else if (event->type() == QAccessible::TextCaretMoved) {
        record.position = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
    }
    recorded << record;
}

} // namespace

// Each test gets a fresh history from init(): "See ", the link at 4 to 12, " and vote", the
// control at 22, "now" at 23, an image at 26 and a full stop. Positions written as numbers in the
// tests count on this layout. Two kinds of offset are in play: document positions, where the
// control is one character, and offsets in the read text, where it takes the length of its
// description. So "now" is at 23 in the document and at 46 in the read text.
class tst_KivAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void historyReadsAsItShows();
    void linksAreChildrenWithTheirTarget();
    void linkActionOpensLikeAClick();
    void offsetsMapToTheDocument();
    void thumbnailsReadAsTheirFileName();
    void accessibleNames_data();
    void accessibleNames();
    void appendedMessageIsAnnouncedAsInsertion();
    void linkDescriptionWarnsAsTheTooltip_data();
    void linkDescriptionWarnsAsTheTooltip();
    void hostedWidgetNamedByItsControl_data();
    void hostedWidgetNamedByItsControl();

private:
    // For the current view; the tests that build their own widgets query those themselves.
    QAccessibleInterface *historyInterface() const;

    // Made in init() and deleted in cleanup(), so no view or control passes from one test to the
    // next.
    KivRichTextBrowserView *view = nullptr;
    ButtonControl *control = nullptr;
    // Lives for the whole run and keeps what earlier tests opened, so a test that looks at it
    // empties it first.
    KivTest::UrlRecorder recorder;
};

void tst_KivAccessibility::initTestCase()
{
    // Before the first view: the library hands its events on to this handler.
    QAccessible::installUpdateHandler(&recordingHandler);
    // A link opened by a test lands in the recorder instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "handle");
}

void tst_KivAccessibility::init()
{
    // Drops what the last test left, before the new view reports anything.
    recorded.clear();
    view = new KivRichTextBrowserView;
    view->resize(500, 300);
    view->show();
    // Several tests compare places on the screen, which hold once the window is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // The button says "Vote" but describes itself as a poll, so a test can tell which of the two a
    // reader gets.
    control = describedControl(QStringLiteral("Poll: Pizza 3, Sushi 2"));
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("See "));
    QString href = QStringLiteral("https://example.org/notes");
    QString text = QStringLiteral("the notes");
    view->insertHyperLink(&cursor, href, text);
    // The cursor still carries the link's format after the insertion; without a plain one " and
    // vote" would become part of the link.
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(QStringLiteral(" and vote"));
    view->insertOleControl(&cursor, control);
    // The same after the control, so that "now" does not take over the format of the object.
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(QStringLiteral("now"));
    // A plain image in the history shows nothing, and reads as nothing.
    cursor.insertImage(QStringLiteral("ignored.png"));
    cursor.insertText(QStringLiteral("."));
}

// The view goes first, because it hosts the control; the other way round it would hold a deleted
// one for a moment.
void tst_KivAccessibility::cleanup()
{
    delete view;
    view = nullptr;
    delete control;
    control = nullptr;
}

QAccessibleInterface *tst_KivAccessibility::historyInterface() const
{
    // Qt keeps one interface for an object and owns it, so repeated calls give the same pointer
    // and no test may delete it.
    return QAccessible::queryAccessibleInterface(view);
}

// The control reads as its description with a space on each side, and the image adds nothing: 22
// characters, a space, 22 for the poll, a space and "now." make 50, where the document has 28.
void tst_KivAccessibility::historyReadsAsItShows()
{
    QAccessibleInterface *iface = historyInterface();
    QVERIFY(iface);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    const QString expected = QStringLiteral("See the notes and vote Poll: Pizza 3, Sushi 2 now.");
    QCOMPARE(text->text(0, text->characterCount()), expected);
    // The count is in characters of the read text, not of the document; a reader that asks for 0
    // to characterCount() would otherwise miss the end.
    QCOMPARE(text->characterCount(), expected.size());
    QVERIFY(!text->text(0, text->characterCount()).contains(QChar::ObjectReplacementCharacter));
    QCOMPARE(iface->text(QAccessible::Value), expected);
    // A reader that walks by words gets the control's words too.
    int start = 0;
    int end = 0;
    // Asks at an offset inside the description, where the document has no words at all, so the
    // boundaries must be found in the read text.
    QCOMPARE(text->textAtOffset(expected.indexOf(QLatin1String("Sushi")), QAccessible::WordBoundary, &start, &end),
             QStringLiteral("Sushi"));
    // The control's text follows what the control says now.
    control->description = QStringLiteral("Poll closed");
    // Nothing told the view of the change, so the description is fetched anew at each reading. The
    // -1 stands for the end of the text.
    QCOMPARE(text->text(0, -1), QStringLiteral("See the notes and vote Poll closed now."));

    // Read-only shows in the state and in the missing edit interface, while the role stays that of
    // a text with content to read.
    QVERIFY(iface->state().readOnly);
    QVERIFY(!iface->editableTextInterface());
    QCOMPARE(iface->role(), QAccessible::EditableText);
}

void tst_KivAccessibility::linksAreChildrenWithTheirTarget()
{
    QAccessibleInterface *iface = historyInterface();
    QAccessibleInterface *link = nullptr;
    // Searches by role, because the children need not all be links.
    for (int i = 0; i < iface->childCount(); ++i) {
        if (iface->child(i)->role() == QAccessible::Link)
            link = iface->child(i);
    }
    QVERIFY(link);
    QCOMPARE(link->text(QAccessible::Name), QStringLiteral("the notes"));
    QCOMPARE(link->text(QAccessible::Description), QStringLiteral("https://example.org/notes"));
    QCOMPARE(link->parent(), iface);
    // The link comes last among the children, which other tests use to find it without a search.
    QCOMPARE(iface->indexOfChild(link), iface->childCount() - 1);
    QVERIFY(link->state().focusable);
    QVERIFY(link->state().linked);
    // Where the link stands on the screen.
    QTextCursor at(view->document());
    // Position 5 is inside "the notes", one character after its start at 4.
    at.setPosition(5);
    const QPoint inside = view->viewport()->mapToGlobal(view->cursorRect(at).center());
    QVERIFY(link->rect().contains(inside));
    // The same object for as long as the link is there, also as the text grows.
    QTextCursor end(view->document());
    // Appended through a second cursor, behind the link, so the link's own place does not change.
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" more"));
    // Compares the pointers: a new object after each edit would make a screen reader lose its
    // place.
    QCOMPARE(iface->child(iface->childCount() - 1), link);

    // Focused from the keyboard, the link is the view's focus child.
    QVERIFY(!link->state().focused);
    // The view takes the focus first, as the link is to report itself focused within it.
    view->setFocus();
    // Takes a document position; any one inside the link would do.
    QVERIFY(KivLinkNavigator::of(view)->focusLinkAt(5));
    QVERIFY(link->state().focused);
    QCOMPARE(iface->focusChild(), link);
}

// Works without a mouse event: the press action has to give the same signal and the same opened
// address as a click.
void tst_KivAccessibility::linkActionOpensLikeAClick()
{
    QAccessibleInterface *iface = historyInterface();
    QAccessibleInterface *link = iface->child(iface->childCount() - 1);
    QAccessibleActionInterface *actions = link->actionInterface();
    QVERIFY(actions);
    // The order counts too, as whole lists are compared: press first, then focus.
    QCOMPARE(actions->actionNames(),
             QStringList({QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()}));
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);
    // The recorder is shared by all tests, so older addresses are dropped before the action.
    recorder.opened.clear();
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The signal must have come by the time doAction() returns; the opening below is given time,
    // as it may need the event loop.
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("https://example.org/notes"));
    QTRY_COMPARE(recorder.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/notes"))}));
}

// Goes both ways between the two kinds of offset, with the caret, a selection and places on the
// screen.
void tst_KivAccessibility::offsetsMapToTheDocument()
{
    QAccessibleTextInterface *text = historyInterface()->textInterface();
    const QString all = text->text(0, -1);
    const int now = all.indexOf(QLatin1String("now"));
    // The caret at "now" (document position 23, after the control) is at its
    // offset in the read text; setting it there puts the caret back.
    QTextCursor cursor = view->textCursor();
    // After the control the offsets part: the one character at 22 reads as 24, two spaces and 22
    // letters, so 23 becomes 46.
    cursor.setPosition(23);
    view->setTextCursor(cursor);
    QCOMPARE(text->cursorPosition(), now);
    // Before the control both offsets are the same, so "notes" is at 8 in either.
    text->setCursorPosition(all.indexOf(QLatin1String("notes")));
    QCOMPARE(view->textCursor().position(), 8);
    // Anywhere inside the control's text is the control.
    text->setCursorPosition(all.indexOf(QLatin1String("Sushi")));
    // "Sushi" is at 38 in the read text, but the whole range from 22 to 45 belongs to the
    // character at 22.
    QCOMPARE(view->textCursor().position(), 22);

    // A selection across the control covers all of its text.
    text->setSelection(0, all.indexOf(QLatin1String("vote")), all.indexOf(QLatin1String("Pizza")));
    QCOMPARE(view->textCursor().selectionStart(), 18);
    QCOMPARE(view->textCursor().selectionEnd(), 23);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    // Read back, the selection is wider than the one that was set: 18 to 46 instead of 18 to 29,
    // with the space behind the description.
    QCOMPARE(text->text(start, end), QStringLiteral("vote Poll: Pizza 3, Sushi 2 "));

    // Rectangles and points are those of the characters on the screen.
    const QRect n = text->characterRect(now);
    QTextCursor at(view->document());
    at.setPosition(23);
    // The rectangle is in screen coordinates, so the view's own cursor rectangle is mapped before
    // they are compared.
    QCOMPARE(n.topLeft(), view->viewport()->mapToGlobal(view->cursorRect(at).topLeft()));
    // Wider than a thin caret: the rectangle is that of the letter, not of the cursor in front of
    // it.
    QVERIFY(n.width() > 2);
    // Aims at the left half of the letter. In the right half the nearest cursor position would be
    // the one behind it, and the result could be the next offset.
    QCOMPARE(text->offsetAtPoint(n.center() - QPoint(n.width() / 4, 0)), now);
}

// Uses a compose view of its own, since it needs thumbnails and editing, and leaves the history
// from init() alone.
void tst_KivAccessibility::thumbnailsReadAsTheirFileName()
{
    QTemporaryDir dir;
    const QString path = KivTest::makeImage(dir, QStringLiteral("beach.jpg"), QSize(200, 100), Qt::blue, "JPEG");
    KivRichTextEditView edit;
    edit.setPlainText(QStringLiteral("Look"));
    edit.moveCursor(QTextCursor::End);
    // A copy, as the path itself is const.
    QString name = path;
    QVERIFY(edit.insertImageThumb(name));
    edit.textCursor().insertText(QStringLiteral("!"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&edit);
    // The file name is read without its folder, set apart by a space on each side like a control's
    // description.
    QCOMPARE(iface->textInterface()->text(0, -1), QStringLiteral("Look picture: beach.jpg !"));
    // The compose view is editable through its interface, in the same offsets.
    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    QVERIFY(editable);
    // The read text has 25 characters and the document 6, so the offset 25 must be mapped to the
    // end of the document before the text goes in.
    editable->insertText(iface->textInterface()->characterCount(), QStringLiteral(" Nice"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("Look\uFFFC! Nice"));
    // The first four characters are "Look" in both countings; the picture behind them must stay.
    editable->deleteText(0, 4);
    QCOMPARE(edit.toPlainText(), QStringLiteral("\uFFFC! Nice"));
}

void tst_KivAccessibility::accessibleNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("defaultName");
    QTest::newRow("history") << QStringLiteral("browser") << QStringLiteral("Message history");
    QTest::newRow("compose view") << QStringLiteral("edit") << QStringLiteral("Message");
    QTest::newRow("rich text") << QStringLiteral("base") << QStringLiteral("Rich text");
}

// Each kind of view has a default name, used until the program gives one.
void tst_KivAccessibility::accessibleNames()
{
    QFETCH(QString, kind);
    QFETCH(QString, defaultName);
    std::unique_ptr<QWidget> widget;
    if (kind == QLatin1String("browser"))
        widget.reset(new KivRichTextBrowserView);
    else if (kind == QLatin1String("edit"))
        widget.reset(new KivRichTextEditView);
    else
        widget.reset(new KivRichTextBase);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget.get());
    QCOMPARE(iface->text(QAccessible::Name), defaultName);
    // Set after the interface was fetched, so the name must be looked up at each call and not kept
    // from the first.
    widget->setAccessibleName(QStringLiteral("Chat with Ann"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Chat with Ann"));
}

// A message is built in several steps, here a text and a control, yet has to be told as one
// insertion once it is complete.
void tst_KivAccessibility::appendedMessageIsAnnouncedAsInsertion()
{
    // As when a screen reader listens: the text edit reports its changes.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    // Widgets send text events when accessibility is active, which without a screen reader must be
    // switched on by hand.
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
    auto *poll = describedControl(QStringLiteral("Poll: Tacos 1"));
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    // Taken before the message goes in: 50, the offset at which the insertion has to be reported.
    const int accessibleEnd = historyInterface()->textInterface()->characterCount();
    // Drops the events of init() and of the activation, so that what is counted belongs to the
    // message.
    recorded.clear();
    cursor.insertText(QStringLiteral("\nBen: "));
    view->insertOleControl(&cursor, poll);
    // A widget that is not ours, to see that its events reach the handler as well.
    QLineEdit other;
    other.insert(QStringLiteral("x"));
    // The message is told once it is complete, when the event loop runs again.
    auto insertions = [this] {
        int count = 0;
        for (const EventRecord &record : qAsConst(recorded))
            count += record.object == view && record.type == QAccessible::TextInserted;
        return count;
    };
    // Nothing yet: told at once, the text would be announced without the control that follows it.
    QCOMPARE(insertions(), 0);
    QTRY_COMPARE(insertions(), 1);
    // Switched off before the results are checked, so that a failed comparison does not leave it
    // on for the next test.
    platform->setActive(false);

    // Told in the offsets and the words of the read text, never as U+FFFC: one
    // insertion for the message, then where the caret went.
    QStringList inserted;
    int firstPosition = -1;
    int caret = -1;
    bool otherSeen = false;
    for (const EventRecord &record : qAsConst(recorded)) {
        QVERIFY(!record.text.contains(QChar::ObjectReplacementCharacter));
        if (record.object == &other)
            otherSeen = true;
        if (record.object != view)
            continue;
        if (record.type == QAccessible::TextInserted) {
            // Keeps the position of the first insertion; any later ones would show in the list of
            // texts.
            if (firstPosition < 0)
                firstPosition = record.position;
            inserted << record.text;
        } else if (record.type == QAccessible::TextCaretMoved) {
            caret = record.position;
        }
    }
    QCOMPARE(firstPosition, accessibleEnd);
    // The control gets no second space here, as "Ben: " already ends with one, and none behind it,
    // as nothing follows.
    QCOMPARE(inserted, QStringList(QStringLiteral("\nBen: Poll: Tacos 1")));
    QCOMPARE(historyInterface()->textInterface()->text(accessibleEnd, -1), QStringLiteral("\nBen: Poll: Tacos 1"));
    // The caret is reported behind the message, in the read text's offsets: 50 + 19 = 69.
    QCOMPARE(caret, historyInterface()->textInterface()->characterCount());
    // Other widgets' events pass as they are.
    QVERIFY(otherSeen);
    // Takes the poll out of the view before it is deleted; cleanup() knows just the control made
    // in init().
    view->clear();
    delete poll;
}

void tst_KivAccessibility::linkDescriptionWarnsAsTheTooltip_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("targetsShown");
    // A piece of the warning, empty when there is none.
    QTest::addColumn<QString>("warning");

    // The warning needs two things: a text that looks like an address of another host, and link
    // targets being shown. The rows below take away one or the other.
    QTest::newRow("text of another host, targets shown")
        << QStringLiteral("https://evil.example.net/") << QStringLiteral("bank.example.com") << true
        << QStringLiteral("address at bank.example.com, but the link goes to evil.example.net");
    QTest::newRow("text of the same host, targets shown")
        << QStringLiteral("https://bank.example.com/login") << QStringLiteral("bank.example.com") << true << QString();
    // Here the text is no other host but hides a character that turns the reading direction. The
    // warning spells it as percent-encoded UTF-8, so that it can be seen.
    QTest::newRow("a hidden character in the text, targets shown")
        << QStringLiteral("https://example.org/report.exe") << QStringLiteral("report\u202Efdp.exe") << true
        << QStringLiteral("report%E2%80%AEfdp.exe");
    QTest::newRow("text of another host, targets not shown")
        << QStringLiteral("https://evil.example.net/") << QStringLiteral("bank.example.com") << false << QString();
}

// Checks the description against the expected piece first, then against the tooltip itself, so
// that the two cannot drift apart.
void tst_KivAccessibility::linkDescriptionWarnsAsTheTooltip()
{
    QFETCH(QString, href);
    QFETCH(QString, text);
    QFETCH(bool, targetsShown);
    QFETCH(QString, warning);

    // Removes what init() inserted, so the new link is the sole one and the positions start at 0
    // again.
    view->clear();
    view->setShowLinkTargets(targetsShown);
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("Pay at "));
    QString linkHref = href;
    QString linkText = text;
    view->insertHyperLink(&cursor, linkHref, linkText);
    QAccessibleInterface *iface = historyInterface();
    QAccessibleInterface *link = iface->child(iface->childCount() - 1);
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    const QString description = link->text(QAccessible::Description);
    // The value is the bare target in each case, so a reader can get at it without the warning.
    QCOMPARE(link->text(QAccessible::Value), href);
    if (!targetsShown) {
        // With targets not shown there is no tooltip text to compare, so the row ends here.
        QCOMPARE(description, href);
        return;
    }
    if (!warning.isEmpty())
        QVERIFY2(description.contains(warning), qPrintable(description));
    else
        QCOMPARE(description, href);

    // Word for word what the tooltip over the link says.
    QTextCursor at(view->document());
    // "Pay at " takes 0 to 6 and the link starts at 7, so 9 is inside it.
    at.setPosition(9);
    const QPoint onLink = view->cursorRect(at).center();
    // Sent straight to the viewport, so the test need not move the mouse or wait for the tooltip's
    // delay.
    QHelpEvent help(QEvent::ToolTip, onLink, view->viewport()->mapToGlobal(onLink));
    QApplication::sendEvent(view->viewport(), &help);
    QVERIFY(QToolTip::isVisible());
    // The tooltip is rich text, so it is turned into plain text before the comparison.
    const QString tip = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    // Hidden once its text is read; left open, it would let the visibility check of the next row
    // pass without a new one.
    QToolTip::hideText();
    // Both are simplified, so line breaks and runs of spaces do not count, while the words and
    // their order do.
    QCOMPARE(description.simplified(), tip.simplified());
}

void tst_KivAccessibility::hostedWidgetNamedByItsControl_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a frame of labels is named by describe()")
        << QStringLiteral("frame") << QString() << QStringLiteral("Poll: Lunch? 3 votes");
    QTest::newRow("a frame with a name of its own keeps it")
        << QStringLiteral("frame") << QStringLiteral("Lunch poll") << QStringLiteral("Lunch poll");
    QTest::newRow("a button keeps its text") << QStringLiteral("button") << QString() << QStringLiteral("Vote");
}

// The order of precedence under test: a name set by the program, then what the widget says of
// itself, then the control's description.
void tst_KivAccessibility::hostedWidgetNamedByItsControl()
{
    QFETCH(QString, kind);
    QFETCH(QString, ownName);
    QFETCH(QString, expected);

    const QString description = QStringLiteral("Poll: Lunch? 3 votes");
    // One of the two is filled, by kind, and hosted points to it. They are freed on return, before
    // cleanup() deletes the view, which is why the view is cleared at the end.
    std::unique_ptr<KivTest::FrameControl> frame;
    std::unique_ptr<ButtonControl> button;
    KivOleControlInterface *hosted = nullptr;
    if (kind == QLatin1String("frame")) {
        frame.reset(new KivTest::FrameControl(description));
        hosted = frame.get();
    } else {
        button.reset(describedControl(description));
        hosted = button.get();
    }
    if (!ownName.isEmpty())
        hosted->widget()->setAccessibleName(ownName);
    // As when a screen reader listens.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    // A failed check returns from the function at once; the guard switches accessibility off on
    // that way too.
    const auto inactive = qScopeGuard([platform] { platform->setActive(false); });
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    view->insertOleControl(&cursor, hosted);
    QAccessibleInterface *widget = QAccessible::queryAccessibleInterface(hosted->widget());
    QVERIFY(widget);
    QCOMPARE(widget->text(QAccessible::Name), expected);

    // A name from describe() follows what the control says when it is read again.
    if (frame)
        frame->description = QStringLiteral("Poll: Lunch? 4 votes");
    // Called for its effect: reading the history makes the library ask the controls again and
    // renew the names it has given.
    historyInterface()->textInterface()->text(0, -1);
    // The new description is expected just for the frame without a name of its own; the named
    // frame and the button keep theirs.
    const QString now = frame && ownName.isEmpty() ? frame->description : expected;
    QCOMPARE(widget->text(QAccessible::Name), now);
    // What the library remembers of the name it gave is its own, not on the client's widget.
    QVERIFY(hosted->widget()->dynamicPropertyNames().isEmpty());
    // The client names it later: its name wins from then on.
    hosted->widget()->setAccessibleName(QStringLiteral("Team lunch"));
    // Read once more after the program set its name, since this is the step at which the library
    // could write over it.
    historyInterface()->textInterface()->text(0, -1);
    QCOMPARE(widget->text(QAccessible::Name), QStringLiteral("Team lunch"));
    view->clear();
}

QTEST_MAIN(tst_KivAccessibility)
#include "tst_kivaccessibility.moc"
