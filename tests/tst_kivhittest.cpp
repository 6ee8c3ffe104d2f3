// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QScrollBar>

#include "KivRichTextEditView.h"
#include "document/KivDocumentHitTest.h"

namespace {

// Narrow enough for the sample messages to wrap, so that blocks have several lines to hit.
constexpr qreal PageWidth = 420;

QString picturePath()
{
    // Static, so the directory and its picture last until the program ends. The first call writes
    // the file; later ones find it and return the same path, which the documents refer to by name.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic.png"));
    if (!QFile::exists(path)) {
        QImage picture(48, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(path);
    }
    return path;
}

QString message(int i)
{
    // The first arg() replaces every %1, the one in the link included; the second then fills %2.
    // The picture's path therefore goes in last and is not searched for %1. Messages 0, 3, 6 and
    // so on get a picture, so history(120) has 40.
    return QStringLiteral("<p><b>Sender %1:</b> some words of message %1 that wrap at the page width now and "
                          "then <a href=\"https://example.com/%1\">a link</a>%2</p>")
        .arg(i)
        .arg(i % 3 == 0 ? QStringLiteral(" <img src=\"%1\">").arg(picturePath()) : QString());
}

QString history(int count)
{
    QString html;
    for (int i = 0; i < count; ++i)
        html += message(i);
    return html;
}

// Builds messages without HTML, so that the blocks carry no paragraph margins. It starts from the
// document's end and can thus be called again on a document that already has content.
void appendByCursor(QTextDocument *doc, int count)
{
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat big;
    big.setFontPointSize(20);
    for (int i = 0; i < count; ++i) {
        // An empty document already has one block, which takes the first message; inserting
        // another would leave a blank line on top.
        if (!doc->isEmpty() || i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Sender %1: ").arg(i), bold);
        // An explicit empty format, as the text would otherwise go on in the bold of the sender.
        cursor.insertText(QStringLiteral("plain text that goes on for a while to make lines wrap "), QTextCharFormat());
        cursor.insertText(QStringLiteral("LARGE"), big);
        // Messages 1, 5, 9 and so on end with a picture. Together with the 20-point word this
        // gives lines of differing height and text that does not fill the height of its line.
        if (i % 4 == 1) {
            QTextImageFormat image;
            image.setName(picturePath());
            cursor.insertImage(image);
        }
    }
}

// Every point of a grid over the document and around it, at fractional
// coordinates, and the edges of every line: what Qt says, the hit test says.
void compareEverywhere(QTextDocument *doc)
{
    // One object answers for all points, so anything it keeps from one call to the next is put to
    // the test as well.
    KivDocumentHitTest hitTest;
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const QSizeF size = layout->documentSize();
    QVector<qreal> ys;
    // The uneven steps of 3.7 and 5.3 make the grid fall on ever different fractions of a line or
    // character. Starting below zero and ending past the size covers misses on all four sides.
    for (qreal y = -6.3; y < size.height() + 12; y += 3.7)
        ys << y;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        // Where one block ends and the next begins, the answer depends on which of them owns the
        // edge. The edge itself and a point 0.01 above it tell the two cases apart.
        ys << rect.top() << rect.bottom() << rect.bottom() - 0.01 << rect.top() - 0.01;
        const QTextLayout *blockLayout = block.layout();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            // Line rectangles are relative to their block's layout; adding its position turns them
            // into the document coordinates that hitTest() takes.
            const QRectF line = blockLayout->lineAt(i).naturalTextRect().translated(blockLayout->position());
            ys << line.top() << line.bottom() << line.center().y();
        }
    }
    int compared = 0;
    int hits = 0;
    for (const qreal y : qAsConst(ys)) {
        for (qreal x = -5.5; x < size.width() + 10; x += 5.3) {
            const QPointF point(x, y);
            const int ours = hitTest.exactHit(doc, point);
            const int qt = layout->hitTest(point, Qt::ExactHit);
            if (ours != qt)
                QFAIL(qPrintable(QStringLiteral("at (%1, %2): %3, Qt says %4").arg(x).arg(y).arg(ours).arg(qt)));
            ++compared;
            // A miss is -1 and a hit is a position from 0 up, so position 0 counts as a hit.
            hits += qt >= 0;
        }
    }
    // The grid must have met text, or the comparison proves little.
    QVERIFY2(hits > compared / 10, qPrintable(QStringLiteral("%1 hits of %2").arg(hits).arg(compared)));
}

// Sent straight to the viewport: two windows on the offscreen screen overlap, and
// a move of the system's pointer would reach only the upper one.
void moveMouse(QWidget *viewport, const QPoint &point)
{
    // The event needs the point twice, in viewport and in global coordinates. No button is
    // pressed, so it is a hover and not a drag that would select text.
    QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

QTextDocument *newDocument(QObject *parent)
{
    auto *doc = new QTextDocument(parent);
    // Without a text width the lines would not wrap. The parent deletes the document if a failed
    // check leaves a test before its own delete.
    doc->setTextWidth(PageWidth);
    return doc;
}

} // namespace

// Holds KivDocumentHitTest against Qt's own exact hit test. The first test builds documents of
// many layouts and compares a new hit test object with Qt on each; the second keeps one object
// while the document changes under it; the last two cover list markers, first the query for them
// and then the pointer shape that a view shows over one.
class tst_KivHitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsQtsExactHit_data();
    void sameAsQtsExactHit();
    void followsChangesToTheDocument();
    void listMarkersAreSeenInChanges();
    void moveOverAListMarkerBehavesAsInQTextEdit();
};

using Builder = std::function<void(QTextDocument *)>;
// QFETCH and addColumn carry values by their meta type, so the function type has to be declared
// before it can be a test column.
Q_DECLARE_METATYPE(Builder)

void tst_KivHitTest::sameAsQtsExactHit_data()
{
    QTest::addColumn<Builder>("build");

    QTest::newRow("history from HTML, a picture frame every third message")
        << Builder([](QTextDocument *doc) { doc->setHtml(history(120)); });
    QTest::newRow("history through the cursor, no margins")
        << Builder([](QTextDocument *doc) {
               // With no margin the text begins right at the document's edge, where the points
               // outside and inside are neighbours.
               doc->setDocumentMargin(0);
               appendByCursor(doc, 120);
           });
    QTest::newRow("centred, right-aligned and indented blocks with margins")
        << Builder([](QTextDocument *doc) {
               appendByCursor(doc, 30);
               QTextCursor cursor(doc);
               int i = 0;
               for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++i) {
                   cursor.setPosition(block.position());
                   QTextBlockFormat format;
                   // Alignment, margin and indent run in cycles of 3, 5 and 2, so 30 blocks meet
                   // every combination once. Block 4, for example, is right-aligned with a top
                   // margin of 4 and no indent.
                   format.setAlignment(i % 3 == 0 ? Qt::AlignHCenter : i % 3 == 1 ? Qt::AlignRight : Qt::AlignLeft);
                   format.setTopMargin(i % 5);
                   format.setBottomMargin(7);
                   format.setIndent(i % 2);
                   format.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
                   cursor.setBlockFormat(format);
               }
           });
    QTest::newRow("right-to-left text and empty blocks")
        << Builder([](QTextDocument *doc) {
               doc->setHtml(QStringLiteral("<p dir=\"rtl\">\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd "
                                           "\u05e9\u05dc\u05d5\u05dd</p><p></p><p></p><p>after the gap</p>")
                            + history(10));
           });
    QTest::newRow("root frame with border, padding and margin")
        << Builder([](QTextDocument *doc) {
               doc->setHtml(history(20));
               // The existing format is changed and set again, after the HTML is in, so that the
               // other properties of the root frame stay as they were.
               QTextFrameFormat root = doc->rootFrame()->frameFormat();
               root.setBorder(3);
               root.setPadding(9);
               root.setMargin(11);
               doc->rootFrame()->setFrameFormat(root);
           });
    QTest::newRow("a table in the history")
        << Builder([](QTextDocument *doc) {
               doc->setHtml(history(20) + QStringLiteral("<table border=\"1\"><tr><td>cell one</td><td>two</td></tr>"
                                                         "<tr><td>three</td><td><img src=\"%1\"></td></tr></table>")
                                              .arg(picturePath())
                            + history(5));
           });
    QTest::newRow("a frame of its own")
        << Builder([](QTextDocument *doc) {
               appendByCursor(doc, 10);
               QTextCursor cursor(doc);
               cursor.movePosition(QTextCursor::End);
               QTextFrameFormat frame;
               frame.setBorder(2);
               frame.setPadding(6);
               // Leaves the cursor inside the new frame, so the text goes there. The
               // appendByCursor() after it makes its own cursor at the document's end, which lies
               // behind the frame.
               cursor.insertFrame(frame);
               cursor.insertText(QStringLiteral("inside the frame, text that wraps inside the frame too"));
               appendByCursor(doc, 3);
           });
    QTest::newRow("floating pictures")
        << Builder([](QTextDocument *doc) {
               doc->setHtml(QStringLiteral("<p><img src=\"%1\" style=\"float: right\">text beside a floating "
                                           "picture that runs along it and below it</p>")
                                .arg(picturePath())
                            + history(10));
           });
    QTest::newRow("a hidden block")
        << Builder([](QTextDocument *doc) {
               doc->setHtml(history(10));
               doc->findBlockByNumber(4).setVisible(false);
               // setVisible() alone does not tell the layout; marking the contents dirty has it
               // lay the blocks out again without the hidden one.
               doc->markContentsDirty(0, doc->characterCount());
           });
    QTest::newRow("negative margins pull blocks over each other")
        << Builder([](QTextDocument *doc) {
               doc->setHtml(history(10));
               QTextCursor cursor(doc->findBlockByNumber(5));
               QTextBlockFormat format;
               // The block moves up by 20 into the one before it, so a height no longer belongs to
               // a single block and the order in which blocks are tried matters.
               format.setTopMargin(-20);
               cursor.mergeBlockFormat(format);
           });
}

void tst_KivHitTest::sameAsQtsExactHit()
{
    QFETCH(Builder, build);
    QTextDocument *doc = newDocument(this);
    build(doc);
    // A mismatch returns from the helper only, so the document is still deleted below.
    compareEverywhere(doc);
    delete doc;
}

void tst_KivHitTest::followsChangesToTheDocument()
{
    QTextDocument *doc = newDocument(this);
    KivDocumentHitTest hitTest;
    doc->setHtml(history(30));
    // Asked once, so that what follows arrives as changes to a known document.
    hitTest.exactHit(doc, QPointF(10, 10));

    // Returns a bool instead of failing by itself, so that the QVERIFY around each call names the
    // step that went wrong. Layout and size are fetched anew each time, because the steps between
    // the calls change them.
    auto compare = [&]() {
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        const QSizeF size = layout->documentSize();
        for (qreal y = 0; y < size.height(); y += 2.9) {
            for (qreal x = 0; x < size.width(); x += 6.1) {
                const int qt = layout->hitTest(QPointF(x, y), Qt::ExactHit);
                if (hitTest.exactHit(doc, QPointF(x, y)) != qt)
                    return false;
            }
        }
        return true;
    };
    QVERIFY(compare());

    // A table appended, then taken out again.
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // Taken before the insertion, so that a selection from here to the end later covers the whole
    // table.
    const int tableStart = cursor.position();
    QTextTable *table = cursor.insertTable(2, 2);
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("in the table"));
    QVERIFY(compare());
    cursor.setPosition(tableStart);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QVERIFY(compare());

    // A picture's frame made to float after it was inserted.
    const QList<QTextFrame *> frames = doc->rootFrame()->childFrames();
    // first() needs a list that is not empty, and without a frame the next step would test
    // nothing.
    QVERIFY(!frames.isEmpty());
    QTextFrameFormat floating = frames.first()->frameFormat();
    floating.setPosition(QTextFrameFormat::FloatLeft);
    frames.first()->setFrameFormat(floating);
    QVERIFY(compare());

    // More messages, and a page width change.
    for (int i = 0; i < 5; ++i) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertHtml(message(100 + i));
    }
    // Halving the width to 210 moves nearly every line. Both changes are made before the one
    // comparison, so the hit test has to cope with edits and a new width at once.
    doc->setTextWidth(PageWidth / 2);
    QVERIFY(compare());
    delete doc;
}

void tst_KivHitTest::listMarkersAreSeenInChanges()
{
    QTextDocument *doc = newDocument(this);
    KivDocumentHitTest hitTest;
    doc->setHtml(history(5));
    // This first question also makes the document known, so the marker below arrives as a change
    // to it.
    QVERIFY(!hitTest.hasListMarkers(doc));

    QTextCursor cursor(doc->findBlockByNumber(2));
    QTextBlockFormat format;
    format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
    cursor.mergeBlockFormat(format);
    QVERIFY(hitTest.hasListMarkers(doc));

    // Once seen, a marker stays counted, also for another document.
    QTextDocument *other = newDocument(this);
    other->setPlainText(QStringLiteral("no markers here"));
    QVERIFY(hitTest.hasListMarkers(other));
    delete other;
    delete doc;

    // A document that has markers from the start.
    KivDocumentHitTest fresh;
    QTextDocument *listed = newDocument(this);
    // Both items are task list entries, whose blocks get check box markers from the Markdown
    // import. A new hit test object is needed, as the earlier one already answers yes for any
    // document.
    listed->setMarkdown(QStringLiteral("- [ ] to do\n- [x] done\n"));
    QVERIFY(fresh.hasListMarkers(listed));
    delete listed;
}

// QTextEdit shows a pointing hand over a check box marker in an editable view;
// the mouse path must still reach it where markers exist. The reference is the
// base widget, whose moves go to QTextEdit unfiltered.
void tst_KivHitTest::moveOverAListMarkerBehavesAsInQTextEdit()
{
    KivRichTextEditView view;
    KivRichTextBase reference;
    // Same size and same text for both, so that one viewport point means the same place in each.
    for (QTextEdit *edit : {static_cast<QTextEdit *>(&view), static_cast<QTextEdit *>(&reference)}) {
        edit->resize(400, 300);
        edit->setMarkdown(QStringLiteral("plain paragraph\n\n- [ ] first thing to do\n- [x] second thing\n"));
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit));
    }
    const QTextBlock listBlock = view.document()->findBlockByNumber(1);
    // Block 0 is the plain paragraph and block 1 the first list item. If the import gave it no
    // marker, the moves below would cross ordinary text.
    QVERIFY(listBlock.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker);
    const QRectF blockRect = view.document()->documentLayout()->blockBoundingRect(listBlock);

    // Across the list's first line, over the marker and the text: the pointer
    // shape follows the same moves in both.
    int hands = 0;
    // Two heights, near the top and in the middle of the item, with 100 moves each from x = 0 to
    // 198. The block's rectangle can be used as viewport coordinates because neither view is
    // scrolled.
    for (const int y : {qRound(blockRect.top()) + 2, qRound(blockRect.center().y())}) {
        for (int x = 0; x < 200; x += 2) {
            moveMouse(view.viewport(), QPoint(x, y));
            moveMouse(reference.viewport(), QPoint(x, y));
            QVERIFY2(view.viewport()->cursor().shape() == reference.viewport()->cursor().shape(),
                     qPrintable(QStringLiteral("at (%1, %2): %3 against %4").arg(x).arg(y)
                                    .arg(view.viewport()->cursor().shape()).arg(reference.viewport()->cursor().shape())));
            hands += view.viewport()->cursor().shape() == Qt::PointingHandCursor;
        }
    }
    // Without a single hand the two views could agree simply by never changing the pointer.
    QVERIFY(hands > 0);
}

QTEST_MAIN(tst_KivHitTest)
#include "tst_kivhittest.moc"
