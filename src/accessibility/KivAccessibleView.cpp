// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivAccessibleView.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWindow>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

#include "KivOleControlInterface.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "document/KivTextDocument.h"
#include "document/KivDocumentItems.h"
#include "objects/KivOleControlHandler.h"
#include "trust/KivLinkTargetText.h"

namespace {

KivAccessibleView::LinkFocus &linkFocus()
{
    static KivAccessibleView::LinkFocus focus;
    return focus;
}

// -1 stands for no focused link; it is also the answer for a null view and while no hook has been
// set.
int focusedLinkOf(const QWidget *view)
{
    return view && linkFocus().focusedLink ? linkFocus().focusedLink(view) : -1;
}

bool isSpace(QChar c)
{
    return c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// What an object character reads as; empty for one that shows nothing. With
// @p nameWidget the control's widget is named by it too.
QString objectText(const QTextDocument *doc, const KivDocumentItems::Item &item, bool nameWidget)
{
    if (item.kind == KivDocumentItems::Item::Picture)
        return QCoreApplication::translate("KivRichTextEditView", "picture: %1").arg(QFileInfo(item.target).fileName());
    // Only controls are left to describe from here on: an item that is no picture and has no
    // control reads as nothing.
    if (!item.control)
        return QString();
    // Read now, so the widget's name follows what the control says too.
    if (const auto *ours = nameWidget ? qobject_cast<const KivTextDocument *>(doc) : nullptr)
        ours->controlHandler()->nameByDescription(item.control);
    QString text = item.control->describe();
    // A control that describes itself with nothing may still have a widget with a name, which is
    // then read instead.
    if (text.isEmpty() && item.control->widget())
        text = item.control->widget()->accessibleName();
    return text;
}

// The document's characters from @p from on, as a screen reader gets them from
// QTextEdit: block and line separators as line feeds, without the separator
// after the last block, which no cursor reaches.
QString rawTextFrom(const QTextDocument *doc, int from)
{
    // QTextCursor takes a non-const document even for reading; nothing is changed through this
    // cursor.
    QTextCursor cursor(const_cast<QTextDocument *>(doc));
    // characterCount() includes the separator after the last block, so the last position a cursor
    // can take is one less: a document holding "ab" counts 3 characters and ends at position 2.
    cursor.setPosition(qMin(from, doc->characterCount() - 1));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // One character is exchanged for one, so that an index into this text stays a document
    // position.
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

// What an object character reads as in its place: set apart from the words
// around it, so that it does not run into them. The neighbours are read from
// @p raw, the document's characters as they are now.
QString expansionText(const QTextDocument *doc, const QString &raw, const KivDocumentItems::Item &item,
                      bool nameWidget = true)
{
    // A hidden item leaves no trace: its character becomes an empty text, and what follows moves
    // one offset forward.
    if (item.kind == KivDocumentItems::Item::Hidden)
        return QString();
    QString text = objectText(doc, item, nameWidget);
    if (!text.isEmpty()) {
        // A blank is added only where a word or sign touches the object. With "hi", an object and
        // "!" in a row, a control saying "OK" becomes " OK " and the whole reads "hi OK !". At the
        // start or end of the document there is no neighbour and no blank.
        if (item.position > 0 && item.position <= raw.size() && !isSpace(raw.at(item.position - 1)))
            text.prepend(QLatin1Char(' '));
        if (item.position + 1 < raw.size() && !isSpace(raw.at(item.position + 1)))
            text.append(QLatin1Char(' '));
    }
    return text;
}

// Counts the passes of the event loop in which the text was read: the texts of
// controls, which change without the document, are asked for by the pass.
quint64 readingPass()
{
    static quint64 pass = 0;
    static bool queued = false;
    // At most one timer waits at a time. The number stays the same until control returns to the
    // event loop, so all questions asked within one pass get the same number.
    if (!queued) {
        queued = true;
        QTimer::singleShot(0, qApp, [] {
            ++pass;
            queued = false;
        });
    }
    return pass;
}

} // namespace

/**
 * One link of a view: role Link, its text as name, its address as description,
 * the click's own action.
 */
class KivAccessibleLink : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The range is a cursor of the document, so it moves along when text is inserted or removed
    // before the link, and position() stays right without any upkeep.
    KivAccessibleLink(QTextEdit *view, int position, int length, const QString &target)
        : view(view)
        , range(view->document())
        , target(target)
    {
        range.setPosition(position);
        range.setPosition(position + length, QTextCursor::KeepAnchor);
        // Registering hands the interface to Qt's cache, which owns it from then on; the id is
        // what the view needs later to have it deleted.
        id = QAccessible::registerAccessibleInterface(this);
    }

    // Tells links() whether this interface still stands for a link found in the document. A link
    // whose text grew or whose address changed does not match and gets a new interface.
    bool covers(int position, int length, const QString &address) const
    {
        return range.selectionStart() == position && range.selectionEnd() == position + length && target == address;
    }
    int position() const { return range.selectionStart(); }

    // When the link's text is deleted the range collapses, and an interface a reader still holds
    // becomes invalid.
    bool isValid() const override { return view && range.hasSelection(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view ? view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The view's interface is looked up at each call rather than stored, so no pointer to it can
    // go stale here.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return range.selectedText();
        case QAccessible::Description: {
            // With link targets shown, a reader hears what the tooltip says,
            // warnings included.
            const auto *browser = qobject_cast<const KivRichTextBrowserView *>(view.data());
            if (browser && browser->showLinkTargets())
                return KivLinkTargetText::describe(target, range.selectedText());
            return target;
        }
        case QAccessible::Value:
            return target;
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!view)
            return QRect();
        QTextCursor at(view->document());
        QRect box;
        // The boxes of all cursor positions are united, the one after the last character included,
        // so that its width counts. For a link broken over two lines the result covers both lines.
        for (int p = range.selectionStart(); p <= range.selectionEnd(); ++p) {
            at.setPosition(p);
            box |= view->cursorRect(at);
        }
        // Cursor rectangles are in viewport coordinates, while accessibility wants screen
        // coordinates.
        return QRect(view->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.linked = true;
        // The link has no focus of its own: it counts as focused while the view has the keyboard
        // focus and the hook names the position where this link starts.
        state.focused = view && view->hasFocus() && focusedLinkOf(view) == position();
        state.invisible = view && !view->isVisible();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &actionName) override
    {
        // Only the browser view has the linkClicked signal, so in another view the actions do
        // nothing.
        auto *browser = qobject_cast<KivRichTextBrowserView *>(view);
        if (!browser)
            return;
        if (actionName == pressAction()) {
            // The click's own way: the view's slot, the hook, the URL helper.
            Q_EMIT browser->linkClicked(target);
        } else if (actionName == setFocusAction()) {
            // The view takes the keyboard focus first, because the link's focused state depends on
            // it; then the hook moves the focus to this link.
            browser->setFocus(Qt::OtherFocusReason);
            if (linkFocus().focusLinkAt)
                linkFocus().focusLinkAt(browser, position());
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QAccessible::Id id = 0;

private:
    QPointer<QTextEdit> view;
    QTextCursor range;
    QString target;
};

namespace {

// Set while translated events are sent on. updateHandler then passes text events through as they
// are, so that offsets already converted are not converted a second time.
bool translating = false;
// The handler that was installed before ours, or null when there was none; forward() chooses its
// way by it.
QAccessible::UpdateHandler previousHandler = nullptr;

void updateHandler(QAccessibleEvent *event);

// Hands @p event on as if our handler were not there.
void forward(QAccessibleEvent *event)
{
    if (previousHandler) {
        previousHandler(event);
        return;
    }
    // updateAccessibility calls the installed handler, which is ours, and would come straight back
    // here without end. With no handler installed the event takes Qt's default way, and ours is
    // put back afterwards.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&updateHandler);
}

// Text appended to a view in one go (a message: a name, a time, text, links,
// controls, each its own insertion) and not yet told, in document positions.
struct PendingAppend
{
    // Turns null when the view is destroyed, which marks an entry that outlived its view.
    QPointer<QTextEdit> view;
    int from = -1;
    // One past the last appended character, so that an insertion which goes on from here starts
    // exactly at this position.
    int to = -1;
    // The caret's latest position since the gathering began; -1 when it was not reported to have
    // moved.
    int caret = -1;
};

QHash<QObject *, PendingAppend> &pendingAppends()
{
    static QHash<QObject *, PendingAppend> pending;
    return pending;
}

KivAccessibleView *interfaceOf(QTextEdit *view)
{
    // The cast gives null when a client's own factory made the interface for this view; such a
    // view is not translated.
    return view ? dynamic_cast<KivAccessibleView *>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

// Tells what was appended as one insertion, then where the caret went.
void flushAppend(QObject *key)
{
    // The entry is taken out before anything is sent, so the same text cannot be told twice. Where
    // nothing is pending, take() gives an entry without a view and the function ends just below.
    const PendingAppend pending = pendingAppends().take(key);
    KivAccessibleView *iface = interfaceOf(pending.view);
    if (!iface)
        return;
    const QScopedValueRollback<bool> guard(translating, true);
    if (pending.from >= 0) {
        // Positions are converted now rather than when the insertions came, so the text told holds
        // the controls in their words. Characters 10 to 14 with one control among them that reads
        // as six characters become offsets 10 to 19, if no object stands before them.
        const int from = iface->toAccessible(pending.from);
        const int to = iface->toAccessible(pending.to);
        QAccessibleTextInsertEvent translated(pending.view, from, iface->text(from, to));
        forward(&translated);
    }
    // The caret comes after the text, because its offset may lie within what a reader has only
    // just been told of.
    if (pending.caret >= 0) {
        QAccessibleTextCursorEvent translated(pending.view, iface->toAccessible(pending.caret));
        forward(&translated);
    }
    // The next removal or update is measured against this length, so it has to include the text
    // just told.
    iface->reportedLength = iface->characterCount();
}

// QTextEdit reports changes of its text in document positions, with U+FFFC for
// each object: they are told again in the offsets and the text of ours.
void translate(QTextEdit *view, KivAccessibleView *iface, QAccessibleEvent *event)
{
    if (event->type() == QAccessible::TextInserted) {
        auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        const int from = insert->changePosition();
        const int to = from + insert->textInserted().size();
        // Only what goes on at the end is gathered: it is what a reader hears
        // of a new message.
        const bool atEnd = to >= view->document()->characterCount() - 1;
        // The map is keyed by the view's address, which a new view may get after an old one is
        // gone. Comparing the guarded pointer keeps a dead view's entry from being taken for this
        // one's.
        auto pending = pendingAppends().find(view);
        if (atEnd && pending != pendingAppends().end() && pending->view == view
            && (pending->from < 0 || pending->to == from)) {
            if (pending->from < 0)
                pending->from = from;
            // An insertion that starts where the last one ended makes it longer: 10 to 15 followed
            // by 15 to 20 is told as 10 to 20.
            pending->to = to;
            return;
        }
        // An insertion elsewhere, or one that does not go on from the gathered text, ends the
        // gathering; what was gathered is told first.
        flushAppend(view);
        if (atEnd) {
            PendingAppend append;
            append.view = view;
            append.from = from;
            append.to = to;
            pendingAppends().insert(view, append);
            QPointer<QTextEdit> guarded(view);
            // The timer fires once control is back in the event loop, so the insertions made in
            // one go have all been gathered by then. With the view as its context, it does not
            // fire after the view is destroyed.
            QTimer::singleShot(0, view, [guarded] {
                if (guarded)
                    flushAppend(guarded);
            });
            return;
        }
    } else if (event->type() == QAccessible::TextCaretMoved) {
        auto pending = pendingAppends().find(view);
        if (pending != pendingAppends().end() && pending->view == view) {
            // Each move overwrites the one before, so a reader hears only where the caret ended
            // up.
            pending->caret = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
            return;
        }
    } else {
        // What was gathered is told before a removal or an update, so that a reader gets the
        // changes in the order they were made.
        flushAppend(view);
    }

    const int length = iface->characterCount();
    // A negative reportedLength means that no length has been told yet; the present one then
    // stands in, and the difference is zero.
    const int before = iface->reportedLength >= 0 ? iface->reportedLength : length;
    iface->reportedLength = length;
    const QScopedValueRollback<bool> guard(translating, true);
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        const int from = iface->toAccessible(insert->changePosition());
        // The end is converted on its own instead of adding the inserted length to the start,
        // because an object within the insertion may read as more or fewer characters than one.
        const int to = iface->toAccessible(insert->changePosition() + insert->textInserted().size());
        QAccessibleTextInsertEvent translated(view, from, iface->text(from, to));
        forward(&translated);
        break;
    }
    case QAccessible::TextRemoved: {
        auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
        const int from = iface->toAccessible(remove->changePosition());
        // The event has the removed document characters but not the words the objects among them
        // were read as. Their length follows from the two totals, so blanks stand for them: from
        // 30 characters down to 22 gives 8 blanks.
        QAccessibleTextRemoveEvent translated(view, from, QString(qMax(0, before - length), QLatin1Char(' ')));
        forward(&translated);
        break;
    }
    case QAccessible::TextUpdated: {
        auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        const int from = iface->toAccessible(update->changePosition());
        const int to = iface->toAccessible(update->changePosition() + update->textInserted().size());
        const QString inserted = iface->text(from, to);
        // What is not newly inserted was there before, and the rest of the old text is gone. With
        // 30 characters before, 33 now and 8 inserted, 25 stayed and 5 were removed.
        const int removed = qMax(0, before - (length - inserted.size()));
        QAccessibleTextUpdateEvent translated(view, from, QString(removed, QLatin1Char(' ')), inserted);
        forward(&translated);
        break;
    }
    case QAccessible::TextCaretMoved: {
        auto *caret = static_cast<QAccessibleTextCursorEvent *>(event);
        QAccessibleTextCursorEvent translated(view, iface->toAccessible(caret->cursorPosition()));
        forward(&translated);
        break;
    }
    default:
        forward(event);
        break;
    }
}

void updateHandler(QAccessibleEvent *event)
{
    if (!translating) {
        switch (event->type()) {
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextCaretMoved:
            // Views of other kinds, and ours when a client's factory made their interface, fall
            // through and have their events passed on unchanged.
            if (auto *view = qobject_cast<KivRichTextBase *>(event->object())) {
                if (auto *iface = dynamic_cast<KivAccessibleView *>(QAccessible::queryAccessibleInterface(view))) {
                    translate(view, iface, event);
                    return;
                }
            }
            break;
        default:
            break;
        }
    }
    forward(event);
}

// Called by Qt with the class name of an object that needs an interface; null lets Qt go on to ask
// elsewhere. The widget test is what makes the cast to QWidget valid.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Our own classes by name, so that a client's factory for its subclass wins.
    if ((className == QLatin1String("KivRichTextBase") || className == QLatin1String("KivRichTextEditView")
         || className == QLatin1String("KivRichTextBrowserView"))
        && object && object->isWidgetType())
        return new KivAccessibleView(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

KivAccessibleView::KivAccessibleView(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::EditableText)
{
    // The text present at the start counts as told, so that the first removal has a length to be
    // measured against.
    reportedLength = characterCount();
}

KivAccessibleView::~KivAccessibleView()
{
    // The links belong to Qt's cache, so they are deleted through their ids and not with delete.
    for (KivAccessibleLink *link : qAsConst(linkChildren))
        QAccessible::deleteAccessibleInterface(link->id);
}

void KivAccessibleView::install()
{
    static bool installed = false;
    if (installed)
        return;
    // A second round would get our own handler back as the previous one, and forward() would then
    // call it without end.
    installed = true;
    QAccessible::installFactory(&factory);
    previousHandler = QAccessible::installUpdateHandler(&updateHandler);
}

void KivAccessibleView::setLinkFocus(const LinkFocus &focus)
{
    // One set of hooks serves all views of the process, and a later call replaces the earlier set
    // as a whole.
    linkFocus() = focus;
}

QAccessibleInterface *KivAccessibleView::linkAt(QWidget *view, int position)
{
    auto *iface = dynamic_cast<KivAccessibleView *>(QAccessible::queryAccessibleInterface(view));
    if (!iface)
        return nullptr;
    // links() brings the list up to date first. The end is exclusive: a link of 4 characters at
    // position 10 is found for 10 to 13.
    for (KivAccessibleLink *link : iface->links()) {
        const int start = link->position();
        if (position >= start && position < start + link->text(QAccessible::Name).size())
            return link;
    }
    return nullptr;
}

QTextEdit *KivAccessibleView::textEdit() const
{
    // Holds because the factory makes this interface only for the rich text classes, which are all
    // QTextEdits.
    return static_cast<QTextEdit *>(widget());
}

QTextDocument *KivAccessibleView::document() const
{
    return textEdit()->document();
}

void *KivAccessibleView::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    // A reader of a read-only view is not offered editing at all. replaceText() tests again, since
    // the view may become read-only after the interface was handed out.
    if (type == QAccessible::EditableTextInterface && !textEdit()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString KivAccessibleView::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        // A name set by the application goes before the built-in ones.
        QString name = widget()->accessibleName();
        if (!name.isEmpty())
            return name;
        if (qobject_cast<const KivRichTextBrowserView *>(widget()))
            return QCoreApplication::translate("KivRichTextBrowserView", "Message history");
        if (qobject_cast<const KivRichTextEditView *>(widget()))
            return QCoreApplication::translate("KivRichTextEditView", "Message");
        return QCoreApplication::translate("KivRichTextBase", "Rich text");
    }
    if (t == QAccessible::Value)
        return accessibleText();
    return QAccessibleWidget::text(t);
}

QAccessible::State KivAccessibleView::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.readOnly = textEdit()->isReadOnly();
    state.editable = !state.readOnly;
    return state;
}

const QList<KivAccessibleLink *> &KivAccessibleView::links() const
{
    // Kept across calls so that a reader's reference to a link stays good while
    // the history grows; links that went away are let go.
    // Looked at again only when the document's items changed.
    const QTextDocument *doc = document();
    const KivDocumentItems *index = KivTextDocument::itemsOf(doc);
    // Without an index there is no revision to compare, so another document than ours is scanned
    // at each call.
    if (index && linksDocument == doc && linksRevision == index->revision())
        return linkChildren;
    const std::vector<KivDocumentItems::Item> scanned =
        index ? std::vector<KivDocumentItems::Item>() : [doc] {
            const QList<KivDocumentItems::Item> all = KivDocumentItems::scan(doc);
            return std::vector<KivDocumentItems::Item>(all.begin(), all.end());
        }();
    const std::vector<KivDocumentItems::Item> &items = index ? index->items() : scanned;
    // Matched by place and address: a child found stays the same interface.
    QMultiHash<int, KivAccessibleLink *> previous;
    // The links are filed under where they stand now, after edits have moved their ranges. Several
    // may share one place, for instance when the text between them is gone, hence the multi-hash.
    for (KivAccessibleLink *link : qAsConst(linkChildren))
        previous.insert(link->position(), link);
    QList<KivAccessibleLink *> current;
    for (const KivDocumentItems::Item &item : items) {
        if (item.kind != KivDocumentItems::Item::Link)
            continue;
        KivAccessibleLink *found = nullptr;
        // Equal keys lie next to each other in the hash, so the walk ends at the first other key.
        for (auto it = previous.find(item.position); it != previous.end() && it.key() == item.position; ++it) {
            if ((*it)->covers(item.position, item.length, item.target)) {
                found = *it;
                // An interface that was matched leaves the hash. It cannot be given to a second
                // link, and what remains at the end is just the links that went away.
                previous.erase(it);
                break;
            }
        }
        current << (found ? found : new KivAccessibleLink(textEdit(), item.position, item.length, item.target));
    }
    for (KivAccessibleLink *gone : qAsConst(previous))
        QAccessible::deleteAccessibleInterface(gone->id);
    linkChildren = current;
    linksDocument = doc;
    // The zero is never compared: without an index the early return above is not taken.
    linksRevision = index ? index->revision() : 0;
    return linkChildren;
}

int KivAccessibleView::childCount() const
{
    // Child widgets come first and links after them; child() and indexOfChild() keep to the same
    // order.
    return QAccessibleWidget::childCount() + links().size();
}

QAccessibleInterface *KivAccessibleView::child(int index) const
{
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    const QList<KivAccessibleLink *> &all = links();
    // With 2 child widgets and 3 links, index 2 is the first link, index 4 the last, and 5 gives
    // null.
    return index - widgets < all.size() ? all.at(index - widgets) : nullptr;
}

int KivAccessibleView::indexOfChild(const QAccessibleInterface *child) const
{
    // The pointer is only compared with those in the list and never followed, so it may just as
    // well be a child of another type.
    const int at = links().indexOf(static_cast<KivAccessibleLink *>(const_cast<QAccessibleInterface *>(child)));
    if (at >= 0)
        return QAccessibleWidget::childCount() + at;
    return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface *KivAccessibleView::focusChild() const
{
    const int focused = focusedLinkOf(widget());
    if (focused >= 0 && widget()->hasFocus())
        return linkAt(widget(), focused);
    return QAccessibleWidget::focusChild();
}

// Reads the document anew from position on and keeps the cache before it, so that a message added
// to a long history costs only its own length. The caller must know that nothing before position
// has changed; 0 reads everything.
void KivAccessibleView::readFrom(int position) const
{
    Reading &r = cache;
    const QTextDocument *doc = document();
    const KivDocumentItems *index = KivTextDocument::itemsOf(doc);
    // The cached text may be shorter than the position, and then the reading goes on from where
    // the cache ends. In an empty cache this is 0.
    position = qBound(0, position, int(r.raw.size()));
    r.raw.truncate(position);
    r.raw += rawTextFrom(doc, position);
    int keep = 0;
    // Expansions are in document order, so those before the position are the first ones, and keep
    // is their number.
    while (keep < r.expansions.size() && r.expansions.at(keep).position < position)
        ++keep;
    const auto cut = std::lower_bound(r.controlIndices.begin(), r.controlIndices.end(), keep);
    // This has to be done before the expansions are cut, because the control to remove is read
    // from the entry that is about to go.
    for (auto it = cut; it != r.controlIndices.end(); ++it)
        r.controlExpansions.remove(r.expansions.at(*it).control, *it);
    r.controlIndices.erase(cut, r.controlIndices.end());
    r.expansions.resize(keep);
    const auto add = [&](const KivDocumentItems::Item &item) {
        // A link's text consists of ordinary characters and reads as itself; it needs no
        // expansion.
        if (item.kind == KivDocumentItems::Item::Link || item.position < position)
            return;
        if (item.control) {
            // The size before the append is the index the new expansion gets, and both lookups
            // store that index. Since indices only grow here, controlIndices stays sorted, as the
            // search above needs.
            r.controlIndices.append(r.expansions.size());
            r.controlExpansions.insert(item.control, r.expansions.size());
        }
        r.expansions.append({item.position, expansionText(document(), r.raw, item), item.control});
    };
    if (index) {
        const std::vector<KivDocumentItems::Item> &items = index->items();
        for (size_t i = size_t(index->firstFrom(position)); i < items.size(); ++i)
            add(items[i]);
    } else {
        for (const KivDocumentItems::Item &item : KivDocumentItems::scan(doc))
            add(item);
    }
    // The shift before the kept expansions' end is theirs alone.
    r.shifts.resize(keep + 1);
    // shifts holds at i how far the expansions before i move the text. Before the first one
    // nothing has moved it.
    if (keep == 0)
        r.shifts[0] = 0;
    placeFrom(keep, position);
}

// Lays out text, starts and shifts from expansion first on; its shift must already be right. Take
// "ab", an object and "cd", the object reading as " OK ": starts has 2, shifts has 0 and 3, and
// the text is "ab OK cd". The "c" at position 3 is then found at offset 6.
void KivAccessibleView::placeFrom(int first, int position) const
{
    Reading &r = cache;
    // The text is cut where the position stands now: everything before it reads as before.
    r.text.truncate(position + r.shifts.at(first));
    const int count = r.expansions.size();
    r.starts.resize(count);
    r.shifts.resize(count + 1);
    for (int i = first; i < count; ++i) {
        r.starts[i] = r.expansions.at(i).position + r.shifts.at(i);
        // The object's own character is replaced, hence the one less: four characters shift what
        // follows by 3, and an empty text shifts it by -1.
        r.shifts[i + 1] = r.shifts.at(i) + r.expansions.at(i).text.size() - 1;
    }
    int at = position;
    for (int i = first; i < count; ++i) {
        const Expansion &e = r.expansions.at(i);
        if (e.position >= r.raw.size())
            break;
        r.text += QStringView(r.raw).mid(at, e.position - at);
        r.text += e.text;
        // Goes on behind the object character, whose words have just been added.
        at = e.position + 1;
    }
    if (at < r.raw.size())
        r.text += QStringView(r.raw).mid(at);
}

// Asks controls for their texts and lays the reading out again if one differs. The cached raw text
// and positions must match the document already, which reading() sees to before the call.
bool KivAccessibleView::controlTextsChanged() const
{
    Reading &r = cache;
    // Every control at every question in a short history. In a long one the
    // controls on screen at every question, and a round of the others a few at
    // a time, one step a pass of the event loop: a screen reader asks each
    // question in a pass of its own, and no question waits for the whole history.
    constexpr int AskedAlways = 64;
    constexpr int FarAskedPerPass = 16;
    const auto *ours = qobject_cast<const KivTextDocument *>(document());
    const KivOleControlHandler *handler = ours ? ours->controlHandler() : nullptr;
    const int controls = r.controlIndices.size();
    // Without our document, its handler or the hook there is no telling which controls are on
    // screen, so all are asked.
    const bool all = !handler || controls <= AskedAlways || !linkFocus().shownControlWidgets;
    int first = -1;
    // A widget far from the screen is named again only when its control's text changed.
    const auto ask = [&](int i, bool nameWidget) {
        Expansion &e = r.expansions[i];
        KivDocumentItems::Item item;
        item.kind = KivDocumentItems::Item::Control;
        item.position = e.position;
        item.control = e.control;
        QString now = expansionText(document(), r.raw, item, nameWidget);
        // A changed text is fetched once more with naming, so that the widget's name follows it.
        if (now != e.text && !nameWidget)
            now = expansionText(document(), r.raw, item);
        if (now != e.text) {
            e.text = now;
            // The lowest changed index is kept, whatever order the controls were asked in: the
            // layout has to start there.
            if (first < 0 || i < first)
                first = i;
        }
    };
    if (all) {
        for (const int i : qAsConst(r.controlIndices))
            ask(i, true);
    } else {
        // Found by control: the reading is of the document as it is now.
        for (QWidget *widget : linkFocus().shownControlWidgets(widget())) {
            KivOleControlInterface *control = handler->controlOf(widget);
            if (!control)
                continue;
            // One control may stand behind several expansions, and each has its own neighbours and
            // so its own blanks.
            for (auto it = r.controlExpansions.constFind(control);
                 it != r.controlExpansions.cend() && it.key() == control; ++it)
                ask(*it, true);
        }
        if (!r.controlsAsked) {
            for (int n = 0; n < FarAskedPerPass; ++n) {
                // The round goes on where the last pass stopped. The modulo starts it over at the
                // end, and also brings it back into range when controls were removed meanwhile.
                // With 200 controls and 16 a pass, all have been asked after 13 passes.
                const int at = r.nextAsked % controls;
                ask(r.controlIndices.at(at), false);
                r.nextAsked = at + 1;
            }
        }
    }
    // Further questions in this pass ask only the controls on screen, until reading() clears the
    // mark in a new pass.
    r.controlsAsked = true;
    if (first < 0)
        return false;
    // From the first changed text on.
    placeFrom(first, r.expansions.at(first).position);
    return true;
}

// Brings the cache up to date and returns it: read whole for a new document, from the first change
// on for a new revision, and then checked for changed control texts. The reference is to the cache
// itself, so a later call may change what it shows.
const KivAccessibleView::Reading &KivAccessibleView::reading() const
{
    Reading &r = cache;
    const QTextDocument *doc = document();
    const KivDocumentItems *index = KivTextDocument::itemsOf(doc);
    if (!index || !r.valid || r.document != doc) {
        // Another document than ours is read whole at every question.
        r = Reading();
        r.document = doc;
        readFrom(0);
        r.valid = index != nullptr;
        r.revision = index ? index->revision() : 0;
    } else if (r.revision != index->revision()) {
        // Everything before the place the index gives is the same as in the revision that was read
        // last.
        readFrom(index->changedFrom(r.revision));
        r.revision = index->revision();
    }
    const quint64 pass = readingPass();
    // The first question of a new pass allows another step through the controls that are off
    // screen.
    if (r.valid && r.askedPass != pass) {
        r.controlsAsked = false;
        r.askedPass = pass;
    }
    // This comes last because the controls' texts are fitted to their neighbours in the raw text,
    // which must be that of the present document.
    controlTextsChanged();
    return r;
}

// Converts a document position to a text offset. An object's own position becomes the start of its
// words: if an object at 2 reads as four characters, position 2 stays 2 and position 3 becomes 6.
int KivAccessibleView::toAccessible(int position) const
{
    const Reading &r = reading();
    // The expansions before the position shift it.
    const auto after = std::lower_bound(r.expansions.cbegin(), r.expansions.cend(), position,
                                        [](const Expansion &e, int p) { return e.position < p; });
    return position + r.shifts.at(int(after - r.expansions.cbegin()));
}

// The way back from an offset to a document position. An offset inside an object's words has no
// position of its own: it becomes the object's, or with roundUp the one behind it. If an object at
// 2 reads as four characters, offset 4 gives 2 or 3, and offset 6 gives 3.
int KivAccessibleView::toDocument(int offset, bool roundUp) const
{
    const Reading &r = reading();
    // The last expansion that starts at or before the offset.
    const int i = int(std::upper_bound(r.starts.cbegin(), r.starts.cend(), offset) - r.starts.cbegin()) - 1;
    // An object that reads as nothing never holds the offset. A hidden one at position 5 with no
    // shift before it has start 5 and length 0, so offset 5 goes on to the last line and gives 6,
    // the place behind it.
    if (i >= 0 && offset < r.starts.at(i) + r.expansions.at(i).text.size()) {
        const int position = r.expansions.at(i).position;
        return offset == r.starts.at(i) || !roundUp ? position : position + 1;
    }
    // i + 1 picks the shift behind the expansion found, or the leading zero when there is none.
    // The result is kept within the positions a cursor can take.
    return qBound(0, offset - r.shifts.at(i + 1), document()->characterCount() - 1);
}

QString KivAccessibleView::accessibleText() const
{
    return reading().text;
}

void KivAccessibleView::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // QTextEdit has a single selection, so any index but 0 gets the empty range set above.
    const QTextCursor cursor = textEdit()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = toAccessible(cursor.selectionStart());
    *endOffset = toAccessible(cursor.selectionEnd());
}

int KivAccessibleView::selectionCount() const
{
    return textEdit()->textCursor().hasSelection() ? 1 : 0;
}

void KivAccessibleView::addSelection(int startOffset, int endOffset)
{
    // There is no second selection to add, so the new range replaces the one there is.
    setSelection(0, startOffset, endOffset);
}

void KivAccessibleView::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = textEdit()->textCursor();
    cursor.clearSelection();
    textEdit()->setTextCursor(cursor);
}

void KivAccessibleView::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = textEdit()->textCursor();
    cursor.setPosition(toDocument(startOffset));
    // The end is rounded up, so that a range ending within an object's words selects the whole
    // object. The caret is left at this end.
    cursor.setPosition(toDocument(endOffset, true), QTextCursor::KeepAnchor);
    textEdit()->setTextCursor(cursor);
}

int KivAccessibleView::cursorPosition() const
{
    return toAccessible(textEdit()->textCursor().position());
}

void KivAccessibleView::setCursorPosition(int position)
{
    QTextCursor cursor = textEdit()->textCursor();
    cursor.setPosition(toDocument(position));
    textEdit()->setTextCursor(cursor);
}

QString KivAccessibleView::text(int startOffset, int endOffset) const
{
    const QString all = accessibleText();
    // A negative end, or one past the text, means up to the end.
    if (endOffset < 0 || endOffset > all.size())
        endOffset = all.size();
    startOffset = qBound(0, startOffset, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int KivAccessibleView::characterCount() const
{
    return accessibleText().size();
}

QRect KivAccessibleView::characterRect(int offset) const
{
    // Every offset within an object's words leads to the same position, so all of them report the
    // object's own rectangle.
    const int position = toDocument(offset);
    QTextCursor at(document());
    at.setPosition(position);
    const QRect start = textEdit()->cursorRect(at);
    QRect box = start;
    if (position + 1 < document()->characterCount()) {
        at.setPosition(position + 1);
        const QRect end = textEdit()->cursorRect(at);
        // The next position gives the width only when it lies further right on the same line. At a
        // line's end or in right-to-left text the cursor's own narrow rectangle is kept.
        if (end.top() == start.top() && end.left() > start.left())
            box.setRight(end.left() - 1);
    }
    return QRect(textEdit()->viewport()->mapToGlobal(box.topLeft()), box.size());
}

int KivAccessibleView::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = textEdit()->viewport()->mapFromGlobal(point);
    // This is the cursor position nearest to the point, so a point beside the text gives an offset
    // as well.
    return toAccessible(textEdit()->cursorForPosition(local).position());
}

void KivAccessibleView::scrollToSubstring(int startIndex, int endIndex)
{
    QTextCursor at(document());
    at.setPosition(toDocument(startIndex));
    QRect box = textEdit()->cursorRect(at);
    at.setPosition(toDocument(endIndex, true));
    box |= textEdit()->cursorRect(at);
    QScrollBar *bar = textEdit()->verticalScrollBar();
    const int height = textEdit()->viewport()->height();
    // The top is negative here, so adding it moves the view back just far enough.
    if (box.top() < 0)
        bar->setValue(bar->value() + box.top());
    else if (box.bottom() > height)
        bar->setValue(bar->value() + qMin(box.top(), box.bottom() - height));
}

QString KivAccessibleView::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                        int *endOffset) const
{
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    default:
        // Lines and the whole text: Qt's own looks for line feeds only.
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    // A copy, so that the positions found below stay right even if the cache is read anew.
    const QString all = reading().text;
    // -1 stands for the end of the text.
    if (offset == -1)
        offset = all.size();
    *startOffset = *endOffset = -1;
    if (all.isEmpty() || offset < 0 || offset > all.size())
        return QString();
    // The line that holds the offset, with its line feed; one more line on a side
    // where the answer reaches the edge (a run of blanks and line feeds is one
    // piece between words).
    int from = offset > 0 ? all.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1 : 0;
    // A line feed at the offset itself still belongs to this line: in "ab", a line feed and "cd",
    // offset 2 gives the piece from 0 to 3.
    int to = all.indexOf(QLatin1Char('\n'), offset);
    to = to < 0 ? all.size() : to + 1;
    // Each round that does not finish adds a line on at least one side, so the loop ends at the
    // latest with the whole text.
    forever {
        // As Qt's own, on these lines alone (it keeps in step with QTextCursor::select()).
        QTextBoundaryFinder boundary(type, all.constData() + from, to - from);
        boundary.setPosition(offset - from);
        do {
            // Word and sentence pieces start or end here; plain break opportunities between them
            // are passed over.
            if (boundary.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
                break;
        } while (boundary.toPreviousBoundary() > 0);
        *startOffset = from + qMax(0, boundary.position());
        for (int next = boundary.toNextBoundary(); next >= 0 && next < to - from; next = boundary.toNextBoundary()) {
            // The same test forward, so that the piece ends at the first start or end of an item
            // behind the offset.
            if (boundary.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
                break;
        }
        *endOffset = from + (boundary.position() < 0 ? to - from : boundary.position());
        const bool growBack = *startOffset == from && from > 0;
        const bool growOn = *endOffset == to && to < all.size();
        if (!growBack && !growOn)
            break;
        if (growBack)
            from = from > 1 ? all.lastIndexOf(QLatin1Char('\n'), from - 2) + 1 : 0;
        if (growOn) {
            // to already stands behind a line feed, so this finds the end of the following line.
            const int next = all.indexOf(QLatin1Char('\n'), to);
            to = next < 0 ? all.size() : next + 1;
        }
    }
    return all.mid(*startOffset, *endOffset - *startOffset);
}

QString KivAccessibleView::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = qMin(offset + 1, characterCount());
    // No formatting is reported: each character counts as a run of its own, with no attributes.
    return QString();
}

void KivAccessibleView::deleteText(int startOffset, int endOffset)
{
    // Replacing with an empty text deletes, so the read-only test and the rounding apply here as
    // well.
    replaceText(startOffset, endOffset, QString());
}

void KivAccessibleView::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void KivAccessibleView::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (textEdit()->isReadOnly())
        return;
    QTextCursor cursor(document());
    // Both offsets are converted before the document changes, since the insertion moves everything
    // behind it.
    cursor.setPosition(toDocument(startOffset));
    cursor.setPosition(toDocument(endOffset, true), QTextCursor::KeepAnchor);
    // insertText puts the text in place of the selection; with an empty selection it simply
    // inserts.
    cursor.insertText(text);
}
