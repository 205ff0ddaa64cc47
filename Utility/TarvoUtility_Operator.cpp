#include "Utility/TarvoUtility_Operator.h"

#include <algorithm>

namespace tarvo {

void OperatorBase::unregister_operator()
{
    if (m_executant != nullptr) {
        m_executant->unregister_operator(this);
    }
}

// Marks a hook as running. When the outermost one returns, the operators
// removed meanwhile are deleted: the hook's own operator may be among them.
class OperatorQueue::HookScope {
public:
    explicit HookScope(OperatorQueue& queue) : m_queue(queue) { ++m_queue.m_hookDepth; }
    ~HookScope()
    {
        if (--m_queue.m_hookDepth > 0) {
            return;
        }
        while (!m_queue.m_discarded.empty()) {
            std::vector<OperatorBase*> doomed;
            doomed.swap(m_queue.m_discarded);
            for (OperatorBase* op : doomed) {
                delete op;
            }
        }
    }

private:
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

    OperatorQueue& m_queue;
};

int OperatorQueue::execute(double time)
{
    if (m_operators.empty()) {
        return 0;
    }
    OperatorBase* front = m_operators.front();
    bool ended = false;
    {
        HookScope hook(*this);
        front->on_execute(time);
        // An operator that unregistered itself, or was cleared away, does not end here.
        ended = IsFront(front) && front->is_end();
    }
    if (ended) {
        bool stillQueued = false;
        {
            HookScope hook(*this);
            front->on_end(time);
            stillQueued = IsFront(front);
        }
        if (stillQueued) {
            m_operators.pop_front();
            Discard(front);
        }
        start(time);
    }
    m_lastExecuteTime = time;
    return m_operators.empty() ? -1 : static_cast<int>(m_operators.size());
}

void OperatorQueue::start(double time)
{
    if (!m_operators.empty()) {
        HookScope hook(*this);
        m_operators.front()->on_begin(time);
    }
}

void OperatorQueue::remove(OperatorBase* op)
{
    auto it = std::find(m_operators.begin(), m_operators.end(), op);
    if (it != m_operators.end()) {
        m_operators.erase(it);
        Discard(op);
    }
}

void OperatorQueue::clear()
{
    while (!m_operators.empty()) {
        OperatorBase* op = m_operators.front();
        m_operators.pop_front();
        Discard(op);
    }
}

void OperatorQueue::Discard(OperatorBase* op)
{
    if (m_hookDepth > 0) {
        m_discarded.push_back(op);
    } else {
        delete op;
    }
}

} // namespace tarvo
