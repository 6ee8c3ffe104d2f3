// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "registry/KivLoaderLayer.h"
#include "registry/KivSystemLoaderLayer.h"
#include "ObjBase.h"
#include "registry/KivComponentRegistry.h"
#include "registry/KivUrlHelperAccess.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// The folder comes from the build. brokenLibraryBesideUsIsReported() writes a file into it, so it
// must be writable.
const QString libraryFolder = QStringLiteral(KIV_REGISTRY_LIBDIR);
const QString withTextTail = QStringLiteral("\nPlease try again later or reinstall the product");

// A copy of what a box showed, kept because the box is gone by the time a test looks. The defaults
// of the fields that verifyLoadErrorBox() checks are the opposite of what it expects, so a modal
// widget that is no QMessageBox fails there instead of passing unnoticed.
struct SeenBox
{
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::Information;
    int buttonCount = 0;
    bool okButton = false;
    bool hasParent = true;
    bool applicationModal = false;
};

// The system's loader as if the libraries were installed in a folder of the
// test's choice: that folder stands in for every place it searches.
class RedirectedLoader : public KivSystemLoaderLayer
{
public:
    // Encodes the folder as the file system's bytes, since the loader's paths are byte strings
    // here.
    explicit RedirectedLoader(const QString &folder)
        : m_folder(QFile::encodeName(folder).toStdString())
    {
    }

protected:
    std::vector<NativePath> searchDirectories() const override { return {m_folder}; }
    // A bare "libkivmiscutil.so" becomes that name inside the chosen folder; a path that already
    // has a slash is opened unchanged.
    ModuleHandle openLibraryFile(const NativePath &path) override
    {
        // The system's search of a bare name would find our own folder too.
        if (path.find('/') == NativePath::npos)
            return KivSystemLoaderLayer::openLibraryFile(m_folder + '/' + path);
        return KivSystemLoaderLayer::openLibraryFile(path);
    }

private:
    std::string m_folder;
};

// Makes a loader the current one for a block and puts the previous one back on leaving it, also
// when a failed QVERIFY returns early. The loader is not owned and must outlive the scope, so
// declare it first.
class LoaderScope
{
public:
    explicit LoaderScope(KivLoaderLayer *layer)
        : m_previous(KivLoaderLayer::setCurrent(layer))
    {
    }
    ~LoaderScope() { KivLoaderLayer::setCurrent(m_previous); }

private:
    KivLoaderLayer *m_previous;
};

} // namespace

// Reads and closes every modal box that comes up while it lives, as a user
// who presses OK.
class BoxCloser : public QObject
{
    Q_OBJECT
public:
    explicit BoxCloser(QObject *parent = nullptr)
        : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxCloser::closeBox);
        // A modal box runs its own event loop inside the call under test, and that loop still
        // delivers timeouts. This is how the box gets closed while the test function is blocked in
        // GetComponent().
        m_timer.start(10);
    }

    // One entry for each modal widget met, in the order they came up.
    QVector<SeenBox> seen;

private Q_SLOTS:
    // Runs on each tick and mostly finds nothing to do. The contents are read and stored before
    // the button is pressed, because the press ends the box.
    void closeBox()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        auto *box = qobject_cast<QMessageBox *>(modal);
        SeenBox boxSeen;
        if (box) {
            boxSeen.title = box->windowTitle();
            boxSeen.text = box->text();
            boxSeen.format = box->textFormat();
            boxSeen.icon = box->icon();
            boxSeen.buttonCount = box->buttons().size();
            boxSeen.okButton = box->button(QMessageBox::Ok) != nullptr;
            boxSeen.hasParent = box->parentWidget() != nullptr;
            boxSeen.applicationModal = box->windowModality() == Qt::ApplicationModal;
        }
        seen.append(boxSeen);
        // A modal widget without an OK button is closed as well; left open, it would block the
        // test for good.
        if (box && box->button(QMessageBox::Ok))
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        else
            modal->close();
    }

private:
    QTimer m_timer;
};

// The tests ask a registry or KivUrlHelperAccess for a component that cannot be had, while a
// BoxCloser answers the resulting boxes. The request returns only after its box is closed, so the
// list of seen boxes can be checked straight afterwards.
class tst_KivLoadError : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void missingLibraryShowsOneBoxPerRequest();
    void urlHelperWithoutItsLibrary();
    void urlHelperWhoseCreateThrows();
    void warningsAreInTheRegistryCategory();
    void rejectedNameShowsDecimalCode();
    void longLibraryNameIsCut();
    void brokenLibraryBesideUsIsReported();
    void boxFromAnotherThreadShowsOnGuiThread();

private:
    static void verifyLoadErrorBox(const SeenBox &box);
};

// topLevelWidgets() lists hidden widgets too, so after each test the boxes must have been
// destroyed, not merely closed.
void tst_KivLoadError::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// A failing QCOMPARE returns from this helper only: the test is marked as failed, but the caller
// carries on with its next line.
void tst_KivLoadError::verifyLoadErrorBox(const SeenBox &box)
{
    QCOMPARE(box.title, QStringLiteral("ERROR"));
    QCOMPARE(box.format, Qt::PlainText);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttonCount, 1);
    QVERIFY(box.okButton);
    QVERIFY(!box.hasParent);
}

void tst_KivLoadError::missingLibraryShowsOneBoxPerRequest()
{
    // A registry of the test's own keeps the process-wide one untouched. The int passed to
    // GetComponent() has no bearing, as no component is ever created.
    Framework::ObjBase registry;
    KivComponentRegistry components(registry);
    BoxCloser closer;
    const std::wstring name = L"kivregistrymissing.dll@Test.Missing";

    QVERIFY(!components.GetComponent<int>(name));
    QCOMPARE(closer.seen.size(), 1);
    verifyLoadErrorBox(closer.seen.at(0));
    const QString text = closer.seen.at(0).text;
    QVERIFY2(text.startsWith(QStringLiteral("Tesmar could not load kivregistrymissing.dll.\nError: ")),
             qPrintable(text));
    // The box names the library as it was asked for, while the loader's error names the file
    // tried: "kivregistrymissing.dll" turns into "libkivregistrymissing.so".
    QVERIFY2(text.contains(QLatin1String("libkivregistrymissing.so")), qPrintable(text));
    QVERIFY(text.endsWith(withTextTail));

    // The failure is not remembered, so the same request tries again and shows a second box with
    // the same text.
    QVERIFY(!components.GetComponent<int>(name));
    QCOMPARE(closer.seen.size(), 2);
    QCOMPARE(closer.seen.at(1).text, text);
    QVERIFY(registry.instances.empty());
}

void tst_KivLoadError::urlHelperWithoutItsLibrary()
{
    // Locals are destroyed in reverse order, so the previous loader is back before this one goes,
    // and the folder is removed last.
    QTemporaryDir emptyFolder;
    QVERIFY(emptyFolder.isValid());
    RedirectedLoader loader(emptyFolder.path());
    LoaderScope scope(&loader);
    BoxCloser closer;

    QVERIFY(!KivUrlHelperAccess::urlHelper());
    QCOMPARE(closer.seen.size(), 1);
    verifyLoadErrorBox(closer.seen.at(0));
    QVERIFY2(closer.seen.at(0).text.startsWith(QStringLiteral("Tesmar could not load kivmiscutil.dll.\nError: ")),
             qPrintable(closer.seen.at(0).text));
    QVERIFY(closer.seen.at(0).text.contains(QLatin1String("libkivmiscutil.so")));

    // Nothing is cached for a failure: asked again, it tries and tells again.
    QVERIFY(!KivUrlHelperAccess::urlHelper());
    QCOMPARE(closer.seen.size(), 2);
    QCOMPARE(closer.seen.at(1).text, closer.seen.at(0).text);
}

void tst_KivLoadError::urlHelperWhoseCreateThrows()
{
    // A helper that fails by throwing: no component, a warning, and no box,
    // so that a view asking at every click never shows one.
    Framework::ObjBase &registry = *Framework::GetObjBase();
    auto throwing = std::make_shared<Framework::ComponentFactory>();
    throwing->create = []() -> void * { throw std::runtime_error("no browser"); };
    throwing->destroy = [](void *) {};
    QVERIFY(registry.RegisterFactory(KivUtils::UrlHelperComponentName, throwing));
    // Without this, the throwing factory would stay registered for the tests that follow. The map
    // is changed directly, hence the registry's lock.
    const auto unregister = qScopeGuard([&registry] {
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.factories.erase(KivUtils::UrlHelperComponentName);
    });
    BoxCloser closer;

    const QByteArray warning = QStringLiteral("Component %1: create threw (no browser); no component")
                                   .arg(QString::fromWCharArray(KivUtils::UrlHelperComponentName))
                                   .toUtf8();
    for (int request = 0; request < 2; ++request) {
        // One call covers one message, so it is repeated for each request. Qt Test also fails the
        // test if the message does not come, which proves that the second request calls create
        // again.
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
        QVERIFY(!KivUrlHelperAccess::urlHelper());
    }
    QVERIFY(closer.seen.isEmpty());
    QVERIFY(registry.instances.count(KivUtils::UrlHelperComponentName) == 0);
}

namespace {
// A Qt message handler is a plain function and cannot carry state, so the messages are collected
// at file level and cleared before use.
QList<QPair<QByteArray, QString>> caughtMessages;
void catchMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    caughtMessages.append({QByteArray(context.category), text});
}
} // namespace

void tst_KivLoadError::warningsAreInTheRegistryCategory()
{
    // The registry's warnings can be silenced without silencing everyone's.
    KivSystemLoaderLayer layer;
    caughtMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchMessage);
    layer.warning(L"first");
    QLoggingCategory::setFilterRules(QStringLiteral("kiv.richtextedit.registry=false"));
    layer.warning(L"second");
    qWarning("another warning");
    QLoggingCategory::setFilterRules(QString());
    // Rules and handler are restored before the first check, because a failing QCOMPARE returns at
    // once and would leave them in place for later tests.
    qInstallMessageHandler(previous);

    // Three messages were written. "second" is dropped by the filter, while the plain qWarning(),
    // in the default category, still gets through.
    QCOMPARE(caughtMessages.size(), 2);
    QCOMPARE(caughtMessages.at(0).first, QByteArray("kiv.richtextedit.registry"));
    QCOMPARE(caughtMessages.at(0).second, QStringLiteral("first"));
    QCOMPARE(caughtMessages.at(1).second, QStringLiteral("another warning"));
}

void tst_KivLoadError::rejectedNameShowsDecimalCode()
{
    Framework::ObjBase registry;
    BoxCloser closer;

    QVERIFY(!KivComponentRegistry(registry).GetComponent<int>(L"../kivregistryempty.dll@Test.Nothing"));
    QCOMPARE(closer.seen.size(), 1);
    verifyLoadErrorBox(closer.seen.at(0));
    // The code stands in brackets after the name, and there is no "Error: " line from the loader.
    // The whole text is compared, so such a line would fail the test.
    QCOMPARE(closer.seen.at(0).text,
             QStringLiteral("Tesmar could not load ../kivregistryempty.dll (Error code: 2).") + withTextTail);
}

void tst_KivLoadError::longLibraryNameIsCut()
{
    Framework::ObjBase registry;
    BoxCloser closer;
    const QString library = QStringLiteral("kivregistry") + QString(300, QLatin1Char('x')) + QStringLiteral(".dll");

    QVERIFY(!KivComponentRegistry(registry).GetComponent<int>((library + QStringLiteral("@Test.Long")).toStdWString()));
    QCOMPARE(closer.seen.size(), 1);
    verifyLoadErrorBox(closer.seen.at(0));
    // The library name has 11 + 300 + 4 = 315 characters and the words before it 22, which makes
    // 337. Cut to 255, the text ends within the run of x: the ".dll", the error and the closing
    // advice are all lost.
    QCOMPARE(closer.seen.at(0).text, (QStringLiteral("Tesmar could not load ") + library).left(255));
}

void tst_KivLoadError::brokenLibraryBesideUsIsReported()
{
    // A file of the right name beside the library that is no library: it is
    // the one reported, not passed over for the system's search.
    const QString path = libraryFolder + QStringLiteral("/libkivregistrybroken.so");
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a shared object\n");
    // Closing writes the buffered bytes out, so the loader finds the file with its contents.
    broken.close();
    const auto removeBroken = qScopeGuard([&path] { QFile::remove(path); });

    Framework::ObjBase registry;
    BoxCloser closer;
    QVERIFY(!KivComponentRegistry(registry).GetComponent<int>(L"kivregistrybroken.dll@Test.Broken"));
    QCOMPARE(closer.seen.size(), 1);
    verifyLoadErrorBox(closer.seen.at(0));
    const QString text = closer.seen.at(0).text;
    // The error begins with the full path, which shows that the file in this folder was the one
    // tried. A search by bare name would not report this path.
    QVERIFY2(text.startsWith(QStringLiteral("Tesmar could not load kivregistrybroken.dll.\nError: ") + path),
             qPrintable(text));
}

void tst_KivLoadError::boxFromAnotherThreadShowsOnGuiThread()
{
    Framework::ObjBase registry;
    BoxCloser closer;
    // Atomic because the worker sets it while the GUI thread polls it. gotComponent can be a plain
    // bool, as it is read after join(); it starts as true so that a worker that never assigned it
    // would fail the check.
    std::atomic<bool> done{false};
    bool gotComponent = true;
    std::thread worker([&] {
        gotComponent = bool(KivComponentRegistry(registry).GetComponent<int>(L"kivregistrymissing.dll@Test.Missing"));
        done = true;
    });
    // The worker waits for the box, which the GUI thread shows and the closer
    // closes while this loop lets events through.
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    worker.join();
    QVERIFY(!gotComponent);
    QCOMPARE(closer.seen.size(), 1);
    verifyLoadErrorBox(closer.seen.at(0));
    QVERIFY(closer.seen.at(0).text.startsWith(QStringLiteral("Tesmar could not load kivregistrymissing.dll.\nError: ")));
}

// Creates the application object that the message boxes and the closer's timer need.
QTEST_MAIN(tst_KivLoadError)
#include "tst_kivloaderror.moc"
