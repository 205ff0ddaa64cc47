#ifndef WAYFIX_LENTBATCH_H
#define WAYFIX_LENTBATCH_H

#include <cstddef>
#include <vector>

namespace tarvo {

// The batch an input call fills and delivers. Each thread keeps one per
// record kind, so its storage stays from one call to the next and a sample
// costs no allocation; a call made by a listener during a delivery (the
// thread's batch still lent) gets a batch of its own.
template <typename Record>
class LentBatch {
public:
    LentBatch() : m_lent(!Taken())
    {
        if (m_lent) {
            Taken() = true;
            Storage().clear();
        }
    }
    ~LentBatch()
    {
        if (m_lent) {
            // An outsized batch is not kept for the rest of the thread's life.
            if (Storage().capacity() > s_keptRecords) {
                std::vector<Record>().swap(Storage());
            }
            Taken() = false;
        }
    }
    LentBatch(const LentBatch&) = delete;
    LentBatch& operator=(const LentBatch&) = delete;

    std::vector<Record>& Get() { return m_lent ? Storage() : m_own; }

    // The most records whose storage a thread keeps between calls.
    static constexpr size_t s_keptRecords = 512;

private:
    static std::vector<Record>& Storage()
    {
        thread_local std::vector<Record> batch;
        return batch;
    }
    static bool& Taken()
    {
        thread_local bool taken = false;
        return taken;
    }

    bool m_lent;
    std::vector<Record> m_own;
};

} // namespace tarvo

#endif
