// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace {

// Its address tells which file of the process is the widget library.
const char libraryAnchor = 0;

} // namespace

namespace KivTranslations {

QString directory()
{
#if defined(Q_OS_UNIX)
    Dl_info info;
    if (!dladdr(&libraryAnchor, &info) || !info.dli_fname)
        return QString();
    const QFileInfo library(QString::fromLocal8Bit(info.dli_fname));
    // The build tree has the install's layout, so that this holds in both.
    const QDir folder(library.canonicalPath() + QLatin1Char('/') + QStringLiteral(KIV_TRANSLATIONS_FROM_LIBDIR));
    return folder.exists() ? folder.canonicalPath() : QString();
#else
    return QString();
#endif
}

bool install(const QLocale &locale)
{
    QCoreApplication *application = QCoreApplication::instance();
    const QString folder = directory();
    if (!application || folder.isEmpty())
        return false;
    auto *translator = new QTranslator(application);
    if (!translator->load(locale, QStringLiteral("kivrichtextedit"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace KivTranslations
