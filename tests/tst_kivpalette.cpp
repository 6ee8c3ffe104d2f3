#include <QtTest>

#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>

#include <cmath>

#include "CusShadowMenu.h"
#include "KivRichTextBrowserView.h"
#include "KivTestSupport.h"
#include "objects/KivFragmentFormat.h"
#include "StyleStrings.h"
#include "objects/KivLinkTextFormat.h"

namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &color)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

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
    QPalette palette = fusionLight();
    palette.setColor(QPalette::Window, QColor(53, 53, 53));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(25, 25, 25));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Link, QColor(42, 130, 218));
    return palette;
}

QColor styleLinkColor()
{
    return QColor(QString::fromStdString(getStyleString("color_link_blue")));
}

QColor colorAt(const QTextDocument *doc, int position)
{
    return KivFragmentFormat::at(doc, position).foreground().color();
}

} // namespace

class tst_KivPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void linkContrast_data();
    void linkContrast();
    void linksFollowPaletteChange();
    void shadowOnlyWhereTranslucent();

private:
    QPalette original;
};

void tst_KivPalette::initTestCase()
{
    original = QApplication::palette();
}

void tst_KivPalette::cleanup()
{
    QApplication::setPalette(original);
    setStyleString("color_link_blue", std::string());
}

void tst_KivPalette::linkContrast_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("keepsPaletteLink");

    QTest::newRow("Fusion light") << fusionLight() << true;
    QTest::newRow("Fusion dark") << fusionDark() << false;
    QTest::newRow("hand-made dark Fusion") << handMadeDark() << false;
}

void tst_KivPalette::linkContrast()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, keepsPaletteLink);

    QApplication::setPalette(palette);
    const QColor base = palette.color(QPalette::Base);
    const QColor paletteLink = palette.color(QPalette::Link);
    const QColor link = styleLinkColor();
    const double ratio = contrast(link, base);
    qInfo("%s: palette link %s on base %s is %.2f:1; the link colour %s is %.2f:1", QTest::currentDataTag(),
          qPrintable(paletteLink.name()), qPrintable(base.name()), contrast(paletteLink, base), qPrintable(link.name()),
          ratio);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio)));
    if (keepsPaletteLink) {
        QCOMPARE(link, paletteLink);
    } else {
        // Lighter, of the same hue, and no lighter than it must be.
        QVERIFY(link.lightness() > paletteLink.lightness());
        QVERIFY(qAbs(link.hslHue() - paletteLink.hslHue()) <= 2);
        QVERIFY(contrast(link.darker(103), base) < 4.6);
    }

    // The client's own colour is taken as it is, readable or not.
    setStyleString("color_link_blue", "#2a6fdb");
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
    setStyleString("color_link_blue", "#c0392b");
    text = QStringLiteral("bbbb");
    view.insertHyperLink(&cursor, href, text);   // 5..8, the client's style colour
    setStyleString("color_link_blue", std::string());
    cursor.insertText(QStringLiteral(" "));
    text = QStringLiteral("cccc");
    view.insertHyperLink(&cursor, href, text);   // 10..13, default, then recoloured by the client
    QTextCursor own(view.document());
    own.setPosition(10);
    own.setPosition(14, QTextCursor::KeepAnchor);
    QTextCharFormat green;
    green.setForeground(QColor(0, 128, 0));
    own.mergeCharFormat(green);
    cursor.insertText(QStringLiteral(" plain"));

    const QColor lightLink = colorAt(view.document(), 1);
    QCOMPARE(lightLink, QApplication::palette().color(QPalette::Link));

    QApplication::setPalette(fusionDark());
    const QColor darkLink = styleLinkColor();
    QVERIFY(darkLink != lightLink);
    QTRY_COMPARE(colorAt(view.document(), 1), darkLink);
    QCOMPARE(colorAt(view.document(), 3), darkLink);
    QCOMPARE(colorAt(view.document(), 6), QColor(0xc0, 0x39, 0x2b));
    QCOMPARE(colorAt(view.document(), 11), QColor(0, 128, 0));
    QVERIFY(KivLinkTextFormat(KivFragmentFormat::at(view.document(), 1)).isValid());
    QCOMPARE(view.toPlainText(), QStringLiteral("aaaa bbbb cccc plain"));

    // And back, also for a view whose own palette is set: the style follows the
    // application's palette.
    view.setPalette(fusionDark());
    QApplication::setPalette(fusionLight());
    QTRY_COMPARE(colorAt(view.document(), 1), lightLink);
    QCOMPARE(colorAt(view.document(), 6), QColor(0xc0, 0x39, 0x2b));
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
        for (const QPoint &edge : {QPoint(0, midY), QPoint(image.width() - 1, midY), QPoint(panel.center().x(), 0),
                                   QPoint(panel.center().x(), image.height() - 1)}) {
            QCOMPARE(qAlpha(image.pixel(edge)), 255);
            QCOMPARE(image.pixel(edge), frame.rgb());
        }
        QCOMPARE(image.pixel(1, midY), inside.rgb());
        QCOMPARE(image.pixel(image.width() - 2, midY), inside.rgb());
    } else {
        QCOMPARE(panel, menu.rect().adjusted(0, 0, -CusShadowMenu::ShadowWidth, -CusShadowMenu::ShadowWidth));
        const QRgb strip = image.pixel(panel.right() + 1, panel.center().y());
        QVERIFY(qAlpha(strip) > 0 && qAlpha(strip) < 255);
    }
    menu.hide();
}

QTEST_MAIN(tst_KivPalette)
#include "tst_kivpalette.moc"
