// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QtMath>

#include <memory>

#include "KivMessageHistoryView.h"
#include "KivRichTextBrowserView.h"
#include "KivTestHistoryModel.h"
#include "KivTestMenus.h"
#include "KivTestSupport.h"
#include "history/KivHistoryHeightCache.h"
#include "history/KivHistoryMimeData.h"
#include "views/KivLinkNavigator.h"

using namespace KivTest;

// Drives the message history view against a test model and a builder that counts what it writes
// and which controls are live. A test sets the builder's options, calls makeView(), moves or edits
// the history, and compares where messages stand in the viewport before and after. The view's
// document holds just a window of rows around the reader, so most tests check that this window
// slides, grows and shrinks without moving what is shown. init() makes a fresh builder, and
// cleanup() takes the view down before the model and the builder it points to. The height cache
// has a test of its own that needs no view.
class tst_KivMessageHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and around each row of its data
    // table, so no builder state carries over from one row to the next.
    void init();
    void cleanup();

    // A slot whose name ends in _data fills the table for the test of the same name, which then
    // runs once for each row.
    void heightCacheMapsPositionsToRows_data();
    void heightCacheMapsPositionsToRows();

    void windowHoldsTheNeighbourhoodOnly_data();
    void windowHoldsTheNeighbourhoodOnly();
    void scrollBarCountsMessages();
    void slidingKeepsWhatIsShownInPlace_data();
    void slidingKeepsWhatIsShownInPlace();
    void longSlideKeepsTheFormatsBounded();
    void windowKeepsItsShapedGlyphs();
    void fontChangeShapesTheWindowAgain();
    void controlsComeAndGoWithTheirMessages();
    void widthChangeKeepsTheTopMessage();
    void bottomIsKept_data();
    void bottomIsKept();

    void newMessagesWhileScrolledUpAreAnnounced();
    void olderHistoryIsFetchedNearTheTop();
    void rowsInsertedBeforeTheWindowMoveNothing();
    void editedMessageIsWrittenAgain();
    void removedMessagesLeaveTheWindow();

    void jumps_data();
    void jumps();
    void jumpToDate();
    void jumpsDoNotGrowTheFormats();
    void jumpShowsTheViewportFirst_data();
    void jumpShowsTheViewportFirst();
    void secondJumpBeforeTheMargins();
    void findSearchesTheWholeHistory_data();
    void findSearchesTheWholeHistory();
    void tabWalksLinksAcrossWindowEdges();
    void windowEditsKeepTheFocusedLink_data();
    void windowEditsKeepTheFocusedLink();

    void selectAllCopiesLazily();
    void selectionReachesAcrossTheWindow();
    void copyInsideTheWindowIsTheBrowserViewsOwn();
    void contextMenuReachesTheWholeHistory();
    void copyStreamsTheText();
    void accessibleTextIsTheWindows();

private:
    // The options of the builder must be set before this call, since attaching the model writes
    // the first window.
    void makeView(int count, int older = 0, QSize size = QSize(500, 300));
    // The inner browser view, whose document holds the window. It belongs to the view, so this
    // must not be called before makeView() or after view.reset().
    KivRichTextBrowserView *doc() const { return view->documentView(); }
    // The y of a message's first line in viewport pixels: 0 is the top edge, negative is above it,
    // and INT_MIN means the message is not in the window.
    int viewportY(int row) const;
    // The row whose message covers a document position, or -1 when no row of the window does.
    int rowOf(int position) const;
    // The text of the window, not of the history: a message missing here may still be in the
    // model.
    QString windowText() const { return doc()->document()->toPlainText(); }
    void scrollInner(int delta);
    // A jump by name: "top", "row" (to @p row) or "bottom".
    void jump(const QString &where, int row);
    // Compares ids, not counts, so a control kept for the wrong message is noticed even when the
    // number is right.
    bool controlsMatchWindow() const;

    // The view gets plain pointers to the model and the builder, so these two own the objects and
    // have to outlive it.
    std::unique_ptr<KivTestHistoryModel> model;
    std::unique_ptr<KivTestHistoryBuilder> builder;
    std::unique_ptr<KivMessageHistoryView> view;
};

// The builder exists before the view does, so a test can change linkEvery, controlEvery or
// twoBlocks first and then call makeView().
void tst_KivMessageHistory::init()
{
    builder.reset(new KivTestHistoryBuilder);
}

// The order matters. The view gives its controls back to the builder as it goes, so badReleases is
// complete only after view.reset(), and the builder has to be alive until it has been read.
void tst_KivMessageHistory::cleanup()
{
    view.reset();
    model.reset();
    if (builder)
        QCOMPARE(builder->badReleases, 0);
    builder.reset();
}

// The view is sized and given its builder before the model, so the first window is written at the
// final width with the options of the test. The test goes on once the window is exposed, because
// geometry is compared from then on.
void tst_KivMessageHistory::makeView(int count, int older, QSize size)
{
    model.reset(new KivTestHistoryModel(count, older));
    view.reset(new KivMessageHistoryView);
    view->resize(size);
    view->setBuilder(builder.get());
    view->setModel(model.get());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

int tst_KivMessageHistory::viewportY(int row) const
{
    const int position = view->messagePosition(row);
    // A message above the viewport has a negative y of its own, so a plain -1 could not tell
    // "above" from "not in the window". INT_MIN can.
    if (position < 0)
        return INT_MIN;
    QTextCursor c(doc()->document());
    c.setPosition(position);
    return doc()->cursorRect(c).top();
}

int tst_KivMessageHistory::rowOf(int position) const
{
    // A negative first row, meaning an empty window, ends the loop before the first pass.
    for (int row = view->windowFirstRow(); row >= 0 && row <= view->windowLastRow(); ++row) {
        const QTextCursor c = view->messageCursor(row);
        // Both ends count as inside, so a caret resting behind the last character of a message
        // still belongs to that message.
        if (position >= c.selectionStart() && position <= c.selectionEnd())
            return row;
    }
    return -1;
}

// Any name other than "top" and "row" goes to the bottom, and row is then ignored.
void tst_KivMessageHistory::jump(const QString &where, int row)
{
    if (where == QLatin1String("top"))
        view->scrollToTop();
    else if (where == QLatin1String("row"))
        view->scrollToRow(row);
    else
        view->scrollToBottom();
}

// Moves the inner document by pixels, unlike the history scroll bar, which counts messages. The
// value is read anew on each call because a slide of the window renumbers it. QScrollBar clamps
// the sum to its range, so a step near an end can be shorter than delta.
void tst_KivMessageHistory::scrollInner(int delta)
{
    QScrollBar *vbar = doc()->verticalScrollBar();
    vbar->setValue(vbar->value() + delta);
}

bool tst_KivMessageHistory::controlsMatchWindow() const
{
    // A control lives exactly while its message is in the window.
    QSet<int> expected;
    for (int row = view->windowFirstRow(); row >= 0 && row <= view->windowLastRow(); ++row) {
        // Rows without a control are left out, so a window of plain messages expects an empty set.
        if (builder->hasControl(model->idAt(row)))
            expected.insert(model->idAt(row));
    }
    QSet<int> live;
    for (KivTestHistoryControl *c : qAsConst(builder->live))
        live.insert(c->id);
    return live == expected;
}

void tst_KivMessageHistory::heightCacheMapsPositionsToRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addRow("one message") << 1;
    QTest::addRow("a power of two") << 1024;
    QTest::addRow("an odd count") << 4099;
}

// Two caches are checked: one filled by append() and one by a single insert(). The first is
// compared with sums kept in tops, the second with a plain list of heights that goes through the
// same edits.
void tst_KivMessageHistory::heightCacheMapsPositionsToRows()
{
    QFETCH(int, count);
    KivHistoryHeightCache cache;
    cache.clear();
    cache.append(count, 10);
    // A history opened whole gets the same sums as one appended a row at a time.
    KivHistoryHeightCache opened;
    opened.insert(0, count, 10);
    QCOMPARE(opened.count(), count);
    // About 61 rows are sampled: 4099 rows give a step of 67. For one row 1 / 61 is 0, and qMax()
    // keeps the loop moving.
    for (int r = 0; r < count; r += qMax(1, count / 61)) {
        QCOMPARE(opened.top(r), cache.top(r));
        QCOMPARE(opened.height(r), 10);
        // The last pixel of a row still belongs to it. Row 3 of height 10 covers 30 to 39, so 39
        // gives 3 and 40 would give 4.
        QCOMPARE(opened.rowAt(qint64(r) * 10 + 9), r);
    }
    std::vector<qint64> tops;
    qint64 y = 0;
    for (int r = 0; r < count; ++r) {
        // Uneven heights from 5 to 27: rows 0 to 3 get 5, 12, 19 and 26, so their tops are 0, 5,
        // 17 and 36. With equal heights a row mixed up with its neighbour would go unseen.
        const int h = 5 + (r * 7) % 23;
        cache.setMeasured(r, h);
        // The top is stored before the height is added, so tops[r] is the sum of the rows before r
        // and y ends as the total.
        tops.push_back(y);
        y += h;
    }
    QCOMPARE(cache.totalHeight(), y);
    for (int r = 0; r < count; r += qMax(1, count / 97)) {
        QCOMPARE(cache.top(r), tops[size_t(r)]);
        QCOMPARE(cache.rowAt(tops[size_t(r)]), r);
        // Checks the first and the last pixel of the row, the two places where an off-by-one in
        // the search shows.
        QCOMPARE(cache.rowAt(tops[size_t(r)] + cache.height(r) - 1), r);
    }
    // A position past the end is clamped to the last row instead of giving an invalid one.
    QCOMPARE(cache.rowAt(y + 100), count - 1);
    // Appending one at a time agrees with the sums rebuilt from scratch.
    cache.append(3, 17);
    // Three rows of 17 px add 51.
    QCOMPARE(cache.totalHeight(), y + 51);
    // The first appended row, number count, covers y to y + 16, so y + 17 is the first pixel of
    // the next one.
    QCOMPARE(cache.rowAt(y + 17), count + 1);
    cache.insert(0, 2, 40);
    // Two rows of 40 px now lead the list and cover 0 to 39 and 40 to 79. Position 79 is the last
    // pixel of row 1, and 80 begins what used to be row 0.
    QCOMPARE(cache.rowAt(79), 1);
    QCOMPARE(cache.rowAt(80), 2);
    // The first appended row was number count with its top at y. Two rows and 80 px went in before
    // it.
    QCOMPARE(cache.top(count + 2), y + 80);
    // The second argument is the last row, not a number of rows: 0 to 1 drops both 40 px rows, and
    // y + 131 goes back to y + 51.
    cache.remove(0, 1);
    QCOMPARE(cache.totalHeight(), y + 51);

    // Opened whole, then measured, appended to, inserted into and cut: the
    // sums stay those of the plain heights.
    std::vector<int> plain(size_t(count), 10);
    // Walks all rows and keeps its own running sum, so an error in one height shows at each later
    // top as well. Asking rowAt() for the top of a row gives that row only because no height here
    // is 0.
    const auto agrees = [&] {
        qint64 top = 0;
        for (size_t r = 0; r < plain.size(); ++r) {
            if (opened.top(int(r)) != top || opened.height(int(r)) != plain[r] || opened.rowAt(top) != int(r))
                return false;
            top += plain[r];
        }
        return opened.totalHeight() == top && opened.count() == int(plain.size());
    };
    // Just each third row is measured, so measured heights of 4 to 34 stand among rows still at
    // the assumed 10.
    for (int r = 0; r < count; r += 3) {
        opened.setMeasured(r, 4 + r % 31);
        plain[size_t(r)] = 4 + r % 31;
    }
    QVERIFY(agrees());
    opened.append(5, 17);
    plain.insert(plain.end(), 5, 17);
    QVERIFY(agrees());
    // With a single message count / 2 is 0, so this also covers an insertion at the very front.
    opened.insert(count / 2, 4, 33);
    plain.insert(plain.begin() + count / 2, 4, 33);
    QVERIFY(agrees());
    opened.remove(1, 6);
    // erase() leaves its end out: begin() + 1 to begin() + 7 drops the rows 1 to 6, the same six
    // that remove(1, 6) drops. Even the one-message case has ten rows by now.
    plain.erase(plain.begin() + 1, plain.begin() + 7);
    opened.append(1, 9);
    plain.push_back(9);
    QVERIFY(agrees());
}

void tst_KivMessageHistory::windowHoldsTheNeighbourhoodOnly_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("twoBlocks");
    QTest::addRow("200 messages") << 200 << false;
    QTest::addRow("20000 messages") << 20000 << false;
    QTest::addRow("20000 messages of two blocks") << 20000 << true;
}

// The size of the window must not follow the size of the history: the limit of 300 rows is the
// same for 200 messages and for 20000.
void tst_KivMessageHistory::windowHoldsTheNeighbourhoodOnly()
{
    QFETCH(int, count);
    QFETCH(bool, twoBlocks);
    builder->twoBlocks = twoBlocks;
    makeView(count);
    QCOMPARE(view->windowLastRow(), count - 1);
    QVERIFY(view->isAtBottom());
    const int shown = view->windowLastRow() - view->windowFirstRow() + 1;
    QVERIFY2(shown <= 300, qPrintable(QString::number(shown)));
    // A window that is too small would pass the upper limit, so it has to hold at least ten rows
    // when the history has them.
    QVERIFY(shown >= 10 || count < 10);
    // The number of blocks leaves no room for a stray empty paragraph: 40 rows of two blocks must
    // give 80 blocks, not 81.
    QCOMPARE(doc()->document()->blockCount(), shown * (twoBlocks ? 2 : 1));
    // Every message of the window is in its place, in order, and nothing else.
    for (int row = view->windowFirstRow(); row <= view->windowLastRow(); ++row) {
        QString text = view->messageCursor(row).selectedText();
        // QTextCursor::selectedText() joins paragraphs with U+2029 and gives an embedded object as
        // U+FFFC. Both are turned into what messageText() writes before the comparison.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::ObjectReplacementCharacter, QStringLiteral("[control %1]").arg(model->idAt(row)));
        QCOMPARE(text, builder->messageText(model->index(row)));
    }
    // The newest message is painted at the bottom of the viewport.
    const int lastY = viewportY(count - 1);
    // The top of the last message has to lie inside the viewport. Its bottom is not checked here.
    QVERIFY(lastY > 0 && lastY < doc()->viewport()->height());
}

void tst_KivMessageHistory::scrollBarCountsMessages()
{
    makeView(100000);
    QScrollBar *bar = view->historyScrollBar();
    // The bar has one step for each message, and its maximum is the top row at the bottom of the
    // history. It is a little below 100000 because the last messages share one viewport.
    QVERIFY(bar->maximum() > 99000 && bar->maximum() < 100000);
    QCOMPARE(bar->value(), bar->maximum());
    // Dragged to 37 %, the bar shows the message 37 % into the history.
    const int target = int(bar->maximum() * 0.37);
    bar->setValue(target);
    // Checked without running the event loop: setValue() itself has to bring the window to its new
    // place.
    QCOMPARE(view->topRow(), target);
    // Without older history the id in the text is the row number, so the target can be looked for
    // as text.
    QVERIFY(windowText().contains(QStringLiteral("m%1: ").arg(target)));
    QVERIFY(view->windowFirstRow() <= target && view->windowLastRow() > target);
    QVERIFY(view->windowLastRow() - view->windowFirstRow() < 300);
    QCOMPARE(viewportY(target), 0);
    bar->setValue(0);
    QCOMPARE(view->topRow(), 0);
    QCOMPARE(view->windowFirstRow(), 0);
    bar->setValue(bar->maximum());
    QVERIFY(view->isAtBottom());
}

void tst_KivMessageHistory::slidingKeepsWhatIsShownInPlace_data()
{
    QTest::addColumn<int>("step");
    QTest::addRow("down by 37 px") << 37;
    QTest::addRow("up by 53 px") << -53;
    QTest::addRow("down a page") << 280;
}

// Each of 120 steps compares one message's y before and after. The steps cover 4440, 6360 or 33600
// px, far more than a window of rows with a small margin can hold, so the rows must be exchanged
// along the way.
void tst_KivMessageHistory::slidingKeepsWhatIsShownInPlace()
{
    QFETCH(int, step);
    makeView(5000);
    view->scrollToRow(2500);
    QSet<int> firsts;
    for (int i = 0; i < 120; ++i) {
        // The row below the top one is followed. After a page step of 280 px it may lie above the
        // viewport, but it has to be in the window still, or viewportY() gives INT_MIN and the
        // comparison fails.
        const int row = view->topRow() + 1;
        const int before = viewportY(row);
        QVERIFY(before != INT_MIN);
        scrollInner(step);
        // Work that the view puts off until the event loop turns is done here, so the comparison
        // below covers it too.
        QCoreApplication::processEvents();
        firsts.insert(view->windowFirstRow());
        // The message moved by the step exactly, whatever the window did.
        QCOMPARE(viewportY(row), before - step);
        // So did every control's widget still shown: none is left where its
        // message was before the window slid.
        for (KivTestHistoryControl *c : qAsConst(builder->live)) {
            QWidget *w = c->widget();
            // Widgets that are hidden or outside the viewport are not checked, since where they
            // stand cannot be seen.
            if (!w->isVisible() || !w->geometry().intersects(doc()->viewport()->rect()))
                continue;
            int r = view->windowFirstRow();
            // Finds the control's message by id. Running past the last row means that a control is
            // live without its message.
            while (r <= view->windowLastRow() && model->idAt(r) != c->id)
                ++r;
            QVERIFY(r <= view->windowLastRow());
            const int top = viewportY(r);
            // A control must start between the top of its message and the top of the next. The
            // last row of the window has no next one, so 200 px stand in for its height.
            const int bottom = r < view->windowLastRow() ? viewportY(r + 1) : top + 200;
            QVERIFY2(w->y() >= top && w->y() < bottom,
                     qPrintable(QStringLiteral("control %1 at %2, its message %3-%4").arg(c->id).arg(w->y()).arg(top).arg(bottom)));
        }
        QVERIFY(view->windowLastRow() - view->windowFirstRow() < 300);
    }
    // The window did slide, at both ends.
    QVERIFY2(firsts.size() > 3, qPrintable(QString::number(firsts.size())));
}

void tst_KivMessageHistory::longSlideKeepsTheFormatsBounded()
{
    // Links have addresses of their own, and Qt keeps each link's format
    // until the document is cleared.
    makeView(20000);
    // Starts below the very top, so that the window has rows to drop above as well as rows to add
    // below.
    view->scrollToRow(100);
    QApplication::processEvents();
    int most = 0;
    int renewals = 0;
    int formats = doc()->document()->allFormats().size();
    // The loop ends by row, not by a number of steps, so the distance is the same whatever height
    // the font gives a message.
    while (view->topRow() < 15000) {
        const int row = view->topRow() + 1;
        const int before = viewportY(row);
        scrollInner(200);
        QApplication::processEvents();
        // Whatever the window did, what is shown moved by the step exactly.
        QCOMPARE(viewportY(row), before - 200);
        const int now = doc()->document()->allFormats().size();
        // Formats are only ever added while the document lives on, so a smaller count than in the
        // step before means that it was cleared and written again.
        renewals += now < formats ? 1 : 0;
        formats = now;
        most = qMax(most, now);
    }
    // Nearly 15000 messages pass by. A limit on the largest count, not the last, catches a peak
    // between two renewals, and renewals > 0 shows that the limit was kept by clearing.
    QVERIFY2(most < 4000, qPrintable(QString::number(most)));
    QVERIFY(renewals > 0);
}

void tst_KivMessageHistory::windowKeepsItsShapedGlyphs()
{
    // Without the cache Qt shapes every message again at each paint.
    makeView(3000);
    // Looks at all blocks of the window, not just the visible ones. The flag belongs to a block's
    // layout, so a block written later starts without it until the view sets it.
    const auto allCached = [this] {
        for (QTextBlock b = doc()->document()->begin(); b.isValid(); b = b.next()) {
            if (!b.layout()->cacheEnabled())
                return false;
        }
        return true;
    };
    QVERIFY(allCached());
    view->scrollToRow(1500);
    QApplication::processEvents();
    QVERIFY(allCached());
    // First 1800 px up, then 3600 px down, so that rows written at either end of the window are
    // checked.
    for (int i = 0; i < 20; ++i)
        scrollInner(-90);
    QVERIFY(allCached());
    for (int i = 0; i < 40; ++i)
        scrollInner(90);
    QVERIFY(allCached());
    // An edit and an insertion write blocks in the middle of the window, another way for new
    // layouts to come in.
    model->edit(view->topRow() + 1, QStringLiteral("edited text"));
    model->insertAt(view->topRow() + 2, 2);
    QVERIFY(allCached());
    view->scrollToBottom();
    model->append(3);
    QVERIFY(allCached());
}

void tst_KivMessageHistory::fontChangeShapesTheWindowAgain()
{
    // Kept glyphs are the old font's: a new font must not draw or measure with them.
    makeView(3000);
    view->scrollToRow(1500);
    QApplication::processEvents();
    // The width of the text in the first line of message 1501. A block that has not been laid out
    // has no lines and gives 0, which the check on before rules out.
    const auto width = [this] {
        const QTextBlock block = doc()->document()->findBlock(view->messagePosition(1501));
        return block.layout()->lineCount() ? block.layout()->lineAt(0).naturalTextWidth() : 0.0;
    };
    const qreal before = width();
    QVERIFY(before > 0);
    QFont font = doc()->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    doc()->setFont(font);
    QApplication::processEvents();
    // Twice the point size gives about twice the width. The factor of 1.5 leaves room for hinting
    // and for a line that now wraps earlier.
    QVERIFY2(width() > before * 1.5, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(width())));
}

void tst_KivMessageHistory::controlsComeAndGoWithTheirMessages()
{
    makeView(3000);
    // No undo stack could bring a released control's character back.
    QVERIFY(!doc()->document()->isUndoRedoEnabled());
    // The test compares the two sets of ids after each kind of move: first window, jump to an end,
    // steady scrolling and a far jump.
    const auto check = [this] { return controlsMatchWindow(); };
    QVERIFY(check());
    view->scrollToTop();
    QVERIFY(check());
    for (int i = 0; i < 60; ++i)
        scrollInner(90);
    QVERIFY(check());
    view->scrollToRow(1500);
    QVERIFY(check());
    // Without this the comparisons could hold with no control ever given back.
    QVERIFY(builder->released > 0);
    // The library let go of the released controls' widgets.
    QTRY_VERIFY(std::all_of(builder->releasedWidgets.cbegin(), builder->releasedWidgets.cend(),
                            [](const QPointer<QWidget> &w) { return w.isNull(); }));
    // The shown controls' widgets are children of the window's viewport.
    for (KivTestHistoryControl *c : qAsConst(builder->live))
        QVERIFY(doc()->isAncestorOf(c->widget()));
    // Destroying the view must return the controls that are still live. The builder outlives it
    // here, so it can count them: as many released as created.
    view.reset();
    QVERIFY(builder->live.isEmpty());
    QCOMPARE(builder->created, builder->released);
}

void tst_KivMessageHistory::widthChangeKeepsTheTopMessage()
{
    // Long messages, so that their height follows the width.
    model.reset(new KivTestHistoryModel(0));
    // The rows go straight into the model before a view is attached, so no signal is needed to
    // announce them.
    for (int i = 0; i < 3000; ++i)
        model->rows.append({i, QStringLiteral("a rather long message that wraps on a narrow line, number %1, "
                                              "with more words after it to wrap once more").arg(i)});
    view.reset(new KivMessageHistoryView);
    view->resize(700, 300);
    view->setBuilder(builder.get());
    view->setModel(model.get());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->scrollToRow(1200);
    // 15 px into message 1200, so the top message is cut by the edge and a change of width could
    // easily push it out.
    scrollInner(15);
    const int top = view->topRow();
    QCOMPARE(top, 1200);
    const int heightBefore = doc()->document()->documentLayout()->blockBoundingRect(
        doc()->document()->findBlock(view->messagePosition(top))).height();
    view->resize(260, 300);
    QTRY_COMPARE(doc()->viewport()->width() < 260, true);
    const int heightAfter = doc()->document()->documentLayout()->blockBoundingRect(
        doc()->document()->findBlock(view->messagePosition(top))).height();
    // Makes sure the message did wrap onto more lines, as otherwise the checks below would prove
    // nothing.
    QVERIFY(heightAfter > heightBefore);
    QCOMPARE(view->topRow(), top);
    // The message still crosses the top edge: it starts at or above 0 and does not end above it.
    // Its exact offset may differ, since its height has changed.
    QVERIFY(viewportY(top) <= 0 && viewportY(top) > -heightAfter);
    QVERIFY(!view->isAtBottom());
    view->resize(700, 300);
    QCOMPARE(view->topRow(), top);
}

void tst_KivMessageHistory::bottomIsKept_data()
{
    QTest::addColumn<bool>("resize");
    QTest::addRow("new message") << false;
    QTest::addRow("narrower view") << true;
}

// A reader at the bottom stays there, both when messages arrive and when a narrower view makes the
// messages taller.
void tst_KivMessageHistory::bottomIsKept()
{
    QFETCH(bool, resize);
    makeView(2000, 0, QSize(600, 300));
    QSignalSpy announced(view.get(), &KivMessageHistoryView::newMessagesBelow);
    QVERIFY(view->isAtBottom());
    if (resize) {
        view->resize(250, 300);
        QTRY_VERIFY(doc()->viewport()->width() < 250);
    } else {
        // One at a time, as messages arrive, so the view has to follow 30 times and not just once.
        for (int i = 0; i < 30; ++i)
            model->append(1);
    }
    QVERIFY(view->isAtBottom());
    QScrollBar *vbar = doc()->verticalScrollBar();
    QCOMPARE(vbar->value(), vbar->maximum());
    QCOMPARE(view->windowLastRow(), model->rowCount() - 1);
    QVERIFY(viewportY(model->rowCount() - 1) < doc()->viewport()->height());
    // Following the bottom must also let go of rows at the top, or the window would grow with each
    // message.
    QVERIFY(view->windowLastRow() - view->windowFirstRow() < 300);
    // A reader who already sees the newest message is told nothing, not even a count of 0.
    QCOMPARE(announced.count(), 0);
}

void tst_KivMessageHistory::newMessagesWhileScrolledUpAreAnnounced()
{
    makeView(2000);
    QSignalSpy announced(view.get(), &KivMessageHistoryView::newMessagesBelow);
    view->scrollToRow(100);
    // Message 101 is taken instead of the top one, so a change in the height of row 100 would be
    // noticed as well.
    const int y = viewportY(101);
    model->append(3);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.last().at(0).toInt(), 3);
    model->append(2);
    // The signal carries the total of unseen messages, not the size of the last batch: 3 + 2 = 5.
    QCOMPARE(announced.last().at(0).toInt(), 5);
    QCOMPARE(view->newMessageCount(), 5);
    // Nothing moved for the reader.
    QCOMPARE(view->topRow(), 100);
    QCOMPARE(viewportY(101), y);
    view->scrollToBottom();
    // Reaching the bottom is announced as well, with 0, which lets a "new messages" button be
    // hidden.
    QCOMPARE(announced.last().at(0).toInt(), 0);
    QCOMPARE(view->newMessageCount(), 0);
    // The ids go on from 2000, so the five appended messages are 2000 to 2004.
    QVERIFY(windowText().contains(QStringLiteral("new message 2004")));
}

void tst_KivMessageHistory::olderHistoryIsFetchedNearTheTop()
{
    // 300 messages are loaded and 1000 older ones can still be fetched.
    makeView(300, 1000);
    view->scrollToTop();
    // The id is kept, not the row: older messages go in at the front and change the row number of
    // each message after them.
    const int id = model->idAt(view->topRow());
    const int y = viewportY(view->topRow());
    // fetchMore() is asked for once the reader is near the top.
    QTRY_VERIFY(model->fetches > 0);
    // One fetch brought 400 messages, so the message that was row 0 is row 400 afterwards.
    QCOMPARE(model->rowCount(), 700);
    // The message on the top stays on the top.
    QCOMPARE(model->idAt(view->topRow()), id);
    QCOMPARE(viewportY(view->topRow()), y);
    QCOMPARE(view->topRow(), 400);
    // More of it came into the window above.
    QVERIFY(view->windowFirstRow() < 400);
    view->scrollToTop();
    // Each visit to the top asks for more: 700, then 1100, then 1300 with the last 200. That makes
    // three fetches, and a fourth would mean that the view asks when nothing is left.
    QTRY_COMPARE(model->rowCount(), 1100);
    view->scrollToTop();
    QTRY_COMPARE(model->rowCount(), 1300);
    QCOMPARE(model->fetches, 3);
    view->scrollToTop();
    // With the older messages loaded the ids start at 0, so id 0 on top is the true beginning of
    // the history.
    QCOMPARE(model->idAt(view->topRow()), 0);
    QVERIFY(windowText().startsWith(QStringLiteral("m0: older message 0")));
}

void tst_KivMessageHistory::rowsInsertedBeforeTheWindowMoveNothing()
{
    makeView(3000);
    view->scrollToRow(1500);
    const int y = viewportY(1501);
    const int id = model->idAt(1501);
    model->insertAt(10, 5);
    // Five rows went in before the window, so message 1501 is row 1506 now and the top row has
    // moved on by five as well.
    QCOMPARE(model->idAt(view->topRow() + 1), id);
    QCOMPARE(viewportY(1506), y);
    // Inside the window, above the viewport: the shown text stays in place.
    model->insertAt(view->windowFirstRow() + 2, 2);
    QCOMPARE(viewportY(1508), y);
    // The first batch used the ids 3000 to 3004, so the second starts at 3005. Its text is in the
    // window although it is not on the screen.
    QVERIFY(windowText().contains(QStringLiteral("inserted message 3005")));
}

void tst_KivMessageHistory::editedMessageIsWrittenAgain()
{
    makeView(3000);
    view->scrollToRow(1500);
    const int y = viewportY(1502);
    model->edit(1502, QStringLiteral("edited text"));
    QVERIFY(windowText().contains(QStringLiteral("m1502: edited text")));
    QVERIFY(!windowText().contains(QStringLiteral("m1502: message 1502")));
    // The top of the edited message stays where it was, as only what follows it can move.
    QCOMPARE(viewportY(1502), y);
    // An edit above the viewport that makes the message taller moves nothing shown.
    const int above = view->windowFirstRow() + 1;
    model->edit(above, QStringLiteral("long text ").repeated(60));
    // The edited row above now has 600 characters and wraps onto several lines. The scroll
    // position has to grow by the same height to keep message 1502 in place.
    QCOMPARE(viewportY(1502), y);
    // An edit outside the window is written when it comes in.
    model->edit(10, QStringLiteral("edited far away"));
    QVERIFY(!windowText().contains(QStringLiteral("edited far away")));
    view->scrollToRow(10);
    QVERIFY(windowText().contains(QStringLiteral("m10: edited far away")));
}

void tst_KivMessageHistory::removedMessagesLeaveTheWindow()
{
    makeView(3000);
    view->scrollToRow(1500);
    const int id = model->idAt(1500);
    const int y = viewportY(1500);
    // Rows of the window that hold controls (ids 1505 and 1510), below the top.
    model->remove(1503, 1512);
    // remove() takes the first and the last row, so ten messages go, 1503 to 1512, and 1513 is the
    // first one after the gap.
    QVERIFY(!windowText().contains(QStringLiteral("m1505: ")));
    QVERIFY(!windowText().contains(QStringLiteral("m1510: ")));
    QVERIFY(windowText().contains(QStringLiteral("m1513: ")));
    QCOMPARE(model->idAt(view->topRow()), id);
    QCOMPARE(viewportY(1500), y);
    for (KivTestHistoryControl *c : qAsConst(builder->live))
        QVERIFY(c->id < 1503 || c->id > 1512);
    // Rows before the window: the window's rows move up, nothing shown moves.
    model->remove(0, 99);
    // 100 rows before the window are gone, so the same message is row 1400 instead of 1500.
    QCOMPARE(model->idAt(view->topRow()), id);
    QCOMPARE(viewportY(1400), y);
    // Everything shown goes: the view shows what is left.
    model->remove(view->windowFirstRow(), view->windowLastRow());
    // With its whole range removed the window must be filled again from the remaining rows, and
    // its first row must not stay at the value for "empty".
    QVERIFY(view->windowFirstRow() >= 0);
    QVERIFY(!windowText().isEmpty());
}

void tst_KivMessageHistory::jumps_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("expectedTop");
    QTest::addRow("top") << QStringLiteral("top") << 0;
    QTest::addRow("a message") << QStringLiteral("row") << 4321;
    QTest::addRow("bottom") << QStringLiteral("bottom") << -1;
}

// Each jump starts from row 5000, far from all three targets, so the old window holds none of the
// rows that it needs.
void tst_KivMessageHistory::jumps()
{
    QFETCH(QString, where);
    QFETCH(int, expectedTop);
    makeView(10000);
    view->scrollToRow(5000);
    jump(where, expectedTop);
    // An expected top of -1 stands for the bottom, where the top row depends on the font and the
    // style and is not compared.
    if (expectedTop >= 0) {
        QCOMPARE(view->topRow(), expectedTop);
        QCOMPARE(viewportY(expectedTop), 0);
        QCOMPARE(view->historyScrollBar()->value(), expectedTop);
    } else {
        QVERIFY(view->isAtBottom());
        QCOMPARE(view->windowLastRow(), 9999);
        QCOMPARE(view->historyScrollBar()->value(), view->historyScrollBar()->maximum());
    }
    // Ctrl+Home and Ctrl+End reach the ends of the history too.
    QTest::keyClick(doc(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->topRow(), 0);
    // The caret goes along with the view, and position 0 is the start of the history just because
    // row 0 is the first in the window now.
    QCOMPARE(doc()->textCursor().position(), 0);
    QTest::keyClick(doc(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(view->isAtBottom());
    QCOMPARE(view->windowLastRow(), 9999);
}

// A date leads to the first message at or after it. One later than the last message leads to the
// bottom instead of failing.
void tst_KivMessageHistory::jumpToDate()
{
    makeView(10000);
    QVERIFY(view->scrollToDate(KivTestHistoryModel::timeOf(1234)));
    QCOMPARE(view->topRow(), 1234);
    // Between two messages: the later one.
    QVERIFY(view->scrollToDate(KivTestHistoryModel::timeOf(77).addSecs(30)));
    // Thirty seconds after message 77 is before message 78, so 78 is the first that is not
    // earlier.
    QCOMPARE(view->topRow(), 78);
    QVERIFY(view->scrollToDate(KivTestHistoryModel::timeOf(20000)));
    QVERIFY(view->isAtBottom());
}

void tst_KivMessageHistory::jumpsDoNotGrowTheFormats()
{
    // Every message has a link of its own, and so a format of its own.
    makeView(10000);
    view->scrollToRow(5000);
    QCoreApplication::processEvents();
    const int formats = doc()->document()->allFormats().size();
    const int rows = view->windowLastRow() - view->windowFirstRow() + 1;
    // Twenty jumps, to the rows 0, 500 and so on up to 9500, each far enough from the last to need
    // a new window.
    for (int row = 0; row < 10000; row += 500) {
        view->scrollToRow(row);
        QCoreApplication::processEvents();
    }
    view->scrollToRow(5000);
    QCoreApplication::processEvents();
    // What the window holds now, not what it held at the places it left.
    const int after = doc()->document()->allFormats().size();
    const int rowsAfter = view->windowLastRow() - view->windowFirstRow() + 1;
    // The two windows may differ by a few rows, so the limit moves with them. With 60 formats for
    // 50 rows, a later window of 55 rows may have 60 + 5 + 4 = 69.
    QVERIFY2(after <= formats + rowsAfter - rows + 4,
             qPrintable(QStringLiteral("%1 formats for %2 rows, then %3 for %4").arg(formats).arg(rows).arg(after).arg(rowsAfter)));
}

void tst_KivMessageHistory::jumpShowsTheViewportFirst_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("row");
    QTest::addRow("top") << QStringLiteral("top") << 0;
    QTest::addRow("a message") << QStringLiteral("row") << 4321;
    QTest::addRow("bottom") << QStringLiteral("bottom") << 9999;
}

// A jump works in two stages: the messages of the viewport at once, the margins above and below at
// the next turn of the event loop. The positions are noted between the stages and compared
// afterwards.
void tst_KivMessageHistory::jumpShowsTheViewportFirst()
{
    QFETCH(QString, where);
    QFETCH(int, row);
    makeView(10000);
    view->scrollToRow(7000);
    QCoreApplication::processEvents();
    // No events are processed from here until the positions are noted, or the margins would
    // already be there.
    jump(where, row);
    const int h = doc()->viewport()->height();
    const int shownTop = view->topRow();
    if (where == QLatin1String("bottom"))
        QVERIFY(view->isAtBottom());
    else
        QCOMPARE(shownTop, row);
    // Before the event loop turns: the viewport's messages, and little more.
    const int firstY = viewportY(view->windowFirstRow());
    const int lastY = viewportY(view->windowLastRow());
    // The first row starts less than 60 px above the viewport and the last less than 60 px below
    // it, so almost no margin is written yet.
    QVERIFY2(firstY > -60 && lastY < h + 60, qPrintable(QStringLiteral("%1 %2").arg(firstY).arg(lastY)));
    // The other side of the limit: the written rows must also fill the viewport, unless the
    // history ends first.
    QVERIFY(firstY <= 0 && (lastY >= h - 60 || view->windowLastRow() == 9999));
    QVERIFY(controlsMatchWindow());
    // Up to five messages from the top one on. They are compared one by one, since the later ones
    // could shift against the first.
    QVector<int> ys;
    for (int r = shownTop; r < shownTop + 5 && r <= view->windowLastRow(); ++r)
        ys << viewportY(r);

    // The margins come with the next turn, and nothing shown moves.
    QTRY_VERIFY((view->windowFirstRow() == 0 || viewportY(view->windowFirstRow()) < -200)
                && (view->windowLastRow() == 9999 || viewportY(view->windowLastRow()) > h + 200));
    // Delivers what the margins themselves have posted, so a late layout or scroll would be seen
    // by the comparisons below.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(view->topRow(), shownTop);
    for (int i = 0; i < ys.size(); ++i)
        QCOMPARE(viewportY(shownTop + i), ys.at(i));
    QVERIFY(controlsMatchWindow());
    QCOMPARE(view->isAtBottom(), where == QLatin1String("bottom"));
    // The range is the document's again: the reader scrolls to its ends, not past them.
    QScrollBar *vbar = doc()->verticalScrollBar();
    // The range must match the finished document: one of 1500 px in a viewport of 300 px scrolls
    // from 0 to 1200. One pixel is allowed for rounding.
    QCOMPARE(vbar->minimum(), 0);
    const int docHeight = qCeil(doc()->document()->documentLayout()->documentSize().height());
    QVERIFY(qAbs(vbar->maximum() - (docHeight - h)) <= 1);
}

// The margins of a jump are put off, so a second jump can come before they are written. The work
// left over from the first must then be dropped and not carried out at the old place.
void tst_KivMessageHistory::secondJumpBeforeTheMargins()
{
    makeView(10000);
    view->scrollToRow(2000);
    // Before the first jump's margins: a second jump, then the event loop.
    view->scrollToRow(7000);
    // Both jumps have written their viewports by now, so the ids built from this index on are
    // margin messages.
    const int mark = builder->builtIds.size();
    QCoreApplication::processEvents();
    QCOMPARE(view->topRow(), 7000);
    QCOMPARE(viewportY(7000), 0);
    QVERIFY(view->windowFirstRow() > 6900 && view->windowLastRow() < 7100);
    // Only the second place got its margins written.
    QVERIFY(builder->builtIds.size() > mark);
    // Ids equal rows here, so margin messages written for the first jump would show up near 2000.
    for (int i = mark; i < builder->builtIds.size(); ++i)
        QVERIFY2(qAbs(builder->builtIds.at(i) - 7000) < 100, qPrintable(QString::number(builder->builtIds.at(i))));
    // The first place's controls went back, the second's are there.
    QVERIFY(controlsMatchWindow());
    // Controls that were made and not given back must be exactly the live ones, so none of the
    // first place is lost between the two jumps.
    QCOMPARE(builder->created - builder->released, builder->live.size());
    QVERIFY(builder->released > 0);
}

void tst_KivMessageHistory::findSearchesTheWholeHistory_data()
{
    QTest::addColumn<bool>("backward");
    QTest::addRow("backward from the bottom") << true;
    QTest::addRow("forward from the top") << false;
}

void tst_KivMessageHistory::findSearchesTheWholeHistory()
{
    QFETCH(bool, backward);
    makeView(20000);
    // The texts are changed in place without a signal. That is enough because both rows are far
    // outside the window at the bottom and have not been written.
    model->rows[300].text = QStringLiteral("the Needle in a haystack");
    model->rows[12000].text = QStringLiteral("another needle here");
    if (!backward)
        view->scrollToTop();
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QVERIFY(view->findText(QStringLiteral("needle"), flags));
    // The same two messages are found in opposite order: from the bottom 12000 comes first, from
    // the top 300.
    const int firstHit = backward ? 12000 : 300;
    const int secondHit = backward ? 300 : 12000;
    QVERIFY(view->windowFirstRow() <= firstHit && view->windowLastRow() >= firstHit);
    // The search ignores case unless told otherwise, so the selection may read "Needle" and is
    // lowered before it is compared.
    QCOMPARE(doc()->textCursor().selectedText().toLower(), QStringLiteral("needle"));
    // The selection is mapped back to its row, since the word alone does not tell which of the two
    // messages was found.
    QCOMPARE(rowOf(doc()->textCursor().selectionStart()), firstHit);
    const int y = viewportY(firstHit);
    QVERIFY(y >= 0 && y < doc()->viewport()->height());
    QVERIFY(view->findText(QStringLiteral("needle"), flags));
    QCOMPARE(doc()->textCursor().selectedText().toLower(), QStringLiteral("needle"));
    QVERIFY(view->windowFirstRow() <= secondHit && view->windowLastRow() >= secondHit);
    // No further hit: false, and nothing moves.
    const int top = view->topRow();
    // The search does not wrap around: after the second hit it ends, although the first one still
    // matches.
    QVERIFY(!view->findText(QStringLiteral("needle"), flags));
    QCOMPARE(view->topRow(), top);
    QVERIFY(!view->findText(QStringLiteral("absent words"), flags));
}

void tst_KivMessageHistory::tabWalksLinksAcrossWindowEdges()
{
    // One link in a thousand messages leaves long stretches without any, so Tab has to look far
    // outside the window. Without controls, links are what it can stop at inside the text.
    builder->linkEvery = 1000;
    builder->controlEvery = 0;
    makeView(5000);
    view->scrollToRow(1);
    QVERIFY(view->windowLastRow() < 300);
    doc()->setFocus();
    QTRY_VERIFY(doc()->hasFocus());
    const KivLinkNavigator *navigator = KivLinkNavigator::of(doc());
    QVERIFY(navigator);
    QTest::keyClick(doc(), Qt::Key_Tab);
    // The window ends before row 300, so the link in message 1000 was not in the document when Tab
    // was pressed.
    QCOMPARE(navigator->focusedLinkTarget(), QStringLiteral("https://example.com/1000"));
    QTest::keyClick(doc(), Qt::Key_Tab);
    QCOMPARE(navigator->focusedLinkTarget(), QStringLiteral("https://example.com/2000"));
    // The focused link is on the screen.
    const QRect caret = doc()->cursorRect();
    QVERIFY(caret.top() >= 0 && caret.bottom() <= doc()->viewport()->height());
    // The window slid to the link, and is small again.
    QTRY_VERIFY(view->windowLastRow() - view->windowFirstRow() < 300);
    // Making the window small again removes rows around the link. The focus has to survive that,
    // so it is checked once more after the wait.
    QCOMPARE(navigator->focusedLinkTarget(), QStringLiteral("https://example.com/2000"));
    QTest::keyClick(doc(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(navigator->focusedLinkTarget(), QStringLiteral("https://example.com/1000"));
    QTRY_VERIFY(view->windowLastRow() - view->windowFirstRow() < 300);
    QCOMPARE(navigator->focusedLinkTarget(), QStringLiteral("https://example.com/1000"));
    // Past the last link the focus leaves the view, and the reader stays where he was.
    QTest::keyClick(doc(), Qt::Key_Tab);
    // Three Tabs from message 1000: 2000, 3000 and then 4000, the last message with a link.
    QTest::keyClick(doc(), Qt::Key_Tab);
    QTest::keyClick(doc(), Qt::Key_Tab);
    QCOMPARE(navigator->focusedLinkTarget(), QStringLiteral("https://example.com/4000"));
    const int top = view->topRow();
    QTest::keyClick(doc(), Qt::Key_Tab);
    // An empty target means that no link has the focus.
    QCOMPARE(navigator->focusedLinkTarget(), QString());
    QCOMPARE(view->topRow(), top);
}

void tst_KivMessageHistory::windowEditsKeepTheFocusedLink_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("messages appended at the bottom") << QStringLiteral("append");
    QTest::newRow("older rows before the window") << QStringLiteral("insertFirst");
    QTest::newRow("a message above it edited") << QStringLiteral("editAbove");
    QTest::newRow("a message below it removed") << QStringLiteral("removeBelow");
    QTest::newRow("the window slid by scrolling") << QStringLiteral("scroll");
}

// The window changes around a focused link in one of five ways. The link's position may shift, so
// its target is compared, and the caret has to stand at whatever position the navigator now
// reports.
void tst_KivMessageHistory::windowEditsKeepTheFocusedLink()
{
    QFETCH(QString, edit);
    builder->linkEvery = 1;
    builder->controlEvery = 0;
    makeView(2000);
    doc()->setFocus();
    QTRY_VERIFY(doc()->hasFocus());
    KivLinkNavigator *navigator = KivLinkNavigator::of(doc());
    QVERIFY(navigator);
    const int start = view->messagePosition(1996);
    QVERIFY(start >= 0);
    // Where the link starts within the message is not known here, so each position is tried until
    // one takes the focus. A negative position means that no link has it.
    for (int position = start; position < start + 200 && navigator->focusedLinkPosition() < 0; ++position)
        navigator->focusLinkAt(position);
    const QString target = navigator->focusedLinkTarget();
    QVERIFY(!target.isEmpty());
    const int first = view->windowFirstRow();
    if (edit == QLatin1String("append")) {
        // One at a time, as they arrive, until the window lets go of its top.
        for (int i = 0; i < 100 && view->windowFirstRow() == first; ++i)
            model->append(1);
        QVERIFY(view->windowFirstRow() > first);
        QVERIFY(view->isAtBottom());
    } else if (edit == QLatin1String("insertFirst")) {
        model->insertAt(0, 5);
    } else if (edit == QLatin1String("editAbove")) {
        model->edit(1994, QStringLiteral("an edited message, longer than it was before the edit"));
    } else if (edit == QLatin1String("removeBelow")) {
        model->remove(1998, 1998);
    } else {
        // 160 px up in four steps, with the link near the bottom of the history.
        for (int i = 0; i < 4; ++i)
            scrollInner(-40);
    }
    QCoreApplication::processEvents();
    QCOMPARE(navigator->focusedLinkTarget(), target);
    QCOMPARE(doc()->textCursor().position(), navigator->focusedLinkPosition());
}

void tst_KivMessageHistory::selectAllCopiesLazily()
{
    ClipboardKeeper keeper;
    makeView(20000);
    // Counted after the first window was written, so any message built for the copy would raise
    // the number.
    const int builds = builder->builds;
    view->selectAll();
    view->copy();
    // Nothing was written or read for the copy.
    QCOMPARE(builder->builds, builds);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasText());
    QVERIFY(data->hasHtml());
    QString expected;
    for (int row = 0; row < 20000; ++row) {
        // The line break goes between messages, so the text neither starts nor ends with one.
        if (row)
            expected += QLatin1Char('\n');
        expected += builder->messageText(model->index(row));
    }
    QCOMPARE(data->text(), expected);
    const QString html = data->html();
    QVERIFY(html.contains(QStringLiteral("<div>m1: message 1</div>")));
    QVERIFY(html.contains(QStringLiteral("m19999: message 19999")));
    // Ctrl+A and Ctrl+C in the window do the same.
    doc()->setFocus();
    // Emptied first, so the text read below has to come from Ctrl+C and not from the copy() above.
    QApplication::clipboard()->clear();
    QTest::keyClick(doc(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(doc(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

// The anchor of the selection leaves the window before the other end is set, so the view has to
// remember it by message and offset. A document position alone would point to other text once the
// window has moved.
void tst_KivMessageHistory::selectionReachesAcrossTheWindow()
{
    ClipboardKeeper keeper;
    makeView(5000);
    view->scrollToRow(1000);
    // The caret three characters into message 1001, then far down, then a
    // shift-click in message 1400.
    QTextCursor c = doc()->textCursor();
    c.setPosition(view->messagePosition(1001) + 3);
    doc()->setTextCursor(c);
    view->scrollToRow(1398);
    // Message 1001 is out of the document now, so the browser view alone could not extend a
    // selection from it.
    QVERIFY(view->windowFirstRow() > 1001);
    const int end = view->messagePosition(1400) + 5;
    QTest::mouseClick(doc()->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointOnCharacter(doc(), end));
    QVERIFY(doc()->textCursor().hasSelection());
    // Message 1001 without its first three characters, the messages 1002 to 1399 whole, and the
    // first five characters of 1400.
    QString expected = builder->messageText(model->index(1001)).mid(3);
    for (int row = 1002; row < 1400; ++row)
        expected += QLatin1Char('\n') + builder->messageText(model->index(row));
    expected += QLatin1Char('\n') + builder->messageText(model->index(1400)).left(5);
    QCOMPARE(view->selectedText(), expected);
    // Scrolling back brings the far end in: the window shows it selected.
    view->scrollToRow(1000);
    // With message 1001 back in the window its end of the selection is a real document position
    // again, at the same three characters.
    QCOMPARE(doc()->textCursor().selectionStart(), view->messagePosition(1001) + 3);
    QCOMPARE(view->selectedText(), expected);
    // A part of a message outside the window is written to be read.
    view->scrollToTop();
    QCOMPARE(view->selectedText(), expected);
    doc()->setFocus();
    QTest::keyClick(doc(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void tst_KivMessageHistory::copyInsideTheWindowIsTheBrowserViewsOwn()
{
    ClipboardKeeper keeper;
    makeView(500);
    QTextCursor c = view->messageCursor(490);
    // Keeping the anchor turns the selection of message 490 into one from its start to the fourth
    // character of message 495, with both ends inside the window.
    c.setPosition(view->messagePosition(495) + 4, QTextCursor::KeepAnchor);
    doc()->setTextCursor(c);
    // The caller owns the returned data, so it is put into a unique_ptr.
    const std::unique_ptr<QMimeData> data(view->createSelectionMimeData());
    QVERIFY(data);
    // A selection that the window holds completely is copied by the browser view, which also
    // offers its message format. The history's own class is for selections that reach further.
    QVERIFY(!qobject_cast<KivHistoryMimeData *>(data.get()));
    QVERIFY(data->hasFormat(QString::fromLatin1(KivRichTextBase::MessageEditMimeType)));
    QVERIFY(data->text().startsWith(QStringLiteral("m490: message 490")));
}

void tst_KivMessageHistory::contextMenuReachesTheWholeHistory()
{
    ClipboardKeeper keeper;
    makeView(3000);
    doc()->setContextMenuActions(KivRichTextEditView::SelectAllAction);
    // Makes a callback that picks the entry with the given text from the menu that opens.
    const auto menuItem = [](const QString &text) { return [text](QMenu *menu) { choose(menu, text); }; };
    // A selection in messages 1001 and 1002, then far away from it.
    view->scrollToRow(1000);
    QTextCursor c = view->messageCursor(1001);
    c.setPosition(view->messagePosition(1002) + 4, QTextCursor::KeepAnchor);
    doc()->setTextCursor(c);
    const QString selected = builder->messageText(model->index(1001)) + QLatin1Char('\n')
        + builder->messageText(model->index(1002)).left(4);
    QCOMPARE(view->selectedText(), selected);
    view->scrollToRow(2500);
    // The selected messages are not in the document any more, so Copy has to take them from the
    // history.
    QVERIFY(view->windowFirstRow() > 1002);
    const QPoint inside(20, 20);
    QVERIFY(rightClick(doc(), inside, menuItem(QStringLiteral("Copy"))));
    QCOMPARE(QApplication::clipboard()->text(), selected);

    // Select all selects the history, not the window.
    QVERIFY(rightClick(doc(), inside, menuItem(QStringLiteral("Select all"))));
    QVERIFY(rightClick(doc(), inside, menuItem(QStringLiteral("Copy"))));
    QString all;
    for (int row = 0; row < 3000; ++row)
        all += (row ? QStringLiteral("\n") : QString()) + builder->messageText(model->index(row));
    // The text of all 3000 messages shows that Select all went beyond the rows of the window.
    QCOMPARE(QApplication::clipboard()->text(), all);
}

void tst_KivMessageHistory::copyStreamsTheText()
{
    makeView(3000);
    view->selectAll();
    const std::unique_ptr<QMimeData> data(view->createSelectionMimeData());
    // The cast succeeds for a selection of the whole history, which is copied by the class that
    // builds its text when asked.
    auto *lazy = qobject_cast<KivHistoryMimeData *>(data.get());
    QVERIFY(lazy);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(lazy->writeText(&buffer) > 0);
    // writeText() writes UTF-8, and it must give the same text as text(), which returns it in one
    // string.
    QCOMPARE(QString::fromUtf8(buffer.data()), data->text());
    // Once the view is gone the copy is empty, not a dangling read.
    view.reset();
    // The data can outlive the view, as it does on a clipboard. It has to notice that its source
    // is gone and give an empty text.
    QCOMPARE(data->text(), QString());
}

void tst_KivMessageHistory::accessibleTextIsTheWindows()
{
    makeView(5000);
    QCOMPARE(view->accessibleName(), QStringLiteral("Message history"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(doc());
    QVERIFY(iface && iface->textInterface());
    QAccessibleTextInterface *text = iface->textInterface();
    // A screen reader reads the window: its messages, not the whole history.
    const QString shown = text->text(0, text->characterCount());
    QVERIFY(shown.contains(QStringLiteral("m4999: message 4999")));
    QVERIFY(!shown.contains(QStringLiteral("m100: message 100 ")));
    // Far fewer characters than 5000 messages would have, so the interface reports the window's
    // length and not the history's.
    QVERIFY(text->characterCount() < 20000);
    // Caret moves reach the whole history: Ctrl+Home goes to the first message.
    doc()->setFocus();
    QTest::keyClick(doc(), Qt::Key_Home, Qt::ControlModifier);
    // The interface counts from the start of the window, which is the start of the history when
    // row 0 is in it.
    QCOMPARE(text->cursorPosition(), 0);
    QVERIFY(text->text(0, 12).startsWith(QStringLiteral("m0: message")));
    // Page moves go on past the window's first bottom: the window slides.
    const int firstBottom = view->windowLastRow();
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(doc(), Qt::Key_PageDown);
    QVERIFY(view->windowFirstRow() > 0);
    // The top row has passed the last row of the first window, so paging did not stop at the end
    // of the document as it stood then.
    QVERIFY(view->topRow() > firstBottom);
    QVERIFY(text->text(0, text->characterCount()).contains(QStringLiteral("m%1: ").arg(view->topRow())));
}

// Makes the main() that creates the application object and runs the slots. The moc output is
// included after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(tst_KivMessageHistory)
#include "tst_kivmessagehistory.moc"
