// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QDesktopServices>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "KivRichTextBrowserView.h"
#include "KivTestSupport.h"
#include "trust/KivLinkTargetText.h"

// Where links go, shown before they are followed; clicks that move a little;
// addresses that could not be opened.
class tst_KivLinkTargets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void hoverShowsTargetAndWarning_data();
    void hoverShowsTargetAndWarning();
    void linkTargetsAreOffByDefault();
    void leavingTheTextReportsNoTarget_data();
    void leavingTheTextReportsNoTarget();
    void textThatReadsAsAnAddress_data();
    void textThatReadsAsAnAddress();
    void everyAddressWordIsRead_data();
    void everyAddressWordIsRead();
    void wordAcrossLinksIsRead_data();
    void wordAcrossLinksIsRead();
    void hostShownInSafeForm_data();
    void hostShownInSafeForm();
    void clickTolerance_data();
    void clickTolerance();
    void openFailureIsReported_data();
    void openFailureIsReported();

private:
    // "see <text> now", the link text starting at position 4.
    void fillWithLink(const QString &href, const QString &text);
    // A point in the viewport just inside the character that follows the position.
    QPoint pointAt(int position) const;
    // Gives the tip's plain text, or an empty string when no tip appears at that point.
    QString toolTipAt(const QPoint &pos);

    // Made anew by init for every test and every data row, so settings such as tolerance start at
    // their defaults.
    KivRichTextBrowserView *view = nullptr;
    KivTest::UrlRecorder recorder;
};

namespace {
// Used for both setting and unsetting the handlers, so the two cannot drift apart.
const QStringList Schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
}

void tst_KivLinkTargets::initTestCase()
{
    // Links with these schemes go to the recorder, so a click in a test starts neither a browser
    // nor a mail program.
    for (const QString &scheme : Schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "handle");
}

void tst_KivLinkTargets::cleanupTestCase()
{
    for (const QString &scheme : Schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void tst_KivLinkTargets::init()
{
    recorder.opened.clear();
    view = new KivRichTextBrowserView;
    // Wide and high enough that the short line of text and the child widget placed at (300, 100)
    // do not overlap.
    view->resize(500, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // A move to where the last case left the mouse would deliver nothing.
    QTest::mouseMove(view->viewport(), QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2));
}

void tst_KivLinkTargets::cleanup()
{
    // A tip belongs to the application and not to the view, so one left open would still be
    // visible in the next test.
    QToolTip::hideText();
    delete view;
    view = nullptr;
}

// "see " fills positions 0 to 3. Tests therefore use position 1 for plain text and 5 or 6 for the
// link, which needs a text of at least two characters.
void tst_KivLinkTargets::fillWithLink(const QString &href, const QString &text)
{
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("see "));
    QString address = href;
    QString shown = text;
    view->insertHyperLink(&cursor, address, shown);
    cursor.insertText(QStringLiteral(" now"));
}

QPoint tst_KivLinkTargets::pointAt(int position) const
{
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    const QRect caret = view->cursorRect(cursor);
    // The caret stands at the left edge of the character, so two pixels to the right are within
    // it. pointAt(5) is in the second letter of the link, since the first is at position 4.
    return QPoint(caret.left() + 2, caret.center().y());
}

QString tst_KivLinkTargets::toolTipAt(const QPoint &pos)
{
    // What Qt sends once the mouse has rested there.
    QToolTip::hideText();
    // Hiding takes effect with a delay. If the old tip does not go away, the returned words make
    // the caller's comparison fail with a readable reason.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("an earlier tip stays");
    // Sent directly, which avoids waiting for the hover delay. The event needs the point both in
    // the viewport and on the screen.
    QHelpEvent event(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
    if (!QToolTip::isVisible())
        return QString();
    // As the tip shows it: the markup read back to what a person sees.
    return QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
}

void tst_KivLinkTargets::hoverShowsTargetAndWarning_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("text");
    // The first line of the description, with the address as the view displays it, which can
    // differ from the href that was given.
    QTest::addColumn<QString>("shownTarget");
    // A piece of the warning, empty when none may show.
    QTest::addColumn<QString>("warning");

    // Only the hosts are compared; a different path or fragment gives no warning.
    QTest::newRow("same host, other page") << QStringLiteral("https://docs.example.org/guide#install")
                                           << QStringLiteral("docs.example.org/guide")
                                           << QStringLiteral("https://docs.example.org/guide#install") << QString();
    // The text names one host and the link has another, which is the plain case for a warning.
    QTest::newRow("other host") << QStringLiteral("https://login.example.net/bank")
                                << QStringLiteral("https://bank.example.com") << QStringLiteral("https://login.example.net/bank")
                                << QStringLiteral("address at bank.example.com, but the link goes to login.example.net");
    QTest::newRow("www. text, same site") << QStringLiteral("https://example.org/") << QStringLiteral("www.example.org")
                                          << QStringLiteral("https://example.org/") << QString();
    // For mail addresses the part after the @ is compared, and the equal user name "ann" does not
    // matter.
    QTest::newRow("e-mail text, other host") << QStringLiteral("mailto:ann@example.net")
                                             << QStringLiteral("ann@example.org") << QStringLiteral("mailto:ann@example.net")
                                             << QStringLiteral("address at example.org, but the link goes to example.net");
    // The first letter is Cyrillic.
    QTest::newRow("look-alike host with mixed scripts")
        << QStringLiteral("https://\u0430pple.com/id") << QStringLiteral("apple.com")
        << QStringLiteral("https://xn--pple-43d.com/id")
        << QStringLiteral("address at apple.com, but the link goes to xn--pple-43d.com");
    // The override character turns round the display order of what follows it. It is shown as its
    // UTF-8 bytes, %E2%80%AE, so that it has no effect in the tip.
    QTest::newRow("RTL override in the text") << QStringLiteral("https://example.org/files/report.exe")
                                              << QStringLiteral("report\u202Efdp.exe")
                                              << QStringLiteral("https://example.org/files/report.exe")
                                              << QStringLiteral("characters: report%E2%80%AEfdp.exe");
    // Here the character is in the address itself, so the description also says that the link is
    // not opened. The link text plays no part.
    QTest::newRow("RTL override in the target") << QStringLiteral("https://example.org/\u202Eexe.pdf")
                                                << QStringLiteral("the report")
                                                << QStringLiteral("https://example.org/%E2%80%AEexe.pdf")
                                                << QStringLiteral("characters; it is not opened");
    QTest::newRow("text that is no address") << QStringLiteral("https://example.org/") << QStringLiteral("the notes")
                                             << QStringLiteral("https://example.org/") << QString();
    // The rows that follow share this target and differ in how the text spells an address, so each
    // expects the same ending with its own host in front.
    const QString evil = QStringLiteral("https://evil.example/");
    const QString toEvil = QStringLiteral(", but the link goes to evil.example");
    // The address need not be the whole text; each word is looked at.
    QTest::newRow("an address among words") << evil << QStringLiteral("Log in at bank.com") << evil
                                           << QStringLiteral("address at bank.com") + toEvil;
    // The path is left out of the warning, which names the host only.
    QTest::newRow("a URL before a word") << evil << QStringLiteral("https://bank.com/login now") << evil
                                         << QStringLiteral("address at bank.com") + toEvil;
    // A no-break space ends a word just as a normal blank does.
    QTest::newRow("an address before a no-break space") << evil << QStringLiteral("bank.com\u00A0") << evil
                                                        << QStringLiteral("address at bank.com") + toEvil;
    // The full-width stop U+FF0E counts as a dot, so the text reads as bank.com. The next rows do
    // the same with U+3002, U+FF61 and U+2024.
    QTest::newRow("full-width full stop") << evil << QStringLiteral("bank\uFF0Ecom") << evil
                                          << QStringLiteral("address at bank.com") + toEvil;
    QTest::newRow("ideographic full stop") << evil << QStringLiteral("bank\u3002com") << evil
                                           << QStringLiteral("address at bank.com") + toEvil;
    QTest::newRow("half-width ideographic full stop") << evil << QStringLiteral("bank\uFF61com") << evil
                                                      << QStringLiteral("address at bank.com") + toEvil;
    QTest::newRow("one dot leader") << evil << QStringLiteral("www\u2024bank\u2024com") << evil
                                    << QStringLiteral("address at www.bank.com") + toEvil;
    QTest::newRow("a dotted quad") << evil << QStringLiteral("192.168.1.10") << evil
                                   << QStringLiteral("address at 192.168.1.10") + toEvil;
    // Port and path are cut off before the host is named.
    QTest::newRow("a dotted quad with port and path") << evil << QStringLiteral("10.0.0.1:8080/admin") << evil
                                                      << QStringLiteral("address at 10.0.0.1") + toEvil;
    // The Cyrillic a in both the user name and the host.
    QTest::newRow("a user name like the host") << QStringLiteral("https://p\u0430ypal.com@p\u0430ypal.com/login")
                                               << QStringLiteral("click here")
                                               << QStringLiteral("https://p%D0%B0ypal.com@xn--pypal-4ve.com/login")
                                               << QStringLiteral("\u201Cp%D0%B0ypal.com@\u201D is a user name, not "
                                                                 "the host; the link goes to xn--pypal-4ve.com");
    // Everything between "//" and the @ is the user name, so the host is evil.example. The text
    // "the bank" holds no address, so the warning comes from the target alone.
    QTest::newRow("a user name that reads as a host") << QStringLiteral("https://bank.com@evil.example/")
                                                      << QStringLiteral("the bank")
                                                      << QStringLiteral("https://bank.com@evil.example/")
                                                      << QStringLiteral("is a user name, not the host; the link goes to evil.example");
    // Every letter Cyrillic.
    QTest::newRow("a whole-script look-alike") << QStringLiteral("https://\u0455\u0441\u043E\u0440\u0435.org/")
                                               << QStringLiteral("\u0455\u0441\u043E\u0440\u0435.org")
                                               << QStringLiteral("https://xn--e1argc3h.org/")
                                               << QStringLiteral("the link goes to xn--e1argc3h.org, whose letters "
                                                                 "only look like \u201Cscope.org\u201D");
    QTest::newRow("a listed top-level domain: example") << evil << QStringLiteral("bank.example") << evil
                                                        << QStringLiteral("address at bank.example") + toEvil;
    QTest::newRow("a listed top-level domain: bank") << evil << QStringLiteral("secure.bank") << evil
                                                     << QStringLiteral("address at secure.bank") + toEvil;
    QTest::newRow("a listed top-level domain: cloud") << evil << QStringLiteral("mybank.cloud") << evil
                                                      << QStringLiteral("address at mybank.cloud") + toEvil;
    QTest::newRow("a listed top-level domain: support") << evil << QStringLiteral("paypal.support") << evil
                                                        << QStringLiteral("address at paypal.support") + toEvil;
    QTest::newRow("a listed top-level domain: live") << evil << QStringLiteral("login.live") << evil
                                                     << QStringLiteral("address at login.live") + toEvil;
    // "md" is a top-level domain as well as a file ending. A bare name like this is taken for a
    // file, so no warning appears.
    QTest::newRow("a file name under a top-level domain") << evil << QStringLiteral("README.md") << evil << QString();
    // The tags must reach the reader as typed. toolTipAt turns the tip's HTML back into plain
    // text, so they survive only if they were escaped; the zero-width space appears as %E2%80%8B.
    QTest::newRow("markup in the text stays text") << QStringLiteral("https://example.org/")
                                                   << QStringLiteral("<b>x</b>\u200B")
                                                   << QStringLiteral("https://example.org/")
                                                   << QStringLiteral("characters: <b>x</b>%E2%80%8B");
}

void tst_KivLinkTargets::hoverShowsTargetAndWarning()
{
    QFETCH(QString, href);
    QFETCH(QString, text);
    QFETCH(QString, shownTarget);
    QFETCH(QString, warning);

    fillWithLink(href, text);
    view->setShowLinkTargets(true);
    // Both the setting and the spy have to be in place before the mouse moves, or the first report
    // would be lost.
    QSignalSpy hovered(view, &KivRichTextBrowserView::linkTargetHovered);

    const QPoint onLink = pointAt(5);
    QTest::mouseMove(view->viewport(), onLink);
    QTRY_COMPARE(hovered.count(), 1);
    // The signal carries the address exactly as given, while the readable form is in the second
    // argument.
    QCOMPARE(hovered.at(0).at(0).toString(), href);
    const QString description = hovered.at(0).at(1).toString();
    const QStringList lines = description.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), shownTarget);
    // The word "Warning" belongs to the cases where the link goes somewhere other than it seems.
    // Notes about hidden characters alone come without it, although they also fill the warning
    // column.
    QCOMPARE(description.contains(QLatin1String("Warning")), warning.contains(QLatin1String("the link goes to")));
    if (!warning.isEmpty())
        QVERIFY2(description.contains(warning), qPrintable(description));

    // Bounded lines may break at a blank.
    QCOMPARE(toolTipAt(onLink).simplified(), description.simplified());

    // Along the same link nothing new; off it, an empty report.
    QTest::mouseMove(view->viewport(), pointAt(6));
    QTest::mouseMove(view->viewport(), pointAt(1));
    // Two and not three: the move from position 5 to 6 stayed on the link and added no report.
    QTRY_COMPARE(hovered.count(), 2);
    QCOMPARE(hovered.at(1).at(0).toString(), QString());
    QCOMPARE(toolTipAt(pointAt(1)), QString());
}

void tst_KivLinkTargets::linkTargetsAreOffByDefault()
{
    // Text and target name different hosts, so with the setting on there would be both a report
    // and a warning. Silence here is due to the default alone.
    fillWithLink(QStringLiteral("https://example.net/"), QStringLiteral("example.org"));
    QSignalSpy hovered(view, &KivRichTextBrowserView::linkTargetHovered);
    QTest::mouseMove(view->viewport(), pointAt(5));
    QTest::mouseMove(view->viewport(), pointAt(1));
    QCOMPARE(toolTipAt(pointAt(5)), QString());
    QCOMPARE(hovered.count(), 0);
    QVERIFY(!view->showLinkTargets());
}

void tst_KivLinkTargets::leavingTheTextReportsNoTarget_data()
{
    QTest::addColumn<bool>("intoChild");
    QTest::newRow("out of the view") << false;
    QTest::newRow("into a hosted widget") << true;
}

void tst_KivLinkTargets::leavingTheTextReportsNoTarget()
{
    QFETCH(bool, intoChild);
    fillWithLink(QStringLiteral("https://example.org/"), QStringLiteral("the notes"));
    view->setShowLinkTargets(true);
    // A widget placed in the text, as a hosted control's is: the viewport sees
    // no move while the mouse is over it.
    auto *child = new QWidget(view->viewport());
    // Well below and to the right of the text, so it covers no part of the link.
    child->setGeometry(300, 100, 50, 50);
    child->show();
    QSignalSpy hovered(view, &KivRichTextBrowserView::linkTargetHovered);
    QTest::mouseMove(view->viewport(), pointAt(5));
    QTRY_COMPARE(hovered.count(), 1);

    if (intoChild) {
        // (5, 5) inside the child is (305, 105) from its parent's corner. The event goes to the
        // child, so in this case the viewport is sent no Leave event.
        QEnterEvent enter(QPointF(5, 5), QPointF(305, 105), QPointF(child->mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(child, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->viewport(), &leave);
    }
    // sendEvent returns after the event has been handled, so the report must already be there and
    // no waiting is needed.
    QCOMPARE(hovered.count(), 2);
    QCOMPARE(hovered.at(1).at(0).toString(), QString());
    // Back on the same link, it is reported again.
    QTest::mouseMove(view->viewport(), pointAt(6));
    // Leaving has to forget the last link; otherwise returning to the same one would look like no
    // change and give no report.
    QTRY_COMPARE(hovered.count(), 3);
    QCOMPARE(hovered.at(2).at(0).toString(), QStringLiteral("https://example.org/"));
}

void tst_KivLinkTargets::textThatReadsAsAnAddress_data()
{
    QTest::addColumn<QString>("text");
    // The host read from the text, or empty when the text does not count as an address.
    QTest::addColumn<QString>("host");

    QTest::newRow("host and path") << QStringLiteral("docs.example.org/guide") << QStringLiteral("docs.example.org");
    // The host comes back in lower case, and the full stop that ends the sentence is not part of
    // it.
    QTest::newRow("URL ending a sentence") << QStringLiteral("https://Bank.example.com.") << QStringLiteral("bank.example.com");
    QTest::newRow("www. in brackets") << QStringLiteral("(www.example.org)") << QStringLiteral("www.example.org");
    QTest::newRow("e-mail address") << QStringLiteral("ann@example.org") << QStringLiteral("example.org");
    QTest::newRow("mailto address") << QStringLiteral("mailto:ann@example.de") << QStringLiteral("example.de");
    // The invisible character is dropped before reading, since a person sees "paypal.com".
    QTest::newRow("zero-width space inside") << QStringLiteral("pay\u200Bpal.com") << QStringLiteral("paypal.com");
    // The encoded form %E2%80%8B is treated like the character itself. Other encodings are left
    // alone, as the next row shows with %2E, which does not become a dot.
    QTest::newRow("zero-width space shown encoded") << QStringLiteral("pay%E2%80%8Bpal.com") << QStringLiteral("paypal.com");
    QTest::newRow("an encoded dot stays text") << QStringLiteral("paypal%2Ecom") << QString();
    QTest::newRow("file name") << QStringLiteral("report.pdf") << QString();
    QTest::newRow("words") << QStringLiteral("the release notes") << QString();
    // The URL has a scheme and a path, but nothing stands between the second and third slash.
    QTest::newRow("a URL without host") << QStringLiteral("file:///etc/passwd") << QString();
    // In this row and the four after it the file ending is also a top-level domain. A bare
    // two-part name is then read as a file.
    QTest::newRow("Markdown file") << QStringLiteral("README.md") << QString();
    QTest::newRow("Python file") << QStringLiteral("setup.py") << QString();
    QTest::newRow("shell script") << QStringLiteral("install.sh") << QString();
    QTest::newRow("Rust file") << QStringLiteral("main.rs") << QString();
    QTest::newRow("Perl file") << QStringLiteral("build.pl") << QString();
    // The archive ending is taken off and the rest still reads as a host, so this is not dismissed
    // as a file name.
    QTest::newRow("an archive after a host name") << QStringLiteral("github.com.zip") << QStringLiteral("github.com");
    QTest::newRow("a host name under a file type, with a path") << QStringLiteral("bank.md/login")
                                                                 << QStringLiteral("bank.md");
    QTest::newRow("a host name under a file type, with www.") << QStringLiteral("www.bank.md")
                                                               << QStringLiteral("www.bank.md");
    // Nobody's site is named by a public suffix alone. One more label in front makes it a host, as
    // with bank.co.uk.
    QTest::newRow("a public suffix alone") << QStringLiteral("co.uk") << QString();
    QTest::newRow("under a public suffix") << QStringLiteral("bank.co.uk") << QStringLiteral("bank.co.uk");
    // The private part of the public suffix list counts too: github.io alone is no host here, but
    // ann.github.io is.
    QTest::newRow("a suffix of the list's private part") << QStringLiteral("github.io") << QString();
    QTest::newRow("a name under it") << QStringLiteral("ann.github.io") << QStringLiteral("ann.github.io");
    // A dot between two words is not enough; the last label must be a known top-level domain.
    QTest::newRow("an unlisted top-level domain") << QStringLiteral("bank.notatld") << QString();
    QTest::newRow("a listed new top-level domain") << QStringLiteral("mybank.cloud") << QStringLiteral("mybank.cloud");
    // The host keeps the script it was written in. The ASCII form in the next row stays ASCII, so
    // neither is converted to the other at this stage.
    QTest::newRow("an international top-level domain") << QStringLiteral("\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444")
                                                        << QStringLiteral("\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444");
    QTest::newRow("its ASCII form") << QStringLiteral("xn--e1afmkfd.xn--p1ai") << QStringLiteral("xn--e1afmkfd.xn--p1ai");
    // Full-width letters are reduced to the plain ones they look like, so the result can be
    // compared with an ordinary host.
    QTest::newRow("full-width letters") << QStringLiteral("\uFF42\uFF41\uFF4E\uFF4B.com") << QStringLiteral("bank.com");
    QTest::newRow("small full stop") << QStringLiteral("bank\uFE52com") << QStringLiteral("bank.com");
    QTest::newRow("a dotted quad") << QStringLiteral("192.168.1.10") << QStringLiteral("192.168.1.10");
    QTest::newRow("a dotted quad, port and path") << QStringLiteral("10.0.0.1:8080/admin") << QStringLiteral("10.0.0.1");
    // 999 does not fit in an octet, so the text is no IP address, and "1" is no top-level domain
    // either.
    QTest::newRow("no octet above 255") << QStringLiteral("999.1.1.1") << QString();
    // Four numbers are needed for an IP address, so version numbers like this one give no host.
    QTest::newRow("three numbers are a version") << QStringLiteral("5.15.2") << QString();
}

void tst_KivLinkTargets::everyAddressWordIsRead_data()
{
    QTest::addColumn<QString>("text");
    // The hosts in the order they appear in the text, without repeats.
    QTest::addColumn<QStringList>("hosts");

    QTest::newRow("one among words") << QStringLiteral("Log in at bank.com") << QStringList{QStringLiteral("bank.com")};
    QTest::newRow("a URL, then words") << QStringLiteral("https://bank.com/login now")
                                       << QStringList{QStringLiteral("bank.com")};
    // bank.com stands at both ends of the text but is listed once, at its first place.
    QTest::newRow("two, once each") << QStringLiteral("bank.com or www.bank.net, not bank.com")
                                    << QStringList{QStringLiteral("bank.com"), QStringLiteral("www.bank.net")};
    QTest::newRow("words end at a no-break space") << QStringLiteral("bank.com\u00A0now")
                                                   << QStringList{QStringLiteral("bank.com")};
    QTest::newRow("and at a line separator") << QStringLiteral("bank.com\u2028now") << QStringList{QStringLiteral("bank.com")};
    QTest::newRow("and at an ideographic space") << QStringLiteral("see\u3000bank.com")
                                                 << QStringList{QStringLiteral("bank.com")};
    // Unlike the blanks above, a zero-width space joins the two halves into one word.
    QTest::newRow("not at a zero-width space") << QStringLiteral("pay\u200Bpal.com now")
                                               << QStringList{QStringLiteral("paypal.com")};
    QTest::newRow("a file among words") << QStringLiteral("see README.md and notes.txt") << QStringList();
    // Closing bracket and full stop are both stripped from the end of the word.
    QTest::newRow("an address in brackets") << QStringLiteral("the bank (bank.de).") << QStringList{QStringLiteral("bank.de")};
}

void tst_KivLinkTargets::everyAddressWordIsRead()
{
    QFETCH(QString, text);
    QFETCH(QStringList, hosts);
    QCOMPARE(KivLinkTargetText::hostsOfAddressWords(text), hosts);
}

void tst_KivLinkTargets::wordAcrossLinksIsRead_data()
{
    // A line of pieces: plain text, or links when they have an address.
    QTest::addColumn<QStringList>("pieces");
    // Runs parallel to the pieces, one entry for each; an empty entry makes the piece plain text.
    QTest::addColumn<QStringList>("hrefs");
    // The piece hovered, and a piece of the warning (empty when none may show).
    QTest::addColumn<int>("hovered");
    QTest::addColumn<QString>("warning");

    // Two different addresses keep neighbouring pieces apart as two links, even though they stand
    // side by side without a blank.
    const QString one = QStringLiteral("https://evil.example/1");
    const QString two = QStringLiteral("https://evil.example/2");
    // Neither "bank." nor "com" is an address alone. Together they read as bank.com, and the
    // warning must appear on whichever half the mouse is over.
    QTest::newRow("two links, the first hovered") << QStringList{QStringLiteral("see "), QStringLiteral("bank."),
                                                                 QStringLiteral("com"), QStringLiteral(" now")}
                                                  << QStringList{QString(), one, two, QString()} << 1
                                                  << QStringLiteral("address at bank.com");
    QTest::newRow("two links, the second hovered") << QStringList{QStringLiteral("see "), QStringLiteral("bank."),
                                                                  QStringLiteral("com"), QStringLiteral(" now")}
                                                   << QStringList{QString(), one, two, QString()} << 2
                                                   << QStringLiteral("address at bank.com");
    QTest::newRow("a link, then plain text") << QStringList{QStringLiteral("see "), QStringLiteral("bank"),
                                                            QStringLiteral(".com now")}
                                             << QStringList{QString(), one, QString()} << 1
                                             << QStringLiteral("address at bank.com");
    QTest::newRow("plain text, then a link") << QStringList{QStringLiteral("see www."), QStringLiteral("bank.com"),
                                                            QStringLiteral(" now")}
                                             << QStringList{QString(), one, QString()} << 1
                                             << QStringLiteral("address at www.bank.com");
    // The blank after bank.com ends that word, so the link's own word is "here" and nothing is
    // claimed about a host.
    QTest::newRow("the words beside stay apart") << QStringList{QStringLiteral("bank.com "), QStringLiteral("here"),
                                                                QStringLiteral(" now")}
                                                 << QStringList{QString(), one, QString()} << 1 << QString();
    // The joined word is "example.org/docs". Its host is the one the link goes to, so there is
    // nothing to warn about.
    QTest::newRow("the host of the target beside it") << QStringList{QStringLiteral("see example.org/"),
                                                                     QStringLiteral("docs"), QStringLiteral(" now")}
                                                      << QStringList{QString(), QStringLiteral("https://example.org/docs"),
                                                                     QString()}
                                                      << 1 << QString();
}

void tst_KivLinkTargets::wordAcrossLinksIsRead()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, hrefs);
    QFETCH(int, hovered);
    QFETCH(QString, warning);

    QTextCursor cursor(view->document());
    int hoveredAt = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        // One past the start of the piece, so that pointAt lands on its second character. In the
        // second row "see " and "bank." take nine positions, "com" starts at 9 and the mouse goes
        // to 10.
        if (i == hovered)
            hoveredAt = cursor.position() + 1;
        if (hrefs.at(i).isEmpty()) {
            // The explicit empty format keeps plain text after a link from taking on the link's
            // format.
            cursor.insertText(pieces.at(i), QTextCharFormat());
        } else {
            QString href = hrefs.at(i);
            QString text = pieces.at(i);
            view->insertHyperLink(&cursor, href, text);
        }
    }
    view->setShowLinkTargets(true);
    QSignalSpy reported(view, &KivRichTextBrowserView::linkTargetHovered);
    const QPoint onLink = pointAt(hoveredAt);
    QTest::mouseMove(view->viewport(), onLink);
    QTRY_COMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), hrefs.at(hovered));
    const QString description = reported.at(0).at(1).toString();
    // Every warning in these rows is about a differing host, so the word "Warning" appears exactly
    // when a text is expected.
    QCOMPARE(description.contains(QLatin1String("Warning")), !warning.isEmpty());
    if (!warning.isEmpty())
        QVERIFY2(description.contains(warning), qPrintable(description));
    QCOMPARE(toolTipAt(onLink).simplified(), description.simplified());
}

void tst_KivLinkTargets::hostShownInSafeForm_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");

    // A Latin letter with a mark mixes no scripts, so the name stays readable.
    QTest::newRow("Latin stays") << QStringLiteral("m\u00FCnchen.de") << QStringLiteral("m\u00FCnchen.de");
    QTest::newRow("one script, not look-alike, stays") << QStringLiteral("\u043F\u0440\u0438\u043C\u0435\u0440.com")
                                                       << QStringLiteral("\u043F\u0440\u0438\u043C\u0435\u0440.com");
    // One Cyrillic letter among Latin ones is enough to switch the whole label to its ASCII form.
    QTest::newRow("mixed scripts") << QStringLiteral("\u0430pple.com") << QStringLiteral("xn--pple-43d.com");
    // All letters are from one script, so a check for mixing would pass it. It is encoded because
    // the whole word looks like Latin "scope" under a Latin top-level domain.
    QTest::newRow("Cyrillic look-alike of scope") << QStringLiteral("\u0455\u0441\u043E\u0440\u0435.org")
                                                  << QStringLiteral("xn--e1argc3h.org");
    // The expected value comes from QUrl::toAce, so the row states the rule without spelling out
    // the encoded name.
    QTest::newRow("Greek look-alike") << QStringLiteral("\u03BF\u03BA.com") << QString::fromLatin1(QUrl::toAce(QStringLiteral("\u03BF\u03BA.com")));
    // With a Cyrillic top-level domain the reader expects Cyrillic letters, so look-alikes alone
    // do not cause encoding.
    QTest::newRow("the same letters under a Cyrillic top-level domain")
        << QStringLiteral("\u0441\u043E\u0440\u0435.\u0440\u0444") << QStringLiteral("\u0441\u043E\u0440\u0435.\u0440\u0444");
    // The division slash looks like the start of a path and would make bank.com seem to be the
    // host, while the name really ends in evil.example.
    QTest::newRow("a division slash in a label") << QStringLiteral("bank.com\u2215login.evil.example")
                                                 << QString::fromLatin1(QUrl::toAce(QStringLiteral("bank.com\u2215login.evil.example")));
    // The ASCII form must not be turned back into the letters that look like another name.
    QTest::newRow("a look-alike given in ASCII form") << QStringLiteral("xn--e1argc3h.org") << QStringLiteral("xn--e1argc3h.org");
}

void tst_KivLinkTargets::hostShownInSafeForm()
{
    QFETCH(QString, host);
    QFETCH(QString, shown);
    QCOMPARE(KivLinkTargetText::displayHost(host), shown);
    // Goes through whole code points. Where a label is expected in its encoded form, at the start
    // or after a dot, the complete name has to be ASCII.
    for (const uint c : KivLinkTargetText::displayHost(host).toUcs4()) {
        if (shown.startsWith(QLatin1String("xn--")) || shown.contains(QLatin1String(".xn--")))
            QVERIFY(c < 0x80);
    }
}

void tst_KivLinkTargets::textThatReadsAsAnAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QCOMPARE(KivLinkTargetText::hostOfAddressText(text), host);
}

void tst_KivLinkTargets::clickTolerance_data()
{
    QTest::addColumn<bool>("tolerant");
    // The release lies fixedPixels + dragDistances * startDragDistance() to the right.
    QTest::addColumn<int>("fixedPixels");
    QTest::addColumn<int>("dragDistances");
    QTest::addColumn<bool>("clicked");

    // With the setting off only a release on the very same pixel counts as a click.
    QTest::newRow("default, same pixel") << false << 0 << 0 << true;
    QTest::newRow("default, 1 pixel") << false << 1 << 0 << false;
    // One less than the drag distance: with a distance of 10 the release is 9 pixels away.
    QTest::newRow("default, just under the drag distance") << false << -1 << 1 << false;
    QTest::newRow("tolerant, same pixel") << true << 0 << 0 << true;
    QTest::newRow("tolerant, 1 pixel") << true << 1 << 0 << true;
    QTest::newRow("tolerant, just under the drag distance") << true << -1 << 1 << true;
    // The limit itself is already a drag, so the tolerance ends one pixel before it.
    QTest::newRow("tolerant, the drag distance") << true << 0 << 1 << false;
    QTest::newRow("tolerant, beyond") << true << 5 << 1 << false;
}

void tst_KivLinkTargets::clickTolerance()
{
    QFETCH(bool, tolerant);
    QFETCH(int, fixedPixels);
    QFETCH(int, dragDistances);
    QFETCH(bool, clicked);

    // The text is long so that the release is still over the same link; otherwise a refused click
    // could have another cause than the distance.
    fillWithLink(QStringLiteral("https://example.org/"), QStringLiteral("a link text long enough to move along"));
    view->setLinkClickTolerance(tolerant);
    QCOMPARE(view->linkClickTolerance(), tolerant);
    QSignalSpy clicks(view, &KivRichTextBrowserView::linkClicked);

    const QPoint press = pointAt(5);
    // Measured from the system's own drag distance, which differs between platforms. With 10, the
    // last row gives 5 + 10 = 15 pixels.
    const QPoint release = press + QPoint(fixedPixels + dragDistances * QApplication::startDragDistance(), 0);
    // Press, move and release are sent one by one, because mouseClick would put press and release
    // on the same point.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(view->viewport(), release);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, release);
    QCOMPARE(clicks.count(), clicked ? 1 : 0);
}

void tst_KivLinkTargets::openFailureIsReported_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<bool>("failed");
    // The second argument of linkOpenFailed: true when the view itself declines the address, false
    // when the desktop could not open it.
    QTest::addColumn<bool>("refused");

    QTest::newRow("opened") << QStringLiteral("https://example.org/") << true << false << false;
    QTest::newRow("the desktop cannot open it") << QStringLiteral("https://example.org/") << false << true << false;
    // The desktop is set to work here, so the failure can only come from the view declining the
    // address.
    QTest::newRow("refused scheme") << QStringLiteral("file:///etc/passwd") << true << true << true;
    QTest::newRow("refused, hidden characters") << QStringLiteral("https://example.org/\u202Egpj.exe") << true << true
                                                << true;
}

void tst_KivLinkTargets::openFailureIsReported()
{
    QFETCH(QString, href);
    QFETCH(bool, desktopOpens);
    QFETCH(bool, failed);
    QFETCH(bool, refused);

    if (!desktopOpens) {
        // A handler the desktop cannot call: QDesktopServices::openUrl returns false.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "noSuchSlot");
        // Qt prints this warning when it cannot find the slot. It is expected here, and the test
        // also fails if it does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method")));
    }
    fillWithLink(href, QStringLiteral("the link"));
    QSignalSpy failures(view, &KivRichTextBrowserView::linkOpenFailed);
    const QPoint onLink = pointAt(5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    // Put back before the comparisons, because a failing one leaves the function at once and the
    // next row would inherit the broken handler.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "handle");

    QCOMPARE(failures.count(), failed ? 1 : 0);
    if (failed) {
        // The report names the address as it was given, with any hidden character still in it.
        QCOMPARE(failures.at(0).at(0).toString(), href);
        QCOMPARE(failures.at(0).at(1).toBool(), refused);
    }
    // Of the four rows only the first reaches the recorder. In the others either the view declined
    // the link or the slot could not be called.
    QCOMPARE(recorder.opened.size(), desktopOpens && !failed ? 1 : 0);
}

QTEST_MAIN(tst_KivLinkTargets)
#include "tst_kivlinktargets.moc"
