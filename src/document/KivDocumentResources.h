// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVDOCUMENTRESOURCES_H
#define KIVDOCUMENTRESOURCES_H

#include <QHash>
#include <QSet>
#include <QUrl>
#include <QVariant>

#include <functional>

/**
 * The resources a document has loaded for the HTML it holds (pictures, style
 * sheets), within a memory budget: what HTML from strangers names is loaded
 * under the untrusted-picture rules, and refused once the document keeps as
 * much as the budget allows.
 *
 * Qt caches what its standard loader loads until the document is cleared;
 * this store takes that place, so that it knows what it keeps. Once the
 * budget is reached it drops what nothing holds any more (see setHeldNames()),
 * so that a history that loses old messages goes on loading new ones.
 */
class KivDocumentResources
{
public:
    /** 256 MB, Qt 6's default limit for one image allocation. */
    static constexpr qint64 DefaultBudget = qint64(256) * 1024 * 1024;
    /** The largest style sheet (or other text resource) that is read. */
    static constexpr qint64 MaxTextResourceBytes = 1024 * 1024;

    qint64 budget() const { return m_budget; }
    /** Sets budget(); 0 or less puts the default back. Kept resources stay. */
    void setBudget(qint64 bytes);
    /** The memory of the resources kept now. */
    qint64 keptBytes() const { return m_keptBytes; }

    /**
     * The keys, in heldKey() form, of the pictures that must stay kept: those
     * the document still names, and those Qt still holds in its formats.
     */
    using HeldNames = std::function<QSet<QString>()>;
    /**
     * Sets what is asked, only when something does not fit the budget, for
     * the pictures to keep; everything else kept is then dropped. Text
     * resources (style sheets) are always dropped then: the HTML importer
     * reads each one once per import and keeps what it parsed.
     */
    void setHeldNames(HeldNames heldNames) { m_heldNames = std::move(heldNames); }
    /** @p url as setHeldNames()'s function names it: no fragment, no "@2x". */
    static QString heldKey(const QUrl &url);

    /** What is kept under @p url, or an invalid QVariant. */
    QVariant kept(const QUrl &url) const { return m_kept.value(url); }
    /**
     * Keeps @p value, a resource of @p type, under @p url when it fits the
     * budget, after dropping what is not held if need be; returns whether it does.
     */
    bool keep(int type, const QUrl &url, const QVariant &value);
    /** Forgets everything kept. */
    void clear();
    /**
     * Tells that the document changed. What was kept since the last change is
     * held whatever the document names: HTML being imported loads what it
     * names before any of it is in the document.
     */
    void documentChanged()
    {
        m_fresh.clear();
        m_scanned = false;
    }

    /**
     * Loads the resource of @p type named @p url: the local file @p localFile
     * when that is not empty, else the payload of a data: URL. Pictures are
     * checked and decoded by the untrusted-picture rules, text is read up to
     * MaxTextResourceBytes; either is refused, not read, when it would not fit
     * the budget. The result is kept. Invalid when refused or unreadable.
     */
    QVariant load(int type, const QUrl &url, const QString &localFile);

    /** The memory @p value takes, as far as it is a picture or bytes. */
    static qint64 bytesOf(const QVariant &value);

private:
    // Drops what is not held when @p bytes more (replacing what @p url keeps)
    // do not fit; returns whether they fit then.
    bool makeRoom(const QUrl &url, qint64 bytes);

    QHash<QUrl, QVariant> m_kept;
    QSet<QUrl> m_texts;
    QSet<QUrl> m_fresh;
    HeldNames m_heldNames;
    // Whether what is held was asked since the document last changed.
    bool m_scanned = false;
    qint64 m_keptBytes = 0;
    qint64 m_budget = DefaultBudget;
};

#endif // KIVDOCUMENTRESOURCES_H
