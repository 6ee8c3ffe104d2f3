// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "history/KivHistoryMimeData.h"

#include <QIODevice>

#include "KivMessageHistoryView.h"
#include "history/KivMessageHistoryViewPrivate.h"

namespace {

// Turns the two ends of a copied stretch into text or HTML. Both retrieveData() and writeText()
// run forEachPiece(), which walks the rows between the ends and hands each message's piece to a
// lambda; the lambda joins or writes the pieces and ends the walk by returning false. The pieces
// come from the view's private object, which needs its model and builder for them.
const QString PlainType = QStringLiteral("text/plain");
const QString HtmlType = QStringLiteral("text/html");

} // namespace

KivHistoryMimeData::KivHistoryMimeData(KivMessageHistoryView *view, const QPersistentModelIndex &first,
                                       int firstOffset, const QPersistentModelIndex &last, int lastOffset)
    : view(view)
    , first(first)
    , last(last)
    , firstOffset(firstOffset)
    , lastOffset(lastOffset)
{
}

KivHistoryMimeData::~KivHistoryMimeData() = default;

QStringList KivHistoryMimeData::formats() const
{
    return {PlainType, HtmlType};
}

bool KivHistoryMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == PlainType || mimeType == HtmlType;
}

template<typename Sink>
void KivHistoryMimeData::forEachPiece(bool html, Sink sink) const
{
    // Once an end's row is removed or the view shows another model, no piece is produced: plain
    // text is empty, HTML has an empty body and writeText() returns 0.
    if (!view || !first.isValid() || !last.isValid() || first.model() != view->model())
        return;
    KivMessageHistoryViewPrivate *d = view->d.get();
    if (!d->builder)
        return;
    const int r0 = first.row();
    const int r1 = last.row();
    // Within one message both offsets bound a single piece. Rows 3 to 6 instead give row 3 from
    // its offset, rows 4 and 5 whole, and row 6 up to its offset.
    if (r0 == r1) {
        sink(d->pieceOf(r0, firstOffset, lastOffset, html));
        return;
    }
    if (!sink(d->pieceOf(r0, firstOffset, -1, html)))
        return;
    for (int row = r0 + 1; row < r1; ++row) {
        if (!sink(d->wholeText(row, html)))
            return;
    }
    sink(d->pieceOf(r1, 0, lastOffset, html));
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
QVariant KivHistoryMimeData::retrieveData(const QString &mimeType, QMetaType type) const
#else
QVariant KivHistoryMimeData::retrieveData(const QString &mimeType, QVariant::Type type) const
#endif
{
    Q_UNUSED(type)
    const bool html = mimeType == HtmlType;
    if (!html && mimeType != PlainType)
        return QVariant();
    QString out;
    if (html)
        out += QLatin1String("<!DOCTYPE html><html><body>\n");
    bool firstPiece = true;
    forEachPiece(html, [&](const QString &piece) {
        if (html) {
            out += QLatin1String("<div>");
            out += piece;
            out += QLatin1String("</div>\n");
        } else {
            if (!firstPiece)
                out += QLatin1Char('\n');
            out += piece;
        }
        firstPiece = false;
        return true;
    });
    if (html)
        out += QLatin1String("</body></html>\n");
    return out;
}

qint64 KivHistoryMimeData::writeText(QIODevice *device) const
{
    qint64 written = 0;
    bool firstPiece = true;
    bool failed = false;
    forEachPiece(false, [&](const QString &piece) {
        QByteArray bytes = piece.toUtf8();
        if (!firstPiece)
            bytes.prepend('\n');
        firstPiece = false;
        const qint64 n = device->write(bytes);
        // A short write counts as failure too, and earlier messages stay on the device. The count
        // includes the separator: "é" as second message is 3 bytes.
        if (n != bytes.size()) {
            failed = true;
            return false;
        }
        written += n;
        return true;
    });
    return failed ? -1 : written;
}
