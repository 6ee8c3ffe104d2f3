// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVDOCUMENTHITTEST_H
#define KIVDOCUMENTHITTEST_H

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QTextBlock>

class QTextDocument;

/**
 * Hit testing under the mouse that does not grow with the document.
 *
 * Qt's exact hit test looks at every child frame of the root frame on each call,
 * and a history built from HTML has one such frame per picture; QTextEdit's mouse
 * move looks at every block for a list marker. This class watches the document's
 * changes so that both questions are answered from the few blocks under the
 * point. Documents it cannot answer for with certainty (tables, frames, floating
 * objects, hidden blocks, a layout of another kind) get Qt's own answer.
 */
class KivDocumentHitTest : public QObject
{
    Q_OBJECT

public:
    explicit KivDocumentHitTest(QObject *parent = nullptr);
    ~KivDocumentHitTest() override;

    /**
     * The same result as doc->documentLayout()->hitTest(point, Qt::ExactHit):
     * the position of the character exactly under @p point, in document
     * coordinates, or -1.
     */
    int exactHit(QTextDocument *doc, const QPointF &point);

    /**
     * Whether a block with a list marker (a check box) was ever seen: in @p doc
     * since it was first asked about, or in a document asked about before.
     */
    bool hasListMarkers(QTextDocument *doc);

private Q_SLOTS:
    void onContentsChange(int from, int charsRemoved, int charsAdded);

private:
    void watch(QTextDocument *doc);
    void scanRange(int from, int to, bool checkFlow);
    bool isFlowOnly();

    QPointer<QTextDocument> watched;
    // Flow only: no frame but the root frame and the inline frames that pictures
    // leave behind, no floating object, no hidden block, no negative margin;
    // block positions then grow with the block number.
    bool flowOnly = false;
    bool flowOnlyKnown = false;
    bool markers = false;
    // The block of the last hit test; forgotten at every change of the text.
    QTextBlock lastBlock;
};

#endif // KIVDOCUMENTHITTEST_H
