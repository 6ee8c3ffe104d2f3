// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "KivOleControlInterface.h"
#include "KivRichTextBrowserView.h"
#include "KivTestControls.h"
#include "KivTestSupport.h"
#include "views/KivContextMenuKeys.h"
#include "views/KivLinkNavigator.h"

namespace {

using KivTest::ButtonControl;

// Notes the address of a link click before the base class handles it, so a test can compare what
// reached the virtual hook with what the linkClicked signal carried. The base call has to stay, or
// the click would end here.
class TestBrowser : public KivRichTextBrowserView
{
    Q_OBJECT
public:
    using KivRichTextBrowserView::KivRichTextBrowserView;
    // Addresses in the order the hook saw them. Nothing clears the list, but init makes a new view
    // for each test, so it starts empty.
    QStringList clickHook;

protected:
    void linkClickEvent(QString url, bool alternate) override
    {
        clickHook << url;
        KivRichTextBrowserView::linkClickEvent(url, alternate);
    }
};

} // namespace

// Each test gets a new window with a line edit above and below the view, whose text reads "one
// first two button1 three second four button2 five third six", with three links and two hosted
// buttons in it. Tests send keys to whichever widget has the focus and compare the names focusName
// gives back, so a whole Tab walk becomes a list of words.
class tst_KivKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void tabWalksLinksAndControlsInTextOrder();
    void enterAndSpaceOpenLikeAClick_data();
    void enterAndSpaceOpenLikeAClick();
    void focusedLinkHasAFocusFrame();
    void tabScrollsTheLinkIntoView();
    void clickingClearsTheLinkFocus();
    void documentEditsKeepTheFocusedLink_data();
    void documentEditsKeepTheFocusedLink();
    void contextMenuFromTheKeyboard_data();
    void contextMenuFromTheKeyboard();

private:
    // Presses @p key where the keyboard focus is, and names where it is then.
    QString press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QString focusName() const;
    // Takes the last part of the address, such as "second", not the whole URL, because it is
    // compared with focusName.
    void focusLink(const QString &href);

    // Owns the two line edits and the view through its layout; deleting it deletes them.
    QWidget *window = nullptr;
    QLineEdit *before = nullptr;
    QLineEdit *after = nullptr;
    TestBrowser *view = nullptr;
    // The controls belong to this list, not to the window, so cleanup deletes them separately.
    QList<ButtonControl *> controls;
    // Stands in for the desktop while the tests run. It is a member so that it lives as long as
    // the handler registered for it.
    KivTest::UrlRecorder recorder;
};

void tst_KivKeyboard::initTestCase()
{
    // From here on https links end in the recorder's slot, called by name, and no browser starts
    // during the tests.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "handle");
}

void tst_KivKeyboard::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void tst_KivKeyboard::init()
{
    // The recorder is shared by all tests, so addresses from an earlier one must go first.
    recorder.opened.clear();
    window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    before = new QLineEdit;
    before->setObjectName(QStringLiteral("before"));
    view = new TestBrowser;
    after = new QLineEdit;
    after->setObjectName(QStringLiteral("after"));
    // The order of these calls is also the Tab order of the three widgets, as each joins the focus
    // chain when the layout gives it its parent.
    layout->addWidget(before);
    layout->addWidget(view);
    layout->addWidget(after);
    window->resize(500, 400);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Made after the window, as a client makes them for each new message: such
    // widgets join the end of the window's focus chain.
    QTextCursor cursor(view->document());
    auto addLink = [this, &cursor](const QString &href) {
        QString address = href;
        QString text = href.section(QLatin1Char('/'), -1);
        view->insertHyperLink(&cursor, address, text);
        cursor.setCharFormat(QTextCharFormat());
    };
    auto addControl = [this, &cursor](const QString &name) {
        controls << new ButtonControl(name);
        view->insertOleControl(&cursor, controls.last());
        cursor.setCharFormat(QTextCharFormat());
    };
    // "one " takes positions 0 to 3, so the link "first" starts at 4. Later tests count on these
    // positions when they place cursors or remove text.
    cursor.insertText(QStringLiteral("one "));
    addLink(QStringLiteral("https://example.org/first"));
    cursor.insertText(QStringLiteral(" two "));
    addControl(QStringLiteral("button1"));
    cursor.insertText(QStringLiteral(" three "));
    addLink(QStringLiteral("https://example.org/second"));
    cursor.insertText(QStringLiteral(" four "));
    addControl(QStringLiteral("button2"));
    cursor.insertText(QStringLiteral(" five "));
    addLink(QStringLiteral("https://example.org/third"));
    cursor.insertText(QStringLiteral(" six"));
    // Inserting at the view's own text cursor can push it along, so it is put back to the start
    // for every test.
    view->moveCursor(QTextCursor::Start);
    // A hidden button cannot take the focus, so the tests wait until the last one has been placed
    // and shown.
    QTRY_VERIFY(controls.last()->button->isVisible());
}

void tst_KivKeyboard::cleanup()
{
    // The window goes first, so the view is destroyed while the controls it hosts still exist.
    delete window;
    window = nullptr;
    qDeleteAll(controls);
    controls.clear();
}

QString tst_KivKeyboard::focusName() const
{
    QWidget *focus = QApplication::focusWidget();
    if (focus == view) {
        const QString target = KivLinkNavigator::of(view)->focusedLinkTarget();
        return target.isEmpty() ? QStringLiteral("view") : target.section(QLatin1Char('/'), -1);
    }
    return focus ? focus->objectName() : QStringLiteral("nothing");
}

QString tst_KivKeyboard::press(int key, Qt::KeyboardModifiers modifiers)
{
    // Some widget must have the focus here. The click is handled before the call returns, so the
    // name read next is the result of this key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    return focusName();
}

void tst_KivKeyboard::focusLink(const QString &href)
{
    before->setFocus();
    // "third" is five Tabs away from the first line edit; the limit of eight ends the loop if the
    // link is never reached.
    for (int i = 0; i < 8 && focusName() != href; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focusName(), href);
}

void tst_KivKeyboard::tabWalksLinksAndControlsInTextOrder()
{
    before->setFocus();
    // No widget has the application's focus until the window is active, and press needs one.
    QTRY_COMPARE(QApplication::focusWidget(), before);
    QStringList forward;
    // Three links, two buttons and the line edit below make six stops.
    for (int i = 0; i < 6; ++i)
        forward << press(Qt::Key_Tab);
    QCOMPARE(forward, QStringList({QStringLiteral("first"), QStringLiteral("button1"), QStringLiteral("second"),
                                   QStringLiteral("button2"), QStringLiteral("third"), QStringLiteral("after")}));

    // Starts where the forward walk ended, in the lower line edit, and must pass the same stops in
    // reverse.
    QStringList backward;
    for (int i = 0; i < 6; ++i)
        backward << press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(backward, QStringList({QStringLiteral("third"), QStringLiteral("button2"), QStringLiteral("second"),
                                    QStringLiteral("button1"), QStringLiteral("first"), QStringLiteral("before")}));

    // Backtab, as X11 sends Shift+Tab, walks the same way.
    after->setFocus();
    QCOMPARE(press(Qt::Key_Backtab, Qt::ShiftModifier), QStringLiteral("third"));
    // The text itself is still selectable by keyboard and mouse only.
    QCOMPARE(int(view->textInteractionFlags()), int(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

void tst_KivKeyboard::enterAndSpaceOpenLikeAClick_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void tst_KivKeyboard::enterAndSpaceOpenLikeAClick()
{
    QFETCH(int, key);
    focusLink(QStringLiteral("second"));
    // Made after the link has the focus, so only clicks caused by the key are counted.
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);
    press(key);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("https://example.org/second"));
    QCOMPARE(view->clickHook, QStringList(QStringLiteral("https://example.org/second")));
    // Through the real URL helper module, to the desktop's handler.
    QTRY_COMPARE(recorder.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/second"))}));
    // Opening the link must not move the focus away from it.
    QCOMPARE(focusName(), QStringLiteral("second"));

    // Without a focused link the key does what it did before: nothing.
    before->setFocus();
    // Focus given for a reason other than Tab selects no link, which the name "view" confirms.
    view->setFocus(Qt::OtherFocusReason);
    QCOMPARE(focusName(), QStringLiteral("view"));
    press(key);
    QCOMPARE(clicked.size(), 1);
}

void tst_KivKeyboard::focusedLinkHasAFocusFrame()
{
    // No caret: it would show where it stands in each picture.
    view->setCursorWidth(0);
    view->setFocus(Qt::OtherFocusReason);
    // Taken with the focus already in the view, so that drawing tied to the view's own focus is in
    // both pictures.
    const QImage plain = KivTest::grabViewport(view);
    focusLink(QStringLiteral("second"));
    QTRY_VERIFY(KivTest::grabViewport(view) != plain);
    const QImage framed = KivTest::grabViewport(view);

    // Grows to the box around every pixel that differs between the pictures.
    QRect changed;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) != framed.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    // The frame surrounds the link's text and nothing else changed.
    QTextCursor start(view->document());
    start.setPosition(KivLinkNavigator::of(view)->focusedLinkPosition());
    QTextCursor end = start;
    end.setPosition(start.position() + KivLinkNavigator::of(view)->focusedLinkLength());
    // The caret boxes at both ends of the link, joined, give the box of its text. This holds
    // because the link stands on one line.
    const QRect link = view->cursorRect(start).united(view->cursorRect(end));
    QVERIFY2(link.adjusted(-3, -3, 3, 3).contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(changed.x())
        .arg(changed.y()).arg(changed.width()).arg(changed.height())));
    // The lower bounds rule out a mere stroke on one side. For a link 40 pixels wide the changed
    // area must be at least 36 wide, while the check above allows 46.
    QVERIFY(changed.width() >= link.width() - 4);
    QVERIFY(changed.height() >= link.height() - 4);

    // Leaving the view takes the frame away.
    after->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(KivLinkNavigator::of(view)->focusedLinkPosition(), -1);
}

void tst_KivKeyboard::tabScrollsTheLinkIntoView()
{
    // Far below the first screen, and back at the top.
    QTextCursor start(view->document());
    // Goes in at position 0 and so pushes every link down by 300 lines.
    start.insertText(KivTest::manyLines(300));
    view->moveCursor(QTextCursor::Start);
    view->verticalScrollBar()->setValue(0);
    for (const QString &href : {QStringLiteral("first"), QStringLiteral("third")}) {
        focusLink(href);
        // The view started at 0, so a larger value means that Tab scrolled it.
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QVERIFY(view->viewport()->rect().contains(view->cursorRect()));
    }
}

void tst_KivKeyboard::clickingClearsTheLinkFocus()
{
    focusLink(QStringLiteral("first"));
    QTextCursor plainText(view->document());
    // Position 1 is inside "one ", outside any link.
    plainText.setPosition(1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->cursorRect(plainText).center());
    QCOMPARE(KivLinkNavigator::of(view)->focusedLinkPosition(), -1);
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);
    // The view still has the focus after the click, but no link does, so Return has nothing to
    // open.
    press(Qt::Key_Return);
    QCOMPARE(clicked.size(), 0);
}

void tst_KivKeyboard::documentEditsKeepTheFocusedLink_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("kept");
    QTest::newRow("text inserted at the start") << QStringLiteral("insertStart") << true;
    QTest::newRow("text removed before the link") << QStringLiteral("removeBefore") << true;
    QTest::newRow("a message appended") << QStringLiteral("append") << true;
    QTest::newRow("a message put before the others") << QStringLiteral("prepend") << true;
    QTest::newRow("the link's own text removed") << QStringLiteral("removeLink") << false;
}

void tst_KivKeyboard::documentEditsKeepTheFocusedLink()
{
    QFETCH(QString, edit);
    QFETCH(bool, kept);
    focusLink(QStringLiteral("second"));
    const KivLinkNavigator *navigator = KivLinkNavigator::of(view);
    const int position = navigator->focusedLinkPosition();
    const int length = navigator->focusedLinkLength();
    // The removal below takes the first four characters, which must lie wholly before the link.
    QVERIFY(position > 4);
    // How far the edit moves the link: 6 for "older ", -4 for the removed "one ", 0 for text added
    // after it.
    int shift = 0;
    if (edit == QLatin1String("insertStart")) {
        QTextCursor cursor(view->document());
        cursor.insertText(QStringLiteral("older "));
        shift = 6;
    } else if (edit == QLatin1String("removeBefore")) {
        QTextCursor cursor(view->document());
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        shift = -4;
    } else if (edit == QLatin1String("append") || edit == QLatin1String("prepend")) {
        // The append API, as a windowed history uses it at either end.
        QTextCursor cursor = view->beginAppend();
        if (edit == QLatin1String("prepend")) {
            // Splitting the first paragraph adds one character, and the cursor then goes back into
            // the new empty paragraph. With "Ben: " (5) and "fourth" (6) the link moves by 12 in
            // all.
            cursor.setPosition(0);
            cursor.insertBlock();
            cursor.setPosition(0);
            shift = 1;
        } else {
            cursor.insertBlock();
        }
        cursor.insertText(QStringLiteral("Ben: "));
        view->appendHyperLink(&cursor, QStringLiteral("https://example.org/fourth"), QStringLiteral("fourth"));
        if (edit == QLatin1String("prepend"))
            shift += 5 + 6;
        view->endAppend(&cursor);
    } else {
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Once its text is gone the link loses the focus, but the view keeps it.
    if (!kept) {
        QCOMPARE(navigator->focusedLinkPosition(), -1);
        QCOMPARE(focusName(), QStringLiteral("view"));
        return;
    }
    QCOMPARE(navigator->focusedLinkPosition(), position + shift);
    QCOMPARE(navigator->focusedLinkLength(), length);
    QCOMPARE(focusName(), QStringLiteral("second"));
    QCOMPARE(view->textCursor().position(), position + shift);
    // The keyboard goes on from the link as it was.
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);
    press(Qt::Key_Return);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("https://example.org/second"));
    // "button2" follows "second" in the text, so the walk continues from the moved link and does
    // not start over.
    QCOMPARE(press(Qt::Key_Tab), QStringLiteral("button2"));
}

void tst_KivKeyboard::contextMenuFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onLink");

    QTest::newRow("Menu key at the text cursor") << int(Qt::Key_Menu) << int(Qt::NoModifier) << false;
    QTest::newRow("Shift+F10 at the text cursor") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Menu key at the focused link") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
}

void tst_KivKeyboard::contextMenuFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, onLink);

    if (onLink) {
        focusLink(QStringLiteral("third"));
    } else {
        view->setFocus(Qt::OtherFocusReason);
        QTextCursor cursor = view->textCursor();
        // Away from the start of the text, so a menu placed at the caret cannot be mistaken for
        // one placed in a corner.
        cursor.setPosition(8);
        view->setTextCursor(cursor);
    }
    QSignalSpy requested(view, &QWidget::customContextMenuRequested);
    const QRect caret = view->cursorRect();
    QPoint shownAt(-1, -1);
    // Set before the key is sent, because a menu can run its own event loop and hold up keyClick
    // until it is closed. The timer fires inside that loop, notes the position and closes the
    // menu.
    QTimer::singleShot(0, this, [&shownAt] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            shownAt = popup->pos();
            popup->close();
        }
    });
    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The right click's own way, at the text cursor rather than a corner.
    QCOMPARE(requested.size(), 1);
    const QPoint at = requested.at(0).at(0).toPoint();
    QCOMPARE(at, KivContextMenuKeys::menuPosition(view));
    QCOMPARE(at.x(), caret.left());
    // QRect::bottom is the last row inside the caret: with top 10 and height 16 it is 25, and the
    // menu starts at 26.
    QCOMPARE(at.y(), caret.bottom() + 1);
    QCOMPARE(shownAt, view->viewport()->mapToGlobal(at));

    // A keyboard context menu event, as X11 makes of the Menu key, goes there too.
    QTimer::singleShot(0, this, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    // The event carries the point (1, 1), so getting the caret's position again shows that the
    // event's own point is not used.
    QContextMenuEvent keyboardMenu(QContextMenuEvent::Keyboard, QPoint(1, 1), view->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(view, &keyboardMenu);
    QCOMPARE(requested.size(), 2);
    QCOMPARE(requested.at(1).at(0).toPoint(), at);
}

QTEST_MAIN(tst_KivKeyboard)
#include "tst_kivkeyboard.moc"
