/*
 * Runs queued operators one at a time, in the order they were pushed. A tick executes just the
 * front one; when it ends, the next gets on_begin in that same tick and its first on_execute in
 * the following one. Pushing begins nothing, so start must be called once the first operator is
 * queued.
 */
#include "Utility/TarvoUtility_Operator.h"

#include <algorithm>

namespace tarvo {

void OperatorBase::unregister_operator()
{
    if (m_executant != nullptr) {
        m_executant->unregister_operator(this);
    }
}

int OperatorQueue::execute(double time)
{
    if (m_operators.empty()) {
        return 0;
    }
    OperatorBase* front = m_operators.front();
    front->on_execute(time);
    if (front->is_end()) {
        front->on_end(time);
        delete front;
        m_operators.pop_front();
        if (!m_operators.empty()) {
            m_operators.front()->on_begin(time);
        }
    }
    m_lastExecuteTime = time;
    return m_operators.empty() ? -1 : static_cast<int>(m_operators.size());
}

void OperatorQueue::start(double time)
{
    if (!m_operators.empty()) {
        m_operators.front()->on_begin(time);
    }
}

void OperatorQueue::remove(OperatorBase* op)
{
    auto it = std::find(m_operators.begin(), m_operators.end(), op);
    if (it != m_operators.end()) {
        m_operators.erase(it);
        delete op;
    }
}

void OperatorQueue::clear()
{
    while (!m_operators.empty()) {
        OperatorBase* op = m_operators.front();
        m_operators.pop_front();
        delete op;
    }
}

} // namespace tarvo
