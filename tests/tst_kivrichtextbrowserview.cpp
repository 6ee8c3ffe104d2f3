// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QScrollBar>

#include "KivRichTextBrowserView.h"
#include "KivTestControl.h"
#include "KivTestSupport.h"
#include "ObjBase.h"
#include "IUrlHelper.h"
#include "document/KivTextDocument.h"
#include "objects/KivOleControlFormat.h"
#include "objects/KivFragmentFormat.h"
#include "objects/KivLinkTextFormat.h"

namespace {

// Drives a read-only text view with links through synthetic mouse and key events and checks its
// signals, hook calls, cursor shapes, opened addresses and clipboard text. The subclass below
// records each hook call and then passes it on, so the normal handling still runs. init() gives
// each slot, and each data row, a new view, while one recorder receives opened URLs for the whole
// run. Link tests share one text, "before link after", and hit it by character position converted
// to viewport pixels. The slot that looks for the URL helper before any click has to stay ahead of
// every slot that clicks a link.
class TestBrowser : public KivRichTextBrowserView
{
    Q_OBJECT
public:
    using KivRichTextBrowserView::KivRichTextBrowserView;
    // What a subclass does to reach the helper's alternate operation.
    void clickAlternate(const QString &url) { linkClickEvent(url, true); }
    // Gives construction() the document under its KivTextDocument type, for isOleControlsOnly()
    // and imageHandler(). The view keeps ownership.
    KivTextDocument *ownDocument() const { return textDocument; }

    // One entry per hook call, in call order. An alternate call is stored with " alt" after the
    // address, so a plain and an alternate call on the same link compare as different strings.
    QStringList hovered;
    QStringList clickHook;

protected:
    void linkHoverEvent(QString url, bool alternate) override
    {
        // The + binds tighter than <<, so address and suffix form a single entry. For a plain call
        // the suffix is a null string and the entry equals the address.
        hovered << url + (alternate ? QStringLiteral(" alt") : QString());
        KivRichTextBrowserView::linkHoverEvent(url, alternate);
    }
    void linkClickEvent(QString url, bool alternate) override
    {
        clickHook << url + (alternate ? QStringLiteral(" alt") : QString());
        // The alternate click test reaches the clipboard through this call. Without it the hook
        // would only be recorded.
        KivRichTextBrowserView::linkClickEvent(url, alternate);
    }
};

// The registry holds weak pointers, so a key can outlast its object. The helper counts as live
// only when the key exists and the pointer has not expired. find() is used because operator[]
// would add an empty entry just by asking.
bool urlHelperIsLive()
{
    // Declared before the guard, so the mutex is released before this reference to its owner is
    // dropped.
    std::shared_ptr<Framework::ObjBase> registry = Framework::GetObjBase();
    std::lock_guard<std::mutex> guard(registry->lock);
    const auto it = registry->instances.find(KivUtils::UrlHelperComponentName);
    return it != registry->instances.end() && !it->second.expired();
}

} // namespace

class tst_KivRichTextBrowserView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Runs first: the URL helper is process-wide and requested at the first click.
    void helperIsRequestedAtFirstClickAndShared();

    void construction();
    void setReadOnlyKeepsInteractionFlags_data();
    void setReadOnlyKeepsInteractionFlags();
    void clickAtSamePixelOpensLink_data();
    void clickAtSamePixelOpensLink();
    void noClick_data();
    void noClick();
    void rightButtonKeepsPressPoint();
    void doubleClickEmitsOnBothReleases();
    void cursorShapeFollowsLinks();
    void linkFormatOfEitherAnchorNameForm_data();
    void linkFormatOfEitherAnchorNameForm();
    void linkHoveredReachesHook();
    void alternateClickCopiesAddress();
    void insertHyperLinkMovesViewCursor();
    void insertOleControl();
    void appendPathKeepsSelectionAndScroll();

private:
    // "before <link> after" with the link text at positions 7..10.
    void fillWithLink(const QString &href);
    QPoint pointAt(int position) const;
    void click(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton);

    // Owned by the fixture: set in init(), deleted and reset to null in cleanup(), so it is valid
    // only while a slot runs.
    TestBrowser *view = nullptr;
    // Shared by all slots, which is why init() clears its list. As a member it stays alive for as
    // long as the handlers registered in initTestCase() point to it.
    KivTest::UrlRecorder recorder;
    QString savedClipboard;
};

void tst_KivRichTextBrowserView::initTestCase()
{
    // The schemes that a click must not open are registered too. If the view did open one, the
    // recorder would catch it, so an empty list proves that nothing was opened. The list has to
    // match the one in cleanupTestCase().
    for (const char *scheme : {"http", "https", "mailto", "file", "smb", "javascript", "x-custom"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "handle");
    // The alternate click test overwrites the clipboard. Only its text form is kept and put back.
    savedClipboard = QGuiApplication::clipboard()->text();
}

void tst_KivRichTextBrowserView::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "mailto", "file", "smb", "javascript", "x-custom"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QGuiApplication::clipboard()->setText(savedClipboard);
}

void tst_KivRichTextBrowserView::init()
{
    recorder.opened.clear();
    view = new TestBrowser;
    // The fixed size leaves free space under a single line of text. Tests that need a point on no
    // character take one 10 pixels above the viewport's bottom edge.
    view->resize(400, 200);
    view->show();
    // Layout positions and mouse events need a shown window. If this check fails, Qt Test does not
    // run the slot.
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void tst_KivRichTextBrowserView::cleanup()
{
    delete view;
    view = nullptr;
}

void tst_KivRichTextBrowserView::fillWithLink(const QString &href)
{
    // The cursor starts at position 0 of an empty document. "before " is seven characters long, so
    // the tests use 8 or 9 for a point on the link and 2 for a point on plain text.
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("before "));
    // insertHyperLink() gets local, modifiable strings, so the caller's href stays as it was for
    // later comparisons.
    QString address = href;
    QString text = QStringLiteral("link");
    QVERIFY(view->insertHyperLink(&cursor, address, text));
    cursor.insertText(QStringLiteral(" after"));
}

QPoint tst_KivRichTextBrowserView::pointAt(int position) const
{
    // Computed from the view as it stands, so call this after the text is in place and again after
    // it changes.
    return KivTest::pointOnCharacter(view, position);
}

void tst_KivRichTextBrowserView::click(const QPoint &pos, Qt::MouseButton button)
{
    // Press and release share one pixel, which is what makes them a click on a link: noClick()
    // shows that a shift of one pixel is enough to lose it.
    QTest::mousePress(view->viewport(), button, Qt::NoModifier, pos);
    QTest::mouseRelease(view->viewport(), button, Qt::NoModifier, pos);
}

void tst_KivRichTextBrowserView::helperIsRequestedAtFirstClickAndShared()
{
    fillWithLink(QStringLiteral("https://example.org/first"));
    TestBrowser second;
    second.resize(400, 200);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    // By now two views exist and are shown, and one of them contains a link. None of that may
    // request the helper; only the click that follows does.
    QVERIFY(!urlHelperIsLive());

    click(pointAt(8));
    QTRY_COMPARE(recorder.opened.size(), 1);
    QVERIFY(urlHelperIsLive());
    std::shared_ptr<Framework::ObjBase> registry = Framework::GetObjBase();
    // The entry is known to exist here, so operator[] adds nothing. Holding the strong pointer
    // also keeps this address from being reused, so the comparison at the end really identifies
    // the same object.
    const std::shared_ptr<void> helper = registry->instances[KivUtils::UrlHelperComponentName].lock();

    QTextCursor cursor(second.document());
    QString address = QStringLiteral("https://example.org/second");
    QString text = QStringLiteral("second link");
    second.insertHyperLink(&cursor, address, text);
    QTextCursor start(second.document());
    const QRect caret = second.cursorRect(start);
    // The link is the whole text of the second view, so the caret at position 0 marks its left
    // edge and three pixels further right lies on the first letter. click() works on the fixture's
    // view only, hence the direct events.
    const QPoint onLink(caret.left() + 3, caret.center().y());
    QTest::mousePress(second.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    QTest::mouseRelease(second.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    QTRY_COMPARE(recorder.opened.size(), 2);
    QCOMPARE(recorder.opened.at(1), QUrl(QStringLiteral("https://example.org/second")));
    QCOMPARE(registry->instances[KivUtils::UrlHelperComponentName].lock(), helper);
}

void tst_KivRichTextBrowserView::construction()
{
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    // Neither editing nor Qt's own link flags are set. QTextEdit derives isReadOnly() from the
    // missing editable flag.
    QCOMPARE(int(view->textInteractionFlags()), int(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    KivTextDocument *doc = view->ownDocument();
    QVERIFY(doc->isOleControlsOnly());
    QCOMPARE(doc->imageHandler(), nullptr);
    QCOMPARE(view->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(view->metaObject()->className(), "TestBrowser");
    // These checks fail if the class lacks its own Q_OBJECT, since the static meta-object would
    // then be the inherited one and carry the parent's name.
    QCOMPARE(KivRichTextBrowserView::staticMetaObject.className(), "KivRichTextBrowserView");
    QCOMPARE(KivRichTextBrowserView::staticMetaObject.superClass(), &KivRichTextEditView::staticMetaObject);
    QVERIFY(view->qt_metacast("KivRichTextBrowserView"));
    QVERIFY(view->qt_metacast("KivRichTextEditView"));
}

void tst_KivRichTextBrowserView::setReadOnlyKeepsInteractionFlags_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("setReadOnly(true) again") << true;
    QTest::newRow("setReadOnly(false)") << false;
}

void tst_KivRichTextBrowserView::setReadOnlyKeepsInteractionFlags()
{
    QFETCH(bool, readOnly);
    // Plain QTextEdit::setReadOnly() replaces the flags: false makes the text editable, and true
    // leaves mouse selection without keyboard selection. Either would break the checks below, so
    // both rows require the flags to survive the call.
    const Qt::TextInteractionFlags flags = view->textInteractionFlags();
    view->setPlainText(QStringLiteral("history"));
    view->setReadOnly(readOnly);
    // A history view stays one: read-only follows from the flags.
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->textInteractionFlags(), flags);

    // Shift+Arrow still selects, and nothing can be typed.
    QTextCursor start(view->document());
    view->setTextCursor(start);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view->textCursor().selectedText(), QStringLiteral("hi"));
    // "hi" is still selected at this point, so in an editable view the key would replace it and
    // leave "xstory".
    QTest::keyClick(view, Qt::Key_X);
    QCOMPARE(view->toPlainText(), QStringLiteral("history"));
}

void tst_KivRichTextBrowserView::clickAtSamePixelOpensLink_data()
{
    QTest::addColumn<QString>("href");
    // Says only whether the address reaches the desktop. Each row, including the refused ones,
    // still expects one signal and one hook call.
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << QStringLiteral("https://example.org/p?q=1") << true;
    QTest::newRow("http") << QStringLiteral("http://example.org/") << true;
    QTest::newRow("mailto") << QStringLiteral("mailto:ann@example.org") << true;
    QTest::newRow("non-ASCII address as UTF-8") << QStringLiteral("https://example.org/caf\u00e9") << true;
    // A chat link never launches a local file or another protocol's handler.
    QTest::newRow("file link") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("smb link") << QStringLiteral("smb://host/share") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("custom scheme") << QStringLiteral("x-custom:run") << false;
    // Text with an empty address is still a link: the click is reported with an empty string and
    // opens nothing.
    QTest::newRow("empty address") << QString() << false;
}

void tst_KivRichTextBrowserView::clickAtSamePixelOpensLink()
{
    QFETCH(QString, href);
    QFETCH(bool, opened);
    fillWithLink(href);
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);

    click(pointAt(8));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), href);
    // The entry has no " alt" suffix, so this also shows that a left click is passed on as a plain
    // click.
    QCOMPARE(view->clickHook, QStringList(href));
    // The helper opens inside the click: nothing arrives later.
    if (opened) {
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.at(0), QUrl(href));
    } else {
        QVERIFY(recorder.opened.isEmpty());
    }
}

void tst_KivRichTextBrowserView::noClick_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("released one pixel away on the same link") << QStringLiteral("moved");
    QTest::newRow("click on plain text") << QStringLiteral("plain");
    QTest::newRow("click on no character") << QStringLiteral("empty");
    QTest::newRow("right click on the link") << QStringLiteral("right");
}

void tst_KivRichTextBrowserView::noClick()
{
    QFETCH(QString, what);
    fillWithLink(QStringLiteral("https://example.org"));
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);

    const QPoint onLink = pointAt(8);
    if (what == QLatin1String("moved")) {
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
        // The pointer stays on the same link, so the test separates "same pixel" from "same link":
        // only the former counts.
        QTest::mouseMove(view->viewport(), onLink + QPoint(1, 0));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLink + QPoint(1, 0));
    } else if (what == QLatin1String("plain")) {
        click(pointAt(2));
    } else if (what == QLatin1String("empty")) {
        click(QPoint(10, view->viewport()->height() - 10));
    } else {
        click(onLink, Qt::RightButton);
    }
    QCOMPARE(clicked.size(), 0);
    QVERIFY(view->clickHook.isEmpty());
}

void tst_KivRichTextBrowserView::rightButtonKeepsPressPoint()
{
    fillWithLink(QStringLiteral("https://example.org/kept"));
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);
    const QPoint onLink = pointAt(8);

    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    // The right button goes down and up elsewhere while the left one is held. If it replaced the
    // remembered press point, the left release would no longer match and the signal would be
    // missing.
    click(pointAt(2), Qt::RightButton);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("https://example.org/kept"));
}

void tst_KivRichTextBrowserView::doubleClickEmitsOnBothReleases()
{
    fillWithLink(QStringLiteral("https://example.org/twice"));
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);
    const QPoint onLink = pointAt(8);
    QWidget *viewport = view->viewport();
    const QPoint global = viewport->mapToGlobal(onLink);

    // What the window system delivers for a double click.
    QMouseEvent press(QEvent::MouseButtonPress, onLink, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, onLink, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent dblClick(QEvent::MouseButtonDblClick, onLink, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::sendEvent(viewport, &release);
    QApplication::sendEvent(viewport, &dblClick);
    QMouseEvent release2(QEvent::MouseButtonRelease, onLink, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release2);

    // One signal comes from press and release, the other from double click and release. No third
    // press is sent, so the double click has to serve as the start of the second click.
    QCOMPARE(clicked.size(), 2);
    // The double click itself went to the text edit, which selected the word.
    QCOMPARE(view->textCursor().selectedText(), QStringLiteral("link"));
}

void tst_KivRichTextBrowserView::cursorShapeFollowsLinks()
{
    fillWithLink(QStringLiteral("https://example.org"));
    QTest::mouseMove(view->viewport(), pointAt(8));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(view->viewport(), pointAt(2));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(view->viewport(), pointAt(9));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(view->viewport(), QPoint(10, view->viewport()->height() - 10));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);

    // An HTML anchor is no link text of ours.
    view->setHtml(QStringLiteral("<a href=\"https://example.org\">html anchor text</a>"));
    // setHtml() has replaced the text, and position 3 lies inside the anchor.
    QTest::mouseMove(view->viewport(), pointAt(3));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
}

void tst_KivRichTextBrowserView::linkFormatOfEitherAnchorNameForm_data()
{
    QTest::addColumn<bool>("nameList");
    QTest::newRow("single anchor name") << false;
    // The only form Qt 6 has, and the one Qt 5.15 does not deprecate.
    QTest::newRow("anchor names set with setAnchorNames") << true;
}

void tst_KivRichTextBrowserView::linkFormatOfEitherAnchorNameForm()
{
    QFETCH(bool, nameList);
    const QString href = QStringLiteral("https://example.org/names");
    // Built property by property instead of through insertHyperLink(), so that each row can choose
    // how the anchor name is stored.
    QTextCharFormat format;
    format.setProperty(QTextFormat::IsAnchor, true);
    // Both branches write the same AnchorName property, once as a string list and once as a single
    // string. The view has to recognise either type.
    if (nameList)
        format.setAnchorNames(QStringList(QStringLiteral("KivLinkText")));
    else
        format.setProperty(QTextFormat::AnchorName, QStringLiteral("KivLinkText"));
    format.setObjectType(QTextFormat::UserObject + 3);
    format.setAnchorHref(href);
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("before "));
    cursor.insertText(QStringLiteral("link"), format);
    // The explicit empty format ends the link. Without it the text would take over the format in
    // front of the cursor and become part of the link.
    cursor.insertText(QStringLiteral(" after"), QTextCharFormat());
    QSignalSpy clicked(view, &KivRichTextBrowserView::linkClicked);

    // From off the link, so that the pointer really moves onto it.
    QTest::mouseMove(view->viewport(), pointAt(2));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(view->viewport(), pointAt(8));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    click(pointAt(8));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), href);
    QTRY_COMPARE(recorder.opened.size(), 1);
    QCOMPARE(recorder.opened.at(0), QUrl(href));
}

void tst_KivRichTextBrowserView::linkHoveredReachesHook()
{
    // The signal is emitted by hand, so this covers the path from signal to hook without any mouse
    // movement.
    Q_EMIT view->linkHovered(QStringLiteral("https://example.org/hover"));
    QCOMPARE(view->hovered, QStringList(QStringLiteral("https://example.org/hover")));
    QVERIFY(recorder.opened.isEmpty());
}

void tst_KivRichTextBrowserView::alternateClickCopiesAddress()
{
    // A known, different text makes sure that the address found afterwards was put there by the
    // click.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    view->clickAlternate(QStringLiteral("https://example.org/copied"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.org/copied"));
    QVERIFY(recorder.opened.isEmpty());
}

void tst_KivRichTextBrowserView::insertHyperLinkMovesViewCursor()
{
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("abc"));
    cursor.setPosition(1);
    QString href = QStringLiteral("https://example.org");
    QString text = QStringLiteral("LINK");
    QVERIFY(view->insertHyperLink(&cursor, href, text));
    QCOMPARE(view->toPlainText(), QStringLiteral("aLINKbc"));
    // The link starts at 1 and is four characters long, so the cursor belongs at 5. Merely pushed
    // along by the two insertions, the view's own cursor would stand at 7.
    QCOMPARE(view->textCursor().position(), 5);
}

void tst_KivRichTextBrowserView::insertOleControl()
{
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("abc"));
    cursor.setPosition(1);
    view->setTextCursor(cursor);
    const QString before = view->toHtml();

    // A null control is refused without a trace: text, formats and the view's cursor stay as they
    // were.
    QVERIFY(!view->insertOleControl(&cursor, nullptr));
    QCOMPARE(view->toHtml(), before);
    QCOMPARE(view->textCursor().position(), 1);

    KivTestControl control(QSize(60, 20));
    cursor.setPosition(3);
    QVERIFY(view->insertOleControl(&cursor, &control));
    // The control takes one character, so inserting it at 3 moves the view's cursor to 4.
    QCOMPARE(view->textCursor().position(), 4);
    QCOMPARE(view->toPlainText(), QStringLiteral("abc") + QChar(QChar::ObjectReplacementCharacter));
    QTRY_VERIFY(control.widget()->isVisible());
    QCOMPARE(control.widget()->parentWidget(), view->viewport());
    // The control is local and is destroyed before cleanup() deletes the view. Clearing removes it
    // from the document first.
    view->clear();
}

void tst_KivRichTextBrowserView::appendPathKeepsSelectionAndScroll()
{
    view->setPlainText(KivTest::manyLines(60));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    QTextCursor selection(view->document());
    selection.setPosition(10);
    selection.setPosition(14, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    // Read after setTextCursor(), which can itself scroll to bring the cursor into view.
    const int scroll = view->verticalScrollBar()->value();
    QVERIFY(scroll > 0);
    // Asking for the size completes any layout still pending from setPlainText(), so the spy
    // counts only what the append causes.
    view->document()->documentLayout()->documentSize();
    QSignalSpy laidOut(view->document()->documentLayout(), &QAbstractTextDocumentLayout::update);

    KivTestControl control(QSize(60, 20));
    // Everything up to endAppend() goes through this one cursor, which leaves the view's own
    // cursor and selection alone.
    QTextCursor cursor = view->beginAppend();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Ann: "));
    view->appendHyperLink(&cursor, QStringLiteral("https://example.org/"), QStringLiteral("site"));
    QVERIFY(!view->appendOleControl(&cursor, nullptr));
    QVERIFY(view->appendOleControl(&cursor, &control));
    cursor.insertText(QStringLiteral(" end"));
    // Nothing is laid out while the message is built, and once at its end.
    QCOMPARE(laidOut.count(), 0);
    view->endAppend(&cursor);
    QCOMPARE(laidOut.count(), 1);

    const QTextBlock last = view->document()->lastBlock();
    QCOMPARE(last.text(), QStringLiteral("Ann: site") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral(" end"));
    // "Ann: " is five characters, so the link starts at offset 5. "site" is four more, which puts
    // the control at offset 9.
    const int link = last.position() + 5;
    QCOMPARE(KivLinkTextFormat(KivFragmentFormat::at(view->document(), link)).anchorHref(), QStringLiteral("https://example.org/"));
    QCOMPARE(KivOleControlFormat(KivFragmentFormat::at(view->document(), link + 4)).control(),
             static_cast<KivOleControlInterface *>(&control));
    // The user's selection and scroll position stay.
    QCOMPARE(view->textCursor().anchor(), 10);
    QCOMPARE(view->textCursor().position(), 14);
    // Lets queued layout or scroll work run first, so a late jump would be noticed.
    QCoreApplication::processEvents();
    QCOMPARE(view->verticalScrollBar()->value(), scroll);
    // The control sits in the last line, outside the visible part, and its widget has to appear
    // once that line is scrolled into view.
    view->setVerticalScrollInBottom();
    QTRY_VERIFY(control.widget()->isVisible());
    view->clear();
}

// The moc include that follows is needed because classes with Q_OBJECT are defined in this source
// file.
QTEST_MAIN(tst_KivRichTextBrowserView)
#include "tst_kivrichtextbrowserview.moc"
