#ifndef KIVDOCUMENTRESOURCES_H
#define KIVDOCUMENTRESOURCES_H

#include <QHash>
#include <QUrl>
#include <QVariant>

/**
 * The resources a document has loaded for the HTML it holds (pictures, style
 * sheets), within a memory budget: what HTML from strangers names is loaded
 * under the untrusted-picture rules, and refused once the document keeps as
 * much as the budget allows.
 *
 * Qt caches what its standard loader loads until the document is cleared;
 * this store takes that place, so that it knows what it keeps.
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

    /** What is kept under @p url, or an invalid QVariant. */
    QVariant kept(const QUrl &url) const { return m_kept.value(url); }
    /** Keeps @p value under @p url when it fits the budget; returns whether it does. */
    bool keep(const QUrl &url, const QVariant &value);
    /** Forgets everything kept. */
    void clear();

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
    QHash<QUrl, QVariant> m_kept;
    qint64 m_keptBytes = 0;
    qint64 m_budget = DefaultBudget;
};

#endif // KIVDOCUMENTRESOURCES_H
