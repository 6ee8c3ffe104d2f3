// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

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

QVariant picture(QIODevice *device, const std::function<bool(qint64)> &fits)
{
    QImageReader reader(device);
    qint64 bytes = 0;
    if (!KivUntrustedPicturePolicy::checkedSize(reader, &bytes).isValid() || !fits(bytes))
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

QString KivDocumentResources::heldKey(const QUrl &url)
{
    // A picture is looked up under its "@2x" twin or with the pixel ratio in
    // the fragment too: all of them are held by the one name.
    return url.adjusted(QUrl::RemoveFragment).toString().remove(QLatin1String("@2x"));
}

bool KivDocumentResources::makeRoom(const QUrl &url, qint64 bytes)
{
    const qint64 replaced = bytesOf(m_kept.value(url));
    if (m_keptBytes - replaced + bytes <= m_budget)
        return true;
    // Asked only here, when the budget is reached, and once per change of the
    // document at most (what is kept meanwhile is held anyway): the answer
    // walks the whole document, which no single edit should cost.
    if (!m_heldNames || m_scanned || bytes > m_budget)
        return false;
    m_scanned = true;
    const QSet<QString> held = m_heldNames();
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        const bool needed = m_fresh.contains(it.key())
            || (!m_texts.contains(it.key()) && held.contains(heldKey(it.key())));
        if (it.key() != url && !needed) {
            m_keptBytes -= bytesOf(it.value());
            m_texts.remove(it.key());
            it = m_kept.erase(it);
        } else {
            ++it;
        }
    }
    return m_keptBytes - replaced + bytes <= m_budget;
}

bool KivDocumentResources::keep(int type, const QUrl &url, const QVariant &value)
{
    const qint64 bytes = bytesOf(value);
    if (!makeRoom(url, bytes))
        return false;
    m_keptBytes += bytes - bytesOf(m_kept.value(url));
    m_kept.insert(url, value);
    m_fresh.insert(url);
    if (type == QTextDocument::ImageResource)
        m_texts.remove(url);
    else
        m_texts.insert(url);
    return true;
}

void KivDocumentResources::clear()
{
    m_kept.clear();
    m_texts.clear();
    m_fresh.clear();
    m_scanned = false;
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

    // Room is made before the decode, which is not started when nothing
    // could make room for it.
    auto fits = [this, &url](qint64 bytes) { return makeRoom(url, bytes); };
    QVariant value;
    if (type == QTextDocument::ImageResource) {
        value = picture(device, fits);
    } else {
        // Read no further than the limit: a file may be as long as the disk.
        const QByteArray text = device->read(MaxTextResourceBytes + 1);
        if (text.size() <= MaxTextResourceBytes && fits(text.size()))
            value = text;
    }
    if (!value.isValid() || !keep(type, url, value))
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
