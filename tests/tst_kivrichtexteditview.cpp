// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <algorithm>
#include <functional>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
#include <QTranslator>

#include "CusShadowMenu.h"
#include "KivOleControlInterface.h"
#include "KivRichTextEditView.h"
#include "KivTestMenus.h"
#include "KivTestSupport.h"
#include "MultiLang.h"
#include "document/KivTextDocument.h"
#include "objects/KivImageThumbFormat.h"

namespace {

// Drives an editable rich text view in a real window and checks its handling of picture
// thumbnails, hosted widgets, the context menu and a delayed zoom tooltip. Small helpers append
// text or thumbnails at known positions and turn positions into pixels; moves and clicks there are
// then compared with signals, hook records and the tooltip timer. Pointer position and tooltip
// outlive a view, so init() and cleanup() reset them between slots. Hovering is judged against the
// last character visited, which starts as 0, so a thumbnail at position 0 reports nothing until
// another character has been visited.
QWidget *tipLabel()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // QTipLabel is private to Qt and can be recognised only by its class name. The visibility test
    // skips a label that is hidden but not yet deleted. The result is null when no tip is shown.
    const auto tip = std::find_if(widgets.cbegin(), widgets.cend(),
                                  [](QWidget *w) { return w->inherits("QTipLabel") && w->isVisible(); });
    return tip != widgets.cend() ? *tip : nullptr;
}

// Counts the timers registered on the object itself. A QTimer child would register under its own
// address and is not included.
int timerCount(QObject *object)
{
    return QAbstractEventDispatcher::instance()->registeredTimers(object).size();
}

// Each embedded picture or control takes exactly one character in the text, so it also counts as
// one position.
const QString ObjectChar = QString(QChar::ObjectReplacementCharacter);

// Has to match the view's source text character for character. arg() replaces %1 and leaves the
// percent sign after it: 50 gives "Zoom scale: 50%. Double click to view image."
QString zoomText(int percent)
{
    return QStringLiteral("Zoom scale: %1%. Double click to view image.").arg(percent);
}

// Records the hooks, and where the text cursor stood when each ran: the view's
// handling must come before the text edit's.
class TestView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    using KivRichTextEditView::cursorPositionFromPoint;

    KivTextDocument *ownDocument() const { return textDocument; }
    QTimer *timer() { return &tooltipTimer; }
    // Distance in bytes from the start of the base widget part to the timer. It equals the size of
    // that base only while the timer is the first field the view adds.
    std::ptrdiff_t timerOffset() const
    {
        return reinterpret_cast<const char *>(&tooltipTimer)
            - reinterpret_cast<const char *>(static_cast<const KivRichTextBase *>(this));
    }
    // Position of the last character the mouse was over. Moving over empty space leaves it
    // unchanged.
    int lastHover() const { return lastHoverPosition; }
    CusShadowMenu *menu() const { return contextMenu; }

    // Filled in step with cursorAtHook: entries with the same index belong to the same call. The
    // first word tells a click from a double click.
    QStringList hooks;
    QList<int> cursorAtHook;

protected:
    // Only records; the base version is not called, so nothing else happens in response to the
    // click.
    void imageThumbClickEvent(const QString &path) override
    {
        hooks << QStringLiteral("click ") + path;
        cursorAtHook << textCursor().position();
    }
    void imageThumbDoubleClickEvent(const QString &path) override
    {
        hooks << QStringLiteral("double ") + path;
        cursorAtHook << textCursor().position();
    }
};

// Answers only for the view's own context, as a real catalogue would.
class ZoomTranslator : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    // A translator with no loaded file reports itself as empty, and installTranslator() returns
    // false for such a one. The test checks that return value.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "KivRichTextEditView") == 0
            && qstrcmp(sourceText, "Zoom scale: %1%. Double click to view image.") == 0)
            return QStringLiteral("Zoom %1 %");
        // A null string means "no translation here", so Qt goes on to the next translator or to
        // the source text.
        return QString();
    }
};

// The smallest control that can be hosted: a plain widget with a fixed size that ignores selection
// and host calls.
class TestControl : public KivOleControlInterface
{
public:
    TestControl()
        : m_widget(new QWidget)
    {
        m_widget->resize(40, 20);
    }
    ~TestControl() override
    {
        // Once inserted, the widget belongs to the viewport.
        if (m_widget && !m_widget->parent())
            delete m_widget;
    }
    QWidget *widget() override { return m_widget; }
    // Same size as the widget gets in the constructor, whatever arguments are passed.
    QSizeF controlSize(qreal, qreal) override { return QSizeF(40, 20); }
    void initFormat(QTextCharFormat &) override {}
    void setSelected(bool) override {}
    void setHost(KivOleHostInterface *) override {}

private:
    // Becomes null when the viewport deletes the widget first, so the destructor cannot delete it
    // a second time.
    QPointer<QWidget> m_widget;
};

} // namespace

class tst_KivRichTextEditView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void menuTextsFromCurrentLanguage();
    void insertImageThumb_data();
    void insertImageThumb();
    void pressReportsThumbnail_data();
    void pressReportsThumbnail();
    void doubleClickOnThumbnail();
    void doubleClickOnHostedControl();
    void doubleClickOnText();
    void hoverOncePerArrival();
    void hoverAtPositionZeroAfterConstruction();
    void tooltipShowsZoomScale_data();
    void tooltipShowsZoomScale();
    void tooltipTextIsTranslated();
    void tooltipRestartsOnSecondThumbnail();
    void tooltipForWhatIsUnderMouse_data();
    void tooltipForWhatIsUnderMouse();
    void moveOntoNothingHidesAnyTooltip();
    void noTooltipTimer_data();
    void noTooltipTimer();
    void clickOnThumbnailCancelsZoomTip_data();
    void clickOnThumbnailCancelsZoomTip();
    void contextMenuAtClickPoint_data();
    void contextMenuAtClickPoint();
    void contextMenuCopiesAndPastes();
    void resizeHidesHostedControls();

private:
    // Inserts a thumbnail for the 128 x 128 test picture at the end, with the
    // given zoom scale stored (none for an invalid variant); returns its position.
    int appendThumb(const QVariant &zoomScale);
    void appendText(const QString &text);
    // A point on the object character at @p position, in viewport coordinates.
    QPoint objectPoint(int position) const;
    // A point on the text character at @p position.
    QPoint charPoint(int position) const;
    QPoint emptyPoint() const;
    void moveMouse(const QPoint &viewportPoint);
    // Right-clicks at @p viewportPoint; @p inMenu runs while the menu is open.

    QTemporaryDir m_dir;
    // Path of the one picture shared by all slots. They only read it.
    QString m_picture;
    // A new view for each slot and data row, so hover state, hook records and text never carry
    // over.
    TestView *m_view = nullptr;
};

void tst_KivRichTextEditView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = KivTest::makeImage(m_dir, QStringLiteral("picture.png"), QSize(128, 128), Qt::darkCyan);
    QVERIFY(!m_picture.isEmpty());
}

void tst_KivRichTextEditView::init()
{
    // Start with the mouse away from any window.
    QCursor::setPos(QPoint(0, 0));
    m_view = new TestView;
    // The pointer was just sent to (0, 0), outside this rectangle, so showing the window does not
    // count as hovering over it.
    m_view->setGeometry(100, 100, 400, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void tst_KivRichTextEditView::cleanup()
{
    QToolTip::hideText();
    delete m_view;
    m_view = nullptr;
    // QToolTip::hideText() hides with a short delay. Waiting here keeps an old tip from being
    // taken for one that the next slot expects.
    QTRY_VERIFY(!QToolTip::isVisible());
    const auto isShown = [](QWidget *w) { return w->isVisible(); };
    QTRY_VERIFY(std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                             isShown));
}

int tst_KivRichTextEditView::appendThumb(const QVariant &zoomScale)
{
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    // Taken before the insertion, so it is the position of the picture's own character: after "ab"
    // it is 2.
    const int position = cursor.position();
    KivImageThumbFormat format;
    format.setName(m_picture);
    // An invalid variant leaves the property out altogether, which differs from storing 0.
    if (zoomScale.isValid())
        format.setProperty(KivImageThumbFormat::ImageZoomScale, zoomScale);
    cursor.insertImage(format);
    return position;
}

void tst_KivRichTextEditView::appendText(const QString &text)
{
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    // The empty format keeps text added after a thumbnail from taking over the picture's format.
    cursor.insertText(text, QTextCharFormat());
}

QPoint tst_KivRichTextEditView::objectPoint(int position) const
{
    // Two carets, before and after the character, enclose it horizontally. With carets at x = 10
    // and x = 74 the result is 26. Both must be on the same line: if the text wraps between them,
    // the difference turns negative.
    QTextCursor before(m_view->document());
    before.setPosition(position);
    QTextCursor after(m_view->document());
    after.setPosition(position + 1);
    const QRect start = m_view->cursorRect(before);
    const QRect end = m_view->cursorRect(after);
    // A quarter into the object and a little above its bottom edge: on the
    // character whichever way the layout rounds between characters.
    return QPoint(start.x() + (end.x() - start.x()) / 4, start.bottom() - 20);
}

QPoint tst_KivRichTextEditView::charPoint(int position) const
{
    QTextCursor before(m_view->document());
    before.setPosition(position);
    QTextCursor after(m_view->document());
    after.setPosition(position + 1);
    const QRect start = m_view->cursorRect(before);
    const QRect end = m_view->cursorRect(after);
    // Only three pixels above the caret's lower edge, since text stands at the bottom of a line
    // that a picture makes taller.
    return QPoint(start.x() + (end.x() - start.x()) / 4, start.bottom() - 3);
}

QPoint tst_KivRichTextEditView::emptyPoint() const
{
    // Lies on no character only while the text ends above this height, so tests that use it keep
    // their text short.
    return QPoint(20, m_view->viewport()->height() - 10);
}

void tst_KivRichTextEditView::moveMouse(const QPoint &viewportPoint)
{
    // A real move through the window system, so QCursor::pos() follows too.
    QTest::mouseMove(m_view->viewport(), viewportPoint);
    // The move is handled before this returns, so callers can read signals and timer state at
    // once.
    QCoreApplication::processEvents();
}

void tst_KivRichTextEditView::construction()
{
    QCOMPARE(KivRichTextEditView::staticMetaObject.className(), "KivRichTextEditView");
    QCOMPARE(m_view->metaObject()->superClass(), &KivRichTextEditView::staticMetaObject);
    QVERIFY(m_view->inherits("KivRichTextBase"));
    // This start value is what makes a thumbnail at position 0 look as if it had already been
    // visited.
    QCOMPARE(m_view->lastHover(), 0);
    QVERIFY(m_view->timer()->isSingleShot());
    QVERIFY(!m_view->timer()->isActive());
    // The timer is a member of the view. With a parent it would also be deleted as a child.
    QVERIFY(!m_view->timer()->parent());
    QCOMPARE(m_view->contextMenuPolicy(), Qt::CustomContextMenu);

    QVERIFY(m_view->menu());
    // As a child of the view, the menu is deleted with it.
    QCOMPARE(m_view->menu()->parent(), m_view);
    QCOMPARE(m_view->menu()->windowModality(), Qt::WindowModal);
    const QList<QAction *> actions = m_view->menu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Copy"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Paste"));
    for (QAction *action : actions) {
        QCOMPARE(action->parent(), m_view->menu());
        QVERIFY(action->shortcut().isEmpty());
        QVERIFY(action->icon().isNull());
    }

    // The view's own slots come first in the meta-object, signals before slots.
    const QMetaObject *meta = m_view->metaObject();
    // indexOfSignal() takes the signature in Qt's normalised form and gives -1 when nothing
    // matches. The comparisons that follow fix the order in which the three signals are declared.
    QVERIFY(meta->indexOfSignal("imageThumbHoverd(QTextFormat,QPoint)") >= 0);
    QVERIFY(meta->indexOfSignal("imageThumbHoverd(QTextFormat,QPoint)")
            < meta->indexOfSignal("imageThumbClicked(QTextFormat,QPoint)"));
    QVERIFY(meta->indexOfSignal("imageThumbClicked(QTextFormat,QPoint)")
            < meta->indexOfSignal("imageThumbDoubleClicked(QTextFormat,QPoint)"));
    QVERIFY(meta->indexOfSlot("slotShowImageThumbTooltip()") >= 0);
    QVERIFY(meta->indexOfSlot("slotContextMenuRequested(QPoint)") >= 0);

    // The view's own fields start right after the base widget's.
    QCOMPARE(m_view->timerOffset(), std::ptrdiff_t(sizeof(KivRichTextBase)));

    TestView plain;
    QVERIFY(!plain.parent());
    QVERIFY(!plain.ownDocument()->isOleControlsOnly());
    // The second constructor argument is handed on to the document, which then accepts only
    // controls as objects.
    TestView browserMode(nullptr, true);
    QVERIFY(browserMode.ownDocument()->isOleControlsOnly());
}

void tst_KivRichTextEditView::menuTextsFromCurrentLanguage()
{
    Utilities::MultiLang *lang = Utilities::MultiLang::get(Utilities::MultiLang::CurrentLanguage);
    // The language table is shared, so it has to be emptied on every way out, including a failed
    // check. Otherwise later views would get the German texts.
    const auto restore = qScopeGuard([lang] { lang->setTable({}); });
    lang->setTable({{"Copy", "Kopieren"}, {"Paste", "Einf\xc3\xbcgen"}});

    // A new view is needed, because init() built m_view before the table was filled.
    TestView view;
    const QList<QAction *> actions = view.menu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Kopieren"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Einf\u00fcgen"));
}

void tst_KivRichTextEditView::insertImageThumb_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<bool>("inserted");

    QTest::newRow("a readable picture goes in") << m_picture << 0 << true;
    QTest::newRow("a picture replacing a one-character selection goes in") << m_picture << 1 << true;
    QTest::newRow("a text file inserts nothing and says so") << QStringLiteral("notes.txt") << 0 << false;
    QTest::newRow("a missing file inserts nothing and says so") << QStringLiteral("missing.png") << 0 << false;
    QTest::newRow("a missing file keeps the selection") << QStringLiteral("missing.png") << 1 << false;
}

void tst_KivRichTextEditView::insertImageThumb()
{
    QFETCH(QString, path);
    QFETCH(int, selectionLength);
    QFETCH(bool, inserted);

    {
        // The inner block closes the file, so its content is on disk before the view tries to read
        // it.
        QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture\n");
    }
    // The rows with bare names are resolved here. Nothing creates missing.png, so that path stays
    // without a file.
    if (!QFileInfo(path).isAbsolute())
        path = m_dir.filePath(path);

    m_view->setPlainText(QStringLiteral("abcdef"));
    QTextCursor cursor = m_view->textCursor();
    cursor.setPosition(3);
    // With length 0 this is a plain cursor at 3. With length 1 it selects the "d", leaving the
    // anchor at 3 and the position at 4.
    cursor.setPosition(3 + selectionLength, QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);

    QCOMPARE(m_view->insertImageThumb(path), inserted);

    const QString text = m_view->toPlainText();
    if (inserted) {
        // mid() drops what the picture replaced: with length 0 "def" stays, with length 1 only
        // "ef" is left.
        QCOMPARE(text, QStringLiteral("abc") + ObjectChar + QStringLiteral("def").mid(selectionLength));
        QCOMPARE(m_view->textCursor().position(), 4);
        QVERIFY(!m_view->textCursor().hasSelection());
        QTextCursor probe(m_view->document());
        // charFormat() describes the character before the cursor, so position 4 gives the format
        // of the picture at 3.
        probe.setPosition(4);
        const KivImageThumbFormat format(probe.charFormat());
        QVERIFY(format.isValid());
        QCOMPARE(format.name(), m_picture);
        // A 128-pixel picture shows at 64 pixels.
        QCOMPARE(format.zoomScale(), 0.5);
        // Typing goes on as text, not as part of the picture.
        QVERIFY(!KivImageThumbFormat(m_view->textCursor().charFormat()).isValid());
    } else {
        QCOMPARE(text, QStringLiteral("abcdef"));
        // A failed insertion must not have removed the selected text or moved the cursor on the
        // way.
        QCOMPARE(m_view->textCursor().anchor(), 3);
        QCOMPARE(m_view->textCursor().position(), 3 + selectionLength);
    }
}

void tst_KivRichTextEditView::pressReportsThumbnail_data()
{
    QTest::addColumn<int>("buttonValue");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("reported");

    QTest::newRow("left button on a thumbnail is reported") << int(Qt::LeftButton) << "thumb" << true;
    QTest::newRow("right button on a thumbnail is reported") << int(Qt::RightButton) << "thumb" << true;
    QTest::newRow("middle button on a thumbnail is reported") << int(Qt::MiddleButton) << "thumb" << true;
    QTest::newRow("left button on text is not") << int(Qt::LeftButton) << "text" << false;
    QTest::newRow("left button on empty space is not") << int(Qt::LeftButton) << "empty" << false;
}

void tst_KivRichTextEditView::pressReportsThumbnail()
{
    QFETCH(int, buttonValue);
    // The button travels through the data table as an int and is turned back here.
    const auto button = Qt::MouseButton(buttonValue);
    QFETCH(QString, target);
    QFETCH(bool, reported);

    appendText(QStringLiteral("ab"));
    const int thumb = appendThumb(0.5);
    appendText(QStringLiteral("cd"));
    QTextCursor end(m_view->document());
    end.movePosition(QTextCursor::End);
    // With "ab", the thumbnail at 2 and "cd", the end is 5. Starting there makes the cursor before
    // the press differ from the one after it.
    m_view->setTextCursor(end);
    const int endPosition = end.position();

    QPoint pt = target == QLatin1String("thumb") ? objectPoint(thumb)
              : target == QLatin1String("text")  ? charPoint(thumb + 1)
                                                 : emptyPoint();
    QSignalSpy clicked(m_view, &KivRichTextEditView::imageThumbClicked);
    QSignalSpy doubleClicked(m_view, &KivRichTextEditView::imageThumbDoubleClicked);

    QTest::mousePress(m_view->viewport(), button, Qt::NoModifier, pt);
    if (!reported) {
        QCOMPARE(clicked.count(), 0);
        QVERIFY(m_view->hooks.isEmpty());
        // Lets go of the button again, so that no press is left open when the view is deleted.
        QTest::mouseRelease(m_view->viewport(), button, Qt::NoModifier, pt);
        return;
    }

    QCOMPARE(clicked.count(), 1);
    const QTextFormat format = clicked.at(0).at(0).value<QTextFormat>();
    QVERIFY(KivImageThumbFormat(format).isValid());
    QCOMPARE(format.toImageFormat().name(), m_picture);
    // The signal carries the point in viewport coordinates, unchanged from the event.
    QCOMPARE(clicked.at(0).at(1).toPoint(), pt);
    QCOMPARE(m_view->hooks, QStringList{QStringLiteral("click ") + m_picture});
    // The hook ran before the text edit placed the cursor.
    QCOMPARE(m_view->cursorAtHook, QList<int>{endPosition});
    // The point lies in the left quarter of the picture, so the text edit places the cursor in
    // front of it, at 2. The other buttons are not checked for this.
    if (button == Qt::LeftButton)
        QCOMPARE(m_view->textCursor().position(), thumb);

    QTest::mouseRelease(m_view->viewport(), button, Qt::NoModifier, pt);
    // The report belongs to the press alone: releasing the button adds neither a signal nor a hook
    // call.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(doubleClicked.count(), 0);
    QCOMPARE(m_view->hooks.size(), 1);
}

void tst_KivRichTextEditView::doubleClickOnThumbnail()
{
    appendText(QStringLiteral("word "));
    const int thumb = appendThumb(0.5);
    appendText(QStringLiteral(" word"));
    const QPoint pt = objectPoint(thumb);
    QSignalSpy clicked(m_view, &KivRichTextEditView::imageThumbClicked);
    QSignalSpy doubleClicked(m_view, &KivRichTextEditView::imageThumbDoubleClicked);

    // What the window system delivers for a double click.
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);

    // The second press arrives as a double click event, so there is one "click" and one "double",
    // not two clicks.
    QCOMPARE(m_view->hooks,
             (QStringList{QStringLiteral("click ") + m_picture, QStringLiteral("double ") + m_picture}));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(doubleClicked.at(0).at(0).value<QTextFormat>().toImageFormat().name(), m_picture);
    QCOMPARE(doubleClicked.at(0).at(1).toPoint(), pt);
    // The text edit would answer a double click by selecting a word. No selection means that the
    // event did not get that far.
    QVERIFY(!m_view->textCursor().hasSelection());
}

void tst_KivRichTextEditView::doubleClickOnHostedControl()
{
    TestControl control;
    appendText(QStringLiteral("hello "));
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    const int position = cursor.position();
    m_view->ownDocument()->insertOleControl(&cursor, &control);
    appendText(QStringLiteral(" world"));
    QTRY_VERIFY(control.widget()->isVisible());

    // On the character, beside the widget's own area: the view sees the events.
    QPoint pt = objectPoint(position);
    // Makes sure that the point really hits the control's character, at position 6. Otherwise the
    // checks below could pass for the wrong reason.
    QCOMPARE(m_view->cursorPositionFromPoint(pt), position);
    QSignalSpy doubleClicked(m_view, &KivRichTextEditView::imageThumbDoubleClicked);

    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    // Kept for comparison: the double click must leave the cursor where the single click put it.
    const QTextCursor afterClick = m_view->textCursor();
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);

    QCOMPARE(doubleClicked.count(), 0);
    // A hosted control is an embedded object too, but it must not be reported as a thumbnail.
    QVERIFY(m_view->hooks.isEmpty());
    QVERIFY(!m_view->textCursor().hasSelection());
    QCOMPARE(m_view->textCursor().position(), afterClick.position());
}

void tst_KivRichTextEditView::doubleClickOnText()
{
    appendText(QStringLiteral("hello "));
    appendThumb(0.5);
    appendText(QStringLiteral(" world"));
    // An index in the plain text equals a document position, since the picture counts as one
    // character there. "hello " takes 0 to 5, the picture 6 and a space 7, so "world" starts at 8.
    const int w = m_view->toPlainText().indexOf(QStringLiteral("world"));
    const QPoint pt = charPoint(w + 1);
    QSignalSpy doubleClicked(m_view, &KivRichTextEditView::imageThumbDoubleClicked);

    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, pt);

    QCOMPARE(doubleClicked.count(), 0);
    QCOMPARE(m_view->textCursor().selectedText(), QStringLiteral("world"));

    // Below the text the double click also goes to the text edit, which selects
    // the word at the end of the nearest line.
    QTextCursor none = m_view->textCursor();
    // Without this the second result could simply be the selection left from the first double
    // click.
    none.clearSelection();
    m_view->setTextCursor(none);
    const QPoint below = emptyPoint();
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    QCOMPARE(m_view->textCursor().selectedText(), QStringLiteral("world"));
}

void tst_KivRichTextEditView::hoverOncePerArrival()
{
    appendText(QStringLiteral("ab"));
    const int thumb = appendThumb(0.5);
    appendText(QStringLiteral("cd"));
    QSignalSpy hovered(m_view, &KivRichTextEditView::imageThumbHoverd);

    moveMouse(charPoint(1));
    QCOMPARE(hovered.count(), 0);
    // Text characters are remembered as well, though they send no signal. Leaving a thumbnail for
    // text therefore makes the next visit a new arrival.
    QCOMPARE(m_view->lastHover(), 1);

    const QPoint onThumb = objectPoint(thumb);
    moveMouse(onThumb);
    QCOMPARE(hovered.count(), 1);
    QVERIFY(KivImageThumbFormat(hovered.at(0).at(0).value<QTextFormat>()).isValid());
    QCOMPARE(hovered.at(0).at(0).value<QTextFormat>().toImageFormat().name(), m_picture);
    QCOMPARE(hovered.at(0).at(1).toPoint(), onThumb);
    QCOMPARE(m_view->lastHover(), thumb);

    // Inside the same character: nothing new.
    moveMouse(onThumb + QPoint(3, -5));
    // The signal depends on a change of character position, not on each move event.
    QCOMPARE(hovered.count(), 1);

    // Out to empty space and straight back: still the same arrival.
    moveMouse(emptyPoint());
    // Empty space has no character, so the remembered position stays on the thumbnail and coming
    // back is no change.
    QCOMPARE(m_view->lastHover(), thumb);
    moveMouse(onThumb);
    QCOMPARE(hovered.count(), 1);

    // By way of a text character: a new arrival.
    moveMouse(charPoint(thumb + 1));
    QCOMPARE(hovered.count(), 1);
    QCOMPARE(m_view->lastHover(), thumb + 1);
    moveMouse(onThumb);
    QCOMPARE(hovered.count(), 2);

    // A held button does not matter.
    moveMouse(charPoint(0));
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, charPoint(0));
    // Built by hand because the event has to report the left button as held during the move.
    QMouseEvent drag(QEvent::MouseMove, onThumb, m_view->viewport()->mapToGlobal(onThumb), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &drag);
    QCOMPARE(hovered.count(), 3);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, onThumb);
}

void tst_KivRichTextEditView::hoverAtPositionZeroAfterConstruction()
{
    const int thumb = appendThumb(0.5);
    QCOMPARE(thumb, 0);
    appendText(QStringLiteral("text"));
    QSignalSpy hovered(m_view, &KivRichTextEditView::imageThumbHoverd);

    moveMouse(objectPoint(0));
    // The remembered position is 0 from the start and the thumbnail is at 0 too, so this counts as
    // no change: no signal, no timer.
    QCOMPARE(hovered.count(), 0);
    QVERIFY(!m_view->timer()->isActive());

    moveMouse(charPoint(2));
    // Position 2 was remembered in between, so the same move now counts as an arrival.
    moveMouse(objectPoint(0));
    QCOMPARE(hovered.count(), 1);
    QVERIFY(m_view->timer()->isActive());
}

void tst_KivRichTextEditView::tooltipShowsZoomScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("percent");

    QTest::newRow("0.5 shows 50") << 0.5 << 50;
    // 0.125 times 100 is exactly 12.5, so this row settles the half case. Cutting off the fraction
    // would give 12.
    QTest::newRow("0.125 rounds up to 13") << 0.125 << 13;
    QTest::newRow("0.064 rounds down to 6") << 0.064 << 6;
    // Still below 1, so the timer runs, although the rounded text reads like full size.
    QTest::newRow("0.999 shows 100") << 0.999 << 100;
}

void tst_KivRichTextEditView::tooltipShowsZoomScale()
{
    QFETCH(double, scale);
    QFETCH(int, percent);

    appendText(QStringLiteral("ab"));
    const int thumb = appendThumb(scale);
    QSignalSpy fired(m_view->timer(), &QTimer::timeout);

    const QPoint onThumb = objectPoint(thumb);
    QElapsedTimer sinceArrival;
    // Started before the move, so the measured time covers the whole delay and cannot come out too
    // short.
    sinceArrival.start();
    moveMouse(onThumb);
    QVERIFY(m_view->timer()->isActive());
    QCOMPARE(m_view->timer()->interval(), 500);
    QVERIFY(!QToolTip::isVisible());

    QTRY_VERIFY(QToolTip::isVisible());
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(sinceArrival.elapsed() >= 475, qPrintable(QString::number(sinceArrival.elapsed())));
    // The timer is single-shot, so staying on the thumbnail does not bring the tip up again.
    QCOMPARE(fired.count(), 1);
    QCOMPARE(QToolTip::text(), zoomText(percent));

    // The tip hides at the next move over the viewport, even on the same thumbnail.
    moveMouse(onThumb + QPoint(2, 0));
    QTRY_VERIFY(!QToolTip::isVisible());
    // The move stays on the same character, so it hides the tip without starting a new delay.
    QVERIFY(!m_view->timer()->isActive());
}

void tst_KivRichTextEditView::tooltipTextIsTranslated()
{
    ZoomTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Declared after the translator and so run before it is destroyed, also when a check fails.
    const auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });

    appendText(QStringLiteral("ab"));
    const int thumb = appendThumb(0.25);
    moveMouse(objectPoint(thumb));
    QTRY_VERIFY(QToolTip::isVisible());
    // The number appears inside the translated pattern, so the view has to translate first and
    // insert the percentage afterwards.
    QCOMPARE(QToolTip::text(), QStringLiteral("Zoom 25 %"));
}

void tst_KivRichTextEditView::tooltipRestartsOnSecondThumbnail()
{
    const int first = appendThumb(0.5);
    appendText(QStringLiteral(" "));
    const int second = appendThumb(0.25);
    appendText(QStringLiteral(" "));
    // Arrive at the first thumbnail from text: it stands at position 0.
    moveMouse(charPoint(first + 1));
    // Created after the pointer has visited the text, so it counts only what the two thumbnails
    // cause.
    QSignalSpy fired(m_view->timer(), &QTimer::timeout);

    moveMouse(objectPoint(first));
    QVERIFY(m_view->timer()->isActive());
    // Stands for a delay that has not run out yet, however slow the machine: the
    // second arrival must start the delay anew, not leave this one running.
    m_view->timer()->start(24 * 60 * 60 * 1000);

    moveMouse(objectPoint(second));
    QVERIFY(m_view->timer()->isActive());
    // The day-long start above also changed the interval. Finding 500 again shows that the second
    // arrival restarted the timer.
    QCOMPARE(m_view->timer()->interval(), 500);
    QTRY_VERIFY(QToolTip::isVisible());
    // One timeout in total: the first delay was replaced, not followed by a second one.
    QCOMPARE(fired.count(), 1);
    QCOMPARE(QToolTip::text(), zoomText(25));
}

void tst_KivRichTextEditView::tooltipForWhatIsUnderMouse_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a thumbnail without a scale shows 0") << "unscaled" << zoomText(0);
    QTest::newRow("a full-size thumbnail shows 100") << "fullsize" << zoomText(100);
    // An empty string stands for "no tip". The timer still has to run out in this case.
    QTest::newRow("text shows nothing") << "text" << QString();
    QTest::newRow("empty space shows nothing") << "empty" << QString();
}

void tst_KivRichTextEditView::tooltipForWhatIsUnderMouse()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);

    appendText(QStringLiteral("ab"));
    const int reduced = appendThumb(0.5);
    appendText(QStringLiteral(" "));
    const int unscaled = appendThumb(QVariant());
    appendText(QStringLiteral(" "));
    const int fullsize = appendThumb(1.0);
    appendText(QStringLiteral(" text"));
    QSignalSpy fired(m_view->timer(), &QTimer::timeout);

    // Only this thumbnail starts the delay; the targets do not start one of their own. What the
    // tip says is therefore decided when the timer runs out, by what is under the pointer then.
    moveMouse(objectPoint(reduced));
    QVERIFY(m_view->timer()->isActive());
    const QPoint pt = target == QLatin1String("unscaled") ? objectPoint(unscaled)
                    : target == QLatin1String("fullsize") ? objectPoint(fullsize)
                    : target == QLatin1String("text")     ? charPoint(fullsize + 3)
                                                          : emptyPoint();
    moveMouse(pt);

    // Leaving the thumbnail does not stop the timer, so it fires once for every target. Waiting
    // for it also gives "no tip" a definite moment to be checked.
    QTRY_COMPARE(fired.count(), 1);
    if (expected.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), expected);
    }
}

void tst_KivRichTextEditView::moveOntoNothingHidesAnyTooltip()
{
    m_view->setPlainText(QStringLiteral("some text"));
    moveMouse(charPoint(1));
    // A tip that Qt itself keeps while the mouse stays inside the viewport.
    QToolTip::showText(QCursor::pos(), QStringLiteral("other tip"), m_view->viewport(), m_view->viewport()->rect());
    QVERIFY(QToolTip::isVisible());

    // Hiding a tip starts the tip's own short timer: the timers it has tell,
    // without waiting, whether a move asked for it to go.
    QWidget *tip = tipLabel();
    QVERIFY(tip);
    // Compared before and after each move, this count shows a request to hide even while the tip
    // is still visible.
    const int tipTimers = timerCount(tip);

    moveMouse(charPoint(3));
    // Text carries no tip of its own here, and a move over it must leave a tip from elsewhere
    // alone.
    QCOMPARE(timerCount(tip), tipTimers);
    QVERIFY(QToolTip::isVisible());

    moveMouse(emptyPoint());
    // One more timer is the pending hide that the move over empty space asked for.
    QCOMPARE(timerCount(tip), tipTimers + 1);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void tst_KivRichTextEditView::noTooltipTimer_data()
{
    // All these values lie outside the range between 0 and 1, and only a scale inside it starts
    // the tip.
    QTest::addColumn<QVariant>("scale");

    QTest::newRow("no scale stored") << QVariant();
    QTest::newRow("scale 0") << QVariant(0.0);
    QTest::newRow("scale 1") << QVariant(1.0);
    QTest::newRow("scale above 1") << QVariant(1.5);
    QTest::newRow("negative scale") << QVariant(-0.5);
}

void tst_KivRichTextEditView::noTooltipTimer()
{
    QFETCH(QVariant, scale);

    appendText(QStringLiteral("ab"));
    const int thumb = appendThumb(scale);
    QSignalSpy hovered(m_view, &KivRichTextEditView::imageThumbHoverd);

    moveMouse(objectPoint(thumb));
    // Being hovered is reported for any thumbnail. The scale decides only about the timer.
    QCOMPARE(hovered.count(), 1);
    QVERIFY(!m_view->timer()->isActive());
}

void tst_KivRichTextEditView::clickOnThumbnailCancelsZoomTip_data()
{
    QTest::addColumn<QEvent::Type>("click");
    // Selects the moment of the click: while the delay still runs, or after the tip has appeared.
    // Both have to end with no timer and no tip.
    QTest::addColumn<bool>("tipShown");

    QTest::newRow("a press cancels a tip still due") << QEvent::MouseButtonPress << false;
    QTest::newRow("a double click cancels a tip still due") << QEvent::MouseButtonDblClick << false;
    QTest::newRow("a press hides the tip shown") << QEvent::MouseButtonPress << true;
    QTest::newRow("a double click hides the tip shown") << QEvent::MouseButtonDblClick << true;
}

void tst_KivRichTextEditView::clickOnThumbnailCancelsZoomTip()
{
    QFETCH(QEvent::Type, click);
    QFETCH(bool, tipShown);

    appendText(QStringLiteral("ab"));
    const int thumb = appendThumb(0.5);
    const QPoint onThumb = objectPoint(thumb);
    moveMouse(onThumb);
    QVERIFY(m_view->timer()->isActive());
    if (tipShown) {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), zoomText(50));
    }

    // Straight to the view, as the window system delivers a double click after
    // its press: the double click alone must do it too.
    QMouseEvent event(click, onThumb, m_view->viewport()->mapToGlobal(onThumb), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &event);
    // Checked without waiting, as the event is handled inside sendEvent(). The tip itself needs
    // time to disappear.
    QVERIFY(!m_view->timer()->isActive());
    QTRY_VERIFY(!QToolTip::isVisible());
    // Only the double click was sent, with no press before it, so the record holds no "click"
    // entry.
    if (click == QEvent::MouseButtonDblClick)
        QCOMPARE(m_view->hooks, QStringList{QStringLiteral("double ") + m_picture});
}

void tst_KivRichTextEditView::contextMenuAtClickPoint_data()
{
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<bool>("readOnly");

    QTest::newRow("with a selection") << true << false;
    QTest::newRow("without a selection") << false << false;
    QTest::newRow("read-only without a selection") << false << true;
}

void tst_KivRichTextEditView::contextMenuAtClickPoint()
{
    QFETCH(bool, withSelection);
    QFETCH(bool, readOnly);

    m_view->setPlainText(QStringLiteral("some text to click on"));
    m_view->setReadOnly(readOnly);
    if (withSelection) {
        QTextCursor cursor = m_view->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        m_view->setTextCursor(cursor);
    }
    const QPoint pt(60, 120);
    // The menu is a window of its own, so its position is in global coordinates.
    const QPoint global = m_view->viewport()->mapToGlobal(pt);

    QPoint menuPos;
    QStringList texts;
    QList<bool> enabled;
    bool isShadowMenu = false;
    // The callback only copies values out while the menu is open. A failing QCOMPARE inside it
    // would return from the callback alone, so the checks follow afterwards.
    QVERIFY(KivTest::rightClick(m_view, pt, [&](QMenu *menu) {
        menuPos = menu->pos();
        isShadowMenu = menu == m_view->menu() && menu->inherits("CusShadowMenu");
        for (QAction *action : menu->actions()) {
            texts << action->text();
            enabled << action->isEnabled();
        }
    }));

    QVERIFY(isShadowMenu);
    QCOMPARE(menuPos, global);
    QCOMPARE(texts, (QStringList{QStringLiteral("Copy"), QStringLiteral("Paste")}));
    // Both entries are enabled in every row, even with nothing to copy or in a read-only view.
    QCOMPARE(enabled, (QList<bool>{true, true}));
    QVERIFY(!m_view->menu()->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
}

void tst_KivRichTextEditView::contextMenuCopiesAndPastes()
{
    const KivTest::ClipboardKeeper keeper;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));

    m_view->setPlainText(QStringLiteral("hello world"));
    QTextCursor cursor = m_view->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
    // Position 2 lies outside the selected "world", so this also shows that a right click leaves
    // the selection in place for Copy.
    const QPoint pt = charPoint(2);

    // The inner callback keeps its own copy of the text, because it runs after the outer call has
    // returned.
    auto choose = [](const QString &text) { return [text](QMenu *menu) { KivTest::choose(menu, text); }; };

    QVERIFY(KivTest::rightClick(m_view, pt, choose(QStringLiteral("Copy"))));
    const QString copied = clipboard->text();

    QTextCursor end = m_view->textCursor();
    end.movePosition(QTextCursor::End);
    // Removes the selection. If "world" were still selected, Paste would replace it with itself
    // and the text would look unchanged.
    m_view->setTextCursor(end);
    QVERIFY(KivTest::rightClick(m_view, pt, choose(QStringLiteral("Paste"))));
    const QString afterPaste = m_view->toPlainText();

    // Read-only: Paste is offered and does nothing.
    m_view->setReadOnly(true);
    QVERIFY(KivTest::rightClick(m_view, pt, choose(QStringLiteral("Paste"))));
    const QString afterReadOnlyPaste = m_view->toPlainText();

    QCOMPARE(copied, QStringLiteral("world"));
    QCOMPARE(afterPaste, QStringLiteral("hello worldworld"));
    QCOMPARE(afterReadOnlyPaste, afterPaste);
}

void tst_KivRichTextEditView::resizeHidesHostedControls()
{
    TestControl control;
    QTextCursor cursor(m_view->document());
    m_view->ownDocument()->insertOleControl(&cursor, &control);
    QTRY_VERIFY(control.widget()->isVisible());

    m_view->resize(m_view->width() - 50, m_view->height());
    // Checked right after resize(), before the event loop runs again: the widget must already be
    // hidden. It comes back only later, which is why the next check waits.
    QVERIFY(!control.widget()->isVisible());
    QTRY_VERIFY(control.widget()->isVisible());
}

QTEST_MAIN(tst_KivRichTextEditView)
#include "tst_kivrichtexteditview.moc"
