// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// B7: pastes a peer can make slow: one 200 000-character line without a break
// opportunity, 200 000 no-break spaces, a 300 x 1000 table. Ours is the compose
// view (which wraps at word boundaries, else anywhere); stock is a QTextEdit
// that wraps anywhere, which lays such lines out in linear time.
#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

#include "KivRichTextBase.h"
#include "KivRichTextEditView.h"

namespace {

class OursEdit : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    void pasteData(const QMimeData *data) { insertFromMimeData(data); }
};

class StockEdit : public QTextEdit
{
    Q_OBJECT
public:
    StockEdit() { setWordWrapMode(QTextOption::WrapAnywhere); }
    void pasteData(const QMimeData *data) { insertFromMimeData(data); }
};

enum Input { LongLine, NoBreakSpaces, WideTable };

// As text and as the internal type, the way each side takes it.
std::unique_ptr<QMimeData> mimeFor(Input input, bool ours)
{
    auto mime = std::make_unique<QMimeData>();
    switch (input) {
    case LongLine:
        mime->setText(QString(200000, QLatin1Char('a')));
        break;
    case NoBreakSpaces: {
        const QString html = QStringLiteral("&nbsp;").repeated(200000);
        if (ours)
            mime->setData(QString::fromLatin1(KivRichTextBase::MessageEditMimeType), html.toUtf8());
        else
            mime->setHtml(html);
        break;
    }
    case WideTable: {
        const QString row = QStringLiteral("<tr>") + QStringLiteral("<td>cell</td>").repeated(300)
            + QStringLiteral("</tr>");
        const QString html = QStringLiteral("<table>") + row.repeated(1000) + QStringLiteral("</table>");
        mime->setData(QString::fromLatin1(KivRichTextBase::MessageEditMimeType), html.toUtf8());
        break;
    }
    }
    return mime;
}

// One paste into a fresh, shown widget, laid out to the end.
template <typename Edit>
void B7_paste(benchmark::State &state, Input input)
{
    const auto mime = mimeFor(input, std::is_same<Edit, OursEdit>::value);
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<Edit>();
        edit->resize(400, 300);
        edit->show();
        state.ResumeTiming();
        edit->pasteData(mime.get());
        benchmark::DoNotOptimize(edit->document()->documentLayout()->documentSize());
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
}

} // namespace

void registerPasteBenchmarks()
{
    benchmark::RegisterBenchmark("B7_longline_ours", B7_paste<OursEdit>, LongLine)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("B7_longline_stock", B7_paste<StockEdit>, LongLine)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("B7_nbsp_ours", B7_paste<OursEdit>, NoBreakSpaces)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("B7_nbsp_stock", B7_paste<StockEdit>, NoBreakSpaces)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    // No stock side: a stock QTextEdit takes most of a minute over it.
    benchmark::RegisterBenchmark("B7_widetable_ours", B7_paste<OursEdit>, WideTable)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

#include "bench_paste.moc"
