// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QTextBlock>

#include "KivRichTextBase.h"
#include "KivTestSupport.h"
#include "StyleStrings.h"
#include "document/KivTextDocument.h"
#include "objects/KivLinkTextFormat.h"

namespace {

using TestView = KivTest::OpenRichTextBase;

// Sets just these two properties, with no colour, underline or anchor. Bold and 12 points found on
// a link therefore came from the surrounding text, and an underline found on plain text can only
// have leaked from a link.
QTextCharFormat boldTwelve()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setFontPointSize(12);
    return format;
}

} // namespace

// The insertion tests call insertHyperLink() on the view's own document with a cursor, read the
// stored format back with formatFromPosition() and wrap it in KivLinkTextFormat to ask isValid().
// The format tests before them need no inserted text.
class tst_KivLinkText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void defaultFormat();
    void isValid_data();
    void isValid();
    void mergeFromKeepsLinkProperties();

    void insertInsideBoldText();
    void linkColourComesFromTheStyle_data();
    void linkColourComesFromTheStyle();
    void linkRightAfterLink();
    void selectionIsReplaced();
    void emptyTextInsertsNothing();

private:
    QTextCursor cursorAtEnd() const;
    TestView *view = nullptr;
};

// Qt Test calls this before every test function and again before every data row, so no text is
// carried over and positions can be counted from 0.
void tst_KivLinkText::init()
{
    view = new TestView;
}

// Qt Test runs this after a failed test too. The style string is set without reference to a view,
// so deleting the view does not undo a change to it. It is put back here because
// linkColourComesFromTheStyle() changes it and insertInsideBoldText() compares against this value.
void tst_KivLinkText::cleanup()
{
    delete view;
    view = nullptr;
    setStyleString("color_link_blue", "#2a6fdb");
}

// A cursor made here has had no format set on it, so its charFormat() is that of the character
// before it. In an empty document the end is position 0.
QTextCursor tst_KivLinkText::cursorAtEnd() const
{
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

void tst_KivLinkText::defaultFormat()
{
    const KivLinkTextFormat format;
    QCOMPARE(KivLinkTextFormat::AnchorName, QStringLiteral("KivLinkText"));
    QCOMPARE(format.type(), int(QTextFormat::CharFormat));
    QCOMPARE(format.property(QTextFormat::IsAnchor), QVariant(true));
    QCOMPARE(format.stringProperty(QTextFormat::AnchorName), QStringLiteral("KivLinkText"));
    QCOMPARE(format.property(QTextFormat::TextUnderlineStyle), QVariant(int(QTextCharFormat::SingleUnderline)));
    QVERIFY(format.fontUnderline());
    QCOMPARE(format.foreground(), QBrush(Qt::blue, Qt::SolidPattern));
    QCOMPARE(format.objectType(), int(QTextFormat::UserObject + 3));
    // A format without an address is still valid: isValid() judges the marking as link text, not
    // the target.
    QVERIFY(!format.hasProperty(QTextFormat::AnchorHref));
    QVERIFY(format.isValid());
}

void tst_KivLinkText::isValid_data()
{
    QTest::addColumn<QTextFormat>("format");
    QTest::addColumn<bool>("valid");

    // The cast is needed because Qt Test wants the streamed type to match the column's type.
    // Nothing is lost by it, as the properties are held by QTextFormat itself.
    QTest::newRow("default link format") << QTextFormat(KivLinkTextFormat()) << true;

    KivLinkTextFormat otherCase;
    otherCase.setProperty(QTextFormat::AnchorName, QStringLiteral("kivLinkText"));
    QTest::newRow("anchor name differs in case") << QTextFormat(otherCase) << false;

    KivLinkTextFormat noAnchor;
    noAnchor.setProperty(QTextFormat::IsAnchor, false);
    QTest::newRow("not an anchor") << QTextFormat(noAnchor) << false;

    KivLinkTextFormat otherType;
    otherType.setObjectType(QTextFormat::UserObject + 2);
    QTest::newRow("another object type") << QTextFormat(otherType) << false;

    // Carries the same object type, anchor flag and name as a link but is a block format, so those
    // three properties must not be enough to make it valid.
    QTextBlockFormat block;
    block.setProperty(QTextFormat::ObjectType, int(QTextFormat::UserObject + 3));
    block.setProperty(QTextFormat::IsAnchor, true);
    block.setProperty(QTextFormat::AnchorName, QStringLiteral("KivLinkText"));
    QTest::newRow("block format with every property") << QTextFormat(block) << false;

    QTest::newRow("empty char format") << QTextFormat(QTextCharFormat()) << false;

    // setAnchorNames() stores a list; anchorName() is its first entry.
    KivLinkTextFormat listed;
    // The AnchorName property now holds a string list, for which stringProperty() returns an empty
    // string. A validity check that read the name that way would reject this row.
    listed.setAnchorNames({KivLinkTextFormat::AnchorName});
    QTest::newRow("anchor name set as a list") << QTextFormat(listed) << true;
    KivLinkTextFormat listedFirst;
    listedFirst.setAnchorNames({KivLinkTextFormat::AnchorName, QStringLiteral("other")});
    QTest::newRow("anchor name first in a list") << QTextFormat(listedFirst) << true;
    KivLinkTextFormat listedSecond;
    listedSecond.setAnchorNames({QStringLiteral("other"), KivLinkTextFormat::AnchorName});
    QTest::newRow("anchor name second in a list") << QTextFormat(listedSecond) << false;
    KivLinkTextFormat listedOtherCase;
    listedOtherCase.setAnchorNames({QStringLiteral("kivlinktext")});
    QTest::newRow("list name differs in case") << QTextFormat(listedOtherCase) << false;
}

// The conversion must take the properties over as they are. If it filled in the link defaults, the
// row with the empty char format would come out valid.
void tst_KivLinkText::isValid()
{
    QFETCH(QTextFormat, format);
    QFETCH(bool, valid);
    QCOMPARE(KivLinkTextFormat(format).isValid(), valid);
}

// The other format disagrees on everything that marks a link and adds weight and size, which a
// link leaves open. QTextFormat::merge() would let the other side win; mergeFrom() has to keep the
// link's own values and take just the rest.
void tst_KivLinkText::mergeFromKeepsLinkProperties()
{
    QTextCharFormat other = boldTwelve();
    other.setForeground(Qt::red);
    other.setUnderlineStyle(QTextCharFormat::NoUnderline);
    other.setObjectType(QTextFormat::ImageObject);
    other.setAnchor(false);
    other.setProperty(QTextFormat::AnchorName, QStringLiteral("elsewhere"));

    KivLinkTextFormat format;
    format.mergeFrom(other);
    QVERIFY(format.isValid());
    QCOMPARE(format.foreground().color(), QColor(Qt::blue));
    QCOMPARE(format.fontWeight(), int(QFont::Bold));
    QCOMPARE(format.fontPointSize(), 12.0);
    QCOMPARE(format.property(QTextFormat::TextUnderlineStyle), QVariant(int(QTextCharFormat::SingleUnderline)));
}

void tst_KivLinkText::insertInsideBoldText()
{
    QTextCursor cursor = cursorAtEnd();
    cursor.insertText(QStringLiteral("see "), boldTwelve());
    view->ownDocument()->insertHyperLink(&cursor, QStringLiteral("https://example.org/a b"),
                                         QStringLiteral("the page"));
    // "see " fills positions 0 to 3 and "the page" 4 to 11, which leaves the cursor at 12, behind
    // the link.
    QCOMPARE(cursor.position(), 12);
    // Inserted without a format, so it takes the cursor's current one. It comes out bold and not
    // underlined only if insertHyperLink() gave the cursor its earlier format back.
    cursor.insertText(QStringLiteral(" now"));

    const KivLinkTextFormat link(view->formatFromPosition(6));
    QVERIFY(link.isValid());
    // The space in the address is kept, not percent-encoded.
    QCOMPARE(link.anchorHref(), QStringLiteral("https://example.org/a b"));
    QCOMPARE(link.fontWeight(), int(QFont::Bold));
    QCOMPARE(link.fontPointSize(), 12.0);
    QVERIFY(link.fontUnderline());
    QCOMPARE(link.foreground(), QBrush(QColor(QStringLiteral("#2a6fdb")), Qt::SolidPattern));

    const QTextCharFormat after = view->formatFromPosition(13).toCharFormat();
    QCOMPARE(after.fontWeight(), int(QFont::Bold));
    QCOMPARE(after.fontPointSize(), 12.0);
    QVERIFY(!after.fontUnderline());
    QVERIFY(!after.isAnchor());
    QVERIFY(!KivLinkTextFormat(after).isValid());
    QCOMPARE(view->toPlainText(), QStringLiteral("see the page now"));

    // An anchor that came from HTML is no link text for the views.
    view->setHtml(QStringLiteral("<a href=\"https://example.org\">html link</a>"));
    const QTextFormat html = view->formatFromPosition(1);
    QVERIFY(html.toCharFormat().isAnchor());
    QCOMPARE(html.toCharFormat().anchorHref(), QStringLiteral("https://example.org"));
    // The anchor flag and address alone do not make link text, so isAnchor() cannot stand in for
    // isValid().
    QVERIFY(!KivLinkTextFormat(html).isValid());
}

void tst_KivLinkText::linkColourComesFromTheStyle_data()
{
    QTest::addColumn<QByteArray>("styleValue");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("hash form") << QByteArray("#ff8000") << QColor(255, 128, 0);
    QTest::newRow("colour keyword") << QByteArray("green") << QColor(0, 128, 0);
    // Nothing tests the value: an unparsable one still replaces the blue.
    QTest::newRow("unparsable value") << QByteArray("no colour") << QColor();
    // An empty value puts the style's default back: the palette's link colour.
    QTest::newRow("empty value") << QByteArray("") << QGuiApplication::palette().color(QPalette::Link);
}

void tst_KivLinkText::linkColourComesFromTheStyle()
{
    QFETCH(QByteArray, styleValue);
    QFETCH(QColor, expected);
    // The view already exists by now, made in init(), so the colour must be picked up later than
    // the view's construction.
    setStyleString("color_link_blue", styleValue.toStdString());

    QTextCursor cursor = cursorAtEnd();
    view->ownDocument()->insertHyperLink(&cursor, QStringLiteral("https://example.org"), QStringLiteral("x"));
    const KivLinkTextFormat link(view->formatFromPosition(0));
    QCOMPARE(link.foreground().style(), Qt::SolidPattern);
    QCOMPARE(link.foreground().color(), expected);
    // The empty row is left out because its expected colour comes from the palette, which may
    // itself be this blue.
    if (!styleValue.isEmpty())
        QVERIFY(link.foreground().color() != QColor(Qt::blue));
}

// The text becomes "xonetwo": "one" fills positions 1 to 3 and "two" 4 to 6, so position 2 lies in
// the first link and 5 in the second. The second link is merged with the first one's format, yet
// must carry its own address, while the bold of "x" reaches it through the first link.
void tst_KivLinkText::linkRightAfterLink()
{
    QTextCursor cursor = cursorAtEnd();
    cursor.insertText(QStringLiteral("x"), boldTwelve());
    view->ownDocument()->insertHyperLink(&cursor, QStringLiteral("https://one.example"), QStringLiteral("one"));
    // The cursor now stands after the first link, whose format it takes on.
    QTextCursor atEnd = cursorAtEnd();
    const QTextCharFormat firstLink = atEnd.charFormat();
    QVERIFY(KivLinkTextFormat(firstLink).isValid());

    view->ownDocument()->insertHyperLink(&atEnd, QStringLiteral("mailto:two@example.org"), QStringLiteral("two"));
    const KivLinkTextFormat second(view->formatFromPosition(5));
    QVERIFY(second.isValid());
    QCOMPARE(second.anchorHref(), QStringLiteral("mailto:two@example.org"));
    QCOMPARE(second.fontWeight(), int(QFont::Bold));
    QCOMPARE(KivLinkTextFormat(view->formatFromPosition(2)).anchorHref(), QStringLiteral("https://one.example"));
    // The cursor gets back the format it had before the call, which here is the first link's and
    // not the second's.
    QCOMPARE(atEnd.charFormat(), firstLink);
}

void tst_KivLinkText::selectionIsReplaced()
{
    QTextCursor cursor = cursorAtEnd();
    cursor.insertText(QStringLiteral("hello cruel world"));
    cursor.setPosition(6);
    // Selects "cruel", positions 6 to 10. "kind" then fills 6 to 9, so the cursor ends at 10;
    // position 7 is inside the link and 11 is in the old text after it.
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    view->ownDocument()->insertHyperLink(&cursor, QStringLiteral("https://example.org"), QStringLiteral("kind"));
    QCOMPARE(view->toPlainText(), QStringLiteral("hello kind world"));
    QVERIFY(!cursor.hasSelection());
    QCOMPARE(cursor.position(), 10);
    QVERIFY(KivLinkTextFormat(view->formatFromPosition(7)).isValid());
    QVERIFY(!KivLinkTextFormat(view->formatFromPosition(11)).isValid());
}

void tst_KivLinkText::emptyTextInsertsNothing()
{
    QTextCursor cursor = cursorAtEnd();
    cursor.insertText(QStringLiteral("abc"), boldTwelve());
    const QTextCharFormat before = cursor.charFormat();
    // The count includes the final paragraph separator, so it is 4 for "abc"; only its staying the
    // same matters.
    const int characters = view->document()->characterCount();
    view->ownDocument()->insertHyperLink(&cursor, QStringLiteral("https://example.org"), QString());
    QCOMPARE(view->document()->characterCount(), characters);
    QCOMPARE(cursor.position(), 3);
    QCOMPARE(cursor.charFormat(), before);
}

// The macro creates the application object before the tests run; the view and the palette lookup
// depend on it.
QTEST_MAIN(tst_KivLinkText)
#include "tst_kivlinktext.moc"
