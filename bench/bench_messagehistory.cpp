// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
//
// B20-B29: KivMessageHistoryView over histories of 1k, 50k and 1000k messages
// (the in-memory model; B29 also the SQLite one), and at 50k a stock
// QTextBrowser with the same messages appended as HTML. The growth table of the
// report reads each case at 1000k against 1k.
#include <QAbstractListModel>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCache>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "KivBenchControl.h"
#include "KivBenchInputs.h"
#include "KivMessageBuilderInterface.h"
#include "KivMessageHistoryView.h"
#include "KivRichTextBrowserView.h"
#include "history/KivHistoryMimeData.h"

using namespace KivBench;

namespace {

const QSize ViewSize(800, 600);

// What the SQLite model answers for a message in each role.
QVariant roleData(const Message &m, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return m.text;
    case Qt::UserRole:
        return m.sender;
    case Qt::UserRole + 1:
        return m.href;
    case Qt::UserRole + 2:
        return m.linkText;
    case Qt::UserRole + 3:
        return !m.picture.isEmpty();
    default:
        return QVariant();
    }
}

// A client's own store held in memory the way a client keeps a million of
// them: the texts as UTF-8 in one buffer, senders interned, twelve bytes of
// index a message. (Five QStrings a message cost 630 bytes each.)
class MemoryModel : public QAbstractListModel
{
public:
    explicit MemoryModel(int count)
    {
        rows.reserve(size_t(count));
        texts.reserve(count * 120);
        for (int i = 0; i < count; ++i)
            add(message(i));
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Row &r = rows[size_t(index.row())];
        const char *text = texts.constData() + r.offset;
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(text, r.text);
        case Qt::UserRole:
            return senders.at(r.sender);
        case Qt::UserRole + 1:
            return QString::fromUtf8(text + r.text, r.href);
        case Qt::UserRole + 2:
            return QString::fromUtf8(text + r.text + r.href, r.link);
        case Qt::UserRole + 3:
            return r.picture;
        default:
            return QVariant();
        }
    }
    void append()
    {
        const int n = int(rows.size());
        beginInsertRows(QModelIndex(), n, n);
        add(message(n));
        endInsertRows();
    }
    void truncate(int count)
    {
        beginRemoveRows(QModelIndex(), count, int(rows.size()) - 1);
        texts.truncate(int(rows[size_t(count)].offset));
        rows.resize(size_t(count));
        endRemoveRows();
    }

private:
    struct Row
    {
        quint32 offset;
        quint16 text;
        quint16 href;
        quint16 link;
        quint8 sender;
        bool picture;
    };
    void add(const Message &m)
    {
        int sender = senders.indexOf(m.sender);
        if (sender < 0) {
            sender = int(senders.size());
            senders.append(m.sender);
        }
        const QByteArray text = m.text.toUtf8();
        const QByteArray href = m.href.toUtf8();
        const QByteArray link = m.linkText.toUtf8();
        rows.push_back({quint32(texts.size()), quint16(text.size()), quint16(href.size()), quint16(link.size()),
                        quint8(sender), !m.picture.isEmpty()});
        texts += text + href + link;
    }
    std::vector<Row> rows;
    QByteArray texts;
    QStringList senders;
};

// The same messages in an SQLite file, read a page at a time with a few pages kept.
class SqlModel : public QAbstractListModel
{
public:
    SqlModel(const QString &connection, int count)
        : connection(connection)
        , count(count)
        , pages(16)
    {
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : count; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int page = index.row() / 256;
        std::vector<Message> *rows = pages.object(page);
        if (!rows) {
            rows = new std::vector<Message>;
            QSqlQuery query(QSqlDatabase::database(connection));
            query.setForwardOnly(true);
            query.prepare(QStringLiteral("SELECT sender, text, href, link, picture FROM m WHERE id BETWEEN ? AND ? ORDER BY id"));
            query.addBindValue(page * 256);
            query.addBindValue(page * 256 + 255);
            query.exec();
            while (query.next())
                rows->push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                 query.value(3).toString(), query.value(4).toString()});
            pages.insert(page, rows);
        }
        const Message &m = (*rows)[size_t(index.row() - page * 256)];
        return roleData(m, role);
    }
    QString connection;
    int count;
    mutable QCache<int, std::vector<Message>> pages;
};

QString sqlHistory(int count)
{
    const QString path = tempPath(QStringLiteral("history-%1.sqlite").arg(count));
    const QString connection = QStringLiteral("bench-%1").arg(count);
    if (!QSqlDatabase::contains(connection)) {
        const bool exists = QFile::exists(path);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        if (!exists) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("CREATE TABLE m (id INTEGER PRIMARY KEY, sender TEXT, text TEXT, href TEXT, link TEXT, picture TEXT)"));
            db.transaction();
            query.prepare(QStringLiteral("INSERT INTO m VALUES (?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < count; ++i) {
                const Message m = message(i);
                query.addBindValue(i);
                query.addBindValue(m.sender);
                query.addBindValue(m.text);
                query.addBindValue(m.href);
                query.addBindValue(m.linkText);
                query.addBindValue(m.picture);
                query.exec();
            }
            db.commit();
        }
    }
    return connection;
}

// The paragraph spacing Qt gives the stock side's <p>.
QTextBlockFormat paragraphFormat()
{
    QTextDocument doc;
    doc.setHtml(messageHtml(message(0)));
    const QTextBlockFormat html = doc.firstBlock().blockFormat();
    QTextBlockFormat format;
    format.setTopMargin(html.topMargin());
    format.setBottomMargin(html.bottomMargin());
    return format;
}

// Bold sender, text, a link; every tenth message a 64 x 48 control where the
// stock side has its picture. Each message is a paragraph spaced as the stock
// side's, so that both show the same messages on screen.
class Builder : public KivMessageBuilderInterface
{
public:
    void buildMessage(KivRichTextBrowserView *view, QTextCursor *cursor, const QModelIndex &index) override
    {
        QTextCharFormat plain;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor->mergeBlockFormat(paragraph);
        cursor->insertText(index.data(Qt::UserRole).toString(), bold);
        cursor->insertText(index.data().toString(), plain);
        cursor->setCharFormat(plain);
        view->appendHyperLink(cursor, index.data(Qt::UserRole + 1).toString(), index.data(Qt::UserRole + 2).toString());
        if (index.data(Qt::UserRole + 3).toBool()) {
            cursor->insertText(QStringLiteral(" "), plain);
            view->appendOleControl(cursor, new KivBenchControl(QSize(64, 48)));
        }
    }
    void releaseControl(KivOleControlInterface *control) override { delete control; }
    QString messageText(const QModelIndex &index) const override
    {
        QString text = index.data(Qt::UserRole).toString() + index.data().toString()
            + index.data(Qt::UserRole + 2).toString();
        if (index.data(Qt::UserRole + 3).toBool())
            text += QStringLiteral(" []");
        return text;
    }

private:
    const QTextBlockFormat paragraph = paragraphFormat();
};

struct History
{
    std::unique_ptr<QAbstractItemModel> model;
    Builder builder;
    std::unique_ptr<KivMessageHistoryView> view;
    std::unique_ptr<QTextBrowser> stock;
    int count = 0;
};

KivMessageHistoryView *openView(History *h)
{
    h->view = std::make_unique<KivMessageHistoryView>();
    h->view->resize(ViewSize);
    h->view->setBuilder(&h->builder);
    h->view->setModel(h->model.get());
    h->view->show();
    // Until the first paint: the window is exposed and painted.
    QApplication::processEvents();
    return h->view.get();
}

QTextBrowser *openStock(History *h)
{
    h->stock = std::make_unique<QTextBrowser>();
    h->stock->resize(ViewSize);
    h->stock->document()->setUndoRedoEnabled(false);
    for (int i = 0; i < h->count; ++i)
        h->stock->append(messageHtml(message(i)));
    h->stock->show();
    h->stock->verticalScrollBar()->setValue(h->stock->verticalScrollBar()->maximum());
    QApplication::processEvents();
    return h->stock.get();
}

// The history whose window is the active one; null when another window took it.
History *shown = nullptr;

// Each history is made once and kept through the run, so that the cases of
// both sides can take turns in one process (--benchmark_enable_random_interleaving):
// what a process drifts by over minutes then falls on both alike.
History &history(int count, bool ours)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<History>> made;
    static const bool released = (releaseAfterRun([] { made.clear(); }), true);
    Q_UNUSED(released)
    std::unique_ptr<History> &h = made[{count, ours}];
    if (!h) {
        h = std::make_unique<History>();
        h->count = count;
        if (ours) {
            h->model = std::make_unique<MemoryModel>(count);
            openView(h.get());
        } else {
            openStock(h.get());
        }
        QApplication::processEvents();
    }
    if (shown != h.get()) {
        // The window in use is the active one, as the only one open would be.
        QWidget *window = ours ? static_cast<QWidget *>(h->view.get()) : h->stock.get();
        window->raise();
        window->activateWindow();
        QApplication::processEvents();
        shown = h.get();
    }
    return *h;
}

// Where the cases that look at the newest messages start: at the bottom, nothing selected.
void toBottom(History &h, bool ours)
{
    if (ours) {
        // What a reader does: Ctrl+End, which also ends a selection.
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(h.view->documentView(), &end);
    } else {
        h.stock->setTextCursor(QTextCursor(h.stock->document()));
        h.stock->verticalScrollBar()->setValue(h.stock->verticalScrollBar()->maximum());
    }
    QApplication::processEvents();
}

QTextEdit *editOf(History &h, bool ours)
{
    return ours ? static_cast<QTextEdit *>(h.view->documentView()) : h.stock.get();
}

// What a turn of the application's event loop does and processEvents() here
// (with no loop running) does not: delete what was deleteLater()'d. Left
// undone, the posted-event list grows through the run and every later case
// walks it.
void deleteLaterDone()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the event loop does next: timers due now, the paints they ask for, the
// deletes left for it.
void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    deleteLaterDone();
}

void B20_open(benchmark::State &state, int count, bool ours)
{
    History &h = history(count, ours);
    for (auto _ : state) {
        if (ours) {
            openView(&h);
        } else {
            openStock(&h);
        }
    }
}

void B21_repaint(benchmark::State &state, int count, bool ours)
{
    History &h = history(count, ours);
    toBottom(h, ours);
    QWidget *viewport = editOf(h, ours)->viewport();
    for (auto _ : state)
        viewport->repaint();
}

void B22_scroll(benchmark::State &state, int count, bool ours)
{
    History &h = history(count, ours);
    QTextEdit *edit = editOf(h, ours);
    if (ours)
        h.view->scrollToRow(count / 2);
    else
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
    settle();
    int step = 0;
    for (auto _ : state) {
        // Forty pixels at a time, 300 steps down, then 300 up: the window slides.
        QScrollBar *bar = edit->verticalScrollBar();
        bar->setValue(bar->value() + ((step++ / 300) % 2 ? -40 : 40));
        edit->viewport()->repaint();
        deleteLaterDone();
    }
}

enum class Jump { Top, Middle, Bottom };

// Until the first paint of the new place; with @p settled, also what the view
// left for the event loop (the window's margins) and the paint that follows.
void B23_jump(benchmark::State &state, int count, Jump where, bool ours, bool settled)
{
    History &h = history(count, ours);
    QTextEdit *edit = editOf(h, ours);
    QScrollBar *bar = edit->verticalScrollBar();
    const auto go = [&](Jump to, const std::function<void()> &placed = [] {}) {
        if (ours) {
            if (to == Jump::Top)
                h.view->scrollToTop();
            else if (to == Jump::Middle)
                h.view->scrollToRow(count / 2);
            else
                h.view->scrollToBottom();
        } else {
            bar->setValue(to == Jump::Top ? 0 : to == Jump::Middle ? bar->maximum() / 2 : bar->maximum());
        }
        placed();
        edit->viewport()->repaint();
    };
    qint64 writeNs = 0;
    qint64 paintNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        // From somewhere else each time, settled there.
        go(where == Jump::Top ? Jump::Bottom : Jump::Top);
        settle();
        state.ResumeTiming();
        clock.start();
        go(where, [&] { writeNs += clock.nsecsElapsed(); });
        paintNs += clock.nsecsElapsed();
        if (settled)
            settle();
    }
    // Where a jump's time goes: placing the new text, and its first paint.
    state.counters["write_us"] = benchmark::Counter(double(writeNs) / 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["paint_us"] = benchmark::Counter(double(paintNs - writeNs) / 1000.0, benchmark::Counter::kAvgIterations);
}

// The least a jump that writes its new place can cost: the newest messages
// that fill the viewport (and the 16 px a jump writes beyond it), written with
// plain Qt into an empty QTextBrowser, its picture already loaded, its glyphs
// kept from the layout for the paint, and painted with a scroll bar over the
// whole history beside it, moved to the end. Stock's jumps pay none of the
// writing: their text was laid out when they opened.
void B23_jumpFloor(benchmark::State &state, int count)
{
    QWidget window;
    window.resize(ViewSize);
    auto *edit = new QTextBrowser;
    edit->document()->setUndoRedoEnabled(false);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bar = new QScrollBar(Qt::Vertical);
    bar->setRange(0, count - 1);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit);
    layout->addWidget(bar);
    window.show();
    QApplication::processEvents();
    const QTextBlockFormat paragraph = paragraphFormat();
    const QString picture = message(9).picture;
    const QPixmap image(picture);
    const auto empty = [&] {
        edit->clear();
        edit->document()->addResource(QTextDocument::ImageResource, QUrl(picture), image);
    };
    const auto write = [&](int messages) {
        QTextCursor cursor(edit->document());
        cursor.beginEditBlock();
        for (int i = count - messages; i < count; ++i) {
            appendMessage(cursor, message(i), i == count - messages, insertStockLink,
                          [](QTextCursor &c, const QString &p) { c.insertImage(p); });
            cursor.mergeBlockFormat(paragraph);
            // Kept shaped, as the window keeps them: the paint does not shape again.
            cursor.block().layout()->setCacheEnabled(true);
        }
        cursor.endEditBlock();
    };
    int messages = 0;
    do {
        empty();
        write(++messages);
    } while (edit->document()->documentLayout()->documentSize().height() < edit->viewport()->height() + 16
             && messages < count);
    qint64 writeNs = 0;
    qint64 paintNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        empty();
        bar->setValue(0);
        settle();
        state.ResumeTiming();
        clock.start();
        write(messages);
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
        bar->setValue(bar->maximum());
        writeNs += clock.nsecsElapsed();
        edit->viewport()->repaint();
        paintNs += clock.nsecsElapsed();
    }
    // This window was the active one: the next case makes its own active again.
    shown = nullptr;
    state.counters["messages"] = messages;
    state.counters["write_us"] = benchmark::Counter(double(writeNs) / 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["paint_us"] = benchmark::Counter(double(paintNs - writeNs) / 1000.0, benchmark::Counter::kAvgIterations);
}

void B24_append(benchmark::State &state, int count, bool ours)
{
    History &h = history(count, ours);
    QTextEdit *edit = editOf(h, ours);
    toBottom(h, ours);
    int next = count;
    const int historyEnd = ours ? 0 : h.stock->document()->characterCount() - 1;
    for (auto _ : state) {
        if (ours) {
            static_cast<MemoryModel *>(h.model.get())->append();
        } else {
            const bool bottom = edit->verticalScrollBar()->value() == edit->verticalScrollBar()->maximum();
            h.stock->append(messageHtml(message(next)));
            if (bottom)
                edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
        }
        ++next;
        edit->viewport()->repaint();
    }
    // The next cases see the history they were given.
    if (ours) {
        static_cast<MemoryModel *>(h.model.get())->truncate(count);
    } else {
        QTextCursor cursor(h.stock->document());
        cursor.setPosition(historyEnd);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

void B25_hover(benchmark::State &state, int count, bool ours)
{
    History &h = history(count, ours);
    toBottom(h, ours);
    hoverLastLines(state, editOf(h, ours)->viewport());
}

void B26_tab(benchmark::State &state, int count, bool ours)
{
    History &h = history(count, ours);
    QTextEdit *edit = editOf(h, ours);
    edit->setFocus();
    int presses = 0;
    for (auto _ : state) {
        if (presses++ % 200 == 0) {
            state.PauseTiming();
            if (ours) {
                h.view->scrollToRow(count / 2);
            } else {
                edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
                QTextCursor c = edit->cursorForPosition(QPoint(5, 5));
                edit->setTextCursor(c);
            }
            settle();
            state.ResumeTiming();
        }
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(edit, &tab);
        // The paint the move asks for is part of it; so is a slide the view leaves for later.
        QApplication::processEvents();
        edit->viewport()->repaint();
        deleteLaterDone();
    }
}

void B27_copyAll(benchmark::State &state, int count, bool ours)
{
    History &h = history(count, ours);
    for (auto _ : state) {
        if (ours) {
            h.view->selectAll();
            h.view->copy();
        } else {
            h.stock->selectAll();
            h.stock->copy();
        }
    }
    QApplication::clipboard()->clear();
    // The cases that follow paint nothing selected.
    toBottom(h, ours);
}

// Reading the plain text of a select-all copy: as one string (what a paste takes)
// and streamed to a file; the peak memory each adds, beside the text's size.
void B28_readCopy(benchmark::State &state, int count, bool streamed)
{
    History &h = history(count, true);
    h.view->selectAll();
    const std::unique_ptr<QMimeData> data(h.view->createSelectionMimeData());
    auto *lazy = qobject_cast<KivHistoryMimeData *>(data.get());
    double peak = 0;
    double bytes = 0;
    for (auto _ : state) {
        peak = peakRssGrowthMiB([&] {
            if (streamed) {
                QFile sink(QStringLiteral("/dev/null"));
                sink.open(QIODevice::WriteOnly);
                bytes = double(lazy->writeText(&sink));
            } else {
                const QString text = data->text();
                bytes = double(text.size()) * 2;
            }
        });
    }
    state.counters["peak_rss_MiB"] = peak;
    state.counters["text_MiB"] = bytes / (1024.0 * 1024.0);
    toBottom(h, true);
}

void B29_memory(benchmark::State &state, int count, bool sql)
{
    double modelGrowth = 0;
    double viewGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString connection = sql ? sqlHistory(count) : QString();
        QApplication::processEvents();
        state.ResumeTiming();
        History h;
        h.count = count;
        // The model's own data first, then what the view adds: its window, its
        // height cache and what the model caches as the view reads it.
        modelGrowth = peakRssGrowthMiB([&] {
            if (sql)
                h.model = std::make_unique<SqlModel>(connection, count);
            else
                h.model = std::make_unique<MemoryModel>(count);
        });
        viewGrowth = peakRssGrowthMiB([&] {
            openView(&h);
            h.view->scrollToRow(count / 2);
            h.view->documentView()->viewport()->repaint();
            h.view->scrollToTop();
            h.view->documentView()->viewport()->repaint();
            h.view->scrollToBottom();
            h.view->documentView()->viewport()->repaint();
            QApplication::processEvents();
        });
    }
    state.counters["model_MiB"] = modelGrowth;
    state.counters["view_MiB"] = viewGrowth;
    state.counters["peak_rss_MiB"] = modelGrowth + viewGrowth;
}

} // namespace

void registerMessageHistoryBenchmarks()
{
    const int counts[] = {1000, 50000, 1000000};
    const auto reg = [](const std::string &name, auto fn, auto... args) {
        return benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(benchmark::kMicrosecond)->UseRealTime();
    };
    for (const int n : counts) {
        const std::string k = std::to_string(n / 1000) + "k_";
        // Stock at 50k only: beyond that it cannot be built in minutes.
        for (const bool ours : {true, false}) {
            if (!ours && n != 50000)
                continue;
            const std::string side = ours ? "ours" : "stock";
            // Opening a 50k QTextBrowser by append() takes a minute and more: once.
            auto *open = reg("B20_open_" + k + side, B20_open, n, ours);
            if (!ours)
                open->Iterations(1)->Repetitions(1);
            reg("B21_repaint_" + k + side, B21_repaint, n, ours);
            reg("B22_scroll_" + k + side, B22_scroll, n, ours);
            reg("B23_jumpTop_" + k + side, B23_jump, n, Jump::Top, ours, false);
            reg("B23_jumpMiddle_" + k + side, B23_jump, n, Jump::Middle, ours, false);
            reg("B23_jumpBottom_" + k + side, B23_jump, n, Jump::Bottom, ours, false);
            reg("B23_jumpTopSettled_" + k + side, B23_jump, n, Jump::Top, ours, true);
            reg("B23_jumpMiddleSettled_" + k + side, B23_jump, n, Jump::Middle, ours, true);
            reg("B23_jumpBottomSettled_" + k + side, B23_jump, n, Jump::Bottom, ours, true);
            if (!ours)
                reg("B23_jumpFloor_" + k + "plain", B23_jumpFloor, n);
            reg("B24_append_" + k + side, B24_append, n, ours);
            reg("B25_hover_" + k + side, B25_hover, n, ours);
            reg("B26_tab_" + k + side, B26_tab, n, ours);
            auto *copy = reg("B27_copyAll_" + k + side, B27_copyAll, n, ours);
            if (!ours)
                copy->Iterations(3);
        }
        reg("B28_readCopy_" + k + "string", B28_readCopy, n, false)->Iterations(1);
        reg("B28_readCopy_" + k + "streamed", B28_readCopy, n, true)->Iterations(1);
    }
    for (const int n : {1000, 1000000}) {
        const std::string k = std::to_string(n / 1000) + "k_";
        reg("B29_memory_" + k + "memory", B29_memory, n, false)->Iterations(1);
        reg("B29_memory_" + k + "sqlite", B29_memory, n, true)->Iterations(1);
    }
}
