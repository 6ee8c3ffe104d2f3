// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
//
// B15-B18: what one user action costs in a long history, beside stock Qt with
// the same content in the same process. B15: Tab to the next link (a
// QTextBrowser finds it from the cursor). B16: what a screen reader asks at
// one arrow key (caret move, cursor position, character count, text at the
// offset, character rectangle, attributes), beside a stock QTextEdit, also with
// a pass of the event loop before each key (B16_arrowkeypass). B17: all
// 2000 link children of a view, enumerated by a screen reader (a stock
// QTextBrowser has no such children: an absolute goal).
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KivBenchInputs.h"
#include "KivOleControlInterface.h"
#include "KivRichTextBrowserView.h"

using namespace KivBench;

namespace {

const QSize ViewSize(800, 600);

// A small card, a label, in every tenth message.
class SmallCard : public KivOleControlInterface
{
public:
    SmallCard()
        : label(new QLabel(QStringLiteral("card")))
    {
        label->resize(120, 40);
    }
    QWidget *widget() override { return label; }
    QSizeF controlSize(qreal, qreal) override { return QSizeF(120, 40); }
    void initFormat(QTextCharFormat &) override {}
    void setSelected(bool) override {}
    void setHost(KivOleHostInterface *) override {}
    QString describe() const override { return QStringLiteral("card"); }

private:
    QLabel *label;
};

QString sentence(int i)
{
    static const char *const words[] = {"we", "could", "move", "the", "review", "to", "Thursday", "if"};
    QStringList text;
    for (int w = 0; w < 10; ++w)
        text << QString::fromLatin1(words[(i * 3 + w) % 8]);
    return text.join(QLatin1Char(' '));
}

QString href(int i)
{
    return QStringLiteral("https://example.org/notes/%1").arg(i);
}

// One history per size and kind of view: messages of a sender, a sentence,
// a link in every 5th, a card in every 10th (an image on the stock side).
struct StateHistory
{
    std::unique_ptr<QWidget> window;
    QTextEdit *edit = nullptr;
    std::vector<std::unique_ptr<SmallCard>> cards;
    ~StateHistory()
    {
        window.reset();
        cards.clear();
    }
};

std::unique_ptr<StateHistory> buildStateHistory(int messages, bool ours, bool browser, int linkEvery = 5)
{
    auto history = std::make_unique<StateHistory>();
    history->window = std::make_unique<QWidget>();
    history->window->resize(ViewSize);
    if (ours)
        history->edit = new KivRichTextBrowserView(history->window.get());
    else if (browser)
        history->edit = new QTextBrowser(history->window.get());
    else
        history->edit = new QTextEdit(history->window.get());
    history->edit->setGeometry(QRect(QPoint(0, 0), ViewSize));
    history->edit->document()->setUndoRedoEnabled(false);
    history->window->show();
    QApplication::processEvents();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QString picture = smallPictureFile(0, QSize(64, 48));
    auto *view = ours ? static_cast<KivRichTextBrowserView *>(history->edit) : nullptr;
    QTextCursor stock(history->edit->document());
    if (!ours)
        stock.beginEditBlock();
    for (int i = 0; i < messages; ++i) {
        QTextCursor cursor = ours ? view->beginAppend() : stock;
        if (!history->edit->document()->isEmpty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(QStringLiteral("Ann"), bold);
        cursor.insertText(QStringLiteral(" ") + sentence(i) + QStringLiteral(" "), QTextCharFormat());
        if (i % linkEvery == 0) {
            if (ours) {
                view->appendHyperLink(&cursor, href(i), href(i));
            } else {
                QTextCharFormat link;
                link.setAnchor(true);
                link.setAnchorHref(href(i));
                cursor.insertText(href(i), link);
            }
        }
        if (i % 10 == 0) {
            cursor.insertText(QStringLiteral(" "), QTextCharFormat());
            if (ours) {
                history->cards.push_back(std::make_unique<SmallCard>());
                view->appendOleControl(&cursor, history->cards.back().get());
            } else {
                QTextImageFormat image;
                image.setName(picture);
                cursor.insertImage(image);
            }
        }
        if (ours)
            view->endAppend(&cursor);
        else
            stock = cursor;
    }
    if (!ours)
        stock.endEditBlock();
    settle(history->window.get(), history->edit);
    return history;
}

StateHistory &stateHistory(int messages, bool ours, bool browser)
{
    static std::unique_ptr<StateHistory> current;
    static QString currentKey;
    static const bool released = (releaseAfterRun([] { current.reset(); }), true);
    Q_UNUSED(released)
    const QString key = QStringLiteral("%1/%2/%3").arg(messages).arg(ours).arg(browser);
    if (!current || key != currentKey) {
        current.reset();
        current = buildStateHistory(messages, ours, browser);
        currentKey = key;
    }
    return *current;
}

// The position just before the link of the message in the middle.
int middleLinkStart(QTextDocument *doc, int messages)
{
    const int message = (messages / 2) / 5 * 5;
    const QTextBlock block = doc->findBlockByNumber(message);
    return block.position() + block.text().indexOf(QLatin1String("https://")) - 1;
}

void B15_tab(benchmark::State &state, int messages, bool ours)
{
    QTextEdit *edit = stateHistory(messages, ours, true).edit;
    edit->window()->activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    const int start = middleLinkStart(edit->document(), messages);
    int moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor cursor(edit->document());
        cursor.setPosition(start);
        edit->setTextCursor(cursor);
        state.ResumeTiming();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(edit, &tab);
        state.PauseTiming();
        moved += edit->textCursor().position() != start ? 1 : 0;
        state.ResumeTiming();
    }
    // Both sides must have gone to the link.
    state.counters["moved"] = double(moved) / double(state.iterations());
}

// With passBefore a pass of the event loop comes before each key, untimed: a
// screen reader's questions reach the view over D-Bus, each in a pass of its
// own, and what a view leaves for the next pass is asked for at the first one.
void B16_arrowKey(benchmark::State &state, int messages, bool ours, bool passBefore)
{
    QTextEdit *edit = stateHistory(messages, ours, false).edit;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
    QAccessibleTextInterface *text = iface ? iface->textInterface() : nullptr;
    if (!text) {
        state.SkipWithError("no accessible text");
        return;
    }
    const int start = middleLinkStart(edit->document(), messages) - 20;
    int position = start;
    // The reader has read the text before: the first reading of all is not a key's.
    qint64 sink = text->characterCount();
    for (auto _ : state) {
        if (passBefore) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        // One arrow key to the right, and what a reader asks about it.
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(++position);
        edit->setTextCursor(cursor);
        const int offset = text->cursorPosition();
        sink += text->characterCount();
        int from = 0;
        int to = 0;
        sink += text->textAtOffset(offset, QAccessible::CharBoundary, &from, &to).size();
        sink += text->characterRect(offset).width();
        sink += text->attributes(offset, &from, &to).size();
        if (position > start + 40)
            position = start;
    }
    benchmark::DoNotOptimize(sink);
}

void B17_linkChildren(benchmark::State &state, bool ours)
{
    // 2000 links: one in every message.
    const std::unique_ptr<StateHistory> history = buildStateHistory(2000, ours, true, 1);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(history->edit);
    qint64 sink = 0;
    for (auto _ : state) {
        const int count = iface->childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface *child = iface->child(i);
            sink += child ? child->text(QAccessible::Name).size() : 0;
        }
        state.counters["children"] = count;
    }
    benchmark::DoNotOptimize(sink);
}

} // namespace

void registerStateBenchmarks()
{
    const int lengths[] = {1000, 10000, 50000};
    for (const int n : lengths) {
        const std::string k = std::to_string(n / 1000) + "k_";
        for (const bool ours : {true, false}) {
            const std::string side = ours ? "ours" : "stock";
            benchmark::RegisterBenchmark(("B15_tab_" + k + side).c_str(), B15_tab, n, ours)
                ->Unit(benchmark::kMicrosecond)->UseRealTime();
            benchmark::RegisterBenchmark(("B16_arrowkey_" + k + side).c_str(), B16_arrowKey, n, ours, false)
                ->Unit(benchmark::kMicrosecond)->UseRealTime();
            // Each pass paints: a fixed count keeps the untimed part short.
            benchmark::RegisterBenchmark(("B16_arrowkeypass_" + k + side).c_str(), B16_arrowKey, n, ours, true)
                ->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);
        }
    }
    benchmark::RegisterBenchmark("B17_linkchildren_2000_ours", B17_linkChildren, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
