// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractItemView>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include "KivContextMenuContext.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTestControl.h"
#include "KivTestMenus.h"
#include "KivTestSupport.h"
#include "clipboard/KivPictureFiles.h"

#include <sys/stat.h>

namespace {

using Actions = KivRichTextEditView::ContextMenuActions;

// Viewport point dx pixels right of the caret at position, halfway down the caret, so a click
// there lands on the character that follows the position. In "see the notes", position 5 gives a
// point just inside the "h". It measures the laid-out text, so the tests call it once the view has
// its size and is exposed.
QPoint caretPoint(QTextEdit *edit, int position, int dx = 2)
{
    // A cursor of its own: measuring must not move the view's cursor, on which the selection and
    // the menu key depend.
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    const QRect caret = edit->cursorRect(cursor);
    return QPoint(caret.left() + dx, caret.center().y());
}

} // namespace

// The context menu: what a client's hook is told, the ready actions, Paste
// only where something could be pasted.
class tst_KivContextMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() once before the tests and cleanup() after each data row. A slot
    // whose name ends in _data fills the table for the slot of the same name without it.
    void initTestCase();
    void cleanup();

    void hookSeesWhatIsUnderTheClick_data();
    void hookSeesWhatIsUnderTheClick();
    void pasteOnlyWhereSomethingCouldBePasted_data();
    void pasteOnlyWhereSomethingCouldBePasted();
    void copyOnlyWithASelection_data();
    void copyOnlyWithASelection();
    void copyLinkAddress_data();
    void copyLinkAddress();
    void copyPicture();
    void savePictureAs();
    void pictureActionsOnlyForPictures_data();
    void pictureActionsOnlyForPictures();
    void savedCopyNeverWidens_data();
    void savedCopyNeverWidens();
    void menuKeyTellsWhatFollowsTheCursor();

private:
    // Opens the menu of view at viewportPoint as a right button does, runs
    // inMenu while it shows, then closes it.
    QString makeJpeg(const QString &name, const QColor &color);
    // Returns the file's path. An empty path means failure, which callers check before they build
    // a view on it.
    QString makeFile(const QString &kind);
    // Accepts the save dialog with target, running atDialog first; the watch
    // ends with owner.
    void answerSaveDialog(QObject *owner, const QString &target, const std::function<void()> &atDialog,
                          QString *suggested);

    // One folder for the whole run, so a file name used by several rows is written again by each.
    // Rows that need a fresh file remove the old one themselves.
    std::unique_ptr<QTemporaryDir> dir;
    // Owns the view under test. A test hands its view over early, so that a failed check, which
    // returns from the test at once, still leaves the view to cleanup().
    std::unique_ptr<QWidget> window;
};

void tst_KivContextMenu::initTestCase()
{
    // Made here rather than in a constructor because a failed check in initTestCase() keeps the
    // tests from running without a folder.
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

// Runs after a failed row too, so no window of one row is still showing when the next one looks
// for its popup or dialog.
void tst_KivContextMenu::cleanup()
{
    window.reset();
}

// Writes a 200 by 100 JPEG into the shared folder, replacing a file of that name, and returns its
// path, or an empty string if it can't be written. JPEG is lossy, so tests compare with the file
// as read back, not with the colours drawn here.
QString tst_KivContextMenu::makeJpeg(const QString &name, const QColor &color)
{
    // Not one colour: the pixels must tell a copy from a blank.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(color);
    // A white slope in the left half: x runs from 0 to 99 and y is x / 2, so two neighbouring
    // pixels share a row and the line ends at (99, 49).
    for (int x = 0; x < 100; ++x)
        image.setPixelColor(x, x / 2, Qt::white);
    const QString path = dir->filePath(name);
    return image.save(path, "JPG") ? path : QString();
}

// A file of the kind a peer's HTML or card can name, or "picture".
QString tst_KivContextMenu::makeFile(const QString &kind)
{
    if (kind == QLatin1String("picture"))
        return makeJpeg(QStringLiteral("picture.jpg"), Qt::darkBlue);
    return KivTest::makePeerFile(*dir, kind);
}

// Has to be called before the menu action is chosen: the dialog opens while the test is still
// inside rightClick(), so only a timer can reach it. Each tick tries to answer the dialog and
// gives up until the next if it isn't ready. suggested may be null. What it points to, and what
// atDialog refers to, must live until the dialog is answered.
void tst_KivContextMenu::answerSaveDialog(QObject *owner, const QString &target,
                                          const std::function<void()> &atDialog, QString *suggested)
{
    // A child of owner, so if no dialog ever appears the polling stops when the view is deleted.
    auto *answer = new QTimer(owner);
    connect(answer, &QTimer::timeout, this, [answer, target, atDialog, suggested] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Not open yet, or some other modal widget is in front: the next tick looks again.
        if (!dialog || !dialog->isVisible())
            return;
        // Taken on the first tick that sees the dialog and then left alone. A later tick would
        // read back the target that selectFile() has set below.
        if (suggested && suggested->isEmpty())
            *suggested = dialog->selectedFiles().value(0);
        // selectFile() goes to the target's folder but leaves the name alone
        // while the name field has the focus, and once its folder is read the
        // dialog selects the suggested file, whose row wins over a typed name
        // (accepting would ask whether to replace the original). So the
        // selection goes, the name is typed, and the dialog is accepted in
        // the same step.
        dialog->selectFile(target);
        for (QAbstractItemView *list : dialog->findChildren<QAbstractItemView *>()) {
            if (list->selectionModel())
                list->selectionModel()->clearSelection();
        }
        // The object name of the name field in Qt's own widget dialog. The name is typed without
        // its folder, which selectFile() has already chosen.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(target).fileName());
        // The dialog may not have taken the folder or the name yet. Accepting now would save under
        // another name, so the whole step is repeated at the next tick.
        if (dialog->selectedFiles().value(0) != target)
            return;
        // Stopped before anything else runs, so that events handled during accept() can't bring a
        // second answer. Deletion is deferred because this code is running in the timer's own
        // signal.
        answer->stop();
        answer->deleteLater();
        // The last moment before the save: the menu and the dialog were built from the state
        // before this call, and the saving happens after it.
        if (atDialog)
            atDialog();
        // Called by name because QFileDialog declares accept() protected. The direct connection
        // makes it run here, before the dialog can change its selection again.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    answer->start(10);
}

// browser picks the history view or the edit view, what says where the click goes, and menu lists
// the expected texts without the client's own action, which the test appends.
void tst_KivContextMenu::hookSeesWhatIsUnderTheClick_data()
{
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("readyActions");
    QTest::addColumn<QStringList>("menu");

    // The two entries expected in every row, in this order. Other tests rely on it when they take
    // action 0 as Copy and action 1 as Paste.
    const QStringList copyPaste{QStringLiteral("Copy"), QStringLiteral("Paste")};
    const QString selectAll = QStringLiteral("Select all");
    const QStringList pictureActions{QStringLiteral("Copy picture"), QStringLiteral("Save picture as\u2026")};

    QTest::newRow("text, nothing turned on") << true << "text" << false << copyPaste;
    QTest::newRow("link, nothing turned on") << true << "link" << false << copyPaste;
    // An empty string stands for a separator, whose text is empty. The groups appear only where
    // they apply, so plain text gets a separator and Select all, but no link or picture group.
    QTest::newRow("text") << true << "text" << true << copyPaste + QStringList{QString(), selectAll};
    QTest::newRow("link") << true << "link" << true
                          << copyPaste + QStringList{QString(), QStringLiteral("Copy link address"), QString(), selectAll};
    QTest::newRow("no character") << true << "nothing" << true << copyPaste + QStringList{QString(), selectAll};
    QTest::newRow("control showing a picture") << true << "control" << true
                                               << copyPaste + QStringList{QString()} + pictureActions
            + QStringList{QString(), selectAll};
    QTest::newRow("thumbnail") << false << "picture" << true
                               << copyPaste + QStringList{QString()} + pictureActions + QStringList{QString(), selectAll};
    QTest::newRow("thumbnail, nothing turned on") << false << "picture" << false << copyPaste;
}

void tst_KivContextMenu::hookSeesWhatIsUnderTheClick()
{
    QFETCH(bool, browser);
    QFETCH(QString, what);
    QFETCH(bool, readyActions);
    QFETCH(QStringList, menu);

    // Kept apart from the copy given to insertHyperLink(), since the context's link target is
    // compared with it at the end.
    const QString href = QStringLiteral("https://example.org/notes");
    const QString picture = makeJpeg(QStringLiteral("menu.jpg"), Qt::red);
    QVERIFY(!picture.isEmpty());
    KivPictureCardControl control(picture, QStringLiteral("a picture card"));

    KivRichTextEditView *view = nullptr;
    int position = -1;
    if (browser) {
        auto *history = new KivRichTextBrowserView;
        view = history;
        QTextCursor cursor(view->document());
        cursor.insertText(QStringLiteral("see "));
        QString address = href, text = QStringLiteral("the notes");
        history->insertHyperLink(&cursor, address, text);
        cursor.insertText(QStringLiteral(" and "));
        history->insertOleControl(&cursor, &control);
        // Counting characters: "see " takes 0 to 3, "the notes" 4 to 12, " and " 13 to 17, and the
        // control is the single character at 18. So 5 is inside the link and 1 is inside "see".
        // The "nothing" row also gets 1, but its point is replaced below.
        position = what == QLatin1String("link") ? 5 : what == QLatin1String("control") ? 18 : 1;
    } else {
        view = new KivRichTextEditView;
        view->setPlainText(QStringLiteral("look: "));
        QTextCursor cursor(view->document());
        // The thumbnail goes in at the view's own cursor, so that is moved behind the text first.
        // "look: " has six characters, which puts the picture at position 6.
        cursor.movePosition(QTextCursor::End);
        view->setTextCursor(cursor);
        QString path = picture;
        QVERIFY(view->insertImageThumb(path));
        position = 6;
    }
    window.reset(view);
    view->resize(400, 200);
    // Actions() is the empty set of flags, the state the "nothing turned on" rows are about.
    view->setContextMenuActions(readyActions ? KivRichTextEditView::AllContextMenuActions : Actions());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    QPoint pt = caretPoint(view, position);
    if (what == QLatin1String("control")) {
        // The control's widget may become visible later than the window, and its geometry is of
        // use only from then on. The click aims at the middle of the widget instead of the caret.
        QTRY_VERIFY(control.widget()->isVisible());
        pt = control.widget()->geometry().center();
    } else if (what == QLatin1String("nothing")) {
        // Near the lower right corner of the 400 by 200 view, well away from the one short line of
        // text, so there is no character under the point.
        pt = QPoint(380, 180);
    }

    QList<KivContextMenuContext> contexts;
    // Plays the client: it records the context and adds an action of its own, which has to come
    // after the ready ones.
    connect(view, &KivRichTextEditView::contextMenuAboutToShow, this,
            [&](QMenu *shown, const KivContextMenuContext &context) {
                contexts << context;
                shown->addAction(QStringLiteral("Client action"));
            });
    // Gathered while the menu shows, because once it closes the menu goes back to its two basic
    // entries.
    QStringList texts;
    QVERIFY(KivTest::rightClick(view, pt, [&](QMenu *shown) {
        for (QAction *action : shown->actions())
            texts << action->text();
    }));

    // One click, one call of the hook. This check also guards first() on the next line against an
    // empty list.
    QCOMPARE(contexts.size(), 1);
    const KivContextMenuContext context = contexts.first();
    QCOMPARE(context.position(), pt);
    // Without a character under the click the position is -1, not the nearest character, although
    // the caret could be placed there.
    QCOMPARE(context.documentPosition(), what == QLatin1String("nothing") ? -1 : position);
    QCOMPARE(context.linkTarget(), what == QLatin1String("link") ? href : QString());
    // A thumbnail and a control that shows a picture must both report the picture's file, but only
    // the control row reports a control.
    const bool onPicture = what == QLatin1String("picture") || what == QLatin1String("control");
    QCOMPARE(context.pictureFile(), onPicture ? picture : QString());
    QCOMPARE(context.control(), what == QLatin1String("control") ? &control : nullptr);
    QCOMPARE(texts, menu + QStringList{QStringLiteral("Client action")});

    // Closed, the menu is Copy and Paste again.
    QTRY_COMPARE(window->findChild<QMenu *>()->actions().size(), 2);
}

// clipboard names what is put there, and enabled is the state expected of Paste while the menu is
// open.
void tst_KivContextMenu::pasteOnlyWhereSomethingCouldBePasted_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("pictureFiles");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("text") << false << false << "text" << true;
    QTest::newRow("read-only, text") << true << false << "text" << false;
    QTest::newRow("an image") << false << false << "image" << true;
    // The data has a format, so the clipboard isn't empty, yet Paste must still be disabled: it
    // depends on the kind of data.
    QTest::newRow("nothing a view takes") << false << false << "unknown" << false;
    QTest::newRow("a picture file, pictures as files") << false << true << "file" << true;
    // Qt pastes a file list as the text of its addresses.
    QTest::newRow("a picture file") << false << false << "file" << true;
}

void tst_KivContextMenu::pasteOnlyWhereSomethingCouldBePasted()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, pictureFiles);
    QFETCH(QString, clipboard);
    QFETCH(bool, enabled);

    const KivTest::ClipboardKeeper keeper;
    auto *data = new QMimeData;
    if (clipboard == QLatin1String("text"))
        data->setText(QStringLiteral("hello"));
    else if (clipboard == QLatin1String("image"))
        data->setImageData(QImage(makeJpeg(QStringLiteral("clip.jpg"), Qt::blue)));
    else if (clipboard == QLatin1String("file"))
        data->setUrls({QUrl::fromLocalFile(makeJpeg(QStringLiteral("clip.jpg"), Qt::blue))});
    else
        data->setData(QStringLiteral("application/x-unknown"), QByteArrayLiteral("?"));
    // The clipboard takes ownership of data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);

    auto *view = new KivRichTextEditView;
    window.reset(view);
    view->setPlainText(QStringLiteral("some text"));
    view->setReadOnly(readOnly);
    view->setPictureFileTransfer(pictureFiles);
    view->setContextMenuActions(KivRichTextEditView::SelectAllAction);
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    // Starts as the opposite of the expected value, so the comparison fails if the menu never
    // shows and the lambda never runs.
    bool pasteEnabled = !enabled;
    QVERIFY(KivTest::rightClick(view, caretPoint(view, 2), [&](QMenu *menu) { pasteEnabled = menu->actions().at(1)->isEnabled(); }));
    QCOMPARE(pasteEnabled, enabled);
    // Between menus it is back as it was built.
    QVERIFY(view->findChild<QMenu *>()->actions().at(1)->isEnabled());
}

void tst_KivContextMenu::copyLinkAddress_data()
{
    QTest::addColumn<QString>("href");
    // What a click opens; an address that is not opened, in the form it is shown.
    QTest::addColumn<QString>("copied");

    // Already has an escape, a query and a fragment. It must come out unchanged: decoding %C3%A9
    // or encoding the percent signs again would both show up here.
    const QString web = QStringLiteral("https://docs.example.org/guide?a=1&b=%C3%A9#install");
    QTest::newRow("a web address as it is") << web << web;
    // U+202E is E2 80 AE in UTF-8, hence %E2%80%AE. The rest of the address stays as it was, the @
    // included.
    QTest::newRow("a right-to-left override, shown encoded")
        << QStringLiteral("https://\u202Emoc.elgoog@evil.example/")
        << QStringLiteral("https://%E2%80%AEmoc.elgoog@evil.example/");
    QTest::newRow("a zero-width space, shown encoded") << QStringLiteral("https://pay\u200Bpal.example/")
                                                       << QStringLiteral("https://pay%E2%80%8Bpal.example/");
    // attach is the only field here, so the question mark goes with it.
    QTest::newRow("a mail address without attach") << QStringLiteral("mailto:boss@example.com?attach=/etc/passwd")
                                                   << QStringLiteral("mailto:boss@example.com");
    // A field in the middle is taken out and the others keep their order. The kept values are
    // written encoded: the @ in cc turns into %40, while the one in the address before the
    // question mark stays.
    QTest::newRow("a mail address keeps its mail fields")
        << QStringLiteral("mailto:boss@example.com?subject=Hi%20there&attach=/etc/passwd&cc=b@example.com")
        << QStringLiteral("mailto:boss@example.com?subject=Hi%20there&cc=b%40example.com");
    // Decoded once, %3F is a question mark and %25 a percent sign, so the subject reads x?%4 and
    // ends in half an escape. That whole field is left out, and cc stays with its slashes as %2F.
    QTest::newRow("a mail field whose open escape would make an fcc field dropped")
        << QStringLiteral("mailto:boss@example.com?subject=x%3F%254&cc=/tmp/copy")
        << QStringLiteral("mailto:boss@example.com?cc=%2Ftmp%2Fcopy");
    // Both rules on one address: the hidden character is encoded and the attach field is gone.
    QTest::newRow("hidden characters and attach") << QStringLiteral("mailto:\u202Emoc@evil.example?attach=/etc/passwd")
                                                  << QStringLiteral("mailto:%E2%80%AEmoc@evil.example");
}

void tst_KivContextMenu::copyOnlyWithASelection_data()
{
    QTest::addColumn<bool>("readyActions");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("ready actions, nothing selected") << true << false << false << false;
    QTest::newRow("ready actions, text selected") << true << true << false << true;
    QTest::newRow("ready actions, nothing selected in the history") << true << false << true << false;
    QTest::newRow("ready actions, text selected in the history") << true << true << true << true;
    // With no ready action turned on, Copy stays enabled even without a selection. The state
    // follows the selection only in the rows above.
    QTest::newRow("default menu, nothing selected") << false << false << false << true;
}

void tst_KivContextMenu::copyOnlyWithASelection()
{
    QFETCH(bool, readyActions);
    QFETCH(bool, selection);
    QFETCH(bool, browser);
    QFETCH(bool, enabled);

    KivRichTextEditView *view = browser ? new KivRichTextBrowserView : new KivRichTextEditView;
    window.reset(view);
    view->setPlainText(QStringLiteral("some text"));
    if (readyActions)
        view->setContextMenuActions(KivRichTextEditView::SelectAllAction);
    // Selects "some", positions 0 to 4. The click below goes to position 7, the "x" of "text",
    // which is outside it.
    if (selection) {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    // The opposite of what is expected, so a menu that never showed can't pass.
    bool copyEnabled = !enabled;
    // Away from the selection, so the click does not change it.
    QVERIFY(KivTest::rightClick(view, caretPoint(view, 7), [&](QMenu *menu) { copyEnabled = menu->actions().at(0)->isEnabled(); }));
    QCOMPARE(copyEnabled, enabled);
    // Makes sure the right click kept the selection, or the lack of one. Otherwise the state of
    // Copy would have been judged for a different case.
    QCOMPARE(view->textCursor().hasSelection(), selection);
    // Between menus it is back as it was built.
    QVERIFY(view->findChild<QMenu *>()->actions().at(0)->isEnabled());
}

void tst_KivContextMenu::copyLinkAddress()
{
    QFETCH(QString, href);
    QFETCH(QString, copied);
    const KivTest::ClipboardKeeper keeper;
    auto *view = new KivRichTextBrowserView;
    window.reset(view);
    QTextCursor cursor(view->document());
    // The visible text differs from every address in the table, so copying the text in place of
    // the address would fail.
    QString text = QStringLiteral("docs.example.org/guide");
    view->insertHyperLink(&cursor, href, text);
    view->setContextMenuActions(KivRichTextEditView::CopyLinkAddressAction);
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // A known text to start from: if the action does nothing, the comparison finds "before".
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QVERIFY(KivTest::rightClick(view, caretPoint(view, 3), [](QMenu *menu) { KivTest::choose(menu, QStringLiteral("Copy link address")); }));
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void tst_KivContextMenu::copyPicture()
{
    const KivTest::ClipboardKeeper keeper;
    const QString picture = makeJpeg(QStringLiteral("copy me.jpg"), Qt::darkGreen);
    auto *view = new KivRichTextEditView;
    window.reset(view);
    QString path = picture;
    // The thumbnail is the sole content and so sits at position 0. The click goes 10 pixels to the
    // right of its left edge, inside the picture.
    QVERIFY(view->insertImageThumb(path));
    view->setContextMenuActions(KivRichTextEditView::CopyPictureAction);
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    QVERIFY(KivTest::rightClick(view, caretPoint(view, 0, 10), [](QMenu *menu) { KivTest::choose(menu, QStringLiteral("Copy picture")); }));
    // Belongs to the clipboard and is good only until its contents change, so everything is read
    // from it before the test ends.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied->hasImage());
    // QImage counts images of different formats as unequal, so each side is brought to RGB32
    // before the pixels are compared.
    const QImage expected = QImage(picture).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(qvariant_cast<QImage>(copied->imageData()).convertToFormat(QImage::Format_RGB32), expected);
    // Besides the pixels, the clipboard names the file itself, for programs that take files.
    QCOMPARE(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(picture)});
    // PNG loses nothing, so the decoded image must match the picture pixel for pixel.
    QImage png;
    QVERIFY(png.loadFromData(copied->data(QStringLiteral("image/png")), "PNG"));
    QCOMPARE(png.convertToFormat(QImage::Format_RGB32), expected);
}

void tst_KivContextMenu::savePictureAs()
{
    const QString picture = makeJpeg(QStringLiteral("keep.jpg"), Qt::magenta);
    // In the same folder as the picture but under another name, so both files can be compared
    // afterwards.
    const QString target = dir->filePath(QStringLiteral("saved copy.jpg"));
    auto *view = new KivRichTextEditView;
    window.reset(view);
    QString path = picture;
    QVERIFY(view->insertImageThumb(path));
    view->setContextMenuActions(KivRichTextEditView::SavePictureAsAction);
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    QString suggested;
    // Set up before the click, since the dialog opens and has to be answered before rightClick()
    // returns.
    answerSaveDialog(view, target, nullptr, &suggested);
    QVERIFY(KivTest::rightClick(view, caretPoint(view, 0, 10), [](QMenu *menu) { KivTest::choose(menu, QStringLiteral("Save picture as\u2026")); }));

    // The dialog must offer the picture's own file name, which was recorded before the target was
    // typed over it.
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("keep.jpg"));
    QFile original(picture);
    QFile saved(target);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Compared byte for byte: the save has to copy the file, and writing the decoded image as a
    // new JPEG would differ.
    QCOMPARE(saved.readAll(), original.readAll());
}

// Three rows for each of the three files: an image by mouse, an image by menu key and a card by
// mouse. addRow() formats like printf, which is why file is a plain C string.
void tst_KivContextMenu::pictureActionsOnlyForPictures_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("menuKey");

    // Peer HTML in the history names a file as an image; a card names one as
    // its picture. None of these is a picture.
    for (const char *file : {"private key", "link to key", "text named png"}) {
        QTest::addRow("image naming a %s, mouse", file) << "image" << file << false;
        QTest::addRow("image naming a %s, menu key", file) << "image" << file << true;
        QTest::addRow("card naming a %s", file) << "control" << file << false;
    }
}

void tst_KivContextMenu::pictureActionsOnlyForPictures()
{
    QFETCH(QString, where);
    QFETCH(QString, file);
    QFETCH(bool, menuKey);

    const KivTest::ClipboardKeeper keeper;
    const QString path = makeFile(file);
    QVERIFY(!path.isEmpty());
    KivPictureCardControl control(path, QStringLiteral("a picture card"));
    // The image where it takes room (a view that shows thumbnails), the card in
    // the history.
    KivRichTextEditView *view = nullptr;
    QPoint pt;
    if (where == QLatin1String("image")) {
        view = new KivRichTextEditView;
        // The path is escaped because it is placed inside a quoted HTML attribute.
        view->setHtml(QStringLiteral("<p><img src=\"%1\"> sent a picture</p>").arg(path.toHtmlEscaped()));
    } else {
        auto *history = new KivRichTextBrowserView;
        view = history;
        QTextCursor cursor(view->document());
        history->insertOleControl(&cursor, &control);
    }
    window.reset(view);
    view->setContextMenuActions(KivRichTextEditView::AllContextMenuActions);
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // Checks the starting point: the document does name this file. So the empty pictureFile()
    // expected below means the file was turned down, not that the image got lost on the way.
    QCOMPARE(KivPictureFiles::pictureOf(view->document()->begin().begin().fragment().charFormat()), path);
    if (where == QLatin1String("control")) {
        QTRY_VERIFY(control.widget()->isVisible());
        pt = control.widget()->geometry().center();
    } else {
        pt = caretPoint(view, 0, 4);
    }

    QList<KivContextMenuContext> contexts;
    connect(view, &KivRichTextEditView::contextMenuAboutToShow, this,
            [&](QMenu *, const KivContextMenuContext &context) { contexts << context; });
    QStringList texts;
    // Shared by the mouse and the menu key. It also tries to choose Copy picture, which should not
    // be in the menu; the clipboard checks at the end would notice if it were and did something.
    auto readMenu = [&](QMenu *menu) {
        for (QAction *action : menu->actions())
            texts << action->text();
        // What Copy picture would have put there.
        KivTest::choose(menu, QStringLiteral("Copy picture"));
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    if (menuKey) {
        view->setFocus();
        // Puts the cursor at position 0, right before the image, because the menu key tells of the
        // character after the cursor.
        view->setTextCursor(QTextCursor(view->document()));
        // Queued before the key press so that it runs while the menu shows: texts must be filled
        // when keyClick() returns. If no popup is open it does nothing, and the check for Select
        // all then fails.
        QTimer::singleShot(0, this, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                readMenu(menu);
                menu->close();
            }
        });
        QTest::keyClick(view, Qt::Key_Menu);
    } else {
        QVERIFY(KivTest::rightClick(view, pt, readMenu));
    }

    QCOMPARE(contexts.size(), 1);
    QCOMPARE(contexts.first().documentPosition(), 0);
    QCOMPARE(contexts.first().pictureFile(), QString());
    QVERIFY2(!texts.contains(QStringLiteral("Copy picture")), qPrintable(texts.join(QLatin1Char(','))));
    QVERIFY(!texts.contains(QStringLiteral("Save picture as\u2026")));
    // Shows that the menu was really read. With an empty list the two checks above would pass
    // without proving anything.
    QVERIFY(texts.contains(QStringLiteral("Select all")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // Copying a picture also puts the file's address on the clipboard, so that must be missing as
    // well as the image.
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasUrls());
}

// Modes are octal. mode is given to the picture before the menu opens and savedMode is expected of
// the copy.
void tst_KivContextMenu::savedCopyNeverWidens_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("swapInDialog");
    QTest::addColumn<int>("savedMode");

    // Under the umask 022 set by the test, a file created in the usual way gets 0666 less 022,
    // that is 0644. A copy that didn't carry the picture's mode over would therefore be readable
    // by others here.
    QTest::newRow("0600 stays 0600") << 0600 << false << 0600;
    QTest::newRow("0640 stays 0640") << 0640 << false << 0640;
    QTest::newRow("0400 becomes 0400") << 0400 << false << 0400;
    // The name now leads to the private key: the copy is still the picture.
    QTest::newRow("name swapped for a key while the dialog shows") << 0644 << true << 0644;
}

void tst_KivContextMenu::savedCopyNeverWidens()
{
    QFETCH(int, mode);
    QFETCH(bool, swapInDialog);
    QFETCH(int, savedMode);

    const QString picture = makeJpeg(QStringLiteral("private.jpg"), Qt::darkCyan);
    QFile original(picture);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Read before the dialog can swap the file, so the copy is compared with the picture and not
    // with whatever has its name later.
    const QByteArray bytes = original.readAll();
    original.close();
    QCOMPARE(::chmod(QFile::encodeName(picture).constData(), mode_t(mode)), 0);
    const QString key = makeFile(QStringLiteral("private key"));
    // The row's name is part of the file name, so each row has its own target, such as "saved 0600
    // stays 0600.jpg". Removing it first keeps an older file's mode out of the result.
    const QString target = dir->filePath(QStringLiteral("saved %1.jpg").arg(QString::fromLatin1(QTest::currentDataTag())));
    QFile::remove(target);
    // The usual umask: a new file is 0644 unless something narrows it.
    const mode_t mask = ::umask(022);

    auto *view = new KivRichTextEditView;
    window.reset(view);
    QString path = picture;
    QVERIFY(view->insertImageThumb(path));
    view->setContextMenuActions(KivRichTextEditView::SavePictureAsAction);
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    // rename() puts the key in the picture's place in one step, after the view has opened the
    // dialog and before the save. The lambda refers to locals of this test, which is still inside
    // rightClick() when it runs.
    answerSaveDialog(view, target, [&] {
        if (swapInDialog)
            QVERIFY(::rename(QFile::encodeName(key).constData(), QFile::encodeName(picture).constData()) == 0);
    }, nullptr);
    QVERIFY(KivTest::rightClick(view, caretPoint(view, 0, 10), [](QMenu *menu) { KivTest::choose(menu, QStringLiteral("Save picture as\u2026")); }));
    ::umask(mask);
    // The key's old name is gone only if the swap took place. Without this check the row could
    // pass with nothing swapped.
    if (swapInDialog)
        QVERIFY(!QFile::exists(key));

    struct stat saved;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &saved), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits with setuid,
    // setgid and sticky, so an extra one of those would fail too.
    QCOMPARE(int(saved.st_mode & 07777), savedMode);
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // In the swap row this is the main point: the name leads to the key by now, but the copy must
    // hold the picture's bytes.
    QCOMPARE(copy.readAll(), bytes);
    // The next row writes a file of the same name, and the 0400 one could not be opened for
    // writing. Removing it needs only the right to write to the folder.
    QFile::remove(picture);
}

void tst_KivContextMenu::menuKeyTellsWhatFollowsTheCursor()
{
    auto *view = new KivRichTextBrowserView;
    window.reset(view);
    QTextCursor cursor(view->document());
    cursor.insertText(QStringLiteral("see "));
    QString href = QStringLiteral("https://example.org/notes"), text = QStringLiteral("the notes");
    view->insertHyperLink(&cursor, href, text);
    view->setContextMenuActions(KivRichTextEditView::CopyLinkAddressAction);
    view->resize(300, 150);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->setFocus();
    QTextCursor atLink(view->document());
    // "see " fills 0 to 3, so 4 is the boundary between the text and the link. The character
    // before the cursor is a blank and the one after it is the "t" of the link, so the result
    // shows which side counts.
    atLink.setPosition(4);
    view->setTextCursor(atLink);

    QList<KivContextMenuContext> contexts;
    connect(view, &KivRichTextEditView::contextMenuAboutToShow, this,
            [&](QMenu *, const KivContextMenuContext &context) { contexts << context; });
    QStringList texts;
    // Reads and closes the menu while it is open. It is queued before the key press, as nothing
    // after keyClick() would find the menu showing.
    QTimer::singleShot(0, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                texts << action->text();
            menu->close();
        }
    });
    QTest::keyClick(view, Qt::Key_Menu);

    QCOMPARE(contexts.size(), 1);
    QCOMPARE(contexts.first().linkTarget(), href);
    // The position reported is the cursor's own, with no mouse point involved.
    QCOMPARE(contexts.first().documentPosition(), 4);
    QVERIFY(texts.contains(QStringLiteral("Copy link address")));
}

// Supplies main() with a QApplication, which widgets and the clipboard need. The include after it
// is required because the class with Q_OBJECT is defined in a source file, so its generated code
// has to be compiled here.
QTEST_MAIN(tst_KivContextMenu)
#include "tst_kivcontextmenu.moc"
