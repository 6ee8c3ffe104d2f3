// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "registry/KivSystemLoaderLayer.h"

#include <cwchar>

#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <QApplication>
#  include <QFile>
#  include <QLoggingCategory>
#  include <QMessageBox>
#  include <QString>
#  include <QThread>

#  include <dlfcn.h>
#  include <link.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <climits>
#  include <cstdlib>
#endif

namespace {

// Any object of this library: its address tells the loader which file we are.
const char libraryAnchor = 0;

#ifndef _WIN32
// What the registry reports: QT_LOGGING_RULES="kiv.richtextedit.registry=false"
// silences it alone.
Q_LOGGING_CATEGORY(lcRegistry, "kiv.richtextedit.registry")
#endif

#ifndef _WIN32
// The error of the calling thread's last failed load, as GetLastError keeps it
// per thread. The text is the dynamic loader's own message for that failure.
struct LoadFailure
{
    std::uint32_t code = 0;
    std::wstring text;
};
thread_local LoadFailure lastFailure;

std::string folderOf(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The folders the dynamic loader searches for a bare name, as it reports
// them for this library and for the program.
std::vector<std::string> systemSearchPath()
{
    std::vector<std::string> folders;
    std::vector<void *> handles;
    Dl_info info;
    if (dladdr(&libraryAnchor, &info) && info.dli_fname) {
        if (void *self = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD))
            handles.push_back(self);
    }
    if (void *program = ::dlopen(nullptr, RTLD_LAZY))
        handles.push_back(program);
    for (void *handle : handles) {
        Dl_serinfo size;
        if (::dlinfo(handle, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
            std::vector<char> storage(size.dls_size);
            auto *search = reinterpret_cast<Dl_serinfo *>(storage.data());
            *search = size;
            if (::dlinfo(handle, RTLD_DI_SERINFOSIZE, search) == 0 && ::dlinfo(handle, RTLD_DI_SERINFO, search) == 0) {
                for (unsigned int i = 0; i < search->dls_cnt; ++i)
                    folders.emplace_back(search->dls_serpath[i].dls_name);
            }
        }
        ::dlclose(handle);
    }
    return folders;
}

// An empty or relative entry in LD_LIBRARY_PATH or a run path (CMake pads
// build-tree run paths with empty ones) makes the system's search look in the
// current working directory. Such a search is not made when it would find the
// file there.
bool systemSearchReachesWorkingDirectory(const std::string &file)
{
    for (const std::string &folder : systemSearchPath()) {
        if (!folder.empty() && folder[0] == '/')
            continue;
        const std::string path = (folder.empty() ? std::string(".") : folder) + '/' + file;
        struct stat status;
        if (::stat(path.c_str(), &status) == 0)
            return true;
    }
    return false;
}

bool endsWithDll(const std::wstring &name)
{
    static const wchar_t suffix[] = L".dll";
    const std::size_t length = std::wcslen(suffix);
    if (name.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        wchar_t c = name[name.size() - length + i];
        if (c >= L'A' && c <= L'Z')
            c = c - L'A' + L'a';
        if (c != suffix[i])
            return false;
    }
    return true;
}
#endif

} // namespace

KivSystemLoaderLayer::KivSystemLoaderLayer() = default;
KivSystemLoaderLayer::~KivSystemLoaderLayer() = default;

KivSystemLoaderLayer &KivSystemLoaderLayer::instance()
{
    // Leaked on purpose: a component may be requested during static destruction.
    static auto *layer = new KivSystemLoaderLayer;
    return *layer;
}

bool KivSystemLoaderLayer::isPlainFileName(const std::wstring &name)
{
    if (name.empty())
        return false;
    // An embedded NUL would make the system load a shorter name than the one checked.
    if (name.find_first_of(std::wstring(L"/\\\0", 3)) != std::wstring::npos)
        return false;
    // "." names the folder itself, ".." its parent.
    if (name == L"." || name.find(L"..") != std::wstring::npos)
        return false;
#ifdef _WIN32
    // "C:x.dll" is relative to the current folder of drive C.
    if (name.find(L':') != std::wstring::npos)
        return false;
#endif
    return true;
}

KivSystemLoaderLayer::NativePath KivSystemLoaderLayer::libraryFileName(const std::wstring &name)
{
#ifdef _WIN32
    return name;
#else
    QString file = QString::fromStdWString(name);
    if (endsWithDll(name))
        file = QLatin1String("lib") + file.left(file.size() - 4) + QLatin1String(".so");
    const QByteArray encoded = QFile::encodeName(file);
    return std::string(encoded.constData(), std::size_t(encoded.size()));
#endif
}

#ifdef _WIN32

KivLoaderLayer::ModuleHandle KivSystemLoaderLayer::loadLibrary(const std::wstring &fileName)
{
    if (!isPlainFileName(fileName)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    const NativePath file = libraryFileName(fileName);
    for (const NativePath &folder : searchDirectories()) {
        const NativePath path = folder + L'\\' + file;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        return openLibraryFile(path);
    }
    return openLibraryFile(file);
}

std::uint32_t KivSystemLoaderLayer::lastError()
{
    return GetLastError();
}

wchar_t *KivSystemLoaderLayer::formatMessage(std::uint32_t code)
{
    wchar_t *buffer = nullptr;
    FormatMessageW(FormatMessageFlags, nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    return buffer;
}

void KivSystemLoaderLayer::freeMessage(wchar_t *text)
{
    if (text)
        LocalFree(text);
}

void KivSystemLoaderLayer::messageBox(const std::wstring &text, const std::wstring &caption)
{
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void KivSystemLoaderLayer::warning(const std::wstring &text)
{
    OutputDebugStringW((text + L'\n').c_str());
}

std::vector<KivSystemLoaderLayer::NativePath> KivSystemLoaderLayer::searchDirectories() const
{
    // The application's folder is part of LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    // only our own folder has to be tried by hand.
    std::vector<NativePath> folders;
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&libraryAnchor), &self))
        return folders;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, &path[0], DWORD(path.size()));
        if (length == 0)
            return folders;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::wstring::size_type separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        folders.push_back(path.substr(0, separator));
    return folders;
}

KivLoaderLayer::ModuleHandle KivSystemLoaderLayer::openLibraryFile(const NativePath &path)
{
    // A full path may bring its own dependencies from its folder; a bare name
    // is searched in the application's and the system's folders only, never
    // in the current one.
    const bool fullPath = path.find(L'\\') != NativePath::npos;
    const DWORD flags = fullPath ? (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)
                                 : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    return LoadLibraryExW(path.c_str(), nullptr, flags);
}

#else

KivLoaderLayer::ModuleHandle KivSystemLoaderLayer::loadLibrary(const std::wstring &fileName)
{
    lastFailure = LoadFailure();
    if (!isPlainFileName(fileName)) {
        lastFailure.code = ErrorFileNotFound;
        return nullptr;
    }
    const NativePath file = libraryFileName(fileName);
    ModuleHandle handle = nullptr;
    bool tried = false;
    for (const NativePath &folder : searchDirectories()) {
        const NativePath path = folder + '/' + file;
        struct stat status;
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // The first file found is the library, as on Windows: a broken one is
        // reported, not passed over for another of the same name.
        handle = openLibraryFile(path);
        tried = true;
        break;
    }
    // A bare name holds no "/", so dlopen looks only where the system keeps
    // libraries, not in the current working directory.
    if (!tried) {
        if (systemSearchReachesWorkingDirectory(file)) {
            lastFailure.code = ErrorModuleNotFound;
            lastFailure.text = QString::fromLocal8Bit(file.c_str())
                                   .append(QLatin1String(": not loaded, the system's search for it would take "
                                                         "the file in the current working directory"))
                                   .toStdWString();
            return nullptr;
        }
        handle = openLibraryFile(file);
    }
    if (!handle && lastFailure.code == 0)
        lastFailure.code = ErrorModuleNotFound;
    return handle;
}

std::uint32_t KivSystemLoaderLayer::lastError()
{
    return lastFailure.code;
}

wchar_t *KivSystemLoaderLayer::formatMessage(std::uint32_t code)
{
    // The dynamic loader has texts only for the failures it has just seen.
    if (code == 0 || code != lastFailure.code || lastFailure.text.empty())
        return nullptr;
    auto *text = new wchar_t[lastFailure.text.size() + 1];
    std::wmemcpy(text, lastFailure.text.c_str(), lastFailure.text.size() + 1);
    return text;
}

void KivSystemLoaderLayer::freeMessage(wchar_t *text)
{
    delete[] text;
}

void KivSystemLoaderLayer::messageBox(const std::wstring &text, const std::wstring &caption)
{
    const QString boxText = QString::fromStdWString(text);
    const QString boxCaption = QString::fromStdWString(caption);
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application) {
        // Without a widget application no box can be made (QWidget would
        // abort); the text still reaches whoever reads the process's output.
        qCWarning(lcRegistry, "%s: %s", qPrintable(boxCaption), qPrintable(boxText));
        return;
    }
    auto show = [&boxText, &boxCaption] {
        QMessageBox box;
        box.setWindowTitle(boxCaption);
        box.setIcon(QMessageBox::NoIcon);
        box.setTextFormat(Qt::PlainText);
        box.setText(boxText);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    };
    // Widgets live on the GUI thread only; another thread waits there for the
    // user, as MessageBoxW makes it wait.
    if (QThread::currentThread() == application->thread())
        show();
    else
        QMetaObject::invokeMethod(application, show, Qt::BlockingQueuedConnection);
}

// The registry's texts as lupdate reads them: it takes no wide literals. They
// must stay equal to KivComponentRegistry's LoadError texts.
[[maybe_unused]] const char *const registryTexts[] = {
    QT_TRANSLATE_NOOP("KivComponentRegistry",
                      "Tesmar could not load %ls.\nError: %ls\nPlease try again later or reinstall the product"),
    QT_TRANSLATE_NOOP("KivComponentRegistry",
                      "Tesmar could not load %ls (Error code: %d).\nPlease try again later or reinstall the product"),
    QT_TRANSLATE_NOOP("KivComponentRegistry", "ERROR"),
};

std::wstring KivSystemLoaderLayer::translate(const wchar_t *text)
{
    const QByteArray key = QString::fromWCharArray(text).toUtf8();
    return QCoreApplication::translate("KivComponentRegistry", key.constData()).toStdWString();
}

void KivSystemLoaderLayer::warning(const std::wstring &text)
{
    qCWarning(lcRegistry, "%s", qUtf8Printable(QString::fromStdWString(text)));
}

std::vector<KivSystemLoaderLayer::NativePath> KivSystemLoaderLayer::searchDirectories() const
{
    std::vector<NativePath> folders;
    // Only absolute paths: a relative one would be read against the current
    // working directory, which is never searched.
    // The library's path is the one the dynamic loader took it from, possibly
    // through a run path with "..": the folder is given in its canonical form.
    Dl_info info;
    if (dladdr(&libraryAnchor, &info) && info.dli_fname && info.dli_fname[0] == '/') {
        char canonical[PATH_MAX];
        folders.push_back(folderOf(::realpath(info.dli_fname, canonical) ? canonical : info.dli_fname));
#ifdef KIV_PRIVATE_FOLDER
        // The installed modules live in the widget library's private folder. Its
        // run path would lead dlopen there too, but only when dlopen sees the
        // library as its caller, which an interposer (a sanitizer) hides.
        folders.push_back(folders.back() + '/' + KIV_PRIVATE_FOLDER);
#endif
    }
    char executable[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length > 0 && executable[0] == '/') {
        const std::string folder = folderOf(std::string(executable, std::size_t(length)));
        if (folders.empty() || folders.front() != folder)
            folders.push_back(folder);
    }
    return folders;
}

KivLoaderLayer::ModuleHandle KivSystemLoaderLayer::openLibraryFile(const NativePath &path)
{
    ModuleHandle handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        lastFailure.code = ErrorModuleNotFound;
        const char *error = ::dlerror();
        lastFailure.text = error ? QString::fromLocal8Bit(error).toStdWString() : std::wstring();
    }
    return handle;
}

#endif
