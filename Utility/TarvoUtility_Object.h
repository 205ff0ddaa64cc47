#ifndef TARVOUTILITY_OBJECT_H
#define TARVOUTILITY_OBJECT_H

#include <cstdint>
#include <string>

// 16-byte identifier; its text form is handled by StringHelper.
struct TarvoGUID {
    uint64_t data1 = 0;
    uint64_t data2 = 0;

    bool operator==(const TarvoGUID& o) const { return data1 == o.data1 && data2 == o.data2; }
    bool operator!=(const TarvoGUID& o) const { return !(*this == o); }
};

// Release helpers: each takes a reference to the owner's pointer.
template <typename T>
inline void SafeDeleteSetNull(T*& p)
{
    if (p != nullptr) {
        delete p;
        p = nullptr;
    }
}

template <typename T>
inline void SafeDeleteArraySetNull(T*& p)
{
    if (p != nullptr) {
        delete[] p;
        p = nullptr;
    }
}

template <typename T>
inline void SafeReleaseSetNull(T*& p)
{
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

template <typename T>
inline void SafeDelete(T*& p)
{
    if (p != nullptr) {
        delete p;
    }
}

namespace tarvo {

// Intrusive reference count. Not thread safe: callers use an object from one
// thread at a time. Copies take the count along with the rest of the object.
class SharedObject {
public:
    SharedObject() = default;
    SharedObject(const SharedObject&) = default;
    SharedObject& operator=(const SharedObject&) = default;
    virtual ~SharedObject() {}

    virtual int64_t AddRef() { return ++m_refCount; }

    virtual int64_t Release()
    {
        if (m_refCount == 1) {
            m_refCount = 0;
            delete this;
            return 0;
        }
        return --m_refCount;
    }

    int64_t GetRefCount() const { return m_refCount; }

protected:
    int64_t m_refCount = 1;
};

// Named record base.
class Object : public SharedObject {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    ~Object() override {}

    int32_t m_kind = 0;
    TarvoGUID m_guid;
    std::string m_name;
};

// Lazily created process-wide instance; creation is not locked.
template <typename T>
class Singleton {
public:
    static T* Instance()
    {
        if (s_ins == nullptr) {
            s_ins = new T();
        }
        return s_ins;
    }

    static T* Ptr() { return Instance(); }

    static void Destroy() { SafeDeleteSetNull(s_ins); }

private:
    static T* s_ins;
};

template <typename T>
T* Singleton<T>::s_ins = nullptr;

} // namespace tarvo

#endif
