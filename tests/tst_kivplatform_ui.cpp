// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAction>
#include <QColor>

#include "CusShadowMenu.h"
#include "MultiLang.h"
#include "StyleStrings.h"

// Drives the style strings, the translation tables and the shadowed menu through their public
// calls and checks what comes back. Strings and tables outlive the slot that writes them, so
// cleanup(), which Qt Test runs after each slot, empties them for the next one. The two menu slots
// open real popups and wait for exposure before they measure or grab, since geometry is not
// settled earlier. QTEST_MAIN has to supply a QApplication, as palettes, widgets and popups need
// one.
class tst_KivPlatformUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void styleStringDefaults();
    void styleStringSetByClient();
    void multiLangIsEnglishByDefault();
    void multiLangInstalledTable();
    void shadowMenuActsAsMenu();
    void shadowMenuDrawsSoftShadow();
};

void tst_KivPlatformUi::cleanup()
{
    Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage)->setTable({});
    // Slot 3 is emptied as well as the current one; an empty table takes keys back to their
    // English text.
    Utilities::MultiLang::get(3)->setTable({});
    // Undoes what styleStringSetByClient() leaves behind, as the strings are shared by the whole
    // process.
    setStyleString("color_link_blue", std::string());
    // Closing a popup can take a few turns of the event loop, so the check is retried, not made
    // once.
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void tst_KivPlatformUi::styleStringDefaults()
{
    // Until the client sets one, the link colour is the palette's, readable on
    // its base as the light palette's blue already is.
    const std::string &link = getStyleString("color_link_blue");
    // Compared as colours, so the string may spell the colour in whatever form QColor can parse.
    QCOMPARE(QColor(QString::fromStdString(link)), QApplication::palette().color(QPalette::Link));
    // The same value object every time, as callers keep the reference.
    QCOMPARE(&getStyleString("color_link_blue"), &link);

    QVERIFY(getStyleString("no_such_key").empty());
    QVERIFY(getStyleString(nullptr).empty());
    QVERIFY(getStyleString("").empty());
}

void tst_KivPlatformUi::styleStringSetByClient()
{
    // Taken before the write, so the last check on it holds only if the value is assigned into the
    // same string object.
    const std::string &link = getStyleString("color_link_blue");
    setStyleString("color_link_blue", "darkred");
    QCOMPARE(QString::fromStdString(getStyleString("color_link_blue")), QStringLiteral("darkred"));
    // An earlier reader's reference sees the new value.
    QCOMPARE(QString::fromStdString(link), QStringLiteral("darkred"));

    setStyleString("color_client_own", "#101010");
    QCOMPARE(QString::fromStdString(getStyleString("color_client_own")), QStringLiteral("#101010"));
    // A null key is dropped: nothing is stored that a later null lookup could find.
    setStyleString(nullptr, "ignored");
    QVERIFY(getStyleString(nullptr).empty());
    setStyleString("color_client_own", std::string());
    QVERIFY(getStyleString("color_client_own").empty());
}

void tst_KivPlatformUi::multiLangIsEnglishByDefault()
{
    Utilities::MultiLang *current = Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage);
    QVERIFY(current);
    QCOMPARE(Utilities::MultiLang::get(0), current);
    QVERIFY(Utilities::MultiLang::get(3));
    QVERIFY(Utilities::MultiLang::get(3) != current);

    QCOMPARE(current->trans("Copy"), "Copy");
    QCOMPARE(current->trans("Paste"), "Paste");
    QCOMPARE(current->trans(""), "");
    QCOMPARE(current->trans(nullptr), "");
}

void tst_KivPlatformUi::multiLangInstalledTable()
{
    Utilities::MultiLang *current = Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage);
    // c3 bc is the u umlaut in UTF-8: the table holds UTF-8 bytes, and a reader has to decode them
    // with fromUtf8().
    current->setTable({{"Copy", "Kopieren"}, {"Paste", "Einf\xc3\xbcgen"}});

    QCOMPARE(current->trans("Copy"), "Kopieren");
    QCOMPARE(QString::fromUtf8(current->trans("Paste")), QStringLiteral("Einf\u00fcgen"));
    // Keys without an entry stay English; other slots are untouched.
    QCOMPARE(current->trans("Cut"), "Cut");
    QCOMPARE(Utilities::MultiLang::get(3)->trans("Copy"), "Copy");

    // setText() adds to the table in place, in contrast to setTable() below, so the entry for Copy
    // survives.
    current->setText("Cut", "Ausschneiden");
    QCOMPARE(current->trans("Cut"), "Ausschneiden");
    QCOMPARE(current->trans("Copy"), "Kopieren");

    // A new table replaces the old one as a whole.
    current->setTable({{"Paste", "Coller"}});
    QCOMPARE(current->trans("Copy"), "Copy");
    QCOMPARE(current->trans("Paste"), "Coller");
}

void tst_KivPlatformUi::shadowMenuActsAsMenu()
{
    QWidget owner;
    // Not deleted here: the owner, which is never shown, deletes its child at the end of the slot.
    auto *menu = new CusShadowMenu(&owner);
    QVERIFY(qobject_cast<QMenu *>(menu));
    QCOMPARE(menu->parent(), &owner);
    QAction *first = menu->addAction(QStringLiteral("First"));
    QAction *second = menu->addAction(QStringLiteral("Second"));
    QSignalSpy triggered(second, &QAction::triggered);

    const QPoint at(120, 80);
    menu->popup(at);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // The panel opens exactly at the requested point; the shadow falls below and right.
    QCOMPARE(menu->geometry().topLeft(), at);
    QCOMPARE(menu->panelRect(), menu->rect().adjusted(0, 0, -CusShadowMenu::ShadowWidth, -CusShadowMenu::ShadowWidth));
    QVERIFY(menu->panelRect().contains(menu->actionGeometry(first)));
    QVERIFY(menu->panelRect().contains(menu->actionGeometry(second)));

    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(second).center());
    QCOMPARE(triggered.count(), 1);
    QTRY_VERIFY(!menu->isVisible());

    CusShadowMenu titled(QStringLiteral("Title"));
    QCOMPARE(titled.title(), QStringLiteral("Title"));
}

void tst_KivPlatformUi::shadowMenuDrawsSoftShadow()
{
    CusShadowMenu menu;
    menu.addAction(QStringLiteral("An item with some width"));
    menu.addAction(QStringLiteral("Another"));
    menu.popup(QPoint(50, 50));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(menu.testAttribute(Qt::WA_TranslucentBackground));

    const QImage image = menu.grab().toImage();
    // Image pixels and widget coordinates are mixed below, which agree at a device pixel ratio of
    // 1.
    const int w = image.width();
    const int h = image.height();
    const QRect panel = menu.panelRect();
    const int midY = panel.center().y();
    const int midX = panel.center().x();

    // The panel is opaque, edge to edge.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
    // QRect::right() is left + width - 1, the panel's last column, so right() + 1 further down is
    // the first shadow column.
    QCOMPARE(qAlpha(image.pixel(panel.right(), panel.bottom())), 255);
    QCOMPARE(qAlpha(image.pixel(midX, midY)), 255);

    // The strip is a dark shadow that fades out toward the window's edge.
    const QRgb nearPanel = image.pixel(panel.right() + 1, midY);
    const QRgb outerEdge = image.pixel(w - 1, midY);
    QVERIFY(qAlpha(nearPanel) > 0 && qAlpha(nearPanel) < 255);
    QVERIFY(qAlpha(outerEdge) > 0);
    QVERIFY(qAlpha(outerEdge) < qAlpha(nearPanel));
    // pixel() gives the colour with alpha divided out, so a low grey value means a dark shadow
    // colour, not just a faint one.
    QVERIFY(qGray(nearPanel) < 64);
    const QRgb belowPanel = image.pixel(midX, panel.bottom() + 1);
    QVERIFY(qAlpha(belowPanel) > 0 && qAlpha(belowPanel) < 255);
    QVERIFY(qAlpha(image.pixel(midX, h - 1)) < qAlpha(belowPanel));
    menu.hide();
}

QTEST_MAIN(tst_KivPlatformUi)
#include "tst_kivplatform_ui.moc"
