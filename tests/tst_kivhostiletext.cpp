// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Hostile text: what a peer's HTML or a pasted text can do through tool tips,
// layout lengths, the size of a paste and the addresses of links.

#include <QtTest>

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolTip>
#include <QUrlQuery>

#include "KivFileAccessRecorder.h"
#include "KivRichTextBase.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTestSupport.h"
#include "trust/KivHtmlNesting.h"
#include "document/KivLayoutBounds.h"
#include "trust/KivLineBreaks.h"
#include "views/KivPlainToolTip.h"

using KivTest::LayoutExtremes;
using KivTest::UrlRecorder;
using KivTest::layoutExtremes;

namespace {

// Feeds the rich text views with hostile markup, pastes and links, and checks what comes out: the
// tool tip shown, the finished layout, the pasted text, the addresses handed to the desktop. Rows
// from the _data slots name a view and a route as strings; makeView() and putHtml() turn these
// into a shown widget and a loaded document. The link tests go through clickLink() instead, which
// makes a real mouse click and returns what was opened. The fixture shares one access recorder,
// cleared before every row, and one URL recorder, emptied at each click.
const QString InternalType = QString::fromLatin1(KivRichTextBase::MessageEditMimeType);

// Qt declares insertFromMimeData() protected; the using-declaration lets a test hand over a
// QMimeData directly, without the clipboard. The call stays virtual. Q_OBJECT is needed because
// putHtml() tells the views apart with qobject_cast.
class TextView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    using KivRichTextBase::insertFromMimeData;
};

// The browser counterpart of TextView, which clickLink() also creates directly. It needs its own
// Q_OBJECT so that a cast to TextView fails for it.
class TextBrowser : public KivRichTextBrowserView
{
    Q_OBJECT
public:
    using KivRichTextBrowserView::KivRichTextBrowserView;
    using KivRichTextBase::insertFromMimeData;
};

// The views under test, made by name: "base", "edit", "browser".
std::unique_ptr<KivRichTextBase> makeView(const QString &kind)
{
    // The view has no parent, so the returned pointer is its sole owner and closes it at the end
    // of the test. A kind other than "browser" or "edit" gives the base view, so a mistyped name
    // does not fail here.
    std::unique_ptr<KivRichTextBase> view;
    if (kind == QLatin1String("browser"))
        view.reset(new TextBrowser);
    else if (kind == QLatin1String("edit"))
        view.reset(new TextView);
    else
        view.reset(new KivRichTextBase);
    // A fixed size keeps wrapping and pixel positions independent of the window's default size.
    // Showing it is not enough for events and painting: callers that need those wait for exposure
    // themselves.
    view->resize(400, 300);
    view->show();
    return view;
}

// Puts html into the view the way named: "set" (setHtml), "insert"
// (insertHtml at the cursor) or "paste" (the internal type, into a compose view
// made for it when the view is read-only).
void putHtml(KivRichTextBase *view, const QString &html, const QString &how)
{
    // Any name other than "set" and "insert" is taken as a paste.
    if (how == QLatin1String("set")) {
        view->setHtml(html);
    } else if (how == QLatin1String("insert")) {
        view->insertHtml(html);
    } else {
        // The bytes must be UTF-8 under the internal type. Without that type the views would see
        // foreign HTML, which goes in as plain text and would keep no titles or tables.
        QMimeData mime;
        mime.setData(InternalType, html.toUtf8());
        // A plain base view matches neither cast, so a paste leaves it unchanged. The data rows
        // therefore pair "paste" with the "edit" view.
        if (auto *edit = qobject_cast<TextView *>(view))
            edit->insertFromMimeData(&mime);
        else if (auto *browser = qobject_cast<TextBrowser *>(view))
            browser->insertFromMimeData(&mime);
    }
}

// Counts by walking the frame tree: QTextTable is a QTextFrame, so nested tables turn up as child
// frames. A root frame holding one table with another inside a cell gives 0 + 1 + 1 = 2.
int tableCount(QTextFrame *frame)
{
    int count = qobject_cast<QTextTable *>(frame) ? 1 : 0;
    for (QTextFrame *child : frame->childFrames())
        count += tableCount(child);
    return count;
}

// QTipLabel is private to Qt, so the tip's window can be found only by class name among the
// top-level widgets. A hidden label may linger after a tip closes, hence the visibility check.
// Returns null when no tip is up.
QWidget *toolTipWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

// The fixture. QtTest runs a slot named like a test plus "_data" first, then the test once for
// each row, with init() and cleanup() around every row.
class tst_KivHostileText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void toolTipsArePlainText_data();
    void toolTipsArePlainText();
    void clientToolTipStillShown();
    void layoutLengthsBounded_data();
    void layoutLengthsBounded();
    void boundsSurviveUndo();
    void broadPasteBecomesText_data();
    void broadPasteBecomesText();
    void longRunsGetBreaks_data();
    void longRunsGetBreaks();
    void mailtoKeepsOnlyMailFields_data();
    void mailtoKeepsOnlyMailFields();
    void hiddenCharactersInLinks_data();
    void hiddenCharactersInLinks();

private:
    // Clicks the link that the browser shows at position 4 onwards; what opened.
    QList<QUrl> clickLink(const QString &href, QString *shownText);

    // Lives from initTestCase() to cleanupTestCase(). It stays null if the temporary directory
    // could not be made, and deleting null does nothing.
    KivFileAccessRecorder *recorder = nullptr;
    // Holds the picture that the tool tip rows refer to; the directory is removed together with
    // the fixture.
    QTemporaryDir temp;
    // Receives the addresses that QDesktopServices would otherwise pass to an outside program. It
    // is a member because clickLink() registers it by pointer.
    UrlRecorder urls;
};

void tst_KivHostileText::initTestCase()
{
    // A failure here makes QtTest skip all the tests, so the data slots can rely on the directory.
    QVERIFY(temp.isValid());
    recorder = new KivFileAccessRecorder;
}

void tst_KivHostileText::cleanupTestCase()
{
    delete recorder;
    recorder = nullptr;
}

void tst_KivHostileText::init()
{
    // Accesses made by an earlier row, or by the data slot when it saves its picture, must not
    // count against the row about to run.
    recorder->clear();
}

void tst_KivHostileText::cleanup()
{
    // QToolTip keeps one tip for the whole application, not one per view, so each row dismisses
    // its own rather than leaving it to the next.
    QToolTip::hideText();
}

void tst_KivHostileText::toolTipsArePlainText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("title");
    // The picture really exists, so a tip that took its title as rich text would load it, and the
    // recorder would have an access to report.
    const QString probe = temp.filePath(QStringLiteral("tip-probe.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(probe));
    // Most of these titles are markup that Qt would take as rich text in a tip. The last two are
    // plain: one must keep its "&" and "<last>" as characters, the other would make a very wide
    // and tall tip without any markup.
    const struct {
        const char *name;
        QString title;
    } titles[] = {
        {"a picture on another host", QStringLiteral("<img src=\"//h/s/a.png\">")},
        {"a picture on a share", QStringLiteral("<img src=\"\\\\h\\s\\b.png\">")},
        {"a local picture", QStringLiteral("<b>look</b><img src=\"%1\">").arg(probe)},
        {"a 20000 x 20000 picture", QStringLiteral("<img width=20000 height=20000 src=\"%1\">").arg(probe)},
        {"100000 characters", QStringLiteral("<i>long</i> ") + QString(100000, QLatin1Char('w'))},
        {"plain text with a line break", QStringLiteral("first line\nsecond & <last>")},
        {"tabs and line separators", QString(150, QLatin1Char('\t')) + QStringLiteral("wide")
                                         + QString(40, QChar::LineSeparator) + QStringLiteral("tall")},
    };
    for (const auto &title : titles) {
        // Setting works in all three views and pasting in one, so each title gives four rows: 7
        // titles make 28.
        for (const char *kind : {"base", "edit", "browser"}) {
            for (const char *how : {"set", "paste"}) {
                // Only the compose view takes a paste: the base shows no menu, the browser is read-only.
                if (QLatin1String(how) == QLatin1String("paste") && QLatin1String(kind) != QLatin1String("edit"))
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 view, %3")
                                             .arg(QLatin1String(title.name), QLatin1String(kind), QLatin1String(how))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(how) << title.title;
            }
        }
    }
}

void tst_KivHostileText::toolTipsArePlainText()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(QString, title);
    std::unique_ptr<KivRichTextBase> view = makeView(kind);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // Escaping turns quotes and angle brackets into entities, so the title cannot end its own
    // attribute; the parser then restores it character for character.
    const QString html = QStringLiteral("<p>hover <span title=\"%1\">here</span></p>").arg(title.toHtmlEscaped());
    putHtml(view.get(), html, how);
    KivRichTextBase *shown = view.get();
    QTextCursor onTitle(shown->document());
    // The text is "hover here", so "here" covers positions 6 to 9. charFormat() describes the
    // character before the cursor, at position 8 the first "e" of "here", well inside the span.
    onTitle.setPosition(8);
    // Confirms that the document still holds the raw title. Had loading removed or changed it, the
    // checks below would say nothing about how a tip is shown.
    QCOMPARE(onTitle.charFormat().toolTip(), title);
    // Whatever loading the document touched is forgotten here, so the lists checked at the end
    // cover the tip alone.
    recorder->clear();

    // The cursor rectangle sits at the left edge of the character; two pixels to the right the
    // point falls on the "r" itself, not on its border.
    const QPoint pos = shown->cursorRect(onTitle).center() + QPoint(2, 0);
    // The event goes to the viewport because that is the widget under the mouse in a scroll area.
    // It needs both positions: the local one finds the text, the global one places the tip.
    QHelpEvent event(QEvent::ToolTip, pos, shown->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(shown->viewport(), &event);

    QTRY_VERIFY(QToolTip::isVisible());
    // What the user reads is the title's text itself, bounded.
    QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), KivPlainToolTip::bounded(title));
    // The allowance above MaxLength comes to at most one extra character for each permitted line.
    QVERIFY(KivPlainToolTip::bounded(title).size() <= KivPlainToolTip::MaxLength + KivPlainToolTip::MaxLines);
    QWidget *tip = toolTipWindow();
    QVERIFY(tip);
    // The text alone does not prove the size, so the real window is measured. A picture laid out
    // at 20000 x 20000, or 100000 letters on one line, would go far past these limits.
    QVERIFY2(tip->width() < 2000 && tip->height() < 1000,
             qPrintable(QStringLiteral("%1 x %2").arg(tip->width()).arg(tip->height())));
    // Nothing is loaded for a tip: no file name at all reaches the file system.
    QCOMPARE(recorder->networkAccesses(), QStringList());
    QCOMPARE(recorder->fileRequests(), QStringList());
}

void tst_KivHostileText::clientToolTipStillShown()
{
    // The widget's own tip is the client's, shown where the text has none.
    std::unique_ptr<KivRichTextBase> view = makeView(QStringLiteral("edit"));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // Plain text carries no title, so the view has nothing of its own to show and the widget's tip
    // must come through.
    view->setPlainText(QStringLiteral("no title here"));
    view->setToolTip(QStringLiteral("the client's tip"));
    // A new cursor stands at position 0, so three pixels to its right lies the first letter. The
    // point is thus over text, not over empty space.
    const QPoint pos = view->cursorRect(QTextCursor(view->document())).center() + QPoint(3, 0);
    QHelpEvent event(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
    QTRY_VERIFY(QToolTip::isVisible());
    // Compared without any conversion: the client's tip must arrive exactly as set, not bounded or
    // escaped like a title.
    QCOMPARE(QToolTip::text(), QStringLiteral("the client's tip"));
}

void tst_KivHostileText::layoutLengthsBounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("html");
    // Each padding is a tenth of the single values below, but nesting adds them up: 7 x 3000000 =
    // 21000000 pixels on one side. A limit has to hold for the sum as well. The open tags are left
    // for the parser to close.
    const QString nestedPadding = QStringLiteral("<table cellpadding=3000000><tr><td>").repeated(7) + QStringLiteral("x");
    const QString nestedCellPadding =
        QStringLiteral("<table><tr><td style=\"padding:3000000px\">").repeated(7) + QStringLiteral("x");
    const struct {
        const char *name;
        QString html;
    } inputs[] = {
        // Each of these never finishes its layout in a bare QTextEdit (Qt 5.15).
        {"cellpadding 3e7", QStringLiteral("<table cellpadding=30000000><tr><td>x</td></tr></table>")},
        {"cellspacing 3e7", QStringLiteral("<table cellspacing=30000000><tr><td>x</td></tr></table>")},
        {"table margin 3e7", QStringLiteral("<table style=\"margin:30000000px\"><tr><td>x</td></tr></table>")},
        {"cell padding 3e7", QStringLiteral("<table><tr><td style=\"padding:30000000px\">x</td></tr></table>")},
        {"seven nested tables with cellpadding 3e6", nestedPadding},
        {"seven nested cells with padding 3e6", nestedCellPadding},
        // These overflow the document's size instead.
        {"table border, width and height 3e7",
         QStringLiteral("<table border=30000000 width=30000000 height=30000000><tr><td width=30000000>x</td></tr>"
                        "</table>")},
        {"block margins, text indent, line height 3e7",
         QStringLiteral("<p style=\"margin:30000000px; text-indent:30000000px; line-height:30000000px\">x</p>")},
        {"letter and word spacing 3e7",
         QStringLiteral("<p style=\"letter-spacing:30000000px; word-spacing:30000000px\">x y</p>")},
        {"block and list indents of 3e6 levels",
         QStringLiteral("<p style=\"-qt-block-indent:3000000\">x</p><ul style=\"-qt-list-indent:3000000\"><li>y</li>"
                        "</ul>")},
    };
    for (const auto &input : inputs) {
        // Four pairs of view and route for each input, so the 10 inputs make 40 rows. They cover
        // setting in both views, insertion at a cursor and the internal paste.
        const char *paths[][2] = {{"edit", "set"}, {"browser", "set"}, {"edit", "insert"}, {"edit", "paste"}};
        for (const auto &path : paths) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 view, %3")
                                         .arg(QLatin1String(input.name), QLatin1String(path[0]),
                                              QLatin1String(path[1]))))
                << QString::fromLatin1(path[0]) << QString::fromLatin1(path[1]) << input.html;
        }
    }
}

void tst_KivHostileText::layoutLengthsBounded()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(QString, html);
    std::unique_ptr<KivRichTextBase> view = makeView(kind);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    putHtml(view.get(), html, how);
    // Painting needs a finished layout, so a length that slipped through stalls the test here at
    // the latest, instead of staying unnoticed in a layout not yet done.
    view->grab();

    // Every input contains an "x". Bounding may change lengths but must not drop the content.
    QVERIFY(view->toPlainText().contains(QLatin1Char('x')));
    // Checks the formats stored in the document, not just the result on screen: a huge value left
    // in a format could come back with the next layout.
    const LayoutExtremes extremes = layoutExtremes(view->document());
    QVERIFY2(extremes.spacing <= KivLayoutBounds::MaxSpacing, qPrintable(QString::number(extremes.spacing)));
    QVERIFY2(extremes.extent <= KivLayoutBounds::MaxExtent, qPrintable(QString::number(extremes.extent)));
    QVERIFY(extremes.indentLevels <= KivLayoutBounds::MaxIndentLevels);
    // Qt's text layout counts in 64ths of a pixel in a 32-bit integer, which ends at 33554432
    // pixels. Two margins of 30000000 exceed that and can wrap to a negative size, hence the lower
    // bound of 0.
    const QSizeF size = view->document()->documentLayout()->documentSize();
    QVERIFY2(size.width() >= 0 && size.width() < 200000 && size.height() >= 0 && size.height() < 200000,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

void tst_KivHostileText::boundsSurviveUndo()
{
    // The clamp is part of the paste's undo step: undo removes both, redo
    // brings both back, and no step brings the huge padding back on its own.
    std::unique_ptr<KivRichTextBase> view = makeView(QStringLiteral("edit"));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setPlainText(QStringLiteral("before"));
    // The paste goes after "before", so the undo below can be seen to remove the table and nothing
    // else.
    view->moveCursor(QTextCursor::End);
    putHtml(view.get(), QStringLiteral("<table cellpadding=30000000><tr><td>x</td></tr></table>"),
            QStringLiteral("paste"));
    QCOMPARE(tableCount(view->document()->rootFrame()), 1);
    // One undo must be enough. If the clamp were a step of its own, this would take back the clamp
    // alone and leave the table with its padding of 30000000.
    view->undo();
    // Forces a layout of this in-between state, so that huge padding left behind by the undo would
    // show as a stall.
    view->grab();
    QCOMPARE(tableCount(view->document()->rootFrame()), 0);
    QCOMPARE(view->toPlainText(), QStringLiteral("before"));
    view->redo();
    view->grab();
    QCOMPARE(tableCount(view->document()->rootFrame()), 1);
    // Redo replays stored formats without pasting again, so the bounded value must be part of what
    // was recorded.
    QVERIFY(layoutExtremes(view->document()).spacing <= KivLayoutBounds::MaxSpacing);
}

void tst_KivHostileText::broadPasteBecomesText_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("cellHtml");
    QTest::addColumn<bool>("keepsTable");
    const QString cell = QStringLiteral("<td>c</td>");
    // The columns are rows first, then cells per row: 1000 x 300 = 300000 cells.
    QTest::newRow("300 x 1000 table") << 1000 << 300 << cell << false;
    QTest::newRow("one cell over the limit") << 1 << KivHtmlNesting::MaxTableCells + 1 << cell << false;
    // The integer division rounds down, so 50 rows of this width never exceed the limit. This row
    // shows that tables within it are left alone.
    QTest::newRow("cells at the limit keep their table") << 50 << KivHtmlNesting::MaxTableCells / 50 << cell << true;
    QTest::newRow("header cells count too") << 1 << KivHtmlNesting::MaxTableCells + 1 << QStringLiteral("<th>c</th>")
                                            << false;
    // One cell, many elements inside it.
    QTest::newRow("elements over the limit")
        << 1 << 1 << QStringLiteral("<td>c%1</td>").arg(QStringLiteral("<b>e</b>").repeated(KivHtmlNesting::MaxElements))
        << false;
}

void tst_KivHostileText::broadPasteBecomesText()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, cellHtml);
    QFETCH(bool, keepsTable);
    // The closing paragraph marks the end of the input, so a cut-off paste is noticed. Neither it
    // nor the "e" of the inner elements contains a "c", which keeps the count of cells exact.
    const QString row = QStringLiteral("<tr>") + cellHtml.repeated(columns) + QStringLiteral("</tr>");
    const QString html = QStringLiteral("<table>") + row.repeated(rows) + QStringLiteral("</table><p>the end</p>");
    for (const char *how : {"internal", "html"}) {
        std::unique_ptr<KivRichTextBase> view = makeView(QStringLiteral("edit"));
        QMimeData mime;
        if (QLatin1String(how) == QLatin1String("internal"))
            mime.setData(InternalType, html.toUtf8());
        else
            mime.setHtml(html);
        // The cast holds because makeView("edit") creates a TextView.
        static_cast<TextView *>(view.get())->insertFromMimeData(&mime);
        const bool internal = QLatin1String(how) == QLatin1String("internal");
        // Foreign HTML becomes plain text whatever its size, so a table is expected only for the
        // internal type and only within the limits.
        QCOMPARE(tableCount(view->document()->rootFrame()), internal && keepsTable ? 1 : 0);
        // Every cell's text is there, in order, up to the end.
        const QString text = view->toPlainText().trimmed();
        // The conversion to text must not lose cells: the first row expects 300000 of them.
        QCOMPARE(text.count(QLatin1Char('c')), rows * columns);
        QVERIFY(text.startsWith(QLatin1Char('c')));
        QVERIFY(text.endsWith(QStringLiteral("the end")));
    }
}

void tst_KivHostileText::longRunsGetBreaks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("run");
    QTest::addColumn<bool>("broken");
    const QString letters(200000, QLatin1Char('a'));
    const QString nbsp(200000, QChar(0x00A0));
    // The prefix has 20 characters, so the whole address is exactly MaxUnbrokenRun long. It sits
    // on the boundary and must stay unbroken, since a break character inside an address would
    // change it when copied.
    const QString address = QStringLiteral("https://example.org/") + QString(KivLineBreaks::MaxUnbrokenRun - 20,
                                                                             QLatin1Char('q'));
    for (const char *how : {"text", "html", "internal"}) {
        // The internal type and HTML are parsed as markup, so the no-break spaces are written as
        // entities there and as the characters themselves in plain text.
        const bool markup = QLatin1String(how) != QLatin1String("text");
        QTest::newRow(qPrintable(QStringLiteral("200000 letters as %1").arg(QLatin1String(how))))
            << QString::fromLatin1(how) << letters << letters << true;
        // Foreign HTML goes in as Qt's plain text of it, where they are blanks.
        const bool foreign = QLatin1String(how) == QLatin1String("html");
        QTest::newRow(qPrintable(QStringLiteral("200000 no-break spaces as %1").arg(QLatin1String(how))))
            << QString::fromLatin1(how) << (markup ? QStringLiteral("&nbsp;").repeated(200000) : nbsp)
            << (foreign ? QString(200000, QLatin1Char(' ')) : nbsp) << !foreign;
        QTest::newRow(qPrintable(QStringLiteral("an address of %1 characters as %2")
                                     .arg(address.size())
                                     .arg(QLatin1String(how))))
            << QString::fromLatin1(how) << address << address << false;
    }
}

void tst_KivHostileText::longRunsGetBreaks()
{
    QFETCH(QString, how);
    QFETCH(QString, payload);
    QFETCH(QString, run);
    QFETCH(bool, broken);
    std::unique_ptr<KivRichTextBase> view = makeView(QStringLiteral("edit"));
    QMimeData mime;
    if (how == QLatin1String("text"))
        mime.setText(payload);
    else if (how == QLatin1String("html"))
        mime.setHtml(payload);
    else
        mime.setData(InternalType, payload.toUtf8());
    static_cast<TextView *>(view.get())->insertFromMimeData(&mime);

    // The raw text is needed because toPlainText() turns no-break spaces into ordinary blanks,
    // which would hide whether they survived.
    QString text = view->document()->toRawText();
    const QChar breakCharacter(KivLineBreaks::BreakCharacter);
    const int breaks = text.count(breakCharacter);
    if (broken) {
        // One opportunity per interval, and no run longer than the interval left.
        QCOMPARE(breaks, (run.size() - 1) / KivLineBreaks::BreakInterval);
        for (const QString &piece : text.split(breakCharacter))
            QVERIFY(piece.size() <= KivLineBreaks::BreakInterval);
    } else {
        QCOMPARE(breaks, 0);
    }
    // With the breaks taken out the text must equal the run, so nothing else was added, lost or
    // split into paragraphs.
    text.remove(breakCharacter);
    QCOMPARE(text, run);
}

void tst_KivHostileText::mailtoKeepsOnlyMailFields_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("opened");
    QTest::newRow("attach dropped") << QStringLiteral("mailto:boss@example.com?attach=/home/ann/.ssh/id_rsa")
                                    << QStringLiteral("mailto:boss@example.com");
    QTest::newRow("attachment dropped") << QStringLiteral("mailto:boss@example.com?attachment=/etc/shadow")
                                        << QStringLiteral("mailto:boss@example.com");
    QTest::newRow("ATTACH in capitals dropped")
        << QStringLiteral("mailto:boss@example.com?ATTACH=file:///home/ann/.ssh/id_rsa")
        << QStringLiteral("mailto:boss@example.com");
    // %61 is "a", so the key has to be decoded before it is compared with the permitted names.
    QTest::newRow("a percent-encoded key dropped")
        << QStringLiteral("mailto:boss@example.com?att%61ch=/etc/shadow") << QStringLiteral("mailto:boss@example.com");
    QTest::newRow("a question mark hidden in the address cut there")
        << QStringLiteral("mailto:boss@example.com%3Fattach=/etc/shadow") << QStringLiteral("mailto:boss@example.com");
    // %253F becomes %3F and then "?", so a single decoding would not find the cut.
    QTest::newRow("a question mark encoded twice in the address cut there")
        << QStringLiteral("mailto:boss@example.com%253Fattach=/etc/shadow") << QStringLiteral("mailto:boss@example.com");
    QTest::newRow("mail fields kept, any case, others between them dropped")
        << QStringLiteral("mailto:a@example.com?Subject=Hi%20there&attach=/x&CC=b@example.com&bcc=c@example.com"
                          "&body=line&To=d@example.com&x-custom=1")
        << QStringLiteral("mailto:a@example.com?subject=Hi%20there&cc=b%40example.com&bcc=c%40example.com"
                          "&body=line&to=d%40example.com");
    QTest::newRow("a file path inside a kept field stays that field's text")
        << QStringLiteral("mailto:a@example.com?body=see%20file:///etc/shadow")
        << QStringLiteral("mailto:a@example.com?body=see%20file%3A%2F%2F%2Fetc%2Fshadow");
    // A mail program that decodes before it splits would find a field of its own.
    QTest::newRow("a kept field bringing in attach after an encoded & dropped")
        << QStringLiteral("mailto:a@example.com?body=file:///etc/shadow%26attach%3D/etc/shadow&subject=hi")
        << QStringLiteral("mailto:a@example.com?subject=hi");
    // %3B is ";" and %3D is "=". The whole subject goes, not just the part after the ";", and the
    // "?" goes with the last field.
    QTest::newRow("after an encoded ; dropped")
        << QStringLiteral("mailto:a@example.com?subject=x%3Battach%3D%2Fetc%2Fpasswd")
        << QStringLiteral("mailto:a@example.com");
    // Dropping one field leaves its neighbours: "to" goes, "cc" stays.
    QTest::newRow("an address with an encoded & and attach dropped")
        << QStringLiteral("mailto:a@example.com?to=c%40d.example%26attach%3D%2Fetc%2Fpasswd&cc=b@example.com")
        << QStringLiteral("mailto:a@example.com?cc=b%40example.com");
    QTest::newRow("after an encoded ? dropped")
        << QStringLiteral("mailto:a@example.com?subject=x%3Fattach%3D%2Fetc%2Fpasswd")
        << QStringLiteral("mailto:a@example.com");
    QTest::newRow("encoded twice, dropped")
        << QStringLiteral("mailto:a@example.com?subject=x%253Battach%253D%252Fetc%252Fpasswd")
        << QStringLiteral("mailto:a@example.com");
    // Decoded, the value reads "x& attach =/etc/passwd"; the blanks must not hide the key.
    QTest::newRow("a key with blanks round it dropped")
        << QStringLiteral("mailto:a@example.com?subject=x%26%20attach%20%3D%2Fetc%2Fpasswd")
        << QStringLiteral("mailto:a@example.com");
    // Qt's decoder, like others, takes any two characters after a '%': an
    // escape left open at the end of a value takes the '&' after it.
    QTest::newRow("an escape left open before another field dropped")
        << QStringLiteral("mailto:a@example.com?to=%3F%25%7F&to") << QStringLiteral("mailto:a@example.com?to=");
    // The value decodes to "x?%4". In the joined query a decoder that takes any two characters
    // reads "%4&" as (4 << 4) | 0x26 = 0x66, which is "f", so the "cc" after it becomes "fcc".
    QTest::newRow("an open escape that would join the next key into fcc dropped")
        << QStringLiteral("mailto:a@example.com?subject=x%3F%254&cc=/home/ann/.ssh/authorized_keys")
        << QStringLiteral("mailto:a@example.com?cc=%2Fhome%2Fann%2F.ssh%2Fauthorized_keys");
    QTest::newRow("an escape left open after one decoding dropped")
        << QStringLiteral("mailto:a@example.com?subject=x%3F%25254&cc=b@example.com")
        << QStringLiteral("mailto:a@example.com?cc=b%40example.com");
    // No "&" follows, so the open "%" has nothing to swallow. The next row puts the same value
    // before another field, where it has.
    QTest::newRow("a percent sign ending the last field kept")
        << QStringLiteral("mailto:a@example.com?body=hi&subject=50%25")
        << QStringLiteral("mailto:a@example.com?body=hi&subject=50%25");
    QTest::newRow("a percent sign ending a field before another dropped")
        << QStringLiteral("mailto:a@example.com?subject=50%25&body=hi") << QStringLiteral("mailto:a@example.com?body=hi");
    // What follows the "&" has no "=", so it cannot be read as a field.
    QTest::newRow("an & with no field after it kept")
        << QStringLiteral("mailto:a@example.com?subject=Tom%20%26%20Jerry")
        << QStringLiteral("mailto:a@example.com?subject=Tom%20%26%20Jerry");
    // The key after the "&" is itself a permitted mail field, so the value stays, still encoded.
    QTest::newRow("a mail field after an encoded & kept")
        << QStringLiteral("mailto:a@example.com?subject=hi%26cc%3Db%40example.com")
        << QStringLiteral("mailto:a@example.com?subject=hi%26cc%3Db%40example.com");
    QTest::newRow("an encoded line break in the body kept")
        << QStringLiteral("mailto:a@example.com?body=one%0Atwo") << QStringLiteral("mailto:a@example.com?body=one%0Atwo");
    QTest::newRow("MAILTO in capitals filtered too")
        << QStringLiteral("MAILTO:boss@example.com?attach=/x") << QStringLiteral("mailto:boss@example.com");
    // The counterpart to the rows above: the filter applies to mailto alone, so "attach" in a web
    // address passes unchanged.
    QTest::newRow("web addresses keep their query")
        << QStringLiteral("https://example.org/a?attach=1&b=2") << QStringLiteral("https://example.org/a?attach=1&b=2");
}

void tst_KivHostileText::mailtoKeepsOnlyMailFields()
{
    QFETCH(QString, href);
    QFETCH(QString, opened);
    QString shown;
    const QList<QUrl> urlsOpened = clickLink(href, &shown);
    // Exactly one opening is expected, even where fields were dropped: the filter shortens the
    // address and does not block the click.
    QCOMPARE(urlsOpened.size(), 1);
    // Fully encoded, so that escapes such as %20 and %26 are compared as sent and not in a decoded
    // form.
    QCOMPARE(urlsOpened.first().toString(QUrl::FullyEncoded), opened);
}

void tst_KivHostileText::hiddenCharactersInLinks_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("shownPart");
    // U+202E makes the text after it display from right to left, so the name before the "@" can
    // read as a host. The real host is the part after it, evil.example. In UTF-8 the character is
    // E2 80 AE, the escape expected below.
    const QString rlo(QChar(0x202E));
    QTest::newRow("right-to-left override") << QStringLiteral("https://") + rlo + QStringLiteral("moc.elgoog@evil.example/")
                                            << QStringLiteral("https://%E2%80%AEmoc.elgoog@evil.example/");
    QTest::newRow("right-to-left isolate") << QStringLiteral("https://a") + QChar(0x2067) + QStringLiteral(".example/")
                                           << QStringLiteral("%E2%81%A7");
    QTest::newRow("left-to-right mark") << QStringLiteral("https://a") + QChar(0x200E) + QStringLiteral(".example/")
                                        << QStringLiteral("%E2%80%8E");
    QTest::newRow("zero-width space") << QStringLiteral("https://pay") + QChar(0x200B) + QStringLiteral("pal.example/")
                                      << QStringLiteral("%E2%80%8B");
    QTest::newRow("zero-width joiner") << QStringLiteral("https://pay") + QChar(0x200D) + QStringLiteral("pal.example/")
                                       << QStringLiteral("%E2%80%8D");
    QTest::newRow("byte order mark") << QStringLiteral("https://a.example/") + QChar(0xFEFF)
                                     << QStringLiteral("%EF%BB%BF");
    QTest::newRow("soft hyphen") << QStringLiteral("https://pay") + QChar(0x00AD) + QStringLiteral("pal.example/")
                                 << QStringLiteral("%C2%AD");
    QTest::newRow("Hangul filler") << QStringLiteral("https://a.example/") + QChar(0x3164)
                                   << QStringLiteral("%E3%85%A4");
    // U+E0041 does not fit into one 16-bit QChar, so it is built from its surrogate pair, DB40 and
    // DC41. The escape must cover the character as a whole, F3 A0 81 81, not each half.
    const QChar tag[2] = {QChar(QChar::highSurrogate(0xE0041)), QChar(QChar::lowSurrogate(0xE0041))};
    QTest::newRow("tag character") << QStringLiteral("https://a.example/") + QString(tag, 2)
                                   << QStringLiteral("%F3%A0%81%81");
    // The address is already escaped; it must be neither decoded for display nor opened.
    QTest::newRow("override written percent-encoded")
        << QStringLiteral("https://a.example/%E2%80%AEfdp.exe") << QStringLiteral("%E2%80%AEfdp.exe");
    QTest::newRow("override in a mailto address") << QStringLiteral("mailto:") + rlo + QStringLiteral("moc@evil.example")
                                                  << QStringLiteral("mailto:%E2%80%AEmoc@evil.example");
}

void tst_KivHostileText::hiddenCharactersInLinks()
{
    QFETCH(QString, href);
    QFETCH(QString, shownPart);
    QString shown;
    // The list must be empty. clickLink() reports its own failures as an about: address, so a
    // click that missed cannot pass for a link that was refused.
    QCOMPARE(clickLink(href, &shown), QList<QUrl>());
    // Shown escaped, the hidden characters themselves nowhere on screen.
    QVERIFY2(shown.contains(shownPart), qPrintable(shown));
    // toUcs4() joins surrogate pairs, so a tag character is checked as one code point. The range
    // is printable ASCII without the blank, which an address shown in escaped form never needs.
    for (const uint c : shown.toUcs4())
        QVERIFY2(c >= 0x21 && c < 0x7f, qPrintable(QString::number(c, 16)));
}

QList<QUrl> tst_KivHostileText::clickLink(const QString &href, QString *shownText)
{
    // The three schemes used by the rows. With a handler set, QDesktopServices calls the
    // recorder's "handle" slot and starts no program.
    const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &urls, "handle");
    // The recorder outlives the call, so the previous row's addresses have to go first.
    urls.opened.clear();

    TextBrowser browser;
    browser.resize(600, 200);
    browser.show();
    if (!QTest::qWaitForWindowExposed(&browser))
        return {QUrl(QStringLiteral("about:not-exposed"))};
    QTextCursor cursor(browser.document());
    // Four characters, so the link starts at position 4; the text handed back is cut there too.
    cursor.insertText(QStringLiteral("see "));
    // The text is the address, as a client's link detection makes it.
    QString address = href;
    // Separate copies are passed to the insertion, which leaves href as it came for the comparison
    // with the clicked signal.
    QString text = href;
    browser.insertHyperLink(&cursor, address, text);
    *shownText = browser.toPlainText().mid(4);
    // Position 6 is the third character of the address, clear of the link's edge. The point is
    // used on the viewport, which is where the click is sent.
    const QPoint point = KivTest::pointOnCharacter(&browser, 6);
    // The spy must exist before the click, since it records only signals sent after its creation.
    QSignalSpy clicked(&browser, &KivRichTextBrowserView::linkClicked);
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    // The click is reported with the address as it came; only the opening is checked.
    if (clicked.size() != 1 || clicked.at(0).at(0).toString() != href)
        return {QUrl(QStringLiteral("about:no-click"))};
    // The URL helper opens through the desktop services synchronously.
    QCoreApplication::processEvents();
    // Handlers are global to the application, so they are taken down again before the result is
    // returned.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    return urls.opened;
}

// Supplies main() with the application object that the widgets need. The include after it belongs
// here because the Q_OBJECT classes are declared in a source file, not in a header.
QTEST_MAIN(tst_KivHostileText)
#include "tst_kivhostiletext.moc"
