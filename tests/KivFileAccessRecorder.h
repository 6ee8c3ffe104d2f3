// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVFILEACCESSRECORDER_H
#define KIVFILEACCESSRECORDER_H

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

#include <private/qabstractfileengine_p.h>

#include <cstdio>
#include <cstdlib>

/**
 * Sees every file name that Qt is given (QFile, QFileInfo, QDir, QImageReader,
 * the document's resource loading, the image plugins) and records it.
 *
 * Names of another host never reach the file system while it is installed:
 * they get an engine of their own that answers what needs no file system (the
 * name's parts, whether it is relative) and records everything else (open,
 * stat, listing, ...) as an access, failing it. In AbortOnNetwork mode such an
 * access ends the process at once, which a fuzzer reports as a crash.
 */
class KivFileAccessRecorder : public QAbstractFileEngineHandler
{
public:
    enum Mode { Record, AbortOnNetwork };

    explicit KivFileAccessRecorder(Mode mode = Record)
        : m_mode(mode)
    {
    }

    QAbstractFileEngine *create(const QString &fileName) const override
    {
        if (m_mode == Record) {
            QMutexLocker locker(&m_mutex);
            m_requests << fileName;
        }
        return isNetworkName(fileName) ? new NetworkEngine(fileName, this) : nullptr;
    }

    /**
     * A Windows network path in any spelling the file system would take: two
     * slashes or backslashes in front, also once percent-decoded or taken
     * from a file URL.
     */
    static bool isNetworkName(const QString &name)
    {
        auto twoSeparators = [](const QString &s) {
            auto separator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
            return s.size() >= 2 && separator(s.at(0)) && separator(s.at(1));
        };
        if (twoSeparators(name) || twoSeparators(QUrl::fromPercentEncoding(name.toUtf8())))
            return true;
        const QUrl url(name, QUrl::TolerantMode);
        return url.isLocalFile() && (!url.host().isEmpty() || twoSeparators(url.toLocalFile()));
    }

    /** Every name Qt was given since construction or the last clear(); kept in Record mode only. */
    QStringList requests() const
    {
        QMutexLocker locker(&m_mutex);
        return m_requests;
    }

    /** The names given, without Qt's own resources (":/..."), which never leave the process. */
    QStringList fileRequests() const
    {
        QStringList files;
        for (const QString &name : requests()) {
            if (!name.startsWith(QLatin1String(":/")) && !name.startsWith(QLatin1String("qrc:")))
                files << name;
        }
        return files;
    }

    /** What would have reached another host: "operation name" per attempt. */
    QStringList networkAccesses() const
    {
        QMutexLocker locker(&m_mutex);
        return m_networkAccesses;
    }

    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_requests.clear();
        m_networkAccesses.clear();
    }

private:
    class NetworkEngine : public QAbstractFileEngine
    {
    public:
        NetworkEngine(const QString &name, const KivFileAccessRecorder *recorder)
            : m_name(name)
            , m_recorder(recorder)
        {
        }

        // What the name alone answers.
        void setFileName(const QString &file) override { m_name = file; }
        bool isRelativePath() const override { return false; }
        bool caseSensitive() const override { return false; }
        QString fileName(FileName part) const override
        {
            const int slash = qMax(m_name.lastIndexOf(QLatin1Char('/')), m_name.lastIndexOf(QLatin1Char('\\')));
            switch (part) {
            case BaseName:
                return m_name.mid(slash + 1);
            case PathName:
            case AbsolutePathName:
                return m_name.left(qMax(slash, 0));
            case CanonicalName:
            case CanonicalPathName:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
            case AbsoluteLinkTarget:
            case JunctionName:
#else
            case LinkName:
#endif
            case BundleName:
                touch("resolve");
                return QString();
            default:
                return m_name;
            }
        }

        // Everything else would ask the other host.
#if QT_VERSION >= QT_VERSION_CHECK(6, 3, 0)
        bool open(QIODevice::OpenMode, std::optional<QFile::Permissions>) override { return touch("open"); }
#else
        bool open(QIODevice::OpenMode) override { return touch("open"); }
#endif
        qint64 size() const override { return touch("size"), 0; }
        bool remove() override { return touch("remove"); }
        bool copy(const QString &) override { return touch("copy"); }
        bool rename(const QString &) override { return touch("rename"); }
        bool renameOverwrite(const QString &) override { return touch("rename"); }
        bool link(const QString &) override { return touch("link"); }
#if QT_VERSION >= QT_VERSION_CHECK(6, 3, 0)
        bool mkdir(const QString &, bool, std::optional<QFile::Permissions>) const override { return touch("mkdir"); }
#else
        bool mkdir(const QString &, bool) const override { return touch("mkdir"); }
#endif
        bool rmdir(const QString &, bool) const override { return touch("rmdir"); }
        bool setSize(qint64) override { return touch("resize"); }
        QStringList entryList(QDir::Filters, const QStringList &) const override { return touch("list"), QStringList(); }
        FileFlags fileFlags(FileFlags) const override { return touch("stat"), FileFlags(); }
        bool setPermissions(uint) override { return touch("chmod"); }
        QByteArray id() const override { return touch("stat"), QByteArray(); }
        uint ownerId(FileOwner) const override { return touch("stat"), uint(-2); }
        QString owner(FileOwner) const override { return touch("stat"), QString(); }
        bool setFileTime(const QDateTime &, FileTime) override { return touch("touch"); }
        QDateTime fileTime(FileTime) const override { return touch("stat"), QDateTime(); }
        Iterator *beginEntryList(QDir::Filters, const QStringList &) override { return touch("list"), nullptr; }

    private:
        bool touch(const char *operation) const
        {
            m_recorder->recordAccess(QLatin1String(operation) + QLatin1Char(' ') + m_name);
            return false;
        }

        QString m_name;
        const KivFileAccessRecorder *m_recorder;
    };

    void recordAccess(const QString &access) const
    {
        if (m_mode == AbortOnNetwork) {
            std::fprintf(stderr, "another host reached through the file system: %s\n", access.toUtf8().constData());
            std::abort();
        }
        QMutexLocker locker(&m_mutex);
        m_networkAccesses << access;
    }

    const Mode m_mode;
    mutable QMutex m_mutex;
    mutable QStringList m_requests;
    mutable QStringList m_networkAccesses;
};

#endif // KIVFILEACCESSRECORDER_H
