// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// B6: the copy payload of a 1 MB styled selection against stock QTextEdit's.
#include <QMimeData>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

#include "KivRichTextBase.h"

namespace {

// Times how long a fully selected, heavily styled document takes to become clipboard data, for
// KivRichTextBase and for plain QTextEdit. The HTML is generated once per edit type and loaded
// with everything selected before timing starts. One pair of cases only creates the payload; the
// other also reads back each format it offers. Both edit types go through the same templates, so a
// pair differs only in the class under test.
class OursEdit : public KivRichTextBase
{
    Q_OBJECT
public:
    using KivRichTextBase::KivRichTextBase;
    // createMimeDataFromSelection() is protected in QTextEdit, so a subclass has to expose it. The
    // caller owns the returned object.
    QMimeData *payload() const { return createMimeDataFromSelection(); }
};

class StockEdit : public QTextEdit
{
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;
    QMimeData *payload() const { return createMimeDataFromSelection(); }
};

// A million characters of text in runs of many formats: bold, italic, colours,
// sizes, links, in paragraphs of a few lines.
QString styledHtml()
{
    struct Span
    {
        const char *open;
        const char *text;
        const char *close;
    };
    static const Span spans[] = {
        {"<b>", "bold words here ", "</b>"},
        {"<i>", "slanted words ", "</i>"},
        {"<span style=\"color:#c03030\">", "red text ", "</span>"},
        {"<span style=\"font-size:14pt\">", "larger ", "</span>"},
        {"<a href=\"https://example.com/x\">", "a link ", "</a>"},
        {"", "plain words in between that carry most of the text ", ""},
        {"<u>", "underlined ", "</u>"},
        {"<span style=\"background-color:#ffff80\">", "marked ", "</span>"}};
    QString html;
    int characters = 0;
    // Counts visible text, not markup, and tests the total only between paragraphs, so the last
    // paragraph is complete and the total may pass the million slightly.
    for (int i = 0; characters < 1000000;) {
        html += QLatin1String("<p>");
        for (int j = 0; j < 12; ++j, ++i) {
            // 5 and 8 share no factor, so eight steps visit all eight spans, in the order 0, 5, 2,
            // 7, 4, 1, 6, 3. Since i runs on across paragraphs of twelve, they start alternately
            // with span 0 and span 4.
            const Span &span = spans[(i * 5) % 8];
            html += QLatin1String(span.open) + QLatin1String(span.text) + QLatin1String(span.close);
            characters += int(qstrlen(span.text));
        }
        html += QLatin1String("</p>");
        ++characters;
    }
    return html;
}

template <typename Edit>
std::unique_ptr<Edit> selectedEdit()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static keeps the HTML from being generated again each time.
    static const QString html = styledHtml();
    auto edit = std::make_unique<Edit>();
    edit->setHtml(html);
    edit->selectAll();
    return edit;
}

template <typename Edit>
void B6_copy(benchmark::State &state)
{
    const auto edit = selectedEdit<Edit>();
    state.counters["chars"] = edit->document()->characterCount();
    for (auto _ : state) {
        // Freed at the end of each iteration, so the payload's destruction is timed too.
        std::unique_ptr<QMimeData> data(edit->payload());
        benchmark::DoNotOptimize(data.get());
    }
}

// The payload and everything a receiver reads from it: each form once.
template <typename Edit>
void B6_copyread(benchmark::State &state)
{
    const auto edit = selectedEdit<Edit>();
    for (auto _ : state) {
        std::unique_ptr<QMimeData> data(edit->payload());
        qint64 bytes = 0;
        for (const QString &format : data->formats())
            bytes += data->data(format).size();
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

void registerCopyBenchmarks()
{
    benchmark::RegisterBenchmark("B6_copy_ours", B6_copy<OursEdit>)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("B6_copy_stock", B6_copy<StockEdit>)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("B6_copyread_ours", B6_copyread<OursEdit>)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("B6_copyread_stock", B6_copyread<StockEdit>)->Unit(benchmark::kMillisecond)->UseRealTime();
}

#include "bench_copy.moc"
