// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// File lists ("text/uri-list") of arbitrary entries, dropped on or pasted into
// the compose view with pictures as files on: entries that name the files of a
// prepared folder (a picture, a private key, a link to it named like a picture,
// a text named .png, a FIFO and a link to it, a folder), or any URL spelled by
// the input, the whole list repeated up to thousands of times. The content is
// painted, then copied whole and as its one picture.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include "KivFuzzEnvironment.h"
#include "KivRichTextBase.h"
#include "KivRichTextEditView.h"
#include "KivTestSupport.h"
#include "clipboard/KivPictureFiles.h"
#include "objects/KivImageThumbHandler.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include <sys/stat.h>

namespace {

class ListView : public KivRichTextEditView
{
    Q_OBJECT
public:
    using KivRichTextEditView::KivRichTextEditView;
    using KivRichTextBase::createMimeDataFromSelection;
    using KivRichTextBase::insertFromMimeData;
};

ListView *view = nullptr;
QTemporaryDir *folder = nullptr;
// The names an entry "@<digit>" stands for; all but the first are no pictures.
QStringList fixtures;

enum Mix : std::uint8_t {
    Drop = 0x01, // else a paste
    ReadOnly = 0x02,
};

void makeFixtures()
{
    folder = new QTemporaryDir(KivFuzzEnvironment::temporaryRoot() + QLatin1String("/filelist-XXXXXX"));
    const QDir dir(folder->path());
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(picture, "PNG");
    const QString key = dir.filePath(QStringLiteral("id_rsa"));
    QFile file(key);
    if (file.open(QIODevice::WriteOnly))
        file.write("-----BEGIN OPENSSH PRIVATE KEY-----\nsecret\n-----END OPENSSH PRIVATE KEY-----\n");
    file.close();
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString link = dir.filePath(QStringLiteral("cute-cat.png"));
    QFile::link(key, link);
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile notes(text);
    if (notes.open(QIODevice::WriteOnly))
        notes.write("meeting at noon\n");
    notes.close();
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString fifoLink = dir.filePath(QStringLiteral("pipe-link.png"));
    QFile::link(fifo, fifoLink);
    const QString subfolder = dir.filePath(QStringLiteral("folder.png"));
    dir.mkpath(subfolder);
    fixtures = QStringList{picture, key, link, text, fifo, fifoLink, subfolder};
}

// One entry a line: "@<digit>" a fixture (as a file URL), anything else as it is.
QList<QUrl> entriesOf(const QByteArray &payload, int repeats)
{
    QList<QUrl> entries;
    for (const QByteArray &line : payload.split('\n')) {
        if (line.size() == 2 && line.at(0) == '@' && line.at(1) >= '0' && line.at(1) <= '9')
            entries << QUrl::fromLocalFile(fixtures.value((line.at(1) - '0') % fixtures.size()));
        else if (!line.isEmpty())
            entries << QUrl(QString::fromUtf8(line), QUrl::TolerantMode);
    }
    QList<QUrl> repeated;
    for (int i = 0; i < repeats; ++i)
        repeated << entries;
    return repeated;
}

bool isFixtureNonPicture(const QString &name)
{
    for (int i = 1; i < fixtures.size(); ++i) {
        if (name == fixtures.at(i))
            return true;
    }
    return false;
}

// Nothing a copy offers names one of the prepared files that are no picture.
void checkCopy(const QMimeData *copied)
{
    if (!copied)
        return;
    const QByteArray list = copied->data(QStringLiteral("text/uri-list"));
    for (const QByteArray &line : list.split('\n')) {
        const QString file = QUrl::fromEncoded(line.trimmed()).toLocalFile();
        KIV_FUZZ_CHECK(file.isEmpty() || !isFixtureNonPicture(file), "a copy offers a file that is no picture");
        KIV_FUZZ_CHECK(file.isEmpty() || KivImageThumbHandler::isInsertablePicture(file),
                       "a copy offers a file URL of no picture");
    }
    KIV_FUZZ_CHECK(!copied->data(QStringLiteral("image/png")).contains("PRIVATE KEY"),
                   "a copy carries the private key");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    KivFuzzEnvironment::initialize((*argv)[0]);
    makeFixtures();
    view = new ListView;
    view->setPictureFileTransfer(true);
    view->resize(320, 240);
    view->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t mix = data[0];
    // Up to 2041 copies of the list: thousands of entries from a short input.
    const int repeats = 1 + int(data[1]) * 8;
    const QByteArray payload(reinterpret_cast<const char *>(data + 2), int(size - 2));
    QMimeData mime;
    mime.setUrls(entriesOf(payload, repeats));

    view->clear();
    view->setReadOnly(mix & ReadOnly);
    if (mix & Drop) {
        const QPoint pos(10, 10);
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
    } else {
        view->insertFromMimeData(&mime);
    }
    view->grab();

    const QStringList names = KivTest::imageNames(view->document());
    if (mix & ReadOnly)
        KIV_FUZZ_CHECK(names.isEmpty(), "a read-only view took a file list");
    KIV_FUZZ_CHECK(names.size() <= KivPictureFiles::MaxPicturesPerDrop, "a file list inserted more than the cap");
    for (const QString &name : names)
        KIV_FUZZ_CHECK(!isFixtureNonPicture(name), "a file that is no picture became a thumbnail");

    view->selectAll();
    const std::unique_ptr<QMimeData> whole(view->createMimeDataFromSelection());
    checkCopy(whole.get());
    for (const QString &file : fixtures) {
        const std::unique_ptr<QMimeData> one(KivRichTextEditView::createPictureMimeData(file));
        checkCopy(one.get());
        KIV_FUZZ_CHECK(one->hasUrls() == (file == fixtures.first()), "picture forms made for no picture");
    }

    view->clear();
    return 0;
}

#include "fuzz_filelist.moc"
