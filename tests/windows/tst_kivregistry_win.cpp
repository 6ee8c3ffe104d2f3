// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// The Windows branch of the loader layer and of the component registry, run
// for real: LoadLibraryExW's search flags, GetLastError, FormatMessageW,
// LocalFree, the bounded formatting and MessageBoxW. No Qt on this side, so
// the checks are plain C++: each case prints PASS, FAIL or SKIP, and the exit
// code is the number of failed cases. An argument runs only the cases whose
// names contain it; --list prints the names and runs nothing.

#include "KivRegistryTestComponent.h"
#include "ObjBase.h"
#include "registry/KivComponentRegistry.h"
#include "registry/KivLoaderLayer.h"
#include "registry/KivSystemLoaderLayer.h"
#include "registry/KivUrlHelperAccess.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#ifndef DBG_PRINTEXCEPTION_WIDE_C
// The code under which OutputDebugStringW raises its wide text, which recordDebugOutput tests for.
// Defined here only when windows.h does not bring it.
#  define DBG_PRINTEXCEPTION_WIDE_C 0x4001000AL
#endif

namespace {

// ---- checks ---------------------------------------------------------------

bool caseFailed = false;
// Why the running case could not do its work; empty means it was not skipped. The case sets it and
// returns by itself, and main clears it before the next one.
std::string caseSkipped;

// UTF-8 for printf. Both conversions pass the length explicitly, so an embedded NUL is converted
// like any other character and no terminator is counted in size.
std::string narrow(const std::wstring &text)
{
    // WideCharToMultiByte fails for a length of 0, so an empty text is answered here.
    if (text.empty())
        return std::string();
    // With no output buffer the call returns the number of bytes needed, which sizes the string
    // for the second call.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

// Makes differences visible that a terminal would hide: line breaks and NULs appear as escapes,
// and the count tells a cut text from a whole one. L"a\n" becomes "a\n" (2 characters), with the
// break written as a backslash and an n.
std::string show(const std::wstring &text)
{
    std::string shown = "\"";
    for (wchar_t c : text) {
        if (c == L'\n')
            shown += "\\n";
        else if (c == L'\r')
            shown += "\\r";
        else if (c == L'\0')
            shown += "\\0";
        else
            shown += narrow(std::wstring(1, c));
    }
    return shown + "\" (" + std::to_string(text.size()) + " characters)";
}

// Limited to arithmetic types so that strings and vectors go to their own overloads. KIV_COMPARE
// needs a matching show() for whatever it compares.
template<class T>
std::enable_if_t<std::is_arithmetic_v<T>, std::string> show(T value)
{
    return std::to_string(value);
}

template<class T>
std::string show(const std::vector<T> &values)
{
    std::string shown = "{";
    for (const T &value : values)
        shown += (shown.size() > 1 ? ", " : "") + show(value);
    return shown + "}";
}

// Only records the failure. Leaving the case is up to the macros below, since a function cannot
// return for its caller.
void fail(const char *file, int line, const std::string &what)
{
    std::printf("  %s:%d: %s\n", file, line, what.c_str());
    caseFailed = true;
}

// Ends the case at the first failure by returning from the function it stands in, so it fits only
// functions that return void. Local objects are still destroyed, which restores the layer, the
// current folder and the closer thread.
#define KIV_CHECK(condition)                                                                                           \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fail(__FILE__, __LINE__, "check failed: " #condition);                                                     \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

// Each argument is evaluated once, into a reference, so a call with side effects can be compared
// and still be printed on failure. A braced list with a comma in it needs parentheses around it,
// or the preprocessor takes it for further arguments.
#define KIV_COMPARE(actual, expected)                                                                                  \
    do {                                                                                                               \
        const auto &kivActual = (actual);                                                                              \
        const auto &kivExpected = (expected);                                                                          \
        if (!(kivActual == kivExpected)) {                                                                             \
            fail(__FILE__, __LINE__,                                                                                   \
                 std::string("compared values differ: " #actual "\n    actual:   ") + show(kivActual)                  \
                     + "\n    expected: " + show(kivExpected));                                                        \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

// ---- the machine ------------------------------------------------------------

const std::wstring withTextTail = L"\nPlease try again later or reinstall the product";

// The full path of a loaded module, or of the program for a null handle. Empty when the system
// gives no path.
std::wstring modulePath(HMODULE module)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, &path[0], DWORD(path.size()));
        if (length == 0)
            return std::wstring();
        // A path that did not fit makes GetModuleFileNameW return the whole buffer size, so only a
        // smaller length means a complete path. Otherwise the buffer doubles, from 260 to 520 and
        // so on, and the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Everything before the last separator, without it: C:\a\b.dll gives C:\a. A text without a
// separator gives an empty folder.
std::wstring folderOf(const std::wstring &path)
{
    const std::wstring::size_type separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::wstring programFolder()
{
    return folderOf(modulePath(nullptr));
}

// The folder of the DLL that holds the loader layer, as the widget library would.
std::wstring registryFolder()
{
    // modulePath takes a null handle for the program, so if no DLL of this name were loaded the
    // result would equal programFolder(). componentInOwnFolderIsFound checks that the two differ.
    return folderOf(modulePath(GetModuleHandleW(L"kivregistrywin.dll")));
}

// GetModuleHandleW neither loads the DLL nor adds a reference to it, so asking does not change
// what the cases observe.
bool isLoaded(const std::wstring &dll)
{
    return GetModuleHandleW(dll.c_str()) != nullptr;
}

bool fileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The system's own text for code, asked for here rather than through the layer.
std::wstring systemText(DWORD code)
{
    // Stays null when the system has no text for the code, which is how that case is told apart
    // below.
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the function writes the address of its own block through the buffer
    // argument, hence the cast of a pointer to a pointer. IGNORE_INSERTS is needed because no
    // arguments are passed for placeholders such as %1.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (!buffer)
        return std::wstring();
    std::wstring text(buffer);
    // The text has been copied, so the block can go back to the system that allocated it.
    LocalFree(buffer);
    return text;
}

std::wstring loadErrorWithText(const std::wstring &library, DWORD code)
{
    // The system's text is used as it comes, including any line break at its end, because the box
    // is expected to hold it unchanged.
    return L"Tesmar could not load " + library + L".\nError: " + systemText(code) + withTextTail;
}

// Takes the code as a signed int, so one with its top bit set appears as a negative decimal
// number.
std::wstring loadErrorWithCode(const std::wstring &library, int code)
{
    return L"Tesmar could not load " + library + L" (Error code: " + std::to_wstring(code) + L")." + withTextTail;
}

// The whole text of the box for a failed load, before any cut.
std::wstring loadError(const std::wstring &library, DWORD code)
{
    // The same choice the box is expected to make: the system's text if there is one, otherwise
    // the number. Used where the code is not known beforehand or where a system may lack a text
    // for it.
    return systemText(code).empty() ? loadErrorWithCode(library, int(code)) : loadErrorWithText(library, code);
}

// The registry that the component DLL registers its factories with while loading. All cases share
// it, so what one case registers is still there for the next.
Framework::ObjBase &globalRegistry()
{
    return *Framework::GetObjBase();
}

bool hasFactory(const std::wstring &name)
{
    // The maps are read under the registry's own mutex. It is held only for the lookup, so no case
    // calls into the registry while holding it.
    std::lock_guard<std::mutex> guard(globalRegistry().lock);
    return globalRegistry().factories.count(name) != 0;
}

// Tells whether the map has an entry for the name, not whether an instance is alive. The cases use
// it to see that the entry goes away with the last owner.
bool hasInstanceEntry(const std::wstring &name)
{
    std::lock_guard<std::mutex> guard(globalRegistry().lock);
    return globalRegistry().instances.count(name) != 0;
}

// Calls one of the counters the component DLL exports. Gives -1 if the DLL is not loaded or has no
// such export, a value no real count has; looking up the handle does not load the DLL.
int componentCounter(const char *function)
{
    HMODULE component = GetModuleHandleW(KIV_TEST_COMPONENT_DLL);
    if (!component)
        return -1;
    auto counter = reinterpret_cast<int (*)()>(reinterpret_cast<void *>(GetProcAddress(component, function)));
    return counter ? counter() : -1;
}

// The system's layer with what passes through it recorded. Boxes are only
// recorded unless showBoxes is set.
class RecordingLayer : public KivSystemLoaderLayer
{
public:
    // The name as the registry asked for it. A refused name is found in loads but not in opened,
    // which is how a case tells a refusal from a failed search.
    ModuleHandle loadLibrary(const std::wstring &fileName) override
    {
        // Recorded before the real call, because a growing vector may allocate and change the
        // thread's last error after a failed load.
        loads.push_back(fileName);
        return KivSystemLoaderLayer::loadLibrary(fileName);
    }

    std::uint32_t lastError() override
    {
        // Read first, for the same reason: push_back could replace the error code before it was
        // fetched.
        const std::uint32_t code = KivSystemLoaderLayer::lastError();
        codes.push_back(code);
        return code;
    }

    void messageBox(const std::wstring &text, const std::wstring &caption) override
    {
        boxes.push_back(text);
        captions.push_back(caption);
        if (showBoxes)
            KivSystemLoaderLayer::messageBox(text, caption);
    }

    // Kept here and not passed on to the system's layer; warningGoesToTheDebugger tests that
    // layer's own warning directly.
    void warning(const std::wstring &text) override { warnings.push_back(text); }

    bool showBoxes = false;
    std::vector<std::wstring> loads;
    std::vector<std::wstring> opened;
    std::vector<std::uint32_t> codes;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> captions;
    std::vector<std::wstring> warnings;

protected:
    ModuleHandle openLibraryFile(const NativePath &path) override
    {
        // Reached only for a path that is really handed to the system. It is a full path when the
        // DLL lies in the registry's folder and the bare name when the system is to search.
        opened.push_back(path);
        return KivSystemLoaderLayer::openLibraryFile(path);
    }
};

// Makes a layer the current one for a block and puts the former one back at its end, also when a
// check returns early. The layer must outlive the scope, so it is declared before it and destroyed
// after it.
class LayerScope
{
public:
    explicit LayerScope(KivLoaderLayer *layer)
        : m_previous(KivLoaderLayer::setCurrent(layer))
    {
    }
    ~LayerScope() { KivLoaderLayer::setCurrent(m_previous); }
    LayerScope(const LayerScope &) = delete;
    LayerScope &operator=(const LayerScope &) = delete;

private:
    KivLoaderLayer *m_previous;
};

// A folder of its own as the current one, with the planted DLL in it.
class PlantedFolder
{
public:
    // The constructor cannot report a failure to the case, so it leaves the outcome in copied and
    // entered, which the case checks first.
    PlantedFolder()
    {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        // GetTempPathW ends its path with a backslash. The process identifier keeps two runs at
        // the same time out of each other's folder.
        folder = std::wstring(temp) + L"kivregistry-planted-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        planted = folder + L"\\kivregistryplanted.dll";
        // The DLL is taken from a folder named planted beside the program's folder. FALSE lets the
        // copy replace a file left by an earlier run.
        copied = CopyFileW((folderOf(programFolder()) + L"\\planted\\kivregistryplanted.dll").c_str(), planted.c_str(),
                           FALSE)
                 != 0;
        wchar_t current[MAX_PATH + 1];
        GetCurrentDirectoryW(MAX_PATH + 1, current);
        previous = current;
        entered = SetCurrentDirectoryW(folder.c_str()) != 0;
    }
    ~PlantedFolder()
    {
        // The order matters: Windows does not remove a folder that is a process's current one, nor
        // one that still holds a file.
        SetCurrentDirectoryW(previous.c_str());
        DeleteFileW(planted.c_str());
        RemoveDirectoryW(folder.c_str());
    }
    PlantedFolder(const PlantedFolder &) = delete;
    PlantedFolder &operator=(const PlantedFolder &) = delete;

    std::wstring folder;
    std::wstring planted;
    std::wstring previous;
    bool copied = false;
    bool entered = false;
};

// Tries a tiny popup that is not made visible. Without a window no box can appear, and the case
// that waits for boxes has nothing to test.
bool canMakeWindows()
{
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!probe)
        return false;
    DestroyWindow(probe);
    return true;
}

// What BoxCloser read from one box. The defaults are the opposite of what the case expects, so a
// property that was not read fails the check instead of passing by chance.
struct SeenBox
{
    std::wstring title;
    std::wstring text;
    int textLength = -1;
    int visibleButtons = 0;
    bool okButton = false;
    bool owned = true;
    bool iconShown = true;
    bool recognised = false;
};

// A user in another thread: finds each load error box this process shows
// (a dialog titled "ERROR"), reads it and closes it, alternately through
// WM_CLOSE and by pressing OK.
class BoxCloser
{
public:
    // The thread starts looking at once, so the object must exist before the first box is shown:
    // MessageBoxW blocks the calling thread until someone closes the box.
    BoxCloser()
        : m_thread([this] { run(); })
    {
    }
    ~BoxCloser() { finish(); }
    BoxCloser(const BoxCloser &) = delete;
    BoxCloser &operator=(const BoxCloser &) = delete;

    /** Stops looking and returns what was seen. */
    std::vector<SeenBox> finish()
    {
        // The join comes before m_seen is read, so the vector needs no lock. The joinable() test
        // lets the destructor call finish() again after the case has done so.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_seen;
    }

private:
    // FindWindowW searches the whole desktop, and another program may show a dialog titled ERROR
    // too. This keeps the closer to the boxes of its own process.
    static bool ours(HWND window)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        return process == GetCurrentProcessId();
    }

    // CALLBACK: a lambda would have the wrong calling convention on 32-bit Windows.
    static BOOL CALLBACK countVisibleButton(HWND child, LPARAM counter)
    {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        // The icon and the text are controls of another class and are not counted. TRUE below
        // continues the enumeration to the next child.
        if (_wcsicmp(className, L"Button") == 0 && IsWindowVisible(child))
            ++*reinterpret_cast<int *>(counter);
        return TRUE;
    }

    // Runs in the closer's thread while the box's thread handles messages in its modal loop, which
    // lets it answer the queries for text and icon.
    static SeenBox read(HWND box)
    {
        SeenBox seen;
        seen.recognised = true;
        wchar_t buffer[1024] = {};
        GetWindowTextW(box, buffer, 1024);
        seen.title = buffer;
        // The text control of a message box has the identifier 0xFFFF.
        if (HWND text = GetDlgItem(box, 0xFFFF)) {
            // The length is asked of the control itself, so characters beyond the expected end
            // would be noticed whatever the buffer holds.
            seen.textLength = GetWindowTextLengthW(text);
            GetWindowTextW(text, buffer, 1024);
            seen.text = buffer;
        }
        EnumChildWindows(box, &countVisibleButton, reinterpret_cast<LPARAM>(&seen.visibleButtons));
        HWND ok = GetDlgItem(box, IDOK);
        seen.okButton = ok && IsWindowVisible(ok);
        seen.owned = GetWindow(box, GW_OWNER) != nullptr;
        // The icon control (stc1) is there in every box; without MB_ICON* it shows nothing.
        HWND icon = GetDlgItem(box, 0x0440);
        // The control may exist and still have no picture, so it counts as shown only if it is
        // visible and STM_GETICON returns an icon.
        seen.iconShown = icon && IsWindowVisible(icon) && SendMessageW(icon, STM_GETICON, 0, 0) != 0;
        return seen;
    }

    void run()
    {
        std::set<HWND> closed;
        while (!m_stop) {
            HWND box = FindWindowW(L"#32770", L"ERROR");
            // A posted message takes effect later, so the next round may find the same box again.
            // The set of handles makes sure it is read and answered once.
            if (box && ours(box) && closed.insert(box).second) {
                m_seen.push_back(read(box));
                // The box just read is already counted: the first and third get WM_CLOSE, the
                // second the OK click. Posting does not wait for the box to close.
                if (m_seen.size() % 2)
                    PostMessageW(box, WM_CLOSE, 0, 0);
                else
                    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(box, IDOK)));
            }
            Sleep(10);
        }
    }

    // Members are initialised in the order they are declared. The thread comes last because it
    // uses m_stop and m_seen as soon as it starts.
    std::atomic<bool> m_stop{false};
    std::vector<SeenBox> m_seen;
    std::thread m_thread;
};

// Global because a vectored exception handler gets no argument of the caller's through which a
// string could be passed.
std::wstring debugOutput;

// OutputDebugStringW hands its text over by raising an exception, with the address of the text as
// the second parameter. The handler copies it and lets the search go on, so the normal handling of
// debug output is undisturbed.
LONG CALLBACK recordDebugOutput(EXCEPTION_POINTERS *pointers)
{
    const EXCEPTION_RECORD *record = pointers->ExceptionRecord;
    if (record->NumberParameters >= 2) {
        // The same output may be raised first in wide form and then as bytes. The byte form is
        // taken only while nothing has been recorded, so the text is not stored twice.
        if (record->ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C)
            debugOutput += reinterpret_cast<const wchar_t *>(record->ExceptionInformation[1]);
        else if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && debugOutput.empty()) {
            const char *text = reinterpret_cast<const char *>(record->ExceptionInformation[1]);
            // Widens byte by byte, which is right for the ASCII text the case sends.
            debugOutput.assign(text, text + std::strlen(text));
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// ---- the cases ----------------------------------------------------------------

void pathNamesFailLikeMissing()
{
    // Names that hold a path, or are one: refused before the system sees them,
    // with the code of a missing file and the system's text for it.
    std::vector<std::wstring> names = {
        L"..\\kivregistrycomponent.dll",
        L"../kivregistrycomponent.dll",
        L"lib\\kivregistrycomponent.dll",
        L"lib/kivregistrycomponent.dll",
        L"C:kivregistrycomponent.dll",
        registryFolder() + L"\\kivregistrycomponent.dll",
        L"\\\\host\\share\\kivregistrycomponent.dll",
        L"//host/share/kivregistrycomponent.dll",
        L"kivregistry..component.dll",
        L".",
        L"..",
        L"",
        std::wstring(L"kivregistrycomponent.dll\0\\..\\x.dll", 35),
    };
    for (const std::wstring &library : names) {
        // A new layer for every name, so each comparison sees the calls of one request and no
        // others.
        RecordingLayer layer;
        LayerScope scope(&layer);
        KIV_CHECK(!KivComponentRegistry(globalRegistry()).GetComponent<int>(library + L"@Test.Counter"));
        KIV_COMPARE(layer.loads, std::vector<std::wstring>{library});
        KIV_COMPARE(layer.opened, std::vector<std::wstring>{});
        KIV_COMPARE(layer.codes, std::vector<std::uint32_t>{ERROR_FILE_NOT_FOUND});
        // The box shows the name up to an embedded NUL, as any C string would.
        KIV_COMPARE(layer.boxes, std::vector<std::wstring>{loadError(library.c_str(), ERROR_FILE_NOT_FOUND)});
    }
    // The list includes the DLL's real full path, so this would catch a load through it. The next
    // case also depends on the DLL not being loaded yet.
    KIV_CHECK(!isLoaded(KIV_TEST_COMPONENT_DLL));
}

void componentInOwnFolderIsFound()
{
    // Only the search of the registry's own folder can find it: it is neither
    // beside the program nor anywhere the system looks.
    KIV_CHECK(registryFolder() != programFolder());
    KIV_CHECK(!fileExists(programFolder() + L"\\" KIV_TEST_COMPONENT_DLL));
    // Asks the system directly, without the layer: if its default folders held the DLL, finding it
    // later would say nothing about the registry's own folder.
    KIV_CHECK(!LoadLibraryExW(KIV_TEST_COMPONENT_DLL, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    KIV_CHECK(!isLoaded(KIV_TEST_COMPONENT_DLL));

    RecordingLayer layer;
    LayerScope scope(&layer);
    std::shared_ptr<KivTestCounter> counter =
        KivComponentRegistry(globalRegistry()).GetComponent<KivTestCounter>(KIV_TEST_COUNTER);
    KIV_CHECK(counter);
    // The serial comes from a counter inside the DLL that starts at 0, so 1 shows a newly loaded
    // DLL and the first call of its create.
    KIV_COMPARE(counter->serial, 1);
    KIV_COMPARE(layer.opened, std::vector<std::wstring>{registryFolder() + L"\\" KIV_TEST_COMPONENT_DLL});
    KIV_COMPARE(folderOf(modulePath(GetModuleHandleW(KIV_TEST_COMPONENT_DLL))), registryFolder());
    KIV_COMPARE(layer.boxes, std::vector<std::wstring>{});
}

void oneInstanceWhileAliveReleaseRecreate()
{
    RecordingLayer layer;
    LayerScope scope(&layer);
    KivComponentRegistry components(globalRegistry());
    const int createsBefore = componentCounter(KIV_TEST_CREATES);
    const int destroysBefore = componentCounter(KIV_TEST_DESTROYS);
    // Rules out the -1 of componentCounter: the DLL must already be loaded here, as
    // componentInOwnFolderIsFound leaves it. The counts are compared with these starting values,
    // since earlier cases have used them.
    KIV_CHECK(createsBefore >= 0 && destroysBefore >= 0);

    std::shared_ptr<KivTestCounter> first = components.GetComponent<KivTestCounter>(KIV_TEST_COUNTER);
    std::shared_ptr<KivTestCounter> second = components.GetComponent<KivTestCounter>(KIV_TEST_COUNTER);
    KIV_CHECK(first);
    KIV_CHECK(first == second);
    KIV_COMPARE(componentCounter(KIV_TEST_CREATES), createsBefore + 1);
    // Copied now because the instance is gone once the last owner lets go.
    const int serial = first->serial;

    // One of two owners leaves: nothing is destroyed and the entry stays until first goes as well.
    second.reset();
    KIV_COMPARE(componentCounter(KIV_TEST_DESTROYS), destroysBefore);
    KIV_CHECK(hasInstanceEntry(KIV_TEST_COUNTER));
    first.reset();
    KIV_COMPARE(componentCounter(KIV_TEST_DESTROYS), destroysBefore + 1);
    KIV_CHECK(!hasInstanceEntry(KIV_TEST_COUNTER));

    std::shared_ptr<KivTestCounter> fresh = components.GetComponent<KivTestCounter>(KIV_TEST_COUNTER);
    KIV_CHECK(fresh);
    // Run after the case before it, which used serial 1, first has serial 2 and fresh has 3. A
    // higher serial proves a new object even if it lies at the old address.
    KIV_COMPARE(fresh->serial, serial + 1);
    KIV_COMPARE(componentCounter(KIV_TEST_CREATES), createsBefore + 2);
    fresh.reset();
    KIV_COMPARE(componentCounter(KIV_TEST_DESTROYS), destroysBefore + 2);
    // Registered since the first load: no library was loaded again.
    KIV_COMPARE(layer.loads, std::vector<std::wstring>{});
}

void libraryWithoutFactoryGivesNothing()
{
    RecordingLayer layer;
    LayerScope scope(&layer);
    KivComponentRegistry components(globalRegistry());
    const std::wstring path = registryFolder() + L"\\kivregistryempty.dll";

    // The library loads but registers nothing under this name. That gives a null component without
    // a box, since boxes are for libraries that fail to load.
    KIV_CHECK(!components.GetComponent<int>(L"kivregistryempty.dll@Test.Nothing"));
    KIV_CHECK(isLoaded(L"kivregistryempty.dll"));
    // Nothing is remembered of the attempt: the next request loads again.
    KIV_CHECK(!components.GetComponent<int>(L"kivregistryempty.dll@Test.Nothing"));
    // The added parentheses keep the comma in the braces from splitting the macro's argument.
    KIV_COMPARE(layer.opened, (std::vector<std::wstring>{path, path}));
    KIV_COMPARE(layer.boxes, std::vector<std::wstring>{});
}

void systemLibraryIsFoundBySystemSearch()
{
    // Not in our folder: the bare name goes to the system's search, which
    // finds it in the system folder.
    RecordingLayer layer;
    LayerScope scope(&layer);
    KIV_CHECK(!KivComponentRegistry(globalRegistry()).GetComponent<int>(L"version.dll@Test.Nothing"));
    KIV_COMPARE(layer.opened, std::vector<std::wstring>{L"version.dll"});
    KIV_CHECK(isLoaded(L"version.dll"));
    KIV_COMPARE(layer.boxes, std::vector<std::wstring>{});
}

void plantedInWorkingDirectoryIsNotLoaded()
{
    PlantedFolder planted;
    // Without the copied DLL in the current folder the checks below would hold for the wrong
    // reason.
    KIV_CHECK(planted.copied && planted.entered);

    RecordingLayer layer;
    LayerScope scope(&layer);
    KIV_CHECK(!KivComponentRegistry(globalRegistry()).GetComponent<int>(L"kivregistryplanted.dll@Test.Planted"));
    KIV_CHECK(!isLoaded(L"kivregistryplanted.dll"));
    // Also covers a DLL that was loaded and freed again, since its registration would have left a
    // factory behind.
    KIV_CHECK(!hasFactory(L"kivregistryplanted.dll@Test.Planted"));
    // Not in our folder, so the system's search was asked, and it does not look here.
    KIV_COMPARE(layer.opened, std::vector<std::wstring>{L"kivregistryplanted.dll"});
    KIV_COMPARE(layer.codes, std::vector<std::uint32_t>{ERROR_MOD_NOT_FOUND});
    KIV_COMPARE(layer.boxes,
                std::vector<std::wstring>{loadErrorWithText(L"kivregistryplanted.dll", ERROR_MOD_NOT_FOUND)});
}

void missingLibraryGivesCodeAndSystemText()
{
    // The expected box has the form with the system's text, so there must be one for this code.
    KIV_CHECK(!systemText(ERROR_MOD_NOT_FOUND).empty());
    RecordingLayer layer;
    LayerScope scope(&layer);
    KIV_CHECK(!KivComponentRegistry(globalRegistry()).GetComponent<int>(L"kivregistrymissing.dll@Test.Missing"));
    KIV_COMPARE(layer.codes, std::vector<std::uint32_t>{ERROR_MOD_NOT_FOUND});
    KIV_COMPARE(layer.boxes,
                std::vector<std::wstring>{loadErrorWithText(L"kivregistrymissing.dll", ERROR_MOD_NOT_FOUND)});
    KIV_COMPARE(layer.captions, std::vector<std::wstring>{L"ERROR"});
}

void longLoadErrorTextIsCutAndTerminated()
{
    RecordingLayer layer;
    LayerScope scope(&layer);
    const std::wstring library = L"kivregistry" + std::wstring(300, L'x') + L".dll";
    KIV_CHECK(!KivComponentRegistry(globalRegistry()).GetComponent<int>(library + L"@Test.Long"));
    // Which error the system gives for so long a name is not assumed. The single code recorded by
    // the layer is used to build the expected text.
    KIV_COMPARE(layer.codes.size(), std::size_t(1));
    // The library name has 11 + 300 + 4 = 315 characters and 22 stand before it in the text. The
    // cut at 255 therefore falls after 233 characters of the name.
    KIV_COMPARE(layer.boxes, std::vector<std::wstring>{loadError(library, layer.codes[0]).substr(0, 255)});

    // A long system text: the layer's own text for a code, through the same cut.
    layer.boxes.clear();
    // No load is tried here; the code is passed straight in. With 22 characters before a name of
    // 244 the text passes 255 inside the name.
    KivComponentRegistry(globalRegistry()).ShowLoadError(std::wstring(240, L'y') + L".dll", ERROR_MOD_NOT_FOUND);
    KIV_COMPARE(layer.boxes,
                std::vector<std::wstring>{loadErrorWithText(std::wstring(240, L'y') + L".dll", ERROR_MOD_NOT_FOUND)
                                              .substr(0, 255)});
}

void codeWithoutTextGivesDecimalCode()
{
    const DWORD code = 0xE0001234;
    KIV_CHECK(systemText(code).empty());
    RecordingLayer layer;
    LayerScope scope(&layer);
    KivComponentRegistry(globalRegistry()).ShowLoadError(L"kivmiscutil.dll", code);
    // 0xE0001234 is 3758101044 unsigned; as a signed 32-bit number it is that minus 4294967296, or
    // -536866252.
    KIV_COMPARE(layer.boxes, std::vector<std::wstring>{loadErrorWithCode(L"kivmiscutil.dll", -536866252)});
}

void formatMessageBufferIsTheSystemsToFree()
{
    KivSystemLoaderLayer &system = KivSystemLoaderLayer::instance();
    wchar_t *text = system.formatMessage(ERROR_MOD_NOT_FOUND);
    KIV_CHECK(text);
    KIV_COMPARE(std::wstring(text), systemText(ERROR_MOD_NOT_FOUND));
    // What the layer hands out is the block the system allocated, which
    // LocalFree takes back (it returns null on success).
    KIV_CHECK(LocalSize(text) >= (std::wcslen(text) + 1) * sizeof(wchar_t));
    KIV_CHECK(LocalFree(text) == nullptr);
    system.freeMessage(system.formatMessage(ERROR_FILE_NOT_FOUND));
    // A null message must be accepted, because formatMessage returns null for a code without text,
    // as the last check shows.
    system.freeMessage(nullptr);
    KIV_CHECK(!system.formatMessage(0xE0001234));
}

void formatBoundedCutsAndTerminates()
{
    wchar_t buffer[8];
    // Filled with a visible character so that a missing terminator would show up in the
    // comparisons.
    std::wmemset(buffer, L'#', 8);
    // The whole result, abcdef-42, has 9 characters. Of the 8 places one goes to the NUL, so 7
    // remain, and the returned size is that of the cut text.
    KIV_COMPARE(KivLoaderLayer::formatBounded(buffer, 8, L"%ls-%d", L"abcdef", 42), std::size_t(7));
    KIV_COMPARE(std::wstring(buffer), std::wstring(L"abcdef-"));
    KIV_COMPARE(int(buffer[7]), 0);
    KIV_COMPARE(KivLoaderLayer::formatBounded(buffer, 8, L"%ls%d", L"ab", -5), std::size_t(4));
    KIV_COMPARE(std::wstring(buffer), std::wstring(L"ab-5"));
    // The limit itself: 7 characters and the NUL fill the buffer exactly, and nothing is cut.
    KIV_COMPARE(KivLoaderLayer::formatBounded(buffer, 8, L"%ls", L"1234567"), std::size_t(7));
    KIV_COMPARE(std::wstring(buffer), std::wstring(L"1234567"));
}

void throwingComponentIsNoComponent()
{
    // Thrown in the component's DLL, caught in the registry's.
    RecordingLayer layer;
    LayerScope scope(&layer);
    KivComponentRegistry components(globalRegistry());

    KIV_CHECK(!components.GetComponent<KivTestCounter>(KIV_TEST_THROWING_CREATE));
    KIV_COMPARE(layer.warnings,
                std::vector<std::wstring>{L"Component " KIV_TEST_THROWING_CREATE
                                          L": create threw (the component refuses); no component"});
    KIV_CHECK(!hasInstanceEntry(KIV_TEST_THROWING_CREATE));

    std::shared_ptr<KivTestCounter> instance = components.GetComponent<KivTestCounter>(KIV_TEST_THROWING_DESTROY);
    KIV_CHECK(instance);
    // The last owner lets go, which runs the component's destroy. shared_ptr's reset is noexcept,
    // so an exception that got out of the deleter would end the program; it has to arrive as a
    // warning instead.
    instance.reset();
    // Checked before the element is read: a failure returns here, so index 1 exists on the next
    // line.
    KIV_COMPARE(layer.warnings.size(), std::size_t(2));
    KIV_COMPARE(layer.warnings[1], std::wstring(L"Component " KIV_TEST_THROWING_DESTROY
                                                L": destroy threw (destroy failed); the instance is left as it is"));
    KIV_CHECK(!hasInstanceEntry(KIV_TEST_THROWING_DESTROY));
    KIV_COMPARE(layer.boxes, std::vector<std::wstring>{});
}

void warningGoesToTheDebugger()
{
    debugOutput.clear();
    // The 1 puts the handler at the front of the chain, so it sees the text before other vectored
    // handlers.
    PVOID handler = AddVectoredExceptionHandler(1, &recordDebugOutput);
    KIV_CHECK(handler);
    KivSystemLoaderLayer::instance().warning(L"Component x.dll@Y: create threw (z); no component");
    // Removed before the comparison, which may return from the case. The expected text has a line
    // break that the warning passed in does not.
    RemoveVectoredExceptionHandler(handler);
    KIV_COMPARE(debugOutput, std::wstring(L"Component x.dll@Y: create threw (z); no component\n"));
}

void loadErrorBoxIsShownAndClosed()
{
    if (!canMakeWindows()) {
        caseSkipped = "no window can be made here (wine has no display); the box's text is tested up to the call";
        return;
    }
    const std::wstring longLibrary = L"kivregistry" + std::wstring(300, L'x') + L".dll";
    // Declared outside the block because its recorded box and code are compared after the closer
    // has finished.
    RecordingLayer longLayer;
    longLayer.showBoxes = true;
    std::vector<SeenBox> seen;
    {
        BoxCloser closer;
        // The URL helper's library is nowhere: the system's layer shows the
        // box, once per request.
        KIV_CHECK(!KivUrlHelperAccess::urlHelper());
        // A failed request is not remembered, so asking again shows a second box with the same
        // text.
        KIV_CHECK(!KivUrlHelperAccess::urlHelper());
        // Only now does the recording layer take over; the two boxes before it came from the layer
        // that was current until then.
        LayerScope scope(&longLayer);
        KIV_CHECK(!KivComponentRegistry(globalRegistry()).GetComponent<int>(longLibrary + L"@Test.Long"));
        // Each call above returned only after its box was closed, and the closer stores a box
        // before it answers it. So nothing is still on its way when it is stopped.
        seen = closer.finish();
    }
    // Two boxes for the URL helper and one for the long name, in that order, which the indices
    // below rely on.
    KIV_COMPARE(seen.size(), std::size_t(3));
    for (const SeenBox &box : seen) {
        KIV_CHECK(box.recognised);
        KIV_COMPARE(box.title, std::wstring(L"ERROR"));
        KIV_COMPARE(box.visibleButtons, 1);
        KIV_CHECK(box.okButton);
        KIV_CHECK(!box.owned);
        KIV_CHECK(!box.iconShown);
    }
    KIV_COMPARE(seen[0].text, loadErrorWithText(L"kivmiscutil.dll", ERROR_MOD_NOT_FOUND));
    KIV_COMPARE(seen[1].text, seen[0].text);
    // What the box holds of the long text: 255 characters, and nothing after them.
    KIV_COMPARE(longLayer.boxes.size(), std::size_t(1));
    KIV_COMPARE(seen[2].textLength, 255);
    KIV_COMPARE(seen[2].text, loadError(longLibrary, longLayer.codes.at(0)).substr(0, 255));
}

void plantedIsLoadedByTheUnsafeSearch()
{
    // The other side of plantedInWorkingDirectoryIsNotLoaded: the plain
    // search does look in the current folder, and the planted DLL registers
    // when loaded, so its absence there means it was not loaded.
    PlantedFolder planted;
    KIV_CHECK(planted.copied && planted.entered);
    // A bare name and no search flags: this search includes the current folder, which
    // PlantedFolder has changed.
    HMODULE module = LoadLibraryW(L"kivregistryplanted.dll");
    KIV_CHECK(module);
    KIV_COMPARE(modulePath(module), planted.planted);
    KIV_CHECK(hasFactory(L"kivregistryplanted.dll@Test.Planted"));
    {
        // The entry is erased before the library is freed, so the registry does not keep a factory
        // from a module that is gone. The block ends the lock before FreeLibrary.
        std::lock_guard<std::mutex> guard(globalRegistry().lock);
        globalRegistry().factories.erase(L"kivregistryplanted.dll@Test.Planted");
    }
    // Releases the file, since a loaded DLL cannot be deleted and PlantedFolder's destructor is
    // about to do that.
    FreeLibrary(module);
}

// A case reports through caseFailed and caseSkipped, so its function needs no result. The name is
// also what the command line argument is matched against.
struct Case
{
    const char *name;
    void (*run)();
};

// In this order: the first case needs the component DLL not loaded yet, and
// the last one loads the planted DLL.
const Case cases[] = {
    {"pathNamesFailLikeMissing", &pathNamesFailLikeMissing},
    {"componentInOwnFolderIsFound", &componentInOwnFolderIsFound},
    {"oneInstanceWhileAliveReleaseRecreate", &oneInstanceWhileAliveReleaseRecreate},
    {"libraryWithoutFactoryGivesNothing", &libraryWithoutFactoryGivesNothing},
    {"systemLibraryIsFoundBySystemSearch", &systemLibraryIsFoundBySystemSearch},
    {"plantedInWorkingDirectoryIsNotLoaded", &plantedInWorkingDirectoryIsNotLoaded},
    {"missingLibraryGivesCodeAndSystemText", &missingLibraryGivesCodeAndSystemText},
    {"longLoadErrorTextIsCutAndTerminated", &longLoadErrorTextIsCutAndTerminated},
    {"codeWithoutTextGivesDecimalCode", &codeWithoutTextGivesDecimalCode},
    {"formatMessageBufferIsTheSystemsToFree", &formatMessageBufferIsTheSystemsToFree},
    {"formatBoundedCutsAndTerminates", &formatBoundedCutsAndTerminates},
    {"throwingComponentIsNoComponent", &throwingComponentIsNoComponent},
    {"warningGoesToTheDebugger", &warningGoesToTheDebugger},
    {"loadErrorBoxIsShownAndClosed", &loadErrorBoxIsShownAndClosed},
    {"plantedIsLoadedByTheUnsafeSearch", &plantedIsLoadedByTheUnsafeSearch},
};

} // namespace

int main(int argc, char **argv)
{
    std::printf("tst_kivregistry_win: %u-bit, program in %s, registry in %s\n", unsigned(sizeof(void *) * 8),
                narrow(programFolder()).c_str(), narrow(registryFolder()).c_str());
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        for (const Case &testCase : cases)
            std::printf("%s\n", testCase.name);
        return 0;
    }
    int passed = 0, failed = 0, skipped = 0;
    for (const Case &testCase : cases) {
        // A plain, case-sensitive search within the name: the argument planted runs both
        // plantedInWorkingDirectoryIsNotLoaded and plantedIsLoadedByTheUnsafeSearch, still in the
        // order of the table.
        if (argc > 1 && !std::strstr(testCase.name, argv[1]))
            continue;
        caseFailed = false;
        caseSkipped.clear();
        testCase.run();
        // A failure is looked at first, so a case that both failed and gave a reason for skipping
        // counts as failed.
        if (caseFailed) {
            ++failed;
            std::printf("FAIL   %s\n", testCase.name);
        } else if (!caseSkipped.empty()) {
            ++skipped;
            std::printf("SKIP   %s: %s\n", testCase.name, caseSkipped.c_str());
        } else {
            ++passed;
            std::printf("PASS   %s\n", testCase.name);
        }
        // Written out after every case, so the results so far are not lost if a later case ends
        // the process.
        std::fflush(stdout);
    }
    std::printf("Totals: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
    // Skipped cases do not count, and an argument that matches no name gives 0 as well, with all
    // totals at zero.
    return failed;
}
