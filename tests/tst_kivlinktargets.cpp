#include <QtTest>

#include <QDesktopServices>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "KivRichTextBrowserView.h"
#include "KivTestSupport.h"
#include "views/KivLinkTargetText.h"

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
    void clickTolerance_data();
    void clickTolerance();
    void openFailureIsReported_data();
    void openFailureIsReported();

private:
    // "see <text> now", the link text starting at position 4.
    void fillWithLink(const QString &href, const QString &text);
    QPoint pointAt(int position) const;
    QString toolTipAt(const QPoint &pos);

    KivRichTextBrowserView *view = nullptr;
    KivTest::UrlRecorder recorder;
};

namespace {
const QStringList Schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
}

void tst_KivLinkTargets::initTestCase()
{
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
    view->resize(500, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // A move to where the last case left the mouse would deliver nothing.
    QTest::mouseMove(view->viewport(), QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2));
}

void tst_KivLinkTargets::cleanup()
{
    QToolTip::hideText();
    delete view;
    view = nullptr;
}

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
    return QPoint(caret.left() + 2, caret.center().y());
}

QString tst_KivLinkTargets::toolTipAt(const QPoint &pos)
{
    // What Qt sends once the mouse has rested there.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("an earlier tip stays");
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
    QTest::addColumn<QString>("shownTarget");
    // A piece of the warning, empty when none may show.
    QTest::addColumn<QString>("warning");

    QTest::newRow("same host, other page") << QStringLiteral("https://docs.example.org/guide#install")
                                           << QStringLiteral("docs.example.org/guide")
                                           << QStringLiteral("https://docs.example.org/guide#install") << QString();
    QTest::newRow("other host") << QStringLiteral("https://login.example.net/bank")
                                << QStringLiteral("https://bank.example.com") << QStringLiteral("https://login.example.net/bank")
                                << QStringLiteral("address at bank.example.com, but the link goes to login.example.net");
    QTest::newRow("www. text, same site") << QStringLiteral("https://example.org/") << QStringLiteral("www.example.org")
                                          << QStringLiteral("https://example.org/") << QString();
    QTest::newRow("e-mail text, other host") << QStringLiteral("mailto:ann@example.net")
                                             << QStringLiteral("ann@example.org") << QStringLiteral("mailto:ann@example.net")
                                             << QStringLiteral("address at example.org, but the link goes to example.net");
    // The first letter is Cyrillic.
    QTest::newRow("look-alike host with mixed scripts")
        << QStringLiteral("https://\u0430pple.com/id") << QStringLiteral("apple.com")
        << QStringLiteral("https://xn--pple-43d.com/id")
        << QStringLiteral("address at apple.com, but the link goes to xn--pple-43d.com");
    QTest::newRow("RTL override in the text") << QStringLiteral("https://example.org/files/report.exe")
                                              << QStringLiteral("report\u202Efdp.exe")
                                              << QStringLiteral("https://example.org/files/report.exe")
                                              << QStringLiteral("characters: report%E2%80%AEfdp.exe");
    QTest::newRow("RTL override in the target") << QStringLiteral("https://example.org/\u202Eexe.pdf")
                                                << QStringLiteral("the report")
                                                << QStringLiteral("https://example.org/%E2%80%AEexe.pdf")
                                                << QStringLiteral("characters; it is not opened");
    QTest::newRow("text that is no address") << QStringLiteral("https://example.org/") << QStringLiteral("the notes")
                                             << QStringLiteral("https://example.org/") << QString();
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
    QSignalSpy hovered(view, &KivRichTextBrowserView::linkTargetHovered);

    const QPoint onLink = pointAt(5);
    QTest::mouseMove(view->viewport(), onLink);
    QTRY_COMPARE(hovered.count(), 1);
    QCOMPARE(hovered.at(0).at(0).toString(), href);
    const QString description = hovered.at(0).at(1).toString();
    const QStringList lines = description.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), shownTarget);
    QCOMPARE(description.contains(QLatin1String("Warning")), warning.contains(QLatin1String("the link goes to")));
    if (!warning.isEmpty())
        QVERIFY2(description.contains(warning), qPrintable(description));

    // Bounded lines may break at a blank.
    QCOMPARE(toolTipAt(onLink).simplified(), description.simplified());

    // Along the same link nothing new; off it, an empty report.
    QTest::mouseMove(view->viewport(), pointAt(6));
    QTest::mouseMove(view->viewport(), pointAt(1));
    QTRY_COMPARE(hovered.count(), 2);
    QCOMPARE(hovered.at(1).at(0).toString(), QString());
    QCOMPARE(toolTipAt(pointAt(1)), QString());
}

void tst_KivLinkTargets::linkTargetsAreOffByDefault()
{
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
    child->setGeometry(300, 100, 50, 50);
    child->show();
    QSignalSpy hovered(view, &KivRichTextBrowserView::linkTargetHovered);
    QTest::mouseMove(view->viewport(), pointAt(5));
    QTRY_COMPARE(hovered.count(), 1);

    if (intoChild) {
        QEnterEvent enter(QPointF(5, 5), QPointF(305, 105), QPointF(child->mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(child, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->viewport(), &leave);
    }
    QCOMPARE(hovered.count(), 2);
    QCOMPARE(hovered.at(1).at(0).toString(), QString());
    // Back on the same link, it is reported again.
    QTest::mouseMove(view->viewport(), pointAt(6));
    QTRY_COMPARE(hovered.count(), 3);
    QCOMPARE(hovered.at(2).at(0).toString(), QStringLiteral("https://example.org/"));
}

void tst_KivLinkTargets::textThatReadsAsAnAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");

    QTest::newRow("host and path") << QStringLiteral("docs.example.org/guide") << QStringLiteral("docs.example.org");
    QTest::newRow("URL ending a sentence") << QStringLiteral("https://Bank.example.com.") << QStringLiteral("bank.example.com");
    QTest::newRow("www. in brackets") << QStringLiteral("(www.example.org)") << QStringLiteral("www.example.org");
    QTest::newRow("e-mail address") << QStringLiteral("ann@example.org") << QStringLiteral("example.org");
    QTest::newRow("mailto address") << QStringLiteral("mailto:ann@example.de") << QStringLiteral("example.de");
    QTest::newRow("zero-width space inside") << QStringLiteral("pay\u200Bpal.com") << QStringLiteral("paypal.com");
    QTest::newRow("zero-width space shown encoded") << QStringLiteral("pay%E2%80%8Bpal.com") << QStringLiteral("paypal.com");
    QTest::newRow("an encoded dot stays text") << QStringLiteral("paypal%2Ecom") << QString();
    QTest::newRow("file name") << QStringLiteral("report.pdf") << QString();
    QTest::newRow("words") << QStringLiteral("the release notes") << QString();
    QTest::newRow("a URL without host") << QStringLiteral("file:///etc/passwd") << QString();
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

    QTest::newRow("default, same pixel") << false << 0 << 0 << true;
    QTest::newRow("default, 1 pixel") << false << 1 << 0 << false;
    QTest::newRow("default, just under the drag distance") << false << -1 << 1 << false;
    QTest::newRow("tolerant, same pixel") << true << 0 << 0 << true;
    QTest::newRow("tolerant, 1 pixel") << true << 1 << 0 << true;
    QTest::newRow("tolerant, just under the drag distance") << true << -1 << 1 << true;
    QTest::newRow("tolerant, the drag distance") << true << 0 << 1 << false;
    QTest::newRow("tolerant, beyond") << true << 5 << 1 << false;
}

void tst_KivLinkTargets::clickTolerance()
{
    QFETCH(bool, tolerant);
    QFETCH(int, fixedPixels);
    QFETCH(int, dragDistances);
    QFETCH(bool, clicked);

    fillWithLink(QStringLiteral("https://example.org/"), QStringLiteral("a link text long enough to move along"));
    view->setLinkClickTolerance(tolerant);
    QCOMPARE(view->linkClickTolerance(), tolerant);
    QSignalSpy clicks(view, &KivRichTextBrowserView::linkClicked);

    const QPoint press = pointAt(5);
    const QPoint release = press + QPoint(fixedPixels + dragDistances * QApplication::startDragDistance(), 0);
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
    QTest::addColumn<bool>("refused");

    QTest::newRow("opened") << QStringLiteral("https://example.org/") << true << false << false;
    QTest::newRow("the desktop cannot open it") << QStringLiteral("https://example.org/") << false << true << false;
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
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method")));
    }
    fillWithLink(href, QStringLiteral("the link"));
    QSignalSpy failures(view, &KivRichTextBrowserView::linkOpenFailed);
    const QPoint onLink = pointAt(5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "handle");

    QCOMPARE(failures.count(), failed ? 1 : 0);
    if (failed) {
        QCOMPARE(failures.at(0).at(0).toString(), href);
        QCOMPARE(failures.at(0).at(1).toBool(), refused);
    }
    QCOMPARE(recorder.opened.size(), desktopOpens && !failed ? 1 : 0);
}

QTEST_MAIN(tst_KivLinkTargets)
#include "tst_kivlinktargets.moc"
