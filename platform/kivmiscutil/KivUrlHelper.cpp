// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivUrlHelper.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

// Turns the address of a clicked link into a QUrl and decides whether the desktop may open it.
// Checking and opening share one way of parsing, and the very QUrl that passed isSafe is handed
// on. Copying to the clipboard takes neither step and keeps the text as it came, blanks included.
KivUrlHelper::KivUrlHelper() = default;
KivUrlHelper::~KivUrlHelper() = default;

QUrl KivUrlHelper::parse(const char *url)
{
    return QUrl(QString::fromUtf8(url ? url : "").trimmed(), QUrl::TolerantMode);
}

bool KivUrlHelper::isSafe(const QUrl &url)
{
    if (!url.isValid())
        return false;
    // A link in a message comes from someone else: only the web and mail,
    // never local files, scripts, network shares or custom protocol handlers.
    const QString scheme = url.scheme();
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return !url.host().isEmpty();
    // A mailto address has no host: its recipients stand in the path.
    if (scheme.compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return !url.path().isEmpty();
    return false;
}

bool KivUrlHelper::IsSafeUrl(const char *url) const
{
    return isSafe(parse(url));
}

std::string KivUrlHelper::NormalizeUrl(const char *url) const
{
    const QUrl parsed = parse(url);
    if (!parsed.isValid() || parsed.isEmpty())
        return std::string();
    return parsed.toEncoded().toStdString();
}

bool KivUrlHelper::OpenUrl(const char *url)
{
    const QUrl parsed = parse(url);
    // The cast gives null without an application and also for a plain QCoreApplication, so a
    // process without a GUI gets false here.
    if (!isSafe(parsed) || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(parsed);
}

bool KivUrlHelper::OpenUrlAlternate(const char *url)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(url ? url : ""));
    return true;
}
