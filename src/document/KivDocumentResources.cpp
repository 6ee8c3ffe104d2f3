#include "KivDocumentResources.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextDocument>
#include <QThread>

#include "trust/KivUntrustedPicturePolicy.h"

namespace {

// The payload of a data: URL, decoded as QTextDocument decodes it.
bool dataUrlPayload(const QUrl &url, QByteArray *payload)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0 || !url.host().isEmpty())
        return false;
    // Combined from a flags value: Qt's operator| for the two enums makes an
    // invalid value of the first one.
    const QUrl::FormattingOptions encoded = QUrl::FormattingOptions(QUrl::FullyEncoded) | QUrl::RemoveScheme;
    QByteArray data = QByteArray::fromPercentEncoding(url.url(encoded).toLatin1());
    const int comma = data.indexOf(',');
    if (comma < 0)
        return false;
    *payload = data.mid(comma + 1);
    if (data.left(comma).trimmed().toLower().endsWith(";base64"))
        *payload = QByteArray::fromBase64(*payload);
    return true;
}

QVariant picture(QIODevice *device, qint64 room)
{
    QImageReader reader(device);
    qint64 bytes = 0;
    if (!KivUntrustedPicturePolicy::checkedSize(reader, &bytes).isValid() || bytes > room)
        return QVariant();
    QImage image = KivUntrustedPicturePolicy::read(reader);
    if (image.isNull())
        return QVariant();
    // As Qt's own loader: pixmaps for the GUI thread, which draws them.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        return QPixmap::fromImage(std::move(image));
    return image;
}

} // namespace

void KivDocumentResources::setBudget(qint64 bytes)
{
    m_budget = bytes > 0 ? bytes : DefaultBudget;
}

bool KivDocumentResources::keep(const QUrl &url, const QVariant &value)
{
    const qint64 bytes = bytesOf(value);
    const qint64 replaced = bytesOf(m_kept.value(url));
    if (m_keptBytes - replaced + bytes > m_budget)
        return false;
    m_kept.insert(url, value);
    m_keptBytes += bytes - replaced;
    return true;
}

void KivDocumentResources::clear()
{
    m_kept.clear();
    m_keptBytes = 0;
}

QVariant KivDocumentResources::load(int type, const QUrl &url, const QString &localFile)
{
    QFile file;
    QByteArray payload;
    QBuffer buffer(&payload);
    QIODevice *device = nullptr;
    if (!localFile.isEmpty()) {
        if (!KivUntrustedPicturePolicy::openLocalFile(localFile, &file))
            return QVariant();
        device = &file;
    } else if (dataUrlPayload(url, &payload) && buffer.open(QIODevice::ReadOnly)) {
        device = &buffer;
    } else {
        return QVariant();
    }

    const qint64 room = m_budget - m_keptBytes;
    QVariant value;
    if (type == QTextDocument::ImageResource) {
        value = picture(device, room);
    } else {
        // Read no further than the limit: a file may be as long as the disk.
        const QByteArray text = device->read(MaxTextResourceBytes + 1);
        if (text.size() <= MaxTextResourceBytes && text.size() <= room)
            value = text;
    }
    if (!value.isValid() || !keep(url, value))
        return QVariant();
    return value;
}

qint64 KivDocumentResources::bytesOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QPixmap: {
        const QPixmap pixmap = value.value<QPixmap>();
        return qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
    }
    case QMetaType::QImage:
        return value.value<QImage>().sizeInBytes();
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    case QMetaType::QString:
        return qint64(value.toString().size()) * 2;
    default:
        return 0;
    }
}
