// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QMimeData>
#include <QTextCursor>

#include <memory>

#include "KivRichTextBase.h"

namespace {

// Compares the clipboard payload a KivRichTextBase view makes for its selection with the one plain
// QTextEdit makes for the same selection. The subclass makes both calls reachable from the tests,
// along with the style removal that yields the expected internal form. Every test starts with a
// new view holding the same two paragraphs, selects a range or nothing, and then takes the two
// payloads. The caller owns the returned payloads, so the tests keep them in unique_ptr.
class CopyView : public KivRichTextBase
{
    Q_OBJECT
public:
    using KivRichTextBase::KivRichTextBase;
    QMimeData *payload() const { return createMimeDataFromSelection(); }
    // Naming QTextEdit turns off virtual dispatch; an unqualified call would give the same result
    // as payload().
    QMimeData *standardPayload() const { return QTextEdit::createMimeDataFromSelection(); }
    QString withoutStyles(QString html) const
    {
        // Edits the string in place; html was taken by value, so the caller's text stays as it
        // was.
        removeHtmlStyleAttributes(html);
        return html;
    }
};

const QString MessageEdit = QString::fromLatin1(KivRichTextBase::MessageEditMimeType);

} // namespace

class tst_KivCopyPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sameFormsAsTheStandardPlusOurs_data();
    void sameFormsAsTheStandardPlusOurs();
    void emptySelectionAddsNothing();
    void readableAfterTheViewIsGone();
    void formsSetByAReceiverAreKept();

private:
    CopyView *view = nullptr;
};

void tst_KivCopyPayload::init()
{
    // Runs before each data row too, so a selection made by one row cannot reach the next.
    view = new CopyView;
    view->setHtml(QStringLiteral("<p style=\"margin-top:4px\"><b>Alice:</b> <span style=\"color:#c03030\">red "
                                 "words</span> and <a href=\"https://example.com/a\">a link</a></p>"
                                 "<p><i>slanted</i> \u00e9t\u00e9 \u4e2d\u6587 <u>under</u></p>"));
}

void tst_KivCopyPayload::cleanup()
{
    // Null when a test has already deleted the view itself; deleting null does nothing.
    delete view;
    view = nullptr;
}

void tst_KivCopyPayload::sameFormsAsTheStandardPlusOurs_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // A negative end means the end of the document, so no row has to know its length.
    QTest::newRow("everything") << 0 << -1;
    // Positions 3 to 12 cover "ce: red w": the range starts inside the bold run and ends inside
    // the coloured one.
    QTest::newRow("inside the first paragraph") << 3 << 12;
    // The first paragraph has 27 characters, so its break sits at 27 and the second starts at 28;
    // 10 to 40 therefore crosses it.
    QTest::newRow("across the paragraphs") << 10 << 40;
}

void tst_KivCopyPayload::sameFormsAsTheStandardPlusOurs()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QTextCursor cursor(view->document());
    // Moves anchor and position together; the KeepAnchor calls below then stretch the selection
    // from here.
    cursor.setPosition(from);
    if (to < 0)
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    else
        cursor.setPosition(to, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);

    const std::unique_ptr<QMimeData> standard(view->standardPayload());
    const std::unique_ptr<QMimeData> ours(view->payload());
    QVERIFY(standard->hasHtml());

    // All but the OpenDocument form, whose writer loads every image name.
    const QString openDocument = QStringLiteral("application/vnd.oasis.opendocument.text");
    QVERIFY(standard->hasFormat(openDocument));
    QStringList expected = standard->formats();
    // Only this form is taken out and ours goes to the end, so the list comparison checks the
    // order of the remaining formats as well.
    expected.removeAll(openDocument);
    expected << MessageEdit;
    QCOMPARE(ours->formats(), expected);
    QVERIFY(ours->hasFormat(MessageEdit));
    QVERIFY(!ours->hasFormat(openDocument));
    QVERIFY(ours->hasHtml());
    QVERIFY(ours->hasText());
    // Leaves out the last entry, our own form, which the standard payload does not have.
    for (const QString &format : expected.mid(0, expected.size() - 1))
        QCOMPARE(ours->data(format), standard->data(format));
    QCOMPARE(ours->html(), standard->html());
    QCOMPARE(ours->text(), standard->text());
    const QByteArray internal = view->withoutStyles(standard->html()).toUtf8();
    QCOMPARE(ours->data(MessageEdit), internal);
    // Without this, the comparison above would also pass if the style removal did nothing, since
    // both sides rely on it.
    QVERIFY(!QString::fromUtf8(internal).contains(QLatin1String("style=\"")));
    // Read a second time, the same; the forms are listed as before they were made.
    QCOMPARE(ours->data(MessageEdit), internal);
    QCOMPARE(ours->formats(), expected);
}

void tst_KivCopyPayload::emptySelectionAddsNothing()
{
    // init() leaves the cursor without a selection, so both payloads are made from nothing.
    const std::unique_ptr<QMimeData> standard(view->standardPayload());
    const std::unique_ptr<QMimeData> ours(view->payload());
    QVERIFY(!standard->hasHtml());
    QCOMPARE(ours->formats(), standard->formats());
    QVERIFY(!ours->hasFormat(MessageEdit));
    QVERIFY(ours->data(MessageEdit).isEmpty());
}

// The clipboard keeps the payload after the view that made it is gone.
void tst_KivCopyPayload::readableAfterTheViewIsGone()
{
    view->selectAll();
    const std::unique_ptr<QMimeData> standard(view->standardPayload());
    const std::unique_ptr<QMimeData> ours(view->payload());
    // Worked out before the view is deleted, because withoutStyles() is called on it.
    const QByteArray internal = view->withoutStyles(standard->html()).toUtf8();
    delete view;
    view = nullptr;
    // This is the first read of the payload, so the form has to be made from what the payload
    // itself holds.
    QCOMPARE(ours->data(MessageEdit), internal);
    QCOMPARE(ours->html(), standard->html());
}

void tst_KivCopyPayload::formsSetByAReceiverAreKept()
{
    view->selectAll();
    const std::unique_ptr<QMimeData> ours(view->payload());
    ours->setData(QStringLiteral("application/x-extra"), QByteArray("extra"));
    QVERIFY(ours->formats().contains(QStringLiteral("application/x-extra")));
    QCOMPARE(ours->data(QStringLiteral("application/x-extra")), QByteArray("extra"));
    // Replaces our form before it was ever read: the stored bytes must win over the generated
    // ones, and the format must still be listed once, not once for each source.
    ours->setData(MessageEdit, QByteArray("replaced"));
    QCOMPARE(ours->data(MessageEdit), QByteArray("replaced"));
    QCOMPARE(ours->formats().count(MessageEdit), 1);
}

QTEST_MAIN(tst_KivCopyPayload)
#include "tst_kivcopypayload.moc"
