// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTextCursor>
#include <QTimer>

#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTranslations.h"
#include "MultiLang.h"
#include "ObjBase.h"
#include "registry/KivComponentRegistry.h"
#include "registry/KivLoaderLayer.h"
#include "trust/KivLinkTargetText.h"

namespace {

// Checks that German texts reach the user through context menus, link descriptions and the load
// error box. initTestCase installs the German catalogue once and it stays in place for the whole
// run, while cleanup empties the client's own text table after each test, so an override made in
// one cannot reach the next. Menus and message boxes run an event loop of their own, so their
// texts are read by timers armed before they open. The last test needs no catalogue: it feeds
// patterns through a fake layer and sees which ones are taken.
QPoint caretPoint(QTextEdit *edit, int position)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    // The caret rectangle is a thin strip at the left edge of the character after the position.
    // Two pixels to the right the point lies on that character and not on the border to the one
    // before. The result is in viewport coordinates.
    return edit->cursorRect(cursor).center() + QPoint(2, 0);
}

// A layer that translates with the given texts and does nothing else.
class TranslatingLayer : public KivLoaderLayer
{
public:
    // Returned for every text asked for, whatever it is; set it before the layer is used.
    std::wstring translation;
    ModuleHandle loadLibrary(const std::wstring &) override { return nullptr; }
    std::uint32_t lastError() override { return 0; }
    wchar_t *formatMessage(std::uint32_t) override { return nullptr; }
    void freeMessage(wchar_t *) override {}
    void messageBox(const std::wstring &, const std::wstring &) override {}
    void warning(const std::wstring &) override {}
    std::wstring translate(const wchar_t *) override { return translation; }
};

} // namespace

class tst_KivTranslations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void catalogueIsFoundBesideTheLibrary();
    void contextMenuInGerman();
    void clientTableComesFirst();
    void linkWarningsInGerman();
    void loadErrorBoxInGerman();
    void translatedPatternNeedsTheSameConversions_data();
    void translatedPatternNeedsTheSameConversions();

private:
    QStringList menuTexts(KivRichTextEditView *view, const QPoint &point);
};

void tst_KivTranslations::initTestCase()
{
    // A failure here keeps Qt Test from running the test functions at all, so none of them has to
    // check for the catalogue again.
    QVERIFY(KivTranslations::install(QLocale(QLocale::German, QLocale::Germany)));
}

// Qt Test calls this after each test function and each data row, also after a failed one.
void tst_KivTranslations::cleanup()
{
    Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage)->setTable({});
}

// Right-clicks the view at a point in viewport coordinates and returns the captions of the menu
// that opens. The click does not return until the menu is closed, so the timer armed before it
// does the reading, from inside the menu's own event loop.
QStringList tst_KivTranslations::menuTexts(KivRichTextEditView *view, const QPoint &point)
{
    QStringList texts;
    QTimer::singleShot(0, this, [&texts] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    texts << action->text();
            }
            // Ends the menu's event loop. Without it the mouse click below would never return.
            menu->close();
        }
    });
    // The click goes to the window and not to the viewport: only the window's event delivery turns
    // a right click into a context menu event. The point is therefore taken from viewport to
    // global to window coordinates.
    QWindow *handle = view->window()->windowHandle();
    QTest::mouseClick(handle, Qt::RightButton, Qt::NoModifier,
                      handle->mapFromGlobal(view->viewport()->mapToGlobal(point)));
    return texts;
}

void tst_KivTranslations::catalogueIsFoundBesideTheLibrary()
{
    const QString folder = KivTranslations::directory();
    QVERIFY2(QFileInfo::exists(folder + QStringLiteral("/kivrichtextedit_de.qm")), qPrintable(folder));
    QVERIFY(folder.endsWith(QStringLiteral("/translations")));
    // No catalogue for a language that has none: nothing is installed.
    QVERIFY(!KivTranslations::install(QLocale(QLocale::Swahili)));
}

void tst_KivTranslations::contextMenuInGerman()
{
    KivRichTextBrowserView view;
    QTextCursor cursor(view.document());
    QString href = QStringLiteral("https://example.org/");
    QString text = QStringLiteral("example.org");
    view.insertHyperLink(&cursor, href, text);
    // No flag is given for copy and paste, yet both are expected below: they are in the menu
    // whatever actions are chosen.
    view.setContextMenuActions(KivRichTextEditView::CopyLinkAddressAction | KivRichTextEditView::SelectAllAction);
    view.resize(300, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Position 3 lies inside the link text, between "exa" and "mple.org". The entry for the link
    // address depends on the click hitting the link.
    const QStringList onLink = menuTexts(&view, caretPoint(&view, 3));
    QVERIFY2(onLink.contains(QStringLiteral("Linkadresse kopieren")), qPrintable(onLink.join(QLatin1Char('|'))));
    QVERIFY2(onLink.contains(QStringLiteral("Alles auswählen")), qPrintable(onLink.join(QLatin1Char('|'))));
    QVERIFY2(onLink.contains(QStringLiteral("Kopieren")), qPrintable(onLink.join(QLatin1Char('|'))));
    QVERIFY2(onLink.contains(QStringLiteral("Einfügen")), qPrintable(onLink.join(QLatin1Char('|'))));
    // The list is searched for whole captions, so "Copy" is found only as an entry of its own and
    // not as a part of a longer one. In the same way "Linkadresse kopieren" cannot stand in for
    // "Kopieren" above.
    for (const QString &english : {QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Select all")})
        QVERIFY2(!onLink.contains(english), qPrintable(english));
}

void tst_KivTranslations::clientTableComesFirst()
{
    // A client's own table wins; what it leaves out comes from the catalogue.
    Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage)->setText("Copy", "Abschreiben");
    KivRichTextEditView view;
    view.setPlainText(QStringLiteral("some text"));
    view.resize(300, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // One menu shows both sources at once: the table holds a text for "Copy" alone, so paste has
    // to come from the catalogue.
    const QStringList texts = menuTexts(&view, caretPoint(&view, 2));
    QVERIFY2(texts.contains(QStringLiteral("Abschreiben")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(texts.contains(QStringLiteral("Einfügen")), qPrintable(texts.join(QLatin1Char('|'))));
}

// A description may hold more than the warning, such as the address itself, so each check looks
// for the German sentence within the whole.
void tst_KivTranslations::linkWarningsInGerman()
{
    // The link text reads like a host of its own, and that host differs from the one in the
    // address.
    const QString lookalike = KivLinkTargetText::describe(QStringLiteral("https://evil.example.net/login"),
                                                          QStringLiteral("bank.example.com"));
    QVERIFY2(lookalike.contains(QStringLiteral(
                 "Warnung: Der Text sieht aus wie eine Adresse bei bank.example.com, der Link führt aber zu "
                 "evil.example.net.")),
             qPrintable(lookalike));

    // U+202E turns the writing direction around. The check ends at the colon, so the way the
    // characters are listed after it is left open.
    const QString hiddenText = KivLinkTargetText::describe(QStringLiteral("https://example.org/"),
                                                           QStringLiteral("abc\u202Edef"));
    QVERIFY2(hiddenText.contains(QStringLiteral("Der Linktext enthält versteckte oder die Schreibrichtung ändernde "
                                                "Zeichen: ")),
             qPrintable(hiddenText));

    // U+200B has no width, so the host looks like example.org. Here the hidden character is in the
    // address and not in the text.
    const QString hiddenAddress = KivLinkTargetText::describe(QStringLiteral("https://exa\u200Bmple.org/"),
                                                              QStringLiteral("a link"));
    QVERIFY2(hiddenAddress.contains(QStringLiteral("Die Adresse enthält versteckte oder die Schreibrichtung "
                                                   "ändernde Zeichen; sie wird nicht geöffnet.")),
             qPrintable(hiddenAddress));
    QVERIFY(!hiddenAddress.contains(QStringLiteral("The address")));

    // What stands before the @ is a user name, so the host of this address is evil.example and not
    // bank.com.
    const QString userName = KivLinkTargetText::describe(QStringLiteral("https://bank.com@evil.example/"),
                                                         QStringLiteral("the bank"));
    QVERIFY2(userName.contains(QStringLiteral("Warnung: \u201Ebank.com@\u201C ist ein Benutzername, nicht der "
                                              "Host; der Link führt zu evil.example.")),
             qPrintable(userName));

    // Five Cyrillic letters that look like the Latin "scope". Text and address use the same ones,
    // so the two agree and only the warning about the letters can apply.
    const QString lookalikeLetters = KivLinkTargetText::describe(
        QStringLiteral("https://\u0455\u0441\u043E\u0440\u0435.org/"), QStringLiteral("\u0455\u0441\u043E\u0440\u0435.org"));
    QVERIFY2(lookalikeLetters.contains(QStringLiteral("Warnung: Der Link führt zu xn--e1argc3h.org, dessen "
                                                      "Buchstaben nur wie \u201Escope.org\u201C aussehen.")),
             qPrintable(lookalikeLetters));
}

void tst_KivTranslations::loadErrorBoxInGerman()
{
    Framework::ObjBase registry;
    KivComponentRegistry components(registry);
    QString title;
    QString text;
    QTimer closer;
    // The box blocks GetComponent below, so a repeating timer looks for it every 10 ms from within
    // the box's event loop. Title and text are copied before accept() closes the box and lets the
    // call return.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    closer.start(10);
    QVERIFY(!components.GetComponent<int>(L"kivregistrymissing.dll@Test.Missing"));
    QCOMPARE(title, QStringLiteral("FEHLER"));
    // Only the start and the end are compared: the system's own error text stands between them and
    // differs from one system to another.
    QVERIFY2(text.startsWith(QStringLiteral("Tesmar konnte kivregistrymissing.dll nicht laden.\nFehler: ")),
             qPrintable(text));
    QVERIFY2(text.endsWith(
                 QStringLiteral("\nBitte versuchen Sie es später erneut oder installieren Sie das Produkt neu")),
             qPrintable(text));
}

// The English pattern takes a wide string and then a number. A translation is taken only if it
// asks for the same arguments in the same order, as the caller passes them by position and
// printf-style formatting cannot check them.
void tst_KivTranslations::translatedPatternNeedsTheSameConversions_data()
{
    QTest::addColumn<QString>("translation");
    QTest::addColumn<bool>("taken");

    QTest::newRow("same conversions") << QStringLiteral("%ls konnte nicht (Code %d)") << true;
    // "%%" prints a percent sign and uses no argument, so the conversions are still %ls and %d.
    QTest::newRow("a literal percent besides") << QStringLiteral("%ls: 100%% kaputt, Code %d") << true;
    // Here %d would be given the string and %ls the number, which would then be read as a pointer.
    QTest::newRow("swapped") << QStringLiteral("Code %d: %ls") << false;
    QTest::newRow("one more") << QStringLiteral("%ls %d %ls") << false;
    QTest::newRow("one less") << QStringLiteral("%ls") << false;
    // %s expects a narrow string where a wide one is passed.
    QTest::newRow("another type") << QStringLiteral("%s (Code %d)") << false;
    QTest::newRow("cut off at the end") << QStringLiteral("%ls (Code %d) %") << false;
    // The star takes an argument of its own, so all that follow would be shifted by one.
    QTest::newRow("a width from an argument") << QStringLiteral("%*ls (Code %d)") << false;
}

void tst_KivTranslations::translatedPatternNeedsTheSameConversions()
{
    QFETCH(QString, translation);
    QFETCH(bool, taken);
    TranslatingLayer layer;
    layer.translation = translation.toStdWString();
    const wchar_t *english = L"%ls could not (code %d)";
    const std::wstring pattern = KivComponentRegistry::translatedPattern(layer, english);
    // A refused translation gives back the English pattern unchanged, not an empty one.
    QCOMPARE(QString::fromStdWString(pattern), taken ? translation : QString::fromWCharArray(english));
}

QTEST_MAIN(tst_KivTranslations)
#include "tst_kivtranslations.moc"
