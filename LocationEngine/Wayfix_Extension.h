#ifndef WAYFIX_EXTENSION_H
#define WAYFIX_EXTENSION_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvo {

class IConfigOptions;
class ILocalizationFramework;

// Intrusive reference counting as seen through the interfaces.
class IRefCounted {
public:
    // Extensions are destroyed through these interfaces, so the destructor
    // must reach the concrete class.
    virtual ~IRefCounted() = default;

    virtual int64_t AddRef() = 0;
    virtual int64_t Release() = 0;
    virtual int64_t GetRefCount() const = 0;
};

// Life cycle shared by the engine and every component it hosts; 0 is success.
class IRuntimeExtension : public IRefCounted {
public:
    virtual int Initialize() = 0;
    virtual std::string GetExtensionName() = 0;
    virtual int Launch(IConfigOptions* options) = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int Reset() = 0;
    virtual int Shutdown() = 0;
    virtual int Finalize() = 0;
    virtual int OnUpdate() = 0;
};

class ILocalizationExtension : public IRuntimeExtension {
public:
    virtual int SetFramework(ILocalizationFramework* framework) = 0;
};

// Reference count for an interface; Release destroys at zero.
template <typename Interface>
class SharedObjectImpl : public Interface {
public:
    SharedObjectImpl() = default;
    ~SharedObjectImpl() override = default;

    int64_t AddRef() override { return ++m_refCount; }

    int64_t Release() override
    {
        if (m_refCount == 1) {
            m_refCount = 0;
            delete this;
            return 0;
        }
        return --m_refCount;
    }

    int64_t GetRefCount() const override { return m_refCount; }

protected:
    int64_t m_refCount = 1;
};

// Defaults for hosted extensions: every step succeeds and does nothing.
template <typename Base>
class LocalizationExtensionImpl : public Base {
public:
    LocalizationExtensionImpl() = default;
    ~LocalizationExtensionImpl() override = default;

    int Initialize() override { return 0; }
    std::string GetExtensionName() override { return m_extensionName; }
    int Launch(IConfigOptions* options) override
    {
        (void)options;
        return 0;
    }
    int Start() override { return 0; }
    int Stop() override { return 0; }
    int Reset() override { return 0; }
    int Shutdown() override { return 0; }
    int Finalize() override { return 0; }
    int OnUpdate() override { return 0; }

    int SetFramework(ILocalizationFramework* framework) override
    {
        m_framework = framework;
        return 0;
    }

protected:
    std::string m_extensionName;                   // each derived class assigns its registered name
    ILocalizationFramework* m_framework = nullptr;  // not reference counted
};

// Defaults for the engine object itself.
template <typename Base>
class RuntimeExtensionImpl : public Base {
public:
    RuntimeExtensionImpl() = default;
    ~RuntimeExtensionImpl() override = default;

    int Initialize() override { return 0; }
    std::string GetExtensionName() override { return m_componentName; }
    int Launch(IConfigOptions* options) override
    {
        (void)options;
        return 0;
    }
    int Start() override { return 0; }
    int Stop() override { return 0; }
    int Reset() override { return 0; }
    int Shutdown() override { return 0; }
    int Finalize() override { return 0; }
    int OnUpdate() override { return 0; }

protected:
    std::string m_componentName;
};

// Registry of hosted extensions by name. Life-cycle calls walk the names in
// ascending byte order (std::string's comparison is unsigned byte-wise).
// The map holds no references; Finalize destroys what nobody else holds.
class ExtensionManager {
public:
    ExtensionManager() = default;
    ExtensionManager(const ExtensionManager&) = delete;
    ExtensionManager& operator=(const ExtensionManager&) = delete;
    virtual ~ExtensionManager();

    virtual ILocalizationExtension* GetExtension(const char* name);
    virtual int Launch(IConfigOptions* options);
    virtual int Start();
    virtual int Stop();
    virtual int Shutdown();
    virtual int Finalize();
    virtual int Reset();
    virtual int OnUpdate();
    virtual void Add(ILocalizationExtension* extension);
    virtual void Remove(ILocalizationExtension* extension);
    virtual void Clear();

protected:
    // Destroys an extension when the creation reference is the only one left.
    static void DisposeIfUnreferenced(ILocalizationExtension* extension);

    std::map<std::string, ILocalizationExtension*> m_extensions;
    // Extensions displaced by Add under a reused name. They may still be
    // registered as listeners elsewhere, so they are disposed of only at
    // Finalize (after the engine has emptied its listener lists).
    std::vector<ILocalizationExtension*> m_displaced;
};

} // namespace tarvo

#endif
