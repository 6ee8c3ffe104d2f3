// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

// Component names through the registry lookup, with a loader layer that
// records what would reach the system's loader: no name may make it load a
// file outside the folders it searches, nor touch another host.

#include <QCoreApplication>
#include <QString>

#include "KivFuzzEnvironment.h"
#include "registry/KivLoaderLayer.h"
#include "registry/KivSystemLoaderLayer.h"
#include "ObjBase.h"
#include "registry/KivComponentRegistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::string canonical(const std::string &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string folderOf(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

class RecordingLoader : public KivSystemLoaderLayer
{
public:
    RecordingLoader()
    {
        // Worked out here from the files themselves, not from the layer's
        // own search: the folder of the file that holds the loader layer and
        // of the program.
        Dl_info info;
        if (dladdr(reinterpret_cast<void *>(&KivLoaderLayer::current), &info) && info.dli_fname)
            m_allowed.push_back(folderOf(canonical(info.dli_fname)));
        m_allowed.push_back(folderOf(canonical("/proc/self/exe")));
    }

    void messageBox(const std::wstring &text, const std::wstring &caption) override
    {
        KIV_FUZZ_CHECK(text.size() <= KivComponentRegistry::LoadErrorTextSize - 1, "the load error text overflows");
        KIV_FUZZ_CHECK(caption == KivComponentRegistry::LoadErrorCaption, "the load error box has another caption");
    }

protected:
    ModuleHandle openLibraryFile(const NativePath &path) override
    {
        KIV_FUZZ_CHECK(path.find('\0') == NativePath::npos, "a name with a NUL reached the loader");
        KIV_FUZZ_CHECK(!(path.size() >= 2 && (path[0] == '/' || path[0] == '\\') && (path[1] == '/' || path[1] == '\\')),
                       "a network path reached the loader");
        if (path.find('/') == NativePath::npos) {
            // The system's own search of a bare name: system folders only.
            // Nothing is loaded from there, so that no library of the machine
            // runs its initialisers in the fuzzer.
            KIV_FUZZ_CHECK(path != "." && path != "..", "a folder name reached the loader");
            return nullptr;
        }
        const std::string folder = folderOf(path);
        const std::string file = path.substr(folder.size() + 1);
        bool allowed = false;
        for (const std::string &candidate : m_allowed)
            allowed = allowed || (!candidate.empty() && canonical(folder) == candidate);
        KIV_FUZZ_CHECK(allowed, "a library outside the searched folders reached the loader");
        KIV_FUZZ_CHECK(!file.empty() && file.find("..") == std::string::npos && file.find('\\') == std::string::npos,
                       "a file name with a path reached the loader");
        return KivSystemLoaderLayer::openLibraryFile(path);
    }

private:
    std::vector<std::string> m_allowed;
};

RecordingLoader *loader = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    KivFuzzEnvironment::initialize((*argv)[0]);
    loader = new RecordingLoader;
    KivLoaderLayer::setCurrent(loader);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 1024)
        return 0;
    // UTF-8 as a user or a file would spell a name, or raw UTF-16 units.
    QString name;
    if (data[0] & 1)
        name = QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), int((size - 1) / 2));
    else
        name = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const std::wstring component = name.toStdWString();

    std::shared_ptr<Framework::ObjBase> registry = Framework::GetObjBase();
    KivComponentRegistry access(*registry);
    {
        const std::shared_ptr<void> instance = access.GetComponent<void>(component);
        if (instance) {
            std::lock_guard<std::mutex> guard(registry->lock);
            KIV_FUZZ_CHECK(registry->factories.count(component) == 1, "an instance came without a factory");
        }
    }
    // Released: the instance is gone from the registry again.
    std::lock_guard<std::mutex> guard(registry->lock);
    const auto entry = registry->instances.find(component);
    KIV_FUZZ_CHECK(entry == registry->instances.end() || entry->second.expired(), "a released instance is still live");
    return 0;
}
