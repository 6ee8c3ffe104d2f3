// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// B1: a thumbnail fetched on a fresh document (a cache miss) for a 12-megapixel
// photograph, against the naive load-and-scale and against the reader's own
// reduced decode. B2: painting 200 cached thumbnails against a stock QTextEdit
// drawing the same pictures, pre-scaled, through Qt's image handler.
#include <QImageReader>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextImageFormat>

#include <benchmark/benchmark.h>

#include <memory>

#include "KivBenchInputs.h"
#include "KivRichTextEditView.h"
#include "document/KivTextDocument.h"
#include "objects/KivImageThumbFormat.h"
#include "objects/KivImageThumbHandler.h"

using namespace KivBench;

namespace {

// The size the library's scale rule gives, taken from the handler itself.
QSize thumbnailSizeFor(const QString &path)
{
    // Declared before the handler that takes it as parent, so it is destroyed after it and never
    // tries to delete a handler that lives on the stack.
    QObject owner;
    const KivImageThumbHandler handler(&owner);
    const QSize full = QImageReader(path).size();
    const double scale = handler.thumbnailScale(full);
    // toSize() rounds each side to the nearest integer: a scale of 0.1 turns 4000 x 3000 into 400
    // x 300. B1_ours compares its result with this size exactly, so the rounding here has to agree
    // with the handler's.
    return QSizeF(full.width() * scale, full.height() * scale).toSize();
}

// Runs one cache miss on a new document. With a non-null keep the edit, and with it the document,
// passes to the caller and outlives the call; with null both go on return, and only the image,
// returned by value, is left.
QImage oursCold(const QString &path, std::unique_ptr<QTextEdit> *keep)
{
    // A document of a real view: its parent is the text edit, as in the library.
    auto edit = std::make_unique<QTextEdit>();
    // Owned by the edit through its parent, hence the raw pointer and no delete.
    auto *doc = new KivTextDocument(edit.get(), false);
    KivImageThumbFormat format;
    format.setName(path);
    const QImage image = doc->imageHandler()->thumbnailImage(doc, format);
    if (keep)
        *keep = std::move(edit);
    return image;
}

// Decodes every pixel of the file before scaling down. A file that does not load leaves a null
// image, and scaling that gives a null image again.
QImage naive(const QString &path, const QSize &size)
{
    QImage image;
    image.load(path);
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage floorRead(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    // Has to be set before read(): a decoder that supports it can then reduce while decoding
    // instead of producing the full picture first.
    reader.setScaledSize(size);
    return reader.read();
}

// Times thumbnailImage() alone. Each iteration gets its own edit and document, because a second
// request on the same document could be answered from its cache.
void B1_ours(benchmark::State &state, const QString &kind)
{
    const QString path = photoFile(kind);
    const QSize size = thumbnailSizeFor(path);
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<QTextEdit>();
        auto *doc = new KivTextDocument(edit.get(), false);
        KivImageThumbFormat format;
        format.setName(path);
        state.ResumeTiming();
        QImage image = doc->imageHandler()->thumbnailImage(doc, format);
        benchmark::DoNotOptimize(image);
        state.PauseTiming();
        if (image.size() != size)
            state.SkipWithError("thumbnail of the wrong size");
        // Deletes the document along with the edit while the clock is stopped, so teardown stays
        // out of the figure.
        edit.reset();
        state.ResumeTiming();
    }
    // One more cold run after the timed loop, for memory only. The edit is declared inside the
    // lambda, so the document is still alive when the thumbnail has been made.
    state.counters["rss_MiB"] = peakRssGrowthMiB([&] {
        std::unique_ptr<QTextEdit> edit;
        benchmark::DoNotOptimize(oursCold(path, &edit));
    });
}

void B1_naive(benchmark::State &state, const QString &kind)
{
    const QString path = photoFile(kind);
    const QSize size = thumbnailSizeFor(path);
    for (auto _ : state) {
        QImage image = naive(path, size);
        benchmark::DoNotOptimize(image);
    }
    state.counters["rss_MiB"] = peakRssGrowthMiB([&] { benchmark::DoNotOptimize(naive(path, size)); });
}

void B1_floor(benchmark::State &state, const QString &kind)
{
    const QString path = photoFile(kind);
    const QSize size = thumbnailSizeFor(path);
    for (auto _ : state) {
        QImage image = floorRead(path, size);
        benchmark::DoNotOptimize(image);
    }
    state.counters["rss_MiB"] = peakRssGrowthMiB([&] { benchmark::DoNotOptimize(floorRead(path, size)); });
}

constexpr int PaintedThumbnails = 200;
const QSize PaintedViewport(1000, 800);

// The same i gives the same arguments on both sides, so ours and stock paint the same pictures,
// numbered 1000 to 1199.
QString paintedPicture(int i)
{
    return smallPictureFile(1000 + i, QSize(320, 240));
}

void paintViewport(benchmark::State &state, QTextEdit *edit)
{
    settle(edit, edit);
    QImage target(edit->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // The first paint fills the cache; only cached paints are measured.
    edit->viewport()->render(&target);
    for (auto _ : state) {
        edit->viewport()->render(&target);
        // Makes the compiler treat the painted pixels as used, so the writes to target cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}

void B2_paint_ours(benchmark::State &state)
{
    KivRichTextEditView view;
    view.resize(PaintedViewport);
    for (int i = 0; i < PaintedThumbnails; ++i) {
        QString path = paintedPicture(i);
        view.insertImageThumb(path);
        view.insertPlainText(QStringLiteral(" "));
    }
    paintViewport(state, &view);
}

void B2_paint_stock(benchmark::State &state)
{
    QTextEdit edit;
    edit.resize(PaintedViewport);
    QTextCursor cursor(edit.document());
    for (int i = 0; i < PaintedThumbnails; ++i) {
        const QString path = paintedPicture(i);
        const QImage picture(path);
        // Registered under the name the image is inserted with, and before the insertion, so that
        // Qt's image handler finds the scaled picture in the document instead of loading the full
        // file.
        edit.document()->addResource(QTextDocument::ImageResource, QUrl(path),
                                     picture.scaled(thumbnailSizeFor(path), Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation));
        cursor.insertImage(path);
        cursor.insertText(QStringLiteral(" "));
    }
    paintViewport(state, &edit);
}

} // namespace

void registerThumbnailBenchmarks()
{
    const char *const kinds[] = {"jpeg_q75", "jpeg_q90", "jpeg_progressive", "png"};
    for (const char *kind : kinds) {
        const QString k = QString::fromLatin1(kind);
        // Gives names such as B1_jpeg_q75_ours, so a filter on B1_jpeg_q75 runs the three ways of
        // reading one kind side by side.
        const std::string base = std::string("B1_") + kind;
        benchmark::RegisterBenchmark((base + "_ours").c_str(), B1_ours, k)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((base + "_naive").c_str(), B1_naive, k)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((base + "_floor").c_str(), B1_floor, k)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("B2_paint_ours", B2_paint_ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("B2_paint_stock", B2_paint_stock)->Unit(benchmark::kMicrosecond)->UseRealTime();
}
