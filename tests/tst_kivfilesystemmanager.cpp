// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "KivPathHelper.h"

namespace {

// Checks the helper that turns a key and a file name into a full path in a private folder, making
// missing folders on the way and returning an empty path when it refuses. Each test runs in a new
// temporary folder that KIV_TEMP_DIR and HOME point to, calls the helper, and then looks at the
// returned path and at what is on disk. Environment and umask belong to the whole process, so both
// are put back: the environment by EnvironmentValue objects, the umask by hand right after the
// call.
QString tempPath(const wchar_t *key, const wchar_t *fileName)
{
    return QString::fromStdWString(KivFile::KivPathHelper::getTempFileFullPathNameW(key, fileName));
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    // A failed stat gives a value with all bits set, which matches none of the modes the tests
    // expect.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    // Drops the file type but keeps the set-id and sticky bits, so a comparison with 0700 also
    // requires those to be clear.
    return st.st_mode & 07777;
}

// Sets or clears an environment variable for the lifetime of the object.
class EnvironmentValue
{
public:
    // A null value clears the variable, while a pointer to an empty array sets it to nothing. The
    // old state is read in the initialisers, before the body changes it. The value is needed only
    // during this call.
    EnvironmentValue(const char *name, const QByteArray *value)
        : name(name)
        , wasSet(qEnvironmentVariableIsSet(name))
        , old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Puts back the state found at construction, so objects for the same variable must go in
    // reverse order of creation. Locals in a test do: they end before cleanup() resets the
    // members.
    ~EnvironmentValue()
    {
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object, as the string literals used
    // here do.
    const char *name;
    // Kept apart from the old value because qgetenv() gives an empty array both for an unset
    // variable and for one set to nothing.
    bool wasSet;
    QByteArray old;
};

} // namespace

class tst_KivFileSystemManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void overrideFolderIsCreatedPrivate();
    void cacheFolderIsTheDefault_data();
    void cacheFolderIsTheDefault();
    void unsafeNamesAreRefused_data();
    void unsafeNamesAreRefused();
    void unsafeFoldersAreRefused_data();
    void unsafeFoldersAreRefused();
    void existingPrivateFolderIsKept();
    void nonAsciiFolderSurvives();

private:
    QString root() const { return dir->path(); }

    // New for each test and data row, so none sees folders made by another.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<EnvironmentValue> tempDir;
    std::unique_ptr<EnvironmentValue> cacheHome;
    std::unique_ptr<EnvironmentValue> home;
};

void tst_KivFileSystemManager::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    const QByteArray value = QFile::encodeName(root());
    // Relies on cleanup() having emptied these pointers. reset() takes an object already built,
    // and destroying an older one afterwards would put the old value back over the new one.
    tempDir.reset(new EnvironmentValue("KIV_TEMP_DIR", &value));
    cacheHome.reset(new EnvironmentValue("XDG_CACHE_HOME", nullptr));
    // With HOME in the temporary folder as well, the default cache location also falls inside it.
    home.reset(new EnvironmentValue("HOME", &value));
}

void tst_KivFileSystemManager::cleanup()
{
    // Puts the real environment back before the folder it was pointing to is removed.
    tempDir.reset();
    cacheHome.reset();
    home.reset();
    // Folders a test handed away or locked must be removable again.
    QDirIterator it(root(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        // Only root can have handed a folder to another user, so only root has to take one back.
        // The mode is reset for everyone: the folder left at 0500 by
        // existingPrivateFolderIsKept(), for example, would not let its file be deleted.
        if (::geteuid() == 0)
            ::chown(path.constData(), ::geteuid(), ::getegid());
        ::chmod(path.constData(), 0700);
    }
    dir.reset();
}

void tst_KivFileSystemManager::overrideFolderIsCreatedPrivate()
{
    // A permissive umask must not open the folder to others.
    const mode_t oldMask = ::umask(0);
    // With a umask of 0 nothing is masked out, so the 0700 checked below has to come from the
    // helper. The old mask returns before the first check, since a failing one leaves the function
    // at once.
    const QString path = tempPath(L"ChatEdit", L"XXXXXX.jpg");
    ::umask(oldMask);

    QCOMPARE(path, root() + QStringLiteral("/ChatEdit/XXXXXX.jpg"));
    QVERIFY(QDir::isAbsolutePath(path));
    QVERIFY(QFileInfo(root() + QStringLiteral("/ChatEdit")).isDir());
    QCOMPARE(modeOf(root() + QStringLiteral("/ChatEdit")), mode_t(0700));

    // Another key has a folder of its own, made usable even under a umask that
    // takes the owner's own rights away.
    const mode_t strictMask = ::umask(0277);
    // A mask of 0277 would turn a plain mkdir with 0700 into 0500, and without write permission an
    // ordinary user could not make the next folder inside it. Each level therefore has to be
    // brought to 0700 before going deeper.
    const QByteArray nested = QFile::encodeName(root() + QStringLiteral("/one/two"));
    // Takes precedence over the value from init() until the end of this function.
    const EnvironmentValue override("KIV_TEMP_DIR", &nested);
    const QString other = tempPath(L"Avatars", L"a.png");
    ::umask(strictMask);
    QCOMPARE(other, root() + QStringLiteral("/one/two/Avatars/a.png"));
    // The folders in between are checked too, not just the last one.
    QCOMPARE(modeOf(root() + QStringLiteral("/one")), mode_t(0700));
    QCOMPARE(modeOf(root() + QStringLiteral("/one/two/Avatars")), mode_t(0700));
}

void tst_KivFileSystemManager::cacheFolderIsTheDefault_data()
{
    // A folder name below the test's root. Empty means the variable is unset, and the word
    // "relative" stands for a relative path that the test fills in.
    QTest::addColumn<QString>("cacheHome");
    QTest::addColumn<QString>("expectedRoot");

    QTest::newRow("XDG_CACHE_HOME is used when set")
        << QStringLiteral("xdg") << QStringLiteral("xdg/kivrichtextedit");
    QTest::newRow("without XDG_CACHE_HOME the home's .cache is used")
        << QString() << QStringLiteral(".cache/kivrichtextedit");
    QTest::newRow("a relative XDG_CACHE_HOME is ignored")
        << QStringLiteral("relative") << QStringLiteral(".cache/kivrichtextedit");
}

void tst_KivFileSystemManager::cacheFolderIsTheDefault()
{
    QFETCH(QString, cacheHome);
    QFETCH(QString, expectedRoot);

    // The override set by init() has to go, or the helper would use it and not look at the cache
    // location.
    const EnvironmentValue noOverride("KIV_TEMP_DIR", nullptr);
    QByteArray xdg;
    if (cacheHome == QLatin1String("relative"))
        xdg = QByteArrayLiteral("some/relative/cache");
    else if (!cacheHome.isEmpty())
        xdg = QFile::encodeName(root() + QLatin1Char('/') + cacheHome);
    // For "xdg" the variable becomes root/xdg and the path
    // root/xdg/kivrichtextedit/ChatEdit/XXXXXX.jpg. An empty name passes null, which unsets it,
    // and HOME then leads to root/.cache/kivrichtextedit.
    const EnvironmentValue xdgValue("XDG_CACHE_HOME", cacheHome.isEmpty() ? nullptr : &xdg);

    const mode_t oldMask = ::umask(0);
    const QString path = tempPath(L"ChatEdit", L"XXXXXX.jpg");
    ::umask(oldMask);

    const QString folder = root() + QLatin1Char('/') + expectedRoot + QStringLiteral("/ChatEdit");
    QCOMPARE(path, folder + QStringLiteral("/XXXXXX.jpg"));
    // Every folder the helper had to make is private.
    QCOMPARE(modeOf(folder), mode_t(0700));
    // The application's folder above the key's is checked as well, since neither existed before
    // the call.
    QCOMPARE(modeOf(root() + QLatin1Char('/') + expectedRoot), mode_t(0700));
    QVERIFY(!QFileInfo::exists(QStringLiteral("some/relative/cache")));
}

void tst_KivFileSystemManager::unsafeNamesAreRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fileName");
    // A QString always converts to a valid wide string, even when empty, so null pointers need
    // columns of their own.
    QTest::addColumn<bool>("nullKey");
    QTest::addColumn<bool>("nullFileName");

    QTest::newRow("parent folder as key") << QStringLiteral("..") << QStringLiteral("XXXXXX.jpg") << false << false;
    QTest::newRow("key climbing out") << QStringLiteral("../ChatEdit") << QStringLiteral("XXXXXX.jpg") << false << false;
    QTest::newRow("key with a slash") << QStringLiteral("Chat/Edit") << QStringLiteral("XXXXXX.jpg") << false << false;
    // On Unix a backslash is an ordinary character in a file name, yet the helper refuses it like
    // a slash.
    QTest::newRow("key with a backslash") << QStringLiteral("Chat\\Edit") << QStringLiteral("XXXXXX.jpg") << false << false;
    QTest::newRow("empty key") << QString() << QStringLiteral("XXXXXX.jpg") << false << false;
    QTest::newRow("null key") << QString() << QStringLiteral("XXXXXX.jpg") << true << false;
    QTest::newRow("parent folder as file name") << QStringLiteral("ChatEdit") << QStringLiteral("..") << false << false;
    QTest::newRow("file name climbing out") << QStringLiteral("ChatEdit") << QStringLiteral("../XXXXXX.jpg") << false << false;
    QTest::newRow("file name in a subfolder") << QStringLiteral("ChatEdit") << QStringLiteral("sub/XXXXXX.jpg") << false << false;
    QTest::newRow("absolute file name") << QStringLiteral("ChatEdit") << QStringLiteral("/etc/passwd") << false << false;
    QTest::newRow("empty file name") << QStringLiteral("ChatEdit") << QString() << false << false;
    QTest::newRow("null file name") << QStringLiteral("ChatEdit") << QString() << false << true;
}

void tst_KivFileSystemManager::unsafeNamesAreRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, fileName);
    QFETCH(bool, nullKey);
    QFETCH(bool, nullFileName);

    // Below a private folder of ours, so that ".." alone would still name a usable one.
    const QByteArray inner = QFile::encodeName(root() + QStringLiteral("/inner"));
    // This folder does not exist yet, so the empty listing at the end shows that bad names are
    // refused before even the base folder is made.
    const EnvironmentValue override("KIV_TEMP_DIR", &inner);
    // Named variables keep the characters alive for the c_str() pointers passed below.
    const std::wstring wideKey = key.toStdWString();
    const std::wstring wideFileName = fileName.toStdWString();
    const QString path = tempPath(nullKey ? nullptr : wideKey.c_str(), nullFileName ? nullptr : wideFileName.c_str());
    QVERIFY2(path.isEmpty(), qPrintable(path));
    // Nothing was made on the way.
    QVERIFY(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void tst_KivFileSystemManager::unsafeFoldersAreRefused_data()
{
    // Either an octal mode for a folder made in advance or a word naming a special case.
    QTest::addColumn<QString>("setup");
    QTest::newRow("group-writable folder") << QStringLiteral("0770");
    // Here the group has no rights at all, so only the write bit for others can be the reason for
    // refusal.
    QTest::newRow("world-writable folder") << QStringLiteral("0703");
    QTest::newRow("folder of another user") << QStringLiteral("foreign");
    QTest::newRow("a file where the folder should be") << QStringLiteral("file");
    QTest::newRow("folder that cannot be created") << QStringLiteral("uncreatable");
    QTest::newRow("relative override") << QStringLiteral("relative");
}

void tst_KivFileSystemManager::unsafeFoldersAreRefused()
{
    QFETCH(QString, setup);

    // The place where the key "ChatEdit" ends up. Most cases put something unsuitable there before
    // the helper is called.
    const QString folder = root() + QStringLiteral("/ChatEdit");
    const QByteArray encoded = QFile::encodeName(folder);
    // Declared outside the branches so that a value set in one of them still holds when the helper
    // runs.
    std::unique_ptr<EnvironmentValue> override;
    if (setup == QLatin1String("foreign")) {
        if (::geteuid() != 0)
            QSKIP("Handing a folder to another user needs root");
        QVERIFY(QDir().mkdir(folder));
        // With the mode at 0700, the owner is the only thing wrong with this folder.
        QCOMPARE(::chmod(encoded.constData(), 0700), 0);
        QCOMPARE(::chown(encoded.constData(), 65534, 65534), 0);
    } else if (setup == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == QLatin1String("uncreatable")) {
        // The base is placed below a plain file, where no folder can be made, not even by root.
        QFile file(root() + QStringLiteral("/plain"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray below = QFile::encodeName(root() + QStringLiteral("/plain/root"));
        override.reset(new EnvironmentValue("KIV_TEMP_DIR", &below));
    } else if (setup == QLatin1String("relative")) {
        const QByteArray relative = QByteArrayLiteral("relative/root");
        override.reset(new EnvironmentValue("KIV_TEMP_DIR", &relative));
    } else {
        QVERIFY(QDir().mkdir(folder));
        // The text is read as octal, so "0770" gives 0770. chmod is used because a mode given at
        // creation would be cut down by the umask.
        QCOMPARE(::chmod(encoded.constData(), mode_t(setup.toUInt(nullptr, 8))), 0);
    }

    const QString path = tempPath(L"ChatEdit", L"XXXXXX.jpg");
    // Refusal means an empty path: the helper does not fall back to another location.
    QVERIFY2(path.isEmpty(), qPrintable(path));
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
}

void tst_KivFileSystemManager::existingPrivateFolderIsKept()
{
    const QString folder = root() + QStringLiteral("/ChatEdit");
    QVERIFY(QDir().mkdir(folder));
    QFile earlier(folder + QStringLiteral("/old.jpg"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    // A stricter folder of the user's own is taken as it is, its files too.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0500), 0);

    QCOMPARE(tempPath(L"ChatEdit", L"XXXXXX.jpg"), folder + QStringLiteral("/XXXXXX.jpg"));
    // Still 0500: a folder that others cannot write to is accepted without being widened to 0700.
    QCOMPARE(modeOf(folder), mode_t(0500));
    QVERIFY(earlier.exists());
}

void tst_KivFileSystemManager::nonAsciiFolderSurvives()
{
    // The last character lies outside the 16-bit range: QString holds it as two units, while a
    // 32-bit wchar_t holds it as one, so the conversions in both directions have to handle the
    // pair.
    const QString special = root() + QStringLiteral("/Bilder \u00fc \u4e2d \U0001F600");
    QVERIFY(QDir().mkdir(special));
    const QByteArray value = QFile::encodeName(special);
    const EnvironmentValue override("KIV_TEMP_DIR", &value);

    const std::wstring wide = KivFile::KivPathHelper::getTempFileFullPathNameW(L"ChatEdit", L"XXXXXX.jpg");
    QCOMPARE(QString::fromStdWString(wide), special + QStringLiteral("/ChatEdit/XXXXXX.jpg"));
    QVERIFY(QFileInfo(special + QStringLiteral("/ChatEdit")).isDir());
}

// Paths and files need no windows, so this test runs with a core application only and works
// without a display.
QTEST_GUILESS_MAIN(tst_KivFileSystemManager)
#include "tst_kivfilesystemmanager.moc"
