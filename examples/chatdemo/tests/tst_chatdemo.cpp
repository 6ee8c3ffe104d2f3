// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolTip>

#include <memory>

#include "ChatComposeView.h"
#include "ChatDatabaseWindow.h"
#include "ChatHistoryDatabase.h"
#include "ChatHistoryModel.h"
#include "ChatHistoryView.h"
#include "ChatMessage.h"
#include "ChatWindow.h"
#include "DemoColors.h"
#include "DemoConversation.h"
#include "DemoPictures.h"
#include "FileTransferControl.h"
#include "ImageCardControl.h"
#include "KivTestSupport.h"
#include "PictureViewer.h"
#include "PollControl.h"

#include <KivMessageHistoryView.h>
#include <KivRichTextBrowserView.h>

namespace {

using KivTest::ClipboardKeeper;

// The document range of the link text pointing at href, or (-1, 0).
QPair<int, int> linkRange(QTextDocument *doc, const QString &href)
{
    // Walks the blocks and their fragments in document order and stops at the first match. A
    // fragment is a run of one character format, so a link whose text changes format halfway spans
    // several fragments, and the returned length covers just the first of them.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The target is compared as a whole string, so callers pass it exactly as stored, for
            // example with "mailto:" in front of a mail address although the visible text lacks
            // it.
            if (format.isAnchor() && format.anchorHref() == href)
                return qMakePair(it.fragment().position(), it.fragment().length());
        }
    }
    // Position 0 is a valid place for a link, so a miss is told by -1 and callers test first >= 0.
    return qMakePair(-1, 0);
}

// Finds a picture by the name in its image format, which has to equal the full path given here,
// and returns the first such position or -1. A picture takes up one character in the document, so
// no length is needed.
int imagePosition(QTextDocument *doc, const QString &path)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && format.toImageFormat().name() == path)
                return it.fragment().position();
        }
    }
    return -1;
}

// Scrolls position into view and returns the viewport point on the character.
QPoint pointOnCharacter(QTextEdit *edit, int position, int dx)
{
    // Works through the widget's own cursor, so a selection in the edit is lost and its scroll
    // position may change.
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    // The rectangle is taken after scrolling because it is in viewport coordinates; taken earlier,
    // it would point at where the character used to be. The caret sits on the left edge of the
    // character, and dx moves the point off that edge and onto the character itself.
    const QRect rect = edit->cursorRect(cursor);
    return QPoint(rect.left() + dx, rect.center().y());
}

// Searches the children recursively and counts viewers that still exist, shown or not, so a viewer
// that is closed but not yet deleted is still in the list.
QList<PictureViewer *> viewers(QWidget *window)
{
    return window->findChildren<PictureViewer *>();
}

// One connected patch of marked pixels. Comparing pixels with the area of box tells a solid patch
// from a thin or ragged one.
struct Region
{
    // Bounding box in the coordinates of the whole image, not of the searched area.
    QRect box;
    int pixels;
};

// Connected regions of strongly coloured pixels: pictures, not text or chrome.
QList<Region> colourfulRegions(const QImage &image, const QRect &area)
{
    // Clipped to the image, so pixel() is never asked for a point outside it. The mask below is
    // indexed from the corner of r, which is why r.left() and r.top() are added back for image
    // coordinates.
    const QRect r = area.intersected(image.rect());
    // One byte per pixel, row by row: 0 is not colourful, 1 is colourful and not yet visited, 2 is
    // already taken into a region.
    QVector<quint8> mask(r.width() * r.height(), 0);
    for (int y = 0; y < r.height(); ++y) {
        for (int x = 0; x < r.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(r.left() + x, r.top() + y));
            // Both values run from 0 to 255. Greys have saturation 0 and drop out, and very dark
            // pixels drop out by value. A red of (200, 30, 60) has saturation of about 216 and
            // value 200, so it counts.
            mask[y * r.width() + x] = (c.hsvSaturation() > 70 && c.value() > 50) ? 1 : 0;
        }
    }
    QList<Region> regions;
    // An explicit stack instead of recursion, since one picture may hold so many connected pixels
    // that recursing once for each would exhaust the call stack.
    QVector<int> stack;
    for (int start = 0; start < mask.size(); ++start) {
        if (mask.at(start) != 1)
            continue;
        // A pixel is marked when it is put on the stack, not when it is taken off. Otherwise
        // several neighbours could push the same pixel and it would be counted more than once.
        mask[start] = 2;
        stack = {start};
        QRect box;
        int pixels = 0;
        while (!stack.isEmpty()) {
            const int i = stack.takeLast();
            const int x = i % r.width();
            const int y = i / r.width();
            // Uniting with the initially null rectangle gives the other one, so the first pixel
            // sets the box and later ones widen it.
            box |= QRect(x + r.left(), y + r.top(), 1, 1);
            ++pixels;
            // Left, right, up and down, with -1 for a neighbour beyond the edge. The tests on x
            // matter because indices run on across rows: with a width of 10, indices 9 and 10 are
            // adjacent numbers but lie at opposite ends of two rows.
            const int neighbours[] = {x > 0 ? i - 1 : -1, x + 1 < r.width() ? i + 1 : -1,
                                      y > 0 ? i - r.width() : -1, y + 1 < r.height() ? i + r.width() : -1};
            for (int n : neighbours) {
                if (n >= 0 && mask.at(n) == 1) {
                    mask[n] = 2;
                    stack.append(n);
                }
            }
        }
        regions.append(Region{box, pixels});
    }
    return regions;
}

} // namespace

// Qt Test calls the private slots by name: initTestCase() once at the start, then init() and
// cleanup() around each test function, and around each row where a matching _data() function
// supplies rows. Each row therefore starts with a new window and a freshly seeded history, and no
// test may count on what an earlier one left behind.
class tst_ChatDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void sendMovesMessageIntoHistory_data();
    void sendMovesMessageIntoHistory();
    void emptyMessageIsNotSent();
    void historyFollowsBottomOnlyWhenAtBottom_data();
    void historyFollowsBottomOnlyWhenAtBottom();
    void insertPicture_data();
    void insertPicture();
    void pastedPictureTravelsToHistory();
    void thumbnailDoubleClickOpensViewer();
    void imageCardDoubleClickOpensViewer();
    void imageCardsUseTheScreensPixels();
    void linkClickGoesThroughUrlHelper_data();
    void linkClickGoesThroughUrlHelper();
    void linkTargetShowsInStatusBar();
    void fileTransferAdvancesAndEnds_data();
    void fileTransferAdvancesAndEnds();
    void pollCountsFollowClicks();
    void copyHistoryAsTextDescribesControls();
    void clearHistoryReleasesControls();
    void messageTakesTheDirectionOfItsText_data();
    void messageTakesTheDirectionOfItsText();
    void tabMovesOnCtrlTabTypesATab();
    void demoColoursAreReadable_data();
    void demoColoursAreReadable();

    void screenshot_data();
    void screenshot();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();
    void databaseHistoryScreenshot_data();
    void databaseHistoryScreenshot();
    void databaseWindowSendsIntoTheDatabase();

private:
    // Replaces the history with the given number of demo messages; it doesn't add to what is
    // there.
    void seed(int messages);
    QString statusText() const { return window->statusBar()->currentMessage(); }

    // Made once and shared by all tests, which compare the paths it hands out with those the
    // widgets report.
    std::unique_ptr<DemoPictures> pictures;
    // Lives as long as the test object, and so longer than the windows that show pictures pasted
    // into it.
    QTemporaryDir pastedDir;
    // Owned by the test: created in init(), deleted in cleanup() and null in between.
    ChatWindow *window = nullptr;
    // Receives what the URL helper hands to the desktop, instead of a browser.
    KivTest::UrlRecorder recorder;
};

// If a check fails here, Qt Test runs none of the test functions, so they can use the pictures and
// the folder without checking them again.
void tst_ChatDemo::initTestCase()
{
    pictures.reset(new DemoPictures);
    QVERIFY(pictures->isValid());
    // Pictures the widgets save for pastes stay in a folder of ours.
    QVERIFY(pastedDir.isValid());
    // The variable applies to the whole process and is inherited by the demo processes started
    // below, unless a test takes it out of their environment.
    qputenv("KIV_TEMP_DIR", QFile::encodeName(pastedDir.path()));
}

// The size and the messages are set before show(), so the first layout already has its final
// width. Scrolling comes last, once the window is exposed, because the scroll range depends on the
// laid-out viewport.
void tst_ChatDemo::init()
{
    window = new ChatWindow;
    window->resize(800, 640);
    seed(DemoConversation::DefaultMessageCount);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->historyView()->setVerticalScrollInBottom();
}

// Runs after a failed test too, so whatever a test may have left half done is undone here and not
// at the end of the test itself. Removing a handler that was never set does no harm.
void tst_ChatDemo::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The recorder outlives the window; entries left in it would be added to the count in the next
    // row.
    recorder.opened.clear();
    // A tool tip is a top-level widget of its own and could otherwise still be visible in the
    // check at the end.
    QToolTip::hideText();
    delete window;
    window = nullptr;
    // Viewers are windows of the chat window and go with it.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()
                || std::all_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                               [](QWidget *w) { return !w->isVisible(); }));
}

void tst_ChatDemo::seed(int messages)
{
    // init() has already filled the history, so without clearing, a test that asks for 600
    // messages would get them on top of the default ones.
    window->historyView()->clearHistory();
    DemoConversation(*pictures).seedHistory(window->historyView(), messages);
}

// The strings pick the branch in the test; whatever is not one of the two key names ends up at the
// button.
void tst_ChatDemo::sendMovesMessageIntoHistory_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+Return sends") << QStringLiteral("ctrl+return");
    QTest::newRow("Ctrl+Enter on the keypad sends") << QStringLiteral("ctrl+enter");
    QTest::newRow("the Send button sends") << QStringLiteral("button");
}

void tst_ChatDemo::sendMovesMessageIntoHistory()
{
    QFETCH(QString, how);
    ChatComposeView *compose = window->composeView();
    ChatHistoryView *history = window->historyView();
    // The seeded conversation brings controls of its own, so the new card is checked against this
    // count and not against an absolute number.
    const int controlsBefore = history->controls().size();

    compose->setFocus();
    // The draft is built in three steps at the cursor: text, picture, text. That puts the picture
    // in the middle of a line and lets the test see that the order survives sending.
    QTest::keyClicks(compose, QStringLiteral("see https://example.org/a, then "));
    QVERIFY(window->insertPictureFile(pictures->path(DemoPictures::Portrait)));
    QTest::keyClicks(compose, QStringLiteral(" ok, or mail ann.lee@example.org."));
    QCOMPARE(compose->pictures().size(), 1);

    // The Return key and the Enter key on the keypad have different key codes in Qt, and the
    // second also carries the keypad modifier, so a shortcut for one doesn't cover the other.
    if (how == QLatin1String("ctrl+return"))
        QTest::keyClick(compose, Qt::Key_Return, Qt::ControlModifier);
    else if (how == QLatin1String("ctrl+enter"))
        QTest::keyClick(compose, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    else
        QTest::mouseClick(window->sendButton(), Qt::LeftButton);

    QVERIFY(compose->document()->isEmpty());
    QVERIFY(compose->pictures().isEmpty());

    // A message ends the plain text with two lines, the header with the sender and then the body.
    // The size is checked first because the header is read at size() - 2.
    const QStringList lines = history->toPlainTextWithControls().split(QLatin1Char('\n'));
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines.at(lines.size() - 2).startsWith(QLatin1String("You")), qPrintable(lines.at(lines.size() - 2)));
    QCOMPARE(lines.last(),
             QStringLiteral("see https://example.org/a, then [Picture portrait.jpg, 600 × 1200] ok, or mail "
                            "ann.lee@example.org."));

    // The addresses became link text, the punctuation after them did not.
    const QPair<int, int> link = linkRange(history->document(), QStringLiteral("https://example.org/a"));
    QVERIFY(link.first >= 0);
    // The link must cover 21 characters; with the comma after it, it would be 22.
    QCOMPARE(link.second, QStringLiteral("https://example.org/a").size());
    const QPair<int, int> mail = linkRange(history->document(), QStringLiteral("mailto:ann.lee@example.org"));
    QVERIFY(mail.first >= 0);
    // The target starts with "mailto:", but the link text is just the 19 characters of the
    // address, without the full stop that ends the sentence.
    QCOMPARE(mail.second, QStringLiteral("ann.lee@example.org").size());

    // The picture arrived as a live card in the history's viewport.
    const QList<ChatControl *> controls = history->controls();
    // Checked before last() is used, and the new card is expected at the end of the list because
    // its message was appended.
    QCOMPARE(controls.size(), controlsBefore + 1);
    auto *card = qobject_cast<ImageCardControl *>(controls.last());
    QVERIFY(card);
    QCOMPARE(card->path(), pictures->path(DemoPictures::Portrait));
    // Waits, because a control is not necessarily placed and shown at the moment its message is
    // appended.
    QTRY_VERIFY(card->card()->isVisible());
    // With the viewport as parent, the card's geometry is in viewport coordinates, which is what
    // makes the intersection below meaningful.
    QCOMPARE(card->card()->parentWidget(), history->viewport());
    QVERIFY(history->viewport()->rect().intersects(card->card()->geometry()));
}

// A draft of nothing but spaces counts as empty. The whole history text is compared, so even a
// header added without a body would be noticed.
void tst_ChatDemo::emptyMessageIsNotSent()
{
    ChatHistoryView *history = window->historyView();
    const QString before = history->toPlainTextWithControls();
    QTest::keyClicks(window->composeView(), QStringLiteral("   "));
    QTest::keyClick(window->composeView(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(history->toPlainTextWithControls(), before);
    QCOMPARE(statusText(), QStringLiteral("Nothing to send"));
}

void tst_ChatDemo::historyFollowsBottomOnlyWhenAtBottom_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("atBottom");
    QTest::newRow("at the bottom it follows the new message") << 36 << true;
    QTest::newRow("scrolled up it stays where the user reads") << 36 << false;
    // Long documents finish their layout in idle time; the scroll range must not lag.
    QTest::newRow("a long history at the bottom follows too") << 600 << true;
    QTest::newRow("a long history scrolled up stays") << 600 << false;
}

void tst_ChatDemo::historyFollowsBottomOnlyWhenAtBottom()
{
    QFETCH(int, messages);
    QFETCH(bool, atBottom);
    ChatHistoryView *history = window->historyView();
    // Replaces the default conversation from init(), so the history has to be scrolled to the
    // bottom again afterwards.
    seed(messages);
    history->setVerticalScrollInBottom();
    QScrollBar *bar = history->verticalScrollBar();
    // Without a scroll range, top and bottom are the same place and the checks below would pass
    // without testing anything.
    QVERIFY(bar->maximum() > 0);
    QVERIFY(history->verticalScrollInBottom(ChatHistoryView::BottomTolerance));

    QTextCursor selection(history->document());
    if (!atBottom) {
        bar->setValue(bar->maximum() / 3);
        // A selection the user made while reading.
        selection.setPosition(10);
        // The selection lies near the start of the document, far from where the new message goes,
        // so its positions must still be 10 and 20 afterwards.
        selection.setPosition(20, QTextCursor::KeepAnchor);
        history->setTextCursor(selection);
        // Set a second time because setTextCursor() scrolls to make the cursor visible and so
        // leaves the position chosen above.
        bar->setValue(bar->maximum() / 3);
    }
    // Both values are read after the last scroll of the set-up; they are the baseline for the
    // checks after sending.
    const int valueBefore = bar->value();
    const int maximumBefore = bar->maximum();

    QTest::keyClicks(window->composeView(), QStringLiteral("one more"));
    QVERIFY(window->insertPictureFile(pictures->path(DemoPictures::Sunset)));
    QTest::mouseClick(window->sendButton(), Qt::LeftButton);

    // Checked without waiting: the scroll range has to have grown by the time the click on Send
    // returns.
    QVERIFY(bar->maximum() > maximumBefore);
    if (atBottom) {
        // Directly after sending, the view must be exactly at the end. Later, when the layout has
        // settled, the usual tolerance is allowed.
        QVERIFY(history->verticalScrollInBottom(0));
        // Still at the bottom once idle-time layout and control placement are done.
        QTest::qWait(50);
        QVERIFY(history->verticalScrollInBottom(ChatHistoryView::BottomTolerance));
    } else {
        // The message is added below the visible part, so the scroll value must stay the same to
        // the pixel and the text being read doesn't move.
        QCOMPARE(bar->value(), valueBefore);
        QCOMPARE(history->textCursor().selectionStart(), 10);
        QCOMPARE(history->textCursor().selectionEnd(), 20);
    }
}

// Absolute paths are used as they are; the bare file names are placed in a temporary folder by the
// test. The pictures exist by now because initTestCase() runs before the data functions.
void tst_ChatDemo::insertPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inserted");
    QTest::newRow("a PNG picture is inserted") << pictures->path(DemoPictures::Square) << true;
    QTest::newRow("a JPEG picture is inserted") << pictures->path(DemoPictures::Sunset) << true;
    QTest::newRow("a text file is refused") << QStringLiteral("notes.txt") << false;
    QTest::newRow("a missing file is refused") << QStringLiteral("missing.png") << false;
}

void tst_ChatDemo::insertPicture()
{
    QFETCH(QString, path);
    QFETCH(bool, inserted);
    QTemporaryDir dir;
    if (!QFileInfo(path).isAbsolute()) {
        path = dir.filePath(path);
        // Just the text file is written. "missing.png" stays a path to nothing, so one refusal is
        // about the content and the other about a file that isn't there.
        if (path.endsWith(QLatin1String(".txt"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture\n");
        }
    }
    ChatComposeView *compose = window->composeView();
    compose->clear();
    QCOMPARE(window->insertPictureFile(path), inserted);
    // Compares the full list, so a refused file must leave nothing behind and an accepted one must
    // appear once, under the same path.
    QCOMPARE(compose->pictures(), inserted ? QStringList{path} : QStringList());
    // A refusal has to name the file in the status bar, not just leave the draft unchanged.
    if (!inserted)
        QVERIFY2(statusText().contains(QFileInfo(path).fileName()), qPrintable(statusText()));
}

void tst_ChatDemo::pastedPictureTravelsToHistory()
{
    ChatComposeView *compose = window->composeView();
    compose->clear();
    compose->setFocus();
    // The picture is saved as a JPEG, which doesn't keep pixel values exactly. The test therefore
    // compares its size of 120 × 90 later on and not its content.
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 60));
    {
        // Setting the clipboard and pasting both happen while the keeper exists; the paste can't
        // be moved out of this block.
        const ClipboardKeeper keeper;
        QApplication::clipboard()->setImage(image);
        QTest::keyClick(compose, Qt::Key_V, Qt::ControlModifier);
    }
    const QStringList pasted = compose->pictures();
    // Guards the calls to first() below, which need a list that isn't empty.
    QCOMPARE(pasted.size(), 1);
    // Saved by the widgets in the file-system library's folder, which is ours here.
    QVERIFY2(pasted.first().startsWith(pastedDir.path() + QLatin1String("/ChatEdit/")), qPrintable(pasted.first()));
    QVERIFY(pasted.first().endsWith(QLatin1String(".jpg")));

    QTest::keyClick(compose, Qt::Key_Return, Qt::ControlModifier);
    auto *card = qobject_cast<ImageCardControl *>(window->historyView()->controls().last());
    QVERIFY(card);
    // The history shows the very file that was saved on pasting; sending doesn't make another copy
    // under a new name.
    QCOMPARE(card->path(), pasted.first());
    QCOMPARE(card->pictureSize(), image.size());
    QTRY_VERIFY(card->card()->isVisible());
}

void tst_ChatDemo::thumbnailDoubleClickOpensViewer()
{
    ChatComposeView *compose = window->composeView();
    DemoConversation(*pictures).seedDraft(compose);
    const QString portrait = pictures->path(DemoPictures::Portrait);
    const int position = imagePosition(compose->document(), portrait);
    QVERIFY(position >= 0);
    // Eight pixels to the right of the caret lies within the thumbnail, clear of the boundary to
    // the character before it.
    const QPoint point = pointOnCharacter(compose, position, 8);

    // A single click just reports the picture in the status bar. Checking that no viewer exists
    // yet shows that the one found later came from the double click.
    QTest::mouseClick(compose->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QVERIFY2(statusText().startsWith(QLatin1String("portrait.jpg")), qPrintable(statusText()));
    QVERIFY(viewers(window).isEmpty());

    QTest::mouseDClick(compose->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTRY_COMPARE(viewers(window).size(), 1);
    PictureViewer *viewer = viewers(window).first();
    QCOMPARE(viewer->path(), portrait);
    QCOMPARE(viewer->pictureSize(), QSize(600, 1200));
    QVERIFY(viewer->isWindow());
    QTRY_VERIFY(viewer->isVisible());
    // The double click opened the picture and left the draft alone.
    QCOMPARE(compose->pictures().size(), 4);

    // Escape has to delete the viewer, not merely hide it. The guarded pointer turns null when the
    // object dies, where the plain pointer would be left dangling, and the wait leaves room for a
    // deletion that happens in the event loop.
    QPointer<PictureViewer> guard(viewer);
    QTest::keyClick(viewer, Qt::Key_Escape);
    QTRY_VERIFY(guard.isNull());
}

// Goes through all controls and keeps the last visible card, which is the one furthest down if the
// list follows the messages. Returns null while no card is visible, so callers poll it.
static ImageCardControl *shownImageCard(ChatHistoryView *history)
{
    ImageCardControl *shown = nullptr;
    for (ChatControl *control : history->controls()) {
        auto *card = qobject_cast<ImageCardControl *>(control);
        if (card && card->card()->isVisible())
            shown = card;
    }
    return shown;
}

void tst_ChatDemo::imageCardDoubleClickOpensViewer()
{
    ChatHistoryView *history = window->historyView();
    // Assigned inside the polled condition below, so each try looks again and the pointer is set
    // once a card has become visible.
    ImageCardControl *shown = nullptr;
    // The cards at the bottom show once it is painted.
    QTRY_VERIFY((shown = shownImageCard(history)));
    QTest::mouseDClick(shown->label(), Qt::LeftButton, Qt::NoModifier, shown->label()->rect().center());
    QTRY_COMPARE(viewers(window).size(), 1);
    QCOMPARE(viewers(window).first()->path(), shown->path());
    QCOMPARE(viewers(window).first()->pictureSize(), shown->pictureSize());
    // Two empty sizes would also compare equal, so this makes sure that a picture was really
    // loaded.
    QVERIFY(!shown->pictureSize().isEmpty());
}

void tst_ChatDemo::imageCardsUseTheScreensPixels()
{
    // CTest runs this at QT_SCALE_FACTOR=2 too: the card's picture is made in the
    // screen's pixels, not blown up from its logical size.
    int checked = 0;
    QTRY_VERIFY(shownImageCard(window->historyView()));
    for (ChatControl *control : window->historyView()->controls()) {
        auto *card = qobject_cast<ImageCardControl *>(control);
        // Cards scrolled out of view are left out, as are those without a picture, since there is
        // no rendered size to compare.
        if (!card || !card->card()->isVisible() || card->pictureSize().isEmpty())
            continue;
        const qreal ratio = card->label()->devicePixelRatioF();
        // Waits, since the card may render its picture for this ratio later than it becomes
        // visible. The pixmap is read after that, so it isn't an outdated one.
        QTRY_COMPARE(card->renderedRatio(), ratio);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const QPixmap pixmap = card->label()->pixmap();
#else
        // In Qt 5 the plain pixmap() returns a pointer; this overload returns the pixmap by value
        // as Qt 6 does, so the rest of the loop is the same for both.
        const QPixmap pixmap = card->label()->pixmap(Qt::ReturnByValue);
#endif
        // Works out the expected logical size: larger pictures are scaled down into the limits
        // with their proportions kept, smaller ones are not enlarged.
        QSize shown = card->pictureSize();
        if (shown.width() > ImageCardControl::MaxWidth || shown.height() > ImageCardControl::MaxHeight)
            shown = shown.scaled(ImageCardControl::MaxWidth, ImageCardControl::MaxHeight, Qt::KeepAspectRatio);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        // The pixmap is measured in device pixels. A picture shown at 100 × 200 needs 200 × 400 of
        // them at a ratio of 2, and with its own ratio set to 2 it is still drawn at 100 × 200.
        QCOMPARE(pixmap.size(), (QSizeF(shown) * ratio).toSize());
        ++checked;
    }
    // The loop may skip cards, so this catches the case where it skipped all of them and checked
    // nothing.
    QVERIFY(checked > 0);
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        QCOMPARE(window->historyView()->viewport()->devicePixelRatioF(), 2.0);
}

void tst_ChatDemo::linkClickGoesThroughUrlHelper_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("an https link is opened") << QStringLiteral("https://docs.example.org/guide#install") << true;
    QTest::newRow("a mailto link is opened") << QStringLiteral("mailto:release@example.com") << true;
    QTest::newRow("a file link is ignored") << QStringLiteral("file:///srv/share/finance/budget.xlsx") << false;
}

void tst_ChatDemo::linkClickGoesThroughUrlHelper()
{
    QFETCH(QString, href);
    QFETCH(bool, opened);
    // The file scheme gets a handler too, although its link must not be opened: if it were, the
    // recorder would catch it and the count would be wrong, and nothing would reach the desktop.
    // The slot is called by its name, so "handle" has to match it. cleanup() removes the handlers.
    for (const char *scheme : {"https", "mailto", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "handle");

    ChatHistoryView *history = window->historyView();
    const QPair<int, int> link = linkRange(history->document(), href);
    QVERIFY2(link.first >= 0, qPrintable(href));
    // Aims at the middle of the link text, so that a small error in the position still hits the
    // link. A link at 40 with 21 characters is clicked at 50.
    const QPoint point = pointOnCharacter(history, link.first + link.second / 2, 2);
    QTest::mouseClick(history->viewport(), Qt::LeftButton, Qt::NoModifier, point);

    // The status bar has to name the target in both cases, so an ignored click is still explained
    // to the user.
    QVERIFY2(statusText().contains(href), qPrintable(statusText()));
    QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(recorder.opened.first(), QUrl(href));
}

void tst_ChatDemo::linkTargetShowsInStatusBar()
{
    ChatHistoryView *history = window->historyView();
    const QPair<int, int> link = linkRange(history->document(), QStringLiteral("https://payroll-example.net/login"));
    QVERIFY(link.first >= 0);
    // Hovering is enough here. Nothing is clicked, so no URL handlers are needed.
    QTest::mouseMove(history->viewport(), pointOnCharacter(history, link.first + 3, 2));
    QTRY_VERIFY2(statusText().startsWith(QLatin1String("https://payroll-example.net/login")), qPrintable(statusText()));
    // The link text looks like an address at one host while the target is at another, and the
    // status bar has to point out that difference after the target.
    QVERIFY2(statusText().contains(QLatin1String("reads as an address at payroll.example.com")), qPrintable(statusText()));
}

void tst_ChatDemo::fileTransferAdvancesAndEnds_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("Cancel stops the transfer") << true;
    QTest::newRow("the transfer runs to the end") << false;
}

void tst_ChatDemo::fileTransferAdvancesAndEnds()
{
    QFETCH(bool, cancel);
    ChatHistoryView *history = window->historyView();
    // The transfer starts at 10 percent. The size is written in decimal units: 4,700,000,000 bytes
    // are 4.7 GB.
    auto *transfer = new FileTransferControl(QStringLiteral("big.iso"), 4700000000LL, 10, nullptr, 20, 2);
    ChatMessage message(QStringLiteral("Ann"), QTime(12, 0));
    message.control(transfer);
    history->appendMessage(message);
    // Appending the message hands the control over to the history, so the test doesn't delete it.
    QCOMPARE(transfer->parent(), history);
    QTRY_VERIFY(transfer->card()->isVisible());
    // Measured while the transfer is running and the Cancel button is still on the card; the end
    // of the test compares against this height.
    const int receivingHeight = transfer->card()->height();
    // The start value is 10, so a higher one proves that the transfer is advancing by itself.
    QTRY_VERIFY(transfer->percent() > 10);
    QVERIFY2(transfer->describe().endsWith(QLatin1String("% received")), qPrintable(transfer->describe()));
    QVERIFY(transfer->describe().startsWith(QLatin1String("big.iso, 4.7 GB, ")));
    // Taken before the transfer ends, for the same comparison on the height of the whole document.
    const qreal documentHeight = history->document()->documentLayout()->documentSize().height();

    if (cancel) {
        QTest::mouseClick(transfer->cancelButton(), Qt::LeftButton);
        QCOMPARE(transfer->state(), FileTransferControl::State::Cancelled);
        // Read after cancelling, since the percentage may have moved on since the last check.
        const int stoppedAt = transfer->percent();
        QCOMPARE(transfer->describe(), QStringLiteral("big.iso, 4.7 GB, cancelled at %1 %").arg(stoppedAt));
        // Gives a timer that is still running the chance to advance the transfer; the percentage
        // must not have changed afterwards.
        QTest::qWait(60);
        QCOMPARE(transfer->percent(), stoppedAt);
    } else {
        QTRY_COMPARE(transfer->state(), FileTransferControl::State::Received);
        QCOMPARE(transfer->percent(), 100);
        QCOMPARE(transfer->describe(), QStringLiteral("big.iso, 4.7 GB, received"));
    }
    // The finished card is shorter, and the history's layout took that in.
    QVERIFY(transfer->cancelButton()->isHidden());
    // The card shrinks through the layout, which may take a turn of the event loop. Once it has,
    // the document must be shorter too, so that check doesn't wait.
    QTRY_VERIFY(transfer->card()->height() < receivingHeight);
    QVERIFY(history->document()->documentLayout()->documentSize().height() < documentHeight);
}

void tst_ChatDemo::pollCountsFollowClicks()
{
    ChatHistoryView *history = window->historyView();
    // Option 0, Tea, starts with 2 votes and option 1, Coffee, with none. The user has not voted
    // yet, so the description has no "you voted" part.
    auto *poll = new PollControl(QStringLiteral("Tea or coffee?"), {QStringLiteral("Tea"), QStringLiteral("Coffee")},
                                 {2, 0});
    ChatMessage message(QStringLiteral("Dev"), QTime(12, 0));
    message.control(poll);
    history->appendMessage(message);
    QTRY_VERIFY(poll->card()->isVisible());
    QCOMPARE(poll->describe(), QStringLiteral("Poll \"Tea or coffee?\": Tea 2, Coffee 0"));

    QTest::mouseClick(poll->optionButton(1), Qt::LeftButton);
    // The click adds the user's vote to the votes already there: Coffee goes from 0 to 1 and Tea
    // stays at 2.
    QCOMPARE(poll->votes(1), 1);
    QCOMPARE(poll->optionButton(1)->text(), QStringLiteral("Coffee  ·  1"));
    QVERIFY(poll->optionButton(1)->isChecked());
    QCOMPARE(poll->describe(), QStringLiteral("Poll \"Tea or coffee?\": Tea 2, Coffee 1 (you voted Coffee)"));

    // The vote moves; a second click on the same option takes it back.
    QTest::mouseClick(poll->optionButton(0), Qt::LeftButton);
    // The user has one vote. Clicking Tea moves it there, so Tea goes from 2 to 3 and Coffee falls
    // back from 1 to 0.
    QCOMPARE(poll->votes(0), 3);
    QCOMPARE(poll->votes(1), 0);
    QVERIFY(!poll->optionButton(1)->isChecked());
    QTest::mouseClick(poll->optionButton(0), Qt::LeftButton);
    // Taking the vote back leaves -1 as the user's choice and restores the counts from the start,
    // Tea 2 and Coffee 0.
    QCOMPARE(poll->ownVote(), -1);
    QCOMPARE(poll->describe(), QStringLiteral("Poll \"Tea or coffee?\": Tea 2, Coffee 0"));
}

void tst_ChatDemo::copyHistoryAsTextDescribesControls()
{
    QString text;
    {
        const ClipboardKeeper keeper;
        // The key goes to the compose box, yet the whole history is copied: the shortcut has to
        // work from where the user types. The text is read inside the block, while the keeper
        // still exists.
        QTest::keyClick(window->composeView(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        text = QApplication::clipboard()->text();
    }

    const QList<ChatControl *> controls = window->historyView()->controls();
    // Makes sure that the loop below has controls to look for.
    QVERIFY(controls.size() >= 5);
    for (ChatControl *control : controls)
        QVERIFY2(text.contains(QLatin1Char('[') + control->describe() + QLatin1Char(']')),
                 qPrintable(control->describe()));
    // Just the beginning is compared, because the rest of the description depends on how far the
    // transfer has come.
    QVERIFY(text.contains(QLatin1String("[quarterly-report.pdf, 24.6 MB, ")));
    QVERIFY(text.contains(QLatin1String("[Poll \"Team lunch on Friday?\": Pizza 3, Sushi 2, Tacos 1]")));
    QVERIFY(text.contains(QLatin1String("Release questions to release@example.com, the guide is at")));
    // Qt marks an embedded object in the document with this character. Finding it in the copied
    // text would mean that a control was copied raw and not as its description.
    QVERIFY(!text.contains(QChar::ObjectReplacementCharacter));
    QCOMPARE(statusText(), QStringLiteral("History copied as text"));
}

void tst_ChatDemo::clearHistoryReleasesControls()
{
    ChatHistoryView *history = window->historyView();
    // Guarded pointers turn null when their object is deleted, which is how the test can see that
    // nothing is kept. The cards are tracked separately because they are widgets with a parent of
    // their own.
    QList<QPointer<ChatControl>> controls;
    QList<QPointer<QFrame>> cards;
    for (ChatControl *control : history->controls()) {
        controls << control;
        cards << control->card();
    }
    // all_of() is true for an empty list, so without this the checks below could pass with nothing
    // to release.
    QVERIFY(!controls.isEmpty());

    window->clearHistory();
    // The document must be empty at once, while the cards and controls may be deleted a little
    // later in the event loop.
    QVERIFY(history->document()->isEmpty());
    QTRY_VERIFY(std::all_of(cards.cbegin(), cards.cend(), [](const QPointer<QFrame> &p) { return p.isNull(); }));
    QTRY_VERIFY(std::all_of(controls.cbegin(), controls.cend(), [](const QPointer<ChatControl> &p) { return p.isNull(); }));

    // A cleared history takes new messages, pictures included.
    QVERIFY(window->insertPictureFile(pictures->path(DemoPictures::Chart)));
    window->send();
    // Counts from zero again: one picture sent gives one control, with none left over from before.
    QCOMPARE(history->controls().size(), 1);
    QTRY_VERIFY(history->controls().first()->card()->isVisible());
}

// Several rows open with a name in one script and go on in another, so a direction taken from the
// first letter alone would give the wrong answer for them.
void tst_ChatDemo::messageTakesTheDirectionOfItsText_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("direction");

    QTest::newRow("a Hebrew name, then English") << QStringLiteral("Ann")
        << QStringLiteral("\u05E9\u05E8\u05D4, thanks for the notes from today") << Qt::LeftToRight;
    QTest::newRow("an Arabic name, then English") << QStringLiteral("Ben")
        << QStringLiteral("\u0623\u062D\u0645\u062F: the build is green again") << Qt::LeftToRight;
    QTest::newRow("an English name, then Hebrew") << QStringLiteral("Ann")
        << QStringLiteral("Ben \u05D0\u05E0\u05D9 \u05DE\u05E1\u05DB\u05D9\u05DE\u05D4 \u05E2\u05DD \u05D6\u05D4")
        << Qt::RightToLeft;
    QTest::newRow("an English name, then Arabic") << QStringLiteral("Dev")
        << QStringLiteral("Ann \u0634\u0643\u0631\u0627 \u062C\u0632\u064A\u0644\u0627 \u0639\u0644\u0649 \u0627\u0644\u0645\u0644\u0627\u062D\u0638\u0627\u062A")
        << Qt::RightToLeft;
    // The sender's name is in a right-to-left script, and that must not carry over to the body.
    QTest::newRow("an Arabic sender, English text") << QStringLiteral("\u0623\u062D\u0645\u062F")
        << QStringLiteral("see you at ten") << Qt::LeftToRight;
    // Neither emoji nor digits have a strong direction of their own, so the window's direction
    // decides.
    QTest::newRow("emoji and digits only follow the window") << QStringLiteral("Chloe")
        << QStringLiteral("\U0001F600 12:30 \U0001F44D") << Qt::LeftToRight;
}

void tst_ChatDemo::messageTakesTheDirectionOfItsText()
{
    QFETCH(QString, sender);
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, direction);

    ChatHistoryView *history = window->historyView();
    ChatMessage message(sender, QTime(9, 30));
    message.linkedText(text);
    history->appendMessage(message);
    // The message has just been appended, so its body is the last block and its header the one
    // before. Comparing the text first makes sure that this is the right block.
    const QTextBlock body = history->document()->lastBlock();
    QCOMPARE(body.text(), text);
    QCOMPARE(body.textDirection(), direction);
    // The name and time above it follow the window, whatever script the name is in.
    const QTextBlock header = body.previous();
    QVERIFY(header.text().startsWith(sender));
    QCOMPARE(header.textDirection(), window->layoutDirection());
    // Laid out that way: a right-to-left message ends at the left margin.
    history->document()->documentLayout()->blockBoundingRect(body);
    // Valid once the block has been laid out, which asking for its bounding rectangle above brings
    // about. Without that, the layout could still have no lines.
    const QTextLine line = body.layout()->lineAt(0);
    QVERIFY(line.isValid());
    // The text must reach to within 2 pixels of the edge on its side: the right edge of the text
    // width for right-to-left, and 0 for left-to-right. The natural rectangle covers the text
    // itself and not the full line.
    const qreal width = history->document()->textWidth();
    if (direction == Qt::RightToLeft)
        QVERIFY2(line.naturalTextRect().right() > width - 2, qPrintable(QString::number(line.naturalTextRect().right())));
    else
        QVERIFY2(line.naturalTextRect().left() < 2, qPrintable(QString::number(line.naturalTextRect().left())));
}

void tst_ChatDemo::tabMovesOnCtrlTabTypesATab()
{
    ChatComposeView *compose = window->composeView();
    // A widget has the keyboard focus just while its window is active, so the focus checks below
    // would fail without this.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    compose->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(compose));
    QTest::keyClicks(compose, QStringLiteral("ab"));
    QTest::keyClick(compose, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(compose, QStringLiteral("c"));
    // Ctrl+Tab puts a tab character into the text, and the next letter lands after it, so the
    // focus can't have moved in between.
    QCOMPARE(compose->toPlainText(), QStringLiteral("ab\tc"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(compose));

    // Tab goes on to Send, typing nothing; Shift+Tab comes back.
    QTest::keyClick(compose, Qt::Key_Tab);
    QCOMPARE(compose->toPlainText(), QStringLiteral("ab\tc"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window->sendButton()));
    // Qt reports Shift+Tab as its own key, Backtab, together with the Shift modifier. It is sent
    // to the button because that has the focus now.
    QTest::keyClick(window->sendButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(compose));
}

void tst_ChatDemo::demoColoursAreReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

void tst_ChatDemo::demoColoursAreReadable()
{
    QFETCH(bool, dark);

    // The palette belongs to the whole application. The guard restores it even when a failed check
    // leaves the function early, so the dark palette can't reach the tests that follow.
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    if (dark)
        QApplication::setPalette(DemoColors::darkPalette());
    const QPalette palette = QApplication::palette();
    // Returns its verdict and leaves QVERIFY to the caller, since that macro would just return
    // from the lambda and let the test go on. The warning adds the two colours and the ratio to
    // the log.
    auto check = [](const QString &what, const QColor &text, const QColor &background) {
        const double ratio = DemoColors::contrast(text, background);
        // 4.5:1 is the WCAG minimum for text of normal size. By that formula, #777777 on white
        // reaches about 4.48 and fails, while #767676 reaches about 4.54 and passes.
        if (ratio < 4.5)
            qWarning("%s: %s on %s, %.2f:1", qPrintable(what), qPrintable(text.name()), qPrintable(background.name()),
                     ratio);
        return ratio >= 4.5;
    };

    // A second window, built after the palette was switched, because the one from init() was made
    // under the previous palette. It is declared after the guard and so destroyed before the
    // palette is restored.
    ChatWindow shown;
    shown.resize(800, 640);
    DemoConversation(*pictures).seedHistory(shown.historyView(), DemoConversation::DefaultMessageCount);
    auto *poll = new PollControl(QStringLiteral("Lunch?"), {QStringLiteral("Yes"), QStringLiteral("No")}, {4, 2});
    auto *transfer = new FileTransferControl(QStringLiteral("notes.pdf"), 2048, 40);
    ChatMessage message(QStringLiteral("Dev"), QTime(12, 0));
    message.control(poll).control(transfer);
    shown.historyView()->appendMessage(message);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));

    // The counts and states on the cards, drawn on the palette's alternate base.
    const QColor card = palette.color(QPalette::AlternateBase);
    // Counts the labels that were checked, so that cards without labels can't let the loop pass
    // unnoticed.
    int labels = 0;
    for (ChatControl *control : {static_cast<ChatControl *>(poll), static_cast<ChatControl *>(transfer)}) {
        for (QLabel *label : control->card()->findChildren<QLabel *>()) {
            // Applies the style to the label first, so that the colour read next is the one it is
            // painted with.
            label->ensurePolished();
            ++labels;
            QVERIFY2(check(label->text(), label->palette().color(label->foregroundRole()), card),
                     qPrintable(label->text()));
        }
    }
    QVERIFY(labels >= 3);

    // Names and times in the history, on its base.
    const QColor base = shown.historyView()->palette().color(QPalette::Base);
    int coloured = 0;
    for (QTextBlock block = shown.historyView()->document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Looks at text with an explicit colour. Plain text takes its colour from the palette,
            // and links are left out.
            if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.isAnchor())
                continue;
            ++coloured;
            QVERIFY2(check(it.fragment().text(), format.foreground().color(), base), qPrintable(it.fragment().text()));
        }
    }
    // Eight coloured pieces are the least expected from the seeded messages; fewer would mean that
    // the loop missed the names and times.
    QVERIFY(coloured >= 8);

    // The members under the title, on the window.
    const QList<QLabel *> titles = shown.findChildren<QLabel *>();
    const auto title = std::find_if(titles.cbegin(), titles.cend(),
                                    [](QLabel *l) { return l->text().contains(QLatin1String("launch-team")); });
    QVERIFY(title != titles.cend());
    // This colour stands in the label's rich text as a style and not in its palette, so it is read
    // from the markup. The captured part has the form #rrggbb, which QColor understands.
    const QRegularExpressionMatch colour
        = QRegularExpression(QStringLiteral("color:\\s*(#[0-9a-fA-F]{6})")).match((*title)->text());
    QVERIFY(colour.hasMatch());
    QVERIFY(check(QStringLiteral("members"), QColor(colour.captured(1)), palette.color(QPalette::Window)));
}

// Each row pairs command line options with the image size they must produce. The first passes none
// and so fixes the default size.
void tst_ChatDemo::screenshot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QSize>("size");
    QTest::newRow("the default window") << QStringList() << QSize(980, 820);
    QTest::newRow("a long history in a tall window")
        << QStringList{QStringLiteral("--messages"), QStringLiteral("400"), QStringLiteral("--size"),
                       QStringLiteral("720x900")}
        << QSize(720, 900);
}

void tst_ChatDemo::screenshot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QSize, size);
    QTemporaryDir out;
    QTemporaryDir tmp;
    QTemporaryDir runtime;
    QVERIFY(out.isValid() && tmp.isValid() && runtime.isValid());
    const QString file = out.filePath(QStringLiteral("shot.png"));

    // Runs the real program in a process of its own, so its option handling, output, exit code and
    // clean-up are tested together.
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The demo's private folders are made here, so we can tell it cleaned up.
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    // Without a runtime folder Qt would make one in TMPDIR.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // initTestCase() sets this variable for our process. If the demo inherited it, its folders
    // could go there, and finding TMPDIR empty would prove nothing.
    env.remove(QStringLiteral("KIV_TEMP_DIR"));
    demo.setProcessEnvironment(env);
    demo.start(QStringLiteral(CHATDEMO_EXECUTABLE), QStringList{QStringLiteral("--screenshot"), file} + arguments);
    // Waits up to two minutes. The result is also false if the program could not be started.
    QVERIFY(demo.waitForFinished(120000));
    // Checked before the exit code, which has no meaning after a crash.
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());
    // Standard output has to hold the path of the picture and nothing else but white space around
    // it.
    QCOMPARE(QString::fromLocal8Bit(demo.readAllStandardOutput()).trimmed(), file);
    // Hidden entries are listed too, so a leftover file whose name starts with a dot is found as
    // well.
    QVERIFY(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    const QImage shot(file);
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.size(), size);

    // The history band: below the title, above the compose area.
    const QRect historyBand(0, size.height() / 12, size.width(), size.height() * 6 / 10);
    // Gathers the distinct colours. For the 980 × 820 window the band covers rows 68 to 559. A
    // blank band would give one colour and plain text relatively few, while pictures bring in many
    // shades.
    QSet<QRgb> colours;
    for (int y = historyBand.top(); y <= historyBand.bottom(); ++y) {
        for (int x = historyBand.left(); x <= historyBand.right(); ++x)
            colours.insert(shot.pixel(x, y));
    }
    QVERIFY2(colours.size() > 2000, qPrintable(QString::number(colours.size())));

    // Pictures: solid coloured regions at least thumbnail-sized.
    int pictureRegions = 0;
    for (const Region &region : colourfulRegions(shot, historyBand)) {
        const QRect &b = region.box;
        // At least 60 percent of the box has to be filled: a box of 40 × 40 needs 960 pixels.
        // Rules and thin coloured lines fail on the minimum side of 20.
        if (b.width() >= 20 && b.height() >= 20 && region.pixels >= b.width() * b.height() * 6 / 10)
            ++pictureRegions;
    }
    QVERIFY2(pictureRegions >= 5, qPrintable(QString::number(pictureRegions)));
}

// Each row has one bad option: a wrong number, something that is no number, a size too small or an
// unknown word.
void tst_ChatDemo::badOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a negative message count") << QStringList{QStringLiteral("--messages"), QStringLiteral("-1")};
    QTest::newRow("a message count that is no number")
        << QStringList{QStringLiteral("--messages"), QStringLiteral("lots")};
    QTest::newRow("a window too small") << QStringList{QStringLiteral("--size"), QStringLiteral("10x10")};
    QTest::newRow("a size that is no size") << QStringList{QStringLiteral("--size"), QStringLiteral("big")};
    QTest::newRow("a place that is none") << QStringList{QStringLiteral("--scroll-to"), QStringLiteral("sideways")};
    QTest::newRow("a negative history") << QStringList{QStringLiteral("--history"), QStringLiteral("-5")};
}

void tst_ChatDemo::badOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("shot.png"));
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(env);
    // The screenshot option itself is valid, so the refusal can be put down to the option from the
    // row.
    demo.start(QStringLiteral(CHATDEMO_EXECUTABLE), QStringList{QStringLiteral("--screenshot"), file} + arguments);
    QVERIFY(demo.waitForFinished(60000));
    // A refusal is an ordinary exit with a code other than 0. A crash would also fail to produce a
    // picture, and this tells the two apart.
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QVERIFY(demo.exitCode() != 0);
    QVERIFY(demo.readAllStandardError().contains("chatdemo: "));
    // The options have to be rejected before a picture is written.
    QVERIFY(!QFile::exists(file));
}

// The three places show the history at both ends and in between, where different parts of it have
// to be built.
void tst_ChatDemo::databaseHistoryScreenshot_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("top") << QStringLiteral("top");
    QTest::newRow("middle") << QStringLiteral("middle");
    QTest::newRow("bottom") << QStringLiteral("bottom");
}

void tst_ChatDemo::databaseHistoryScreenshot()
{
    QFETCH(QString, place);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString file = out.filePath(QStringLiteral("shot.png"));
    // The file doesn't exist yet, so the demo has to create it and fill it with the 20,000
    // messages asked for.
    const QString db = out.filePath(QStringLiteral("history.sqlite"));
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(env);
    demo.start(QStringLiteral(CHATDEMO_EXECUTABLE),
               {QStringLiteral("--screenshot"), file, QStringLiteral("--db"), db, QStringLiteral("--history"),
                QStringLiteral("20000"), QStringLiteral("--scroll-to"), place, QStringLiteral("--size"),
                QStringLiteral("700x500")});
    QVERIFY(demo.waitForFinished(120000));
    QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());
    {
        // The file holds the generated history.
        ChatHistoryDatabase database(db);
        // The file is opened here after the demo has ended, so this reads what was really stored
        // and not what one process kept in memory.
        QVERIFY(database.isOpen());
        QCOMPARE(database.count(), 20000);
        // Messages are numbered from 1 and both ends of the range are included, so asking for
        // 20000 to 20000 gives exactly the last one.
        const QVector<ChatHistoryDatabase::Message> last = database.read(20000, 20000);
        QCOMPARE(last.size(), 1);
        QVERIFY(last.first().body.endsWith(QStringLiteral("(#20000)")));
    }
    const QImage shot(file);
    QCOMPARE(shot.size(), QSize(700, 500));
    // Text painted in the history band: many colours from anti-aliased glyphs.
    QSet<QRgb> colours;
    // Stays within the 700 × 500 picture and leaves out the top 40 rows, the rightmost 50 columns
    // and the lower part, so the colours come from the messages.
    for (int y = 40; y < 300; ++y) {
        for (int x = 0; x < 650; ++x)
            colours.insert(shot.pixel(x, y));
    }
    QVERIFY2(colours.size() > 100, qPrintable(QString::number(colours.size())));
}

void tst_ChatDemo::databaseWindowSendsIntoTheDatabase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        // The database, the model and the window are created in this order and destroyed in
        // reverse, so the window never outlives the model it shows, nor the model its database.
        // The end of the block also closes all three before the file is opened again.
        ChatHistoryDatabase database(path);
        QVERIFY(database.isOpen());
        QVERIFY(database.generate(3000));
        ChatHistoryModel model(&database);
        QCOMPARE(model.rowCount(), 3000);
        ChatDatabaseWindow dbWindow(&model, *pictures);
        dbWindow.resize(700, 500);
        dbWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dbWindow));
        KivMessageHistoryView *history = dbWindow.historyView();
        // Rows count from 0 and messages from 1, so row 2999 is message 3000.
        QCOMPARE(history->windowLastRow(), 2999);
        // Only a window of the history is built, controls included.
        QVERIFY(history->windowLastRow() - history->windowFirstRow() < 300);
        QVERIFY(history->documentView()->document()->toPlainText().contains(QStringLiteral("(#3000)")));
        // The built part has fewer than 300 rows and ends at row 2999, so message 1000 must lie
        // outside it. The brackets in the search text keep a number from matching as part of a
        // longer one.
        QVERIFY(!history->documentView()->document()->toPlainText().contains(QStringLiteral("(#1000)")));

        // Moves far away from the end first; otherwise being at the bottom after sending would
        // prove nothing.
        history->scrollToRow(100);
        QSignalSpy announced(history, &KivMessageHistoryView::newMessagesBelow);
        dbWindow.composeView()->setPlainText(QStringLiteral("written to the file"));
        QTest::keyClick(dbWindow.composeView(), Qt::Key_Return, Qt::ControlModifier);
        // The model and the database are both asked, since the new message has to be stored and
        // also appear as a row.
        QCOMPARE(model.rowCount(), 3001);
        QCOMPARE(database.count(), 3001);
        QCOMPARE(database.read(3001, 3001).first().body, QStringLiteral("written to the file"));
        // The sender goes to the bottom to see it.
        QVERIFY(history->isAtBottom());
        // The document has to end with the new message, so its row was really built and not just
        // scrolled to.
        QVERIFY(history->documentView()->document()->toPlainText().endsWith(QStringLiteral("written to the file")));

        // Finding reaches messages outside the window.
        QVERIFY(dbWindow.historyView()->findText(QStringLiteral("(#1234)"), QTextDocument::FindBackward));
        // Message 1234 is far above the rows shown after sending, so its part of the history had
        // to be built first. The selection shows that the search ended on the match itself.
        QCOMPARE(history->documentView()->textCursor().selectedText(), QStringLiteral("(#1234)"));
    }
    ChatHistoryDatabase reopened(path);
    // The file is read by a new object, so the 3000 generated messages and the one sent must have
    // been written to disk.
    QCOMPARE(reopened.count(), 3001);
}

// Creates the application object before the test object and runs the tests. The generated file
// included after it is needed because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_MAIN(tst_ChatDemo)

#include "tst_chatdemo.moc"
