// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// B3: the mouse-move path over long histories, B4: appending messages, B5: width
// and height changes; each against a stock QTextBrowser with the same content.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KivBenchControl.h"
#include "KivBenchInputs.h"
#include "KivRichTextBrowserView.h"
#include "document/KivTextDocument.h"

using namespace KivBench;

namespace {

// Measures hovering, appending and resizing in long message histories, on a KivRichTextBrowserView
// and a QTextBrowser filled with the same messages. Each case asks views() for a pair of filled
// views and side() for the one to measure, so building stays outside the timed loops. Only one
// pair is kept at a time, and a request with another key replaces it. Cases therefore have to
// leave the history and geometry as they found them, and registration keeps cases with the same
// key together.
enum class Build { Cursor, Html };

const QSize ViewSize(800, 600);

void buildByCursor(QTextEdit *edit, int messages, bool ours)
{
    QTextDocument *doc = edit->document();
    QTextCursor cursor(doc);
    // The cast is unchecked: ours may be true only for an edit whose document is a
    // KivTextDocument. On the stock side the pointer stays null and is not used.
    auto *kivDoc = ours ? static_cast<KivTextDocument *>(doc) : nullptr;
    for (int i = 0; i < messages; ++i) {
        if (ours) {
            appendMessage(
                cursor, message(i), i == 0,
                [kivDoc](QTextCursor &c, const Message &m) { kivDoc->insertHyperLink(&c, m.href, m.linkText); },
                [kivDoc](QTextCursor &c, const QString &p) { kivDoc->insertImageThumb(&c, p); });
        } else {
            appendMessage(cursor, message(i), i == 0, insertStockLink,
                          [](QTextCursor &c, const QString &p) { c.insertImage(p); });
        }
    }
}

void buildByHtml(QTextEdit *edit, int messages)
{
    // The bulk as one document, the last messages as a client appends them.
    const int appended = qMin(10, messages);
    // With 50000 messages, 49990 arrive through setHtml() and the last 10 through append(). With
    // ten or fewer, all are appended to an empty history.
    edit->setHtml(historyHtml(0, messages - appended));
    for (int i = messages - appended; i < messages; ++i)
        edit->append(messageHtml(message(i)));
}

struct Views
{
    // Declared first, destroyed last: the view holds their widgets until it goes.
    std::vector<std::unique_ptr<KivBenchControl>> controls;
    // Each window is the parent of its view and deletes it, so the raw pointers below own nothing
    // and are valid only as long as the windows are.
    std::unique_ptr<QWidget> oursWindow;
    std::unique_ptr<QWidget> stockWindow;
    KivRichTextBrowserView *ours = nullptr;
    QTextBrowser *stock = nullptr;
};

void build(Views *views, int messages, Build how, int controls)
{
    views->oursWindow = std::make_unique<QWidget>();
    views->stockWindow = std::make_unique<QWidget>();
    // 900 x 700, which leaves room around the view for the 20 pixels that B5_resize adds.
    views->oursWindow->resize(ViewSize + QSize(100, 100));
    views->stockWindow->resize(ViewSize + QSize(100, 100));
    views->ours = new KivRichTextBrowserView(views->oursWindow.get());
    views->stock = new QTextBrowser(views->stockWindow.get());
    for (QTextEdit *edit : {static_cast<QTextEdit *>(views->ours), static_cast<QTextEdit *>(views->stock)}) {
        edit->setGeometry(QRect(QPoint(0, 0), ViewSize));
        // A history is not undone; both sides keep no undo stack.
        edit->document()->setUndoRedoEnabled(false);
        if (how == Build::Cursor)
            buildByCursor(edit, messages, edit == views->ours);
        else
            buildByHtml(edit, messages);
    }
    // Controls go into our view alone; the stock view gets the messages without them.
    if (controls > 0) {
        QTextCursor cursor(views->ours->document());
        // Spreads the controls evenly from the first block on: 10000 blocks and 50 controls give a
        // step of 200, hence blocks 0, 200, 400 and so on up to 9800.
        const int step = views->ours->document()->blockCount() / controls;
        for (int i = 0; i < controls; ++i) {
            cursor.setPosition(views->ours->document()->findBlockByNumber(i * step).position());
            cursor.movePosition(QTextCursor::EndOfBlock);
            views->controls.push_back(std::make_unique<KivBenchControl>(QSize(120, 40)));
            views->ours->insertOleControl(&cursor, views->controls.back().get());
        }
    }
    settle(views->oursWindow.get(), views->ours);
    settle(views->stockWindow.get(), views->stock);
}

// Building a 50k history takes seconds: each one is made once and kept while the
// benchmarks that use it run (they are registered next to each other).
Views &views(int messages, Build how, int controls = 0)
{
    static std::unique_ptr<Views> current;
    static QString currentKey;
    // The key holds everything that shapes the content: 10000 messages built as HTML with 50
    // controls give "10000/1/50".
    const QString key = QStringLiteral("%1/%2/%3").arg(messages).arg(int(how)).arg(controls);
    // The comma expression turns the call into a static initialiser, so the release is registered
    // once, however often views() is called. It resets the pair but not currentKey, which is why
    // the test below also checks for a null pair.
    static const bool released = (releaseAfterRun([] { current.reset(); }), true);
    Q_UNUSED(released)
    if (!current || key != currentKey) {
        // References and widget pointers obtained earlier under another key are dead from here on,
        // so a case must not hold on to them across a call with different arguments.
        current.reset();
        current = std::make_unique<Views>();
        build(current.get(), messages, how, controls);
        currentKey = key;
    }
    return *current;
}

QTextEdit *side(Views &v, bool ours)
{
    return ours ? static_cast<QTextEdit *>(v.ours) : static_cast<QTextEdit *>(v.stock);
}

void B3_hover(benchmark::State &state, int messages, Build how, bool ours)
{
    QTextEdit *edit = side(views(messages, how), ours);
    QWidget *viewport = edit->viewport();
    // The timed loop runs inside this helper, which is why it is handed the state.
    KivBench::hoverLastLines(state, viewport);
}

void B4_append(benchmark::State &state, int messages, bool ours)
{
    QTextEdit *edit = side(views(messages, Build::Html), ours);
    QTextDocument *doc = edit->document();
    // characterCount() includes the final paragraph separator, so the last cursor position is one
    // less; an empty document has a count of 1 and its end at 0.
    const int historyEnd = doc->characterCount() - 1;
    std::vector<QString> batch;
    // Made before the loop so that generating the HTML is not timed. The numbers continue the
    // history: after 1000 messages come 1000 to 1009.
    for (int i = 0; i < 10; ++i)
        batch.push_back(messageHtml(message(messages + i)));
    for (auto _ : state) {
        for (const QString &html : batch)
            edit->append(html);
        state.PauseTiming();
        // Back to the same history for the next round.
        QTextCursor cursor(doc);
        // Selecting from the old end also takes in the paragraph break that the first append()
        // added, so the removal does not leave an empty block behind each round. With undo
        // switched off in build(), the removed text does not pile up on an undo stack either.
        cursor.setPosition(historyEnd);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        state.ResumeTiming();
    }
    // An iteration appends ten messages: the reported time is for the whole batch, the item rate
    // for single messages.
    state.SetItemsProcessed(state.iterations() * qint64(batch.size()));
}

void B5_resize(benchmark::State &state, Build how, bool width, bool ours)
{
    Views &v = views(10000, how, 50);
    QTextEdit *edit = side(v, ours);
    const QRect original = edit->geometry();
    bool grown = false;
    for (auto _ : state) {
        // Alternates between the larger and the original size, so every iteration is a real
        // change. For width, 800 x 600 becomes 820 x 600 and then goes back; resizing to the same
        // size again would leave nothing to lay out.
        grown = !grown;
        const QSize change = width ? QSize(grown ? 20 : 0, 0) : QSize(0, grown ? 20 : 0);
        edit->resize(original.size() + change);
        // Whatever the resize left for later is part of its cost.
        edit->document()->documentLayout()->documentSize();
    }
    // After an odd number of iterations the view is still enlarged. The pair is shared with the
    // cases that follow, so the size is restored and the layout brought up to date here, outside
    // the timing.
    edit->setGeometry(original);
    edit->document()->documentLayout()->documentSize();
}

} // namespace

void registerHistoryBenchmarks()
{
    const int lengths[] = {1000, 10000, 50000};
    for (const Build how : {Build::Cursor, Build::Html}) {
        for (const int n : lengths) {
            // Both sides sit innermost so that they run on the same pair of views; moving this
            // loop outwards would have the histories built again for each side.
            for (const bool ours : {true, false}) {
                // Gives names such as "B3_cursor_10k_ours". The division drops the remainder, so
                // lengths should be distinct multiples of 1000 to keep names apart.
                const std::string name = std::string("B3_") + (how == Build::Cursor ? "cursor_" : "html_")
                    + std::to_string(n / 1000) + "k_" + (ours ? "ours" : "stock");
                benchmark::RegisterBenchmark(name.c_str(), B3_hover, n, how, ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
            }
        }
    }
    for (const int n : lengths) {
        for (const bool ours : {true, false}) {
            const std::string name = "B4_append_" + std::to_string(n / 1000) + "k_" + (ours ? "ours" : "stock");
            benchmark::RegisterBenchmark(name.c_str(), B4_append, n, ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
        }
    }
    // The build method is outermost because it is the only part of the key that varies here: the
    // four cases under each method share one pair, making two builds in all.
    for (const Build how : {Build::Html, Build::Cursor}) {
        for (const bool width : {true, false}) {
            for (const bool ours : {true, false}) {
                const std::string name = std::string("B5_") + (width ? "width_" : "height_")
                    + (how == Build::Cursor ? "cursor" : "html") + "_10k_" + (ours ? "ours" : "stock");
                benchmark::RegisterBenchmark(name.c_str(), B5_resize, how, width, ours)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
}
