#include "LocationEngine/Wayfix_Extension.h"

#include <algorithm>

namespace tarvo {

namespace {

// Key order; the first non-zero result stops the walk and is returned.
template <typename Step>
int ForwardUntilFailure(const std::map<std::string, ILocalizationExtension*>& extensions, Step step)
{
    for (const auto& entry : extensions) {
        const int result = step(entry.second);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

} // namespace

ExtensionManager::~ExtensionManager()
{
    // The extensions belong to whoever holds them; Finalize disposes of them.
}

ILocalizationExtension* ExtensionManager::GetExtension(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    auto it = m_extensions.find(name);
    return it == m_extensions.end() ? nullptr : it->second;
}

int ExtensionManager::Launch(IConfigOptions* options)
{
    return ForwardUntilFailure(m_extensions, [options](ILocalizationExtension* e) { return e->Launch(options); });
}

int ExtensionManager::Start()
{
    return ForwardUntilFailure(m_extensions, [](ILocalizationExtension* e) { return e->Start(); });
}

int ExtensionManager::Stop()
{
    return ForwardUntilFailure(m_extensions, [](ILocalizationExtension* e) { return e->Stop(); });
}

int ExtensionManager::Shutdown()
{
    return ForwardUntilFailure(m_extensions, [](ILocalizationExtension* e) { return e->Shutdown(); });
}

int ExtensionManager::Reset()
{
    return ForwardUntilFailure(m_extensions, [](ILocalizationExtension* e) { return e->Reset(); });
}

int ExtensionManager::OnUpdate()
{
    for (auto& entry : m_extensions) {
        entry.second->OnUpdate();
    }
    return 0;
}

void ExtensionManager::DisposeIfUnreferenced(ILocalizationExtension* extension)
{
    if (extension->GetRefCount() == 1) {
        extension->Release();
    }
}

int ExtensionManager::Finalize()
{
    // Every entry is finalized and disposed of even after a failure: stopping
    // early would leave the rest alive and unreachable once the engine deletes
    // the manager. The first failure is still what the caller gets.
    int first = 0;
    std::vector<ILocalizationExtension*> done;
    for (auto& entry : m_extensions) {
        ILocalizationExtension* extension = entry.second;
        if (std::find(done.begin(), done.end(), extension) != done.end()) {
            continue;
        }
        done.push_back(extension);
        const int result = extension->Finalize();
        DisposeIfUnreferenced(extension);
        if (result != 0 && first == 0) {
            first = result;
        }
    }
    m_extensions.clear();

    for (ILocalizationExtension* extension : m_displaced) {
        if (std::find(done.begin(), done.end(), extension) == done.end()) {
            done.push_back(extension);
            DisposeIfUnreferenced(extension);
        }
    }
    m_displaced.clear();
    return first;
}

void ExtensionManager::Add(ILocalizationExtension* extension)
{
    if (extension == nullptr) {
        return;
    }
    ILocalizationExtension*& slot = m_extensions[extension->GetExtensionName()];
    if (slot != nullptr && slot != extension &&
        std::find(m_displaced.begin(), m_displaced.end(), slot) == m_displaced.end()) {
        m_displaced.push_back(slot);
    }
    slot = extension;
    // A displaced extension that comes back is live again, not pending disposal.
    m_displaced.erase(std::remove(m_displaced.begin(), m_displaced.end(), extension), m_displaced.end());
}

void ExtensionManager::Remove(ILocalizationExtension* extension)
{
    if (extension == nullptr) {
        return;
    }
    m_extensions.erase(extension->GetExtensionName());
    // The caller takes this one back; the manager must not dispose of it later.
    m_displaced.erase(std::remove(m_displaced.begin(), m_displaced.end(), extension), m_displaced.end());
}

void ExtensionManager::Clear()
{
}

} // namespace tarvo
