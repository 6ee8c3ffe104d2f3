// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "IUrlHelper.h"
#include "ObjBase.h"
#include "registry/KivUrlHelperAccess.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// Tests the address helper that KivUrlHelperAccess hands out: when its library is loaded, which
// addresses it opens, copies or normalizes, and how its instance is shared and given back.
// initTestCase sends the listed schemes to a recorder, so an opened address ends up in a list and
// not on the desktop. The test functions use one helper held in m_helper, and init empties the
// recorder before each of them. The order counts at the start: the library must be seen as not
// loaded before the first request.
const QString miscUtilModule = QStringLiteral(KIV_MISCUTIL_MODULE);

// Every scheme OpenUrl might hand on: the desktop must never be asked for
// real, and a scheme that is not to be opened must show up here if it is.
const char *const handledSchemes[] = {"http", "https", "mailto", "file", "javascript", "smb", "data", "ftp"};

// RTLD_NOLOAD only asks: it gives a handle if the library is already in the process and never
// loads it. Such a handle still counts as a reference, so it is closed again.
bool isLoaded(const QString &path)
{
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

// Gives the address of the registered instance for comparing, not for use: the registry holds it
// weakly, and the lock taken here ends with the expression. Null means that there is no entry or
// that its object is gone.
void *instanceEntry(const std::wstring &name)
{
    Framework::ObjBase &registry = *Framework::GetObjBase();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto entry = registry.instances.find(name);
    return entry == registry.instances.end() ? nullptr : entry->second.lock().get();
}

} // namespace

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QList<QUrl> urls;

public Q_SLOTS:
    // QDesktopServices calls this by its name, "openUrl", so it has to stay a slot that takes a
    // QUrl.
    void openUrl(const QUrl &url) { urls.append(url); }
};

class tst_KivUrlHelper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void accessLoadsTheComponentLibrary();
    void liveHelperIsShared();
    void openUrl_data();
    void openUrl();
    void nullAddressIsIgnored();
    void openUrlAlternateCopiesToClipboard_data();
    void openUrlAlternateCopiesToClipboard();
    void normalizeUrl_data();
    void normalizeUrl();
    void releaseLeavesNoEntry();

private:
    UrlRecorder m_recorder;
    std::shared_ptr<KivUtils::IUrlHelper> m_helper;
};

void tst_KivUrlHelper::initTestCase()
{
    // Set before the helper exists, so that no address can get past the recorder.
    for (const char *scheme : handledSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_recorder, "openUrl");
    // Has to come before the first request, as that request is what loads the library.
    // accessLoadsTheComponentLibrary checks the other half.
    QVERIFY(!isLoaded(miscUtilModule));
    m_helper = KivUrlHelperAccess::urlHelper();
    QVERIFY(m_helper);
}

void tst_KivUrlHelper::cleanupTestCase()
{
    // Qt keeps a plain pointer to the recorder for each scheme, and the recorder goes away with
    // this test object.
    for (const char *scheme : handledSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    m_helper.reset();
}

// Runs before every data row too. Without it the address opened by one row would still be in the
// list for the next.
void tst_KivUrlHelper::init()
{
    m_recorder.urls.clear();
}

void tst_KivUrlHelper::accessLoadsTheComponentLibrary()
{
    // Loaded from the folder of the libraries, by nothing but the request.
    QVERIFY(isLoaded(miscUtilModule));
    QCOMPARE(instanceEntry(KivUtils::UrlHelperComponentName), static_cast<void *>(m_helper.get()));
}

void tst_KivUrlHelper::liveHelperIsShared()
{
    const std::shared_ptr<KivUtils::IUrlHelper> again = KivUrlHelperAccess::urlHelper();
    QCOMPARE(again.get(), m_helper.get());
}

// The expected address counts only for rows that are opened; the others leave it empty.
void tst_KivUrlHelper::openUrl_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("https address is opened")
        << QByteArray("https://example.com/path?q=1#top") << true << QUrl(QStringLiteral("https://example.com/path?q=1#top"));
    QTest::newRow("http address is opened")
        << QByteArray("http://example.com/") << true << QUrl(QStringLiteral("http://example.com/"));
    // QUrl turns the scheme into small letters, hence the expected form.
    QTest::newRow("scheme in capitals is opened")
        << QByteArray("HTTPS://example.com/") << true << QUrl(QStringLiteral("https://example.com/"));
    QTest::newRow("mailto address is opened")
        << QByteArray("mailto:someone@example.com") << true << QUrl(QStringLiteral("mailto:someone@example.com"));
    QTest::newRow("blanks around the address are dropped")
        << QByteArray("  https://example.com/a \n") << true << QUrl(QStringLiteral("https://example.com/a"));
    // The bytes C3 A4 are one letter in UTF-8. Read as Latin-1 they would become two characters
    // and the address would differ.
    QTest::newRow("UTF-8 address arrives as the same address")
        << QByteArray("https://example.com/p\xc3\xa4th/\xe2\x82\xac") << true
        << QUrl(QString::fromUtf8("https://example.com/p\xc3\xa4th/\xe2\x82\xac"));
    QTest::newRow("file address is ignored") << QByteArray("file:///etc/passwd") << false << QUrl();
    QTest::newRow("javascript address is ignored") << QByteArray("javascript:alert(1)") << false << QUrl();
    QTest::newRow("javascript in mixed case is ignored") << QByteArray("JavaScript:alert(1)") << false << QUrl();
    QTest::newRow("network share is ignored") << QByteArray("smb://server/share") << false << QUrl();
    QTest::newRow("data address is ignored") << QByteArray("data:text/html,<b>x</b>") << false << QUrl();
    QTest::newRow("ftp address is ignored") << QByteArray("ftp://example.com/file") << false << QUrl();
    // An allowed scheme is not enough: this one has no host, and the mailto below has no
    // recipient.
    QTest::newRow("https without a host is ignored") << QByteArray("https:relative/path") << false << QUrl();
    QTest::newRow("mailto without a recipient is ignored") << QByteArray("mailto:") << false << QUrl();
    QTest::newRow("address without scheme is ignored") << QByteArray("example.com") << false << QUrl();
    QTest::newRow("empty address is ignored") << QByteArray("") << false << QUrl();
}

void tst_KivUrlHelper::openUrl()
{
    QFETCH(QByteArray, url);
    QFETCH(bool, opened);
    QFETCH(QUrl, expected);

    // The question and the act have to agree for each address. The list is then compared as a
    // whole, so an address opened twice fails as well.
    QCOMPARE(m_helper->IsSafeUrl(url.constData()), opened);
    QCOMPARE(m_helper->OpenUrl(url.constData()), opened);
    if (opened)
        QCOMPARE(m_recorder.urls, QList<QUrl>{expected});
    else
        QVERIFY(m_recorder.urls.isEmpty());
}

void tst_KivUrlHelper::nullAddressIsIgnored()
{
    QVERIFY(!m_helper->IsSafeUrl(nullptr));
    QVERIFY(!m_helper->OpenUrl(nullptr));
    QVERIFY(m_recorder.urls.isEmpty());
    QCOMPARE(m_helper->NormalizeUrl(nullptr), std::string());
}

void tst_KivUrlHelper::openUrlAlternateCopiesToClipboard_data()
{
    QTest::addColumn<QByteArray>("url");

    QTest::newRow("web address") << QByteArray("https://example.com/path?q=1");
    QTest::newRow("non-ASCII address") << QByteArray("https://example.com/p\xc3\xa4th");
    // Copying hands nothing on to the desktop, so the rule for opening does not apply to it.
    QTest::newRow("an address that is never opened is still copied") << QByteArray("javascript:alert(1)");
}

void tst_KivUrlHelper::openUrlAlternateCopiesToClipboard()
{
    QFETCH(QByteArray, url);

    QClipboard *clipboard = QGuiApplication::clipboard();
    // A copy of each format is needed, as the clipboard's own data becomes invalid once its
    // content changes.
    auto *saved = new QMimeData;
    if (const QMimeData *current = clipboard->mimeData()) {
        for (const QString &format : current->formats())
            saved->setData(format, current->data(format));
    }
    // A guard, because a failed check returns from the function at once. The clipboard becomes the
    // owner of the saved data.
    const auto restore = qScopeGuard([clipboard, saved] { clipboard->setMimeData(saved); });
    // A known text, so that the comparison below shows that the call itself wrote to the
    // clipboard.
    clipboard->setText(QStringLiteral("before"));

    QVERIFY(m_helper->OpenUrlAlternate(url.constData()));
    QCOMPARE(clipboard->text(), QString::fromUtf8(url));
    QVERIFY(m_recorder.urls.isEmpty());
}

void tst_KivUrlHelper::normalizeUrl_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("normalized");

    // Blanks at the ends are dropped, while the one inside the path becomes %20.
    QTest::newRow("blanks are cut and spaces encoded")
        << QByteArray(" https://example.com/a b ") << QByteArray("https://example.com/a%20b");
    QTest::newRow("non-ASCII is percent-encoded")
        << QByteArray("https://example.com/p\xc3\xa4th") << QByteArray("https://example.com/p%C3%A4th");
    QTest::newRow("scheme in capitals is lowered") << QByteArray("HTTP://example.com/") << QByteArray("http://example.com/");
    QTest::newRow("empty gives empty") << QByteArray("") << QByteArray();
    // A blank in the host makes the address invalid, unlike one in the path. The answer is then
    // empty and not the input as it came.
    QTest::newRow("invalid gives empty") << QByteArray("http://exa mple.com/") << QByteArray();
}

void tst_KivUrlHelper::normalizeUrl()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, normalized);

    QCOMPARE(QByteArray::fromStdString(m_helper->NormalizeUrl(url.constData())), normalized);
}

void tst_KivUrlHelper::releaseLeavesNoEntry()
{
    // The helper goes back to its library's factory when the last holder
    // lets go, and the next request makes a new one.
    m_helper.reset();
    QVERIFY(!instanceEntry(KivUtils::UrlHelperComponentName));
    // Compared with the registry and not with the old address, since a new object may well get the
    // memory of the old one.
    m_helper = KivUrlHelperAccess::urlHelper();
    QVERIFY(m_helper);
    QCOMPARE(instanceEntry(KivUtils::UrlHelperComponentName), static_cast<void *>(m_helper.get()));
}

QTEST_MAIN(tst_KivUrlHelper)
#include "tst_kivurlhelper.moc"
