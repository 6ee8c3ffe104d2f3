// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#ifndef KIVHISTORYMIMEDATA_H
#define KIVHISTORYMIMEDATA_H

#include <QMimeData>
#include <QPersistentModelIndex>
#include <QPointer>

class KivMessageHistoryView;
class QIODevice;

/**
 * A copy of a stretch of a history, from one message to another, that holds
 * nothing but its two ends: text and HTML are produced from the model when a
 * reader asks for them. Rows follow the model's insertions; once the view is
 * gone the copy is empty.
 */
class KivHistoryMimeData : public QMimeData
{
    Q_OBJECT

public:
    /** Offsets are positions in a message as the view writes it; -1 is its end. */
    KivHistoryMimeData(KivMessageHistoryView *view, const QPersistentModelIndex &first, int firstOffset,
                       const QPersistentModelIndex &last, int lastOffset);
    ~KivHistoryMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    /**
     * Writes the plain text as UTF-8 to @p device a message at a time, so that
     * no copy of the whole text is held; returns the bytes written, -1 on error.
     */
    qint64 writeText(QIODevice *device) const;

protected:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;
#else
    QVariant retrieveData(const QString &mimeType, QVariant::Type type) const override;
#endif

private:
    /** Calls @p sink with each message's text (or HTML), in order; false to stop. */
    template<typename Sink>
    void forEachPiece(bool html, Sink sink) const;

    QPointer<KivMessageHistoryView> view;
    QPersistentModelIndex first;
    QPersistentModelIndex last;
    int firstOffset;
    int lastOffset;
};

#endif // KIVHISTORYMIMEDATA_H
