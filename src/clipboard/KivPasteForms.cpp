// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT
#include "KivPasteForms.h"

#include <QMimeData>
#include <QStringList>

#include "KivRichTextBase.h"
#include "clipboard/KivPictureFiles.h"

namespace {

// Another Qt program's rich text: UTF-8 HTML, as QTextEdit reads it. Qt's test
// for drops also names "application/x-qt-richtext", which nothing inserts.
const QStringList &qtRichTextTypes()
{
    static const QStringList types{QStringLiteral("application/x-qrichtext")};
    return types;
}

} // namespace

bool KivPasteForms::hasQtRichText(const QMimeData *source)
{
    for (const QString &type : qtRichTextTypes()) {
        if (source->hasFormat(type))
            return true;
    }
    return false;
}

QString KivPasteForms::qtRichText(const QMimeData *source)
{
    for (const QString &type : qtRichTextTypes()) {
        if (source->hasFormat(type))
            return QString::fromUtf8(source->data(type));
    }
    return QString();
}

bool KivPasteForms::accepts(const QMimeData *source, bool pictureFiles)
{
    if (!source)
        return false;
    return source->hasFormat(QString::fromLatin1(KivRichTextBase::MessageEditMimeType)) || source->hasImage()
        || source->hasHtml() || hasQtRichText(source) || (source->hasText() && !source->text().isEmpty())
        || (pictureFiles && KivPictureFiles::namesLocalFile(source));
}
