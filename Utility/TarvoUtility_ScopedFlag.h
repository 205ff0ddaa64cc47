#ifndef TARVOUTILITY_SCOPEDFLAG_H
#define TARVOUTILITY_SCOPEDFLAG_H

namespace tarvo {

// Sets a flag for the life of the scope and gives it back its old value, so
// that code reached again from inside the scope can tell.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = m_was; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace tarvo

#endif
