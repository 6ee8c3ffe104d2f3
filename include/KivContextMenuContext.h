// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVCONTEXTMENUCONTEXT_H
#define KIVCONTEXTMENUCONTEXT_H

#include <QMetaType>
#include <QPoint>
#include <QSharedDataPointer>
#include <QString>

#include "kivrichtextedit_export.h"

class KivContextMenuContextData;
class KivOleControlInterface;

/**
 * What lies under a context-menu request in a view: handed to the clients of
 * KivRichTextEditView::contextMenuAboutToShow() together with the menu.
 */
class KIVRICHTEXTEDIT_EXPORT KivContextMenuContext
{
public:
    /** An empty context: no position, nothing under it. */
    KivContextMenuContext();
    /** Made by the views. */
    KivContextMenuContext(const QPoint &position, int documentPosition, const QString &linkTarget,
                          const QString &pictureFile, KivOleControlInterface *control);
    /** A copy of @p other. */
    KivContextMenuContext(const KivContextMenuContext &other);
    /** Makes this a copy of @p other. */
    KivContextMenuContext &operator=(const KivContextMenuContext &other);
    ~KivContextMenuContext();

    /** Where the menu was asked for, in viewport coordinates. */
    QPoint position() const;
    /** The document position of the character there, or -1 when none lies there. */
    int documentPosition() const;
    /** The address of the link there; empty when there is no link. */
    QString linkTarget() const;
    /**
     * The picture file there: a thumbnail's image file, or the file a hosted
     * control named as QTextFormat::ImageName in its format, when that file is
     * a picture the view could show as a thumbnail (a local regular file that
     * decodes as a raster picture within the limits); empty otherwise, also
     * for a name that leads to any other file.
     */
    QString pictureFile() const;
    /** The hosted control there, or nullptr. */
    KivOleControlInterface *control() const;

private:
    QSharedDataPointer<KivContextMenuContextData> d;
};

Q_DECLARE_METATYPE(KivContextMenuContext)

#endif // KIVCONTEXTMENUCONTEXT_H
