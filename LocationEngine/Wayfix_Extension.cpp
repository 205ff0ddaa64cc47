#include "LocationEngine/Wayfix_Extension.h"

#include <algorithm>

namespace tarvo {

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
    for (auto& entry : m_extensions) {
        const int result = entry.second->Launch(options);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int ExtensionManager::Start()
{
    for (auto& entry : m_extensions) {
        const int result = entry.second->Start();
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int ExtensionManager::Stop()
{
    for (auto& entry : m_extensions) {
        const int result = entry.second->Stop();
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int ExtensionManager::Shutdown()
{
    for (auto& entry : m_extensions) {
        const int result = entry.second->Shutdown();
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int ExtensionManager::Reset()
{
    for (auto& entry : m_extensions) {
        const int result = entry.second->Reset();
        if (result != 0) {
            return result;
        }
    }
    return 0;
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
