// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Arbitrary bytes as HTML, into a view the way received or pasted HTML goes
// (the first byte picks the view and the way), laid out and painted, then the
// tool tip of every titled fragment asked for as the user would.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

#include "KivFuzzEnvironment.h"
#include "KivRichTextBase.h"
#include "KivRichTextBrowserView.h"
#include "KivRichTextEditView.h"
#include "KivTestSupport.h"
#include "document/KivLayoutBounds.h"
#include "views/KivPlainToolTip.h"

#include <cstddef>
#include <cstdint>

namespace {

// Two views are built once and reused for every input, so a run empties its target both before
// loading and after checking. The input goes in by one of four routes. A forced paint then settles
// the layout, and the largest spacing, extent and indent found in the document are held against
// KivLayoutBounds. Last, help events are sent to the viewport at titled fragments, and the tip
// shown is compared with the plain markup of the title at that point.
class LayoutView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    using KivRichTextBase::insertFromMimeData;
};

LayoutView *view = nullptr;
KivRichTextBrowserView *browser = nullptr;

// Covers both low bits of the first byte, so the cast from the masked value always gives a named
// way. Bit 0x04 picks the browser: 0x05 is InsertHtml into the browser, while 0x06 is
// PasteInternal and stays with the compose view.
enum Way : std::uint8_t { SetHtml = 0, InsertHtml = 1, PasteInternal = 2, AppendHtml = 3 };

bool isToolTipWindow(QWidget *widget)
{
    // QTipLabel is private to Qt, so the window can only be recognised by its class name.
    return widget->inherits("QTipLabel") && widget->isVisible();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    KivFuzzEnvironment::initialize((*argv)[0]);
    view = new LayoutView;
    view->resize(320, 240);
    view->show();
    browser = new KivRichTextBrowserView;
    browser->resize(320, 240);
    browser->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    // Malformed UTF-8 becomes replacement characters here, so the paste route below hands over
    // well-formed bytes again. A single-byte input gives empty HTML.
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const Way way = Way(mode & 0x03);
    // The browser view is read-only: it takes no paste, so the compose view does.
    KivRichTextBase *target = (mode & 0x04) && way != PasteInternal ? static_cast<KivRichTextBase *>(browser) : view;

    target->clear();
    switch (way) {
    case SetHtml:
        target->setHtml(html);
        break;
    case InsertHtml:
        target->insertHtml(html);
        break;
    case PasteInternal: {
        QMimeData mime;
        mime.setData(QString::fromLatin1(KivRichTextBase::MessageEditMimeType), html.toUtf8());
        view->insertFromMimeData(&mime);
        break;
    }
    case AppendHtml:
        target->append(html);
        break;
    }
    // Rendering to a pixmap lays the document out at once, without waiting for the event loop; the
    // picture itself is not needed.
    target->grab();

    const KivTest::LayoutExtremes extremes = KivTest::layoutExtremes(target->document());
    KIV_FUZZ_CHECK(extremes.spacing <= KivLayoutBounds::MaxSpacing, "a spacing beyond the bound reached the layout");
    KIV_FUZZ_CHECK(extremes.extent <= KivLayoutBounds::MaxExtent, "an extent beyond the bound reached the layout");
    KIV_FUZZ_CHECK(extremes.indentLevels <= KivLayoutBounds::MaxIndentLevels, "an indent beyond the bound");

    // Every titled fragment's tip, a few of them at most.
    int asked = 0;
    for (QTextBlock block = target->document()->begin(); block.isValid() && asked < 4; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd() && asked < 4; ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().toolTip().isEmpty())
                continue;
            QTextCursor cursor(target->document());
            cursor.setPosition(fragment.position());
            const QRect caret = target->cursorRect(cursor);
            // Both rectangles are in viewport coordinates. A fragment scrolled out of view is
            // passed over before it counts towards the four.
            if (!target->viewport()->rect().contains(caret.center()))
                continue;
            ++asked;
            const QPoint pos = caret.center() + QPoint(1, 0);
            QHelpEvent event(QEvent::ToolTip, pos, target->viewport()->mapToGlobal(pos));
            QApplication::sendEvent(target->viewport(), &event);
            // A cursor reports the format of the character before it, except at a block's start.
            // The title is therefore read back from the position, as it may differ from the
            // fragment's own or be empty.
            const QString expected =
                target->cursorForPosition(pos).charFormat().toolTip();
            if (expected.isEmpty() || !QToolTip::isVisible())
                continue;
            KIV_FUZZ_CHECK(QToolTip::text() == KivPlainToolTip::markup(expected), "a tool tip was not plain text");
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (isToolTipWindow(widget))
                    KIV_FUZZ_CHECK(widget->width() < 2000 && widget->height() < 1000, "a tool tip window too large");
            }
            QToolTip::hideText();
        }
    }
    target->clear();
    // Events still queued by this run are handled now, so they do not spill into the next input.
    QCoreApplication::processEvents();
    return 0;
}

#include "fuzz_layout.moc"
