// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>

#include "CusShadowMenu.h"
#include "KivRichTextBrowserView.h"
#include "KivTestSupport.h"
#include "objects/KivFragmentFormat.h"
#include "StyleStrings.h"
#include "objects/KivLinkTextFormat.h"

#if defined(KIV_TEST_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

// The style object is only a source for the palette: it is destroyed on return, while the palette
// goes back by value and stays valid.
QPalette fusionLight()
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// The dark palette Fusion takes in a dark colour scheme (Qt 6.5 on), with its
// link colour, built here as Qt builds it.
QPalette fusionDark()
{
    const QColor windowText(240, 240, 240);
    const QColor window(50, 50, 50);
    // The arguments are window text, button, light, dark, mid, text and base, in that order. The
    // last one matters most here: 50 darkened by 140 gives a base near 36 in each channel, and the
    // link colour is measured against that base.
    QPalette palette(windowText, window, window.lighter(150), window.darker(150), window.darker(130), windowText,
                     window.darker(140));
    palette.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, windowText);
    palette.setColor(QPalette::Link, QColor(48, 140, 198));
    return palette;
}

// The dark Fusion palette applications have long set up by hand.
QPalette handMadeDark()
{
    // Roles not set below keep their light Fusion values, so this is a mixed palette rather than a
    // full dark one.
    QPalette palette = fusionLight();
    palette.setColor(QPalette::Window, QColor(53, 53, 53));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(25, 25, 25));
    palette.setColor(QPalette::Text, Qt::white);
    // On the base of 25, 25, 25 this link reaches about 4.44:1, just short of the 4.5:1 that
    // linkContrast asks for, so the row expects a lightened colour.
    palette.setColor(QPalette::Link, QColor(42, 130, 218));
    return palette;
}

// Reads the link colour afresh on each call, so a test sees the effect of the palette or style
// string it has just set.
QColor styleLinkColor()
{
    return QColor(QString::fromStdString(getStyleString("color_link_blue")));
}

// Gives the text colour stored in the document's character format, not what is painted, so the
// checks need no shown window.
QColor colorAt(const QTextDocument *doc, int position)
{
    return KivFragmentFormat::at(doc, position).foreground().color();
}

} // namespace

// Checks that link colours stay readable on the application's palette and that a menu has a shadow
// only where its window can be translucent. The palette and the style string are shared by the
// whole process, so tests change them freely and cleanup puts them back after each data row.
class tst_KivPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void contrastRatio_data();
    void contrastRatio();
    void linkContrast_data();
    void linkContrast();
    void linksFollowPaletteChange();
    void shadowOnlyWhereTranslucent();
    void translucentWhileACompositorRuns();

private:
    // The application palette as it was before the first test; cleanup restores it.
    QPalette original;
};

void tst_KivPalette::initTestCase()
{
    original = QApplication::palette();
}

// QtTest calls this after a failed or skipped test too, so a check that returns early cannot pass
// its palette or link colour on to the next test.
void tst_KivPalette::cleanup()
{
    QApplication::setPalette(original);
    setStyleString("color_link_blue", std::string());
}

void tst_KivPalette::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    // Reference ratios of the WCAG 2 formula.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    // Swapping the colours must not change the ratio: the lighter one always goes on top, (1 +
    // 0.05) / (0 + 0.05) = 21.
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("the same grey") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
    // The grey has a relative luminance of about 0.184, which gives 1.05 / 0.234, or 4.48.
    QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.00;
    // The three primaries check the channel weights one at a time. Blue weighs 0.0722, so on black
    // it gives 0.1222 / 0.05 = 2.44.
    QTest::newRow("pure blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
    QTest::newRow("pure green on black") << QColor(Qt::green) << QColor(Qt::black) << 15.30;
}

void tst_KivPalette::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    const double measured = styleContrastRatio(a, b);
    // The expected values are rounded to two decimals, hence the tolerance of 0.01; red on white,
    // for one, is really 3.998.
    QVERIFY2(qAbs(measured - ratio) < 0.01, qPrintable(QStringLiteral("%1:1").arg(measured)));
}

void tst_KivPalette::linkContrast_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("keepsPaletteLink");

    QTest::newRow("Fusion light") << fusionLight() << true;
    // The palette's own link is about 4.2:1 on its base, below 4.5:1, so it cannot be kept.
    QTest::newRow("Fusion dark") << fusionDark() << false;
    QTest::newRow("hand-made dark Fusion") << handMadeDark() << false;
}

void tst_KivPalette::linkContrast()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, keepsPaletteLink);

    // The palette has to be in place before styleLinkColor is called, since the colour is worked
    // out from the application's palette.
    QApplication::setPalette(palette);
    const QColor base = palette.color(QPalette::Base);
    const QColor paletteLink = palette.color(QPalette::Link);
    const QColor link = styleLinkColor();
    const double ratio = styleContrastRatio(link, base);
    qInfo("%s: palette link %s on base %s is %.2f:1; the link colour %s is %.2f:1", QTest::currentDataTag(),
          qPrintable(paletteLink.name()), qPrintable(base.name()), styleContrastRatio(paletteLink, base),
          qPrintable(link.name()), ratio);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio)));
    if (keepsPaletteLink) {
        QCOMPARE(link, paletteLink);
    } else {
        // Lighter, of the same hue, and no lighter than it must be.
        QVERIFY(link.lightness() > paletteLink.lightness());
        // Lightening rounds the colour to whole channel values, which can shift the hue by a
        // degree or so.
        QVERIFY(qAbs(link.hslHue() - paletteLink.hslHue()) <= 2);
        // Gives an upper bound: a colour 3 % darker must already fall under 4.6:1. A link simply
        // turned white would pass the 4.5:1 check but fail here.
        QVERIFY(styleContrastRatio(link.darker(103), base) < 4.6);
    }

    // The client's own colour is taken as it is, readable or not.
    setStyleString("color_link_blue", "#2a6fdb");
    // Compares exact channels, so even a small contrast correction to the client's colour would
    // fail.
    QCOMPARE(styleLinkColor(), QColor(0x2a, 0x6f, 0xdb));
}

void tst_KivPalette::linksFollowPaletteChange()
{
    KivRichTextBrowserView view;
    QTextCursor cursor(view.document());
    QString href = QStringLiteral("https://example.org/");
    QString text = QStringLiteral("aaaa");
    view.insertHyperLink(&cursor, href, text);   // 0..3, the default colour
    cursor.insertText(QStringLiteral(" "));
    // The style string is set only around this one insertion. The link must keep the colour it was
    // inserted with after the string is reset and after each palette change.
    setStyleString("color_link_blue", "#c0392b");
    text = QStringLiteral("bbbb");
    view.insertHyperLink(&cursor, href, text);   // 5..8, the client's style colour
    setStyleString("color_link_blue", std::string());
    cursor.insertText(QStringLiteral(" "));
    text = QStringLiteral("cccc");
    view.insertHyperLink(&cursor, href, text);   // 10..13, default, then recoloured by the client
    QTextCursor own(view.document());
    own.setPosition(10);
    // The end position is exclusive: 10 to 14 selects the four characters 10..13.
    own.setPosition(14, QTextCursor::KeepAnchor);
    QTextCharFormat green;
    green.setForeground(QColor(0, 128, 0));
    own.mergeCharFormat(green);
    cursor.insertText(QStringLiteral(" plain"));

    const QColor lightLink = colorAt(view.document(), 1);
    // Holds only if the starting palette's link is readable as it is; otherwise the style would
    // give a lightened colour instead.
    QCOMPARE(lightLink, QApplication::palette().color(QPalette::Link));

    QApplication::setPalette(fusionDark());
    const QColor darkLink = styleLinkColor();
    QVERIFY(darkLink != lightLink);
    // The recolouring may arrive through the event loop, so this check waits for it. The checks
    // that follow can then compare at once.
    QTRY_COMPARE(colorAt(view.document(), 1), darkLink);
    // The last character of the link, to show that the whole range was recoloured and not just the
    // part around position 1.
    QCOMPARE(colorAt(view.document(), 3), darkLink);
    QCOMPARE(colorAt(view.document(), 6), QColor(0xc0, 0x39, 0x2b));
    QCOMPARE(colorAt(view.document(), 11), QColor(0, 128, 0));
    // Recolouring must change the foreground alone; a format that replaced the old one would lose
    // the link itself.
    QVERIFY(KivLinkTextFormat(KivFragmentFormat::at(view.document(), 1)).isValid());
    QCOMPARE(view.toPlainText(), QStringLiteral("aaaa bbbb cccc plain"));

    // And back, also for a view whose own palette is set: the style follows the
    // application's palette.
    view.setPalette(fusionDark());
    QApplication::setPalette(fusionLight());
    // The view's own palette is still dark here, so a colour taken from the view would never
    // become the light one.
    QTRY_COMPARE(colorAt(view.document(), 1), lightLink);
    QCOMPARE(colorAt(view.document(), 6), QColor(0xc0, 0x39, 0x2b));
}

void tst_KivPalette::translucentWhileACompositorRuns()
{
    // A compositing manager owns the selection _NET_WM_CM_S<screen>; a window of
    // another X client takes it here, as one would, and lets it go again.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
#if defined(KIV_TEST_XCB)
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    QVERIFY(!xcb_connection_has_error(connection));
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 0 for only_if_exists makes the server create the atom if no client has used the name
    // yet. The reply is allocated by xcb and freed by the caller.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    QVERIFY(atom);
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The iterator starts at screen 0 and has no random access, so it is stepped to the screen the
    // display name chose.
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&roots);
    const xcb_window_t window = xcb_generate_id(connection);
    // An unmapped 1x1 input-only window is enough, as it serves only to own the selection. This
    // class of window requires a depth and border width of 0.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, roots.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    // The test needs a server without a running compositor; with one, it stops here before taking
    // the selection.
    QVERIFY(!CusShadowMenu::canBeTranslucent());
    xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
    // xcb queues requests on the client side. Unflushed, the change of owner might not reach the
    // server while the check below waits.
    xcb_flush(connection);
    // Qt 5 learns of the new owner through an event.
    QTRY_VERIFY(CusShadowMenu::canBeTranslucent());
    {
        CusShadowMenu menu;
        QVERIFY(menu.hasShadow());
        QVERIFY(menu.testAttribute(Qt::WA_TranslucentBackground));
    }
    // Setting the owner to none gives the selection up, as when a compositor quits.
    xcb_set_selection_owner(connection, XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    QTRY_VERIFY(!CusShadowMenu::canBeTranslucent());
    // A new menu, created after the compositor has gone, must come up without the shadow.
    CusShadowMenu menu;
    QVERIFY(!menu.hasShadow());
    xcb_destroy_window(connection, window);
    xcb_disconnect(connection);
#else
    QSKIP("built without xcb");
#endif
}

void tst_KivPalette::shadowOnlyWhereTranslucent()
{
    // CTest runs this on the offscreen platform, which keeps alpha, and on a bare
    // X server (KIV_EXPECT_OPAQUE_WINDOWS set), where nothing composites.
    const bool opaqueWindows = qEnvironmentVariableIsSet("KIV_EXPECT_OPAQUE_WINDOWS");
    QCOMPARE(CusShadowMenu::canBeTranslucent(), !opaqueWindows);

    CusShadowMenu menu;
    menu.addAction(QStringLiteral("An item with some width"));
    menu.addAction(QStringLiteral("Another"));
    menu.popup(QPoint(50, 50));
    // The window must be on screen before its attributes and picture are read.
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QCOMPARE(menu.hasShadow(), !opaqueWindows);
    QCOMPARE(menu.testAttribute(Qt::WA_TranslucentBackground), !opaqueWindows);
    const QImage image = menu.grab().toImage();
    const QRect panel = menu.panelRect();
    if (opaqueWindows) {
        // No strip to show black: the panel is the window, framed by one pixel.
        QCOMPARE(panel, menu.rect());
        const QColor frame = menu.palette().color(QPalette::Mid);
        const QColor inside = menu.palette().color(QPalette::Base);
        const int midY = panel.center().y();
        // The middles of the left, right, top and bottom edges, in that order. Image pixels are
        // addressed with widget coordinates, which match at a device pixel ratio of 1.
        for (const QPoint &edge : {QPoint(0, midY), QPoint(image.width() - 1, midY), QPoint(panel.center().x(), 0),
                                   QPoint(panel.center().x(), image.height() - 1)}) {
            QCOMPARE(qAlpha(image.pixel(edge)), 255);
            QCOMPARE(image.pixel(edge), frame.rgb());
        }
        // One pixel further in the base colour must begin, so the frame is exactly one pixel wide
        // at the sides.
        QCOMPARE(image.pixel(1, midY), inside.rgb());
        QCOMPARE(image.pixel(image.width() - 2, midY), inside.rgb());
    } else {
        QCOMPARE(panel, menu.rect().adjusted(0, 0, -CusShadowMenu::ShadowWidth, -CusShadowMenu::ShadowWidth));
        // QRect::right() is the last column inside the panel, so one more is the first column of
        // the shadow.
        const QRgb strip = image.pixel(panel.right() + 1, panel.center().y());
        // Neither fully clear nor solid: a missing shadow would give 0 and a strip without alpha
        // 255.
        QVERIFY(qAlpha(strip) > 0 && qAlpha(strip) < 255);
    }
    menu.hide();
}

// The generated main runs the private slots in the order of their declaration, with initTestCase
// first.
QTEST_MAIN(tst_KivPalette)
#include "tst_kivpalette.moc"
