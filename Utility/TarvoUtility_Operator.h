#ifndef TARVOUTILITY_OPERATOR_H
#define TARVOUTILITY_OPERATOR_H

#include <deque>
#include <vector>

#include "Utility/TarvoUtility_Callback.h"
#include "Utility/TarvoUtility_Object.h"

namespace tarvo {

class OperatorExecutant;
class TargetObjectInterface;
class render_device;

// A unit of time-driven work. A derived operator sets m_end to report that it
// has finished; its queue then ends and deletes it.
class OperatorBase : public Object {
public:
    OperatorBase() = default;
    ~OperatorBase() override {}

    virtual void on_begin(double time) { m_beginTime = time; }
    virtual void on_execute(double) {}
    virtual void on_draw(render_device*) {}
    virtual void on_end(double) {}
    // Has the owning queue delete this operator; without an owner nothing happens.
    virtual void unregister_operator();

    bool is_end() const { return m_end; }
    void set_target_object(TargetObjectInterface* target) { m_target = target; }
    TargetObjectInterface* get_target_object() const { return m_target; }

protected:
    OperatorExecutant* m_executant = nullptr;
    TargetObjectInterface* m_target = nullptr;
    double m_beginTime = 0;
    bool m_end = false;
    Event m_beginEvent;  // not fired
    Event m_endEvent;    // not fired

private:
    OperatorBase(const OperatorBase&) = delete;
    OperatorBase& operator=(const OperatorBase&) = delete;
};

// The first-in, first-out queue behind both executants. It owns its
// operators and deletes them (never Release) when they end, are
// unregistered, cleared or destroyed with it. A hook may unregister its own
// operator or clear the queue: operators removed while a hook runs are
// deleted once it has returned.
class OperatorQueue {
public:
    OperatorQueue() = default;
    ~OperatorQueue() { clear(); }

    // One tick: the operators left, -1 when the last one has just ended, 0
    // for an empty queue (which keeps its last-execution time).
    int execute(double time);
    void start(double time);
    void push(OperatorBase* op) { m_operators.push_back(op); }
    void remove(OperatorBase* op);
    void clear();

private:
    OperatorQueue(const OperatorQueue&) = delete;
    OperatorQueue& operator=(const OperatorQueue&) = delete;

    class HookScope;
    bool IsFront(const OperatorBase* op) const { return !m_operators.empty() && m_operators.front() == op; }
    // Deletes op, or keeps it for deletion while a hook is running.
    void Discard(OperatorBase* op);

    std::deque<OperatorBase*> m_operators;
    std::vector<OperatorBase*> m_discarded;
    int m_hookDepth = 0;
    double m_lastExecuteTime = 0;
};

// A stand-alone queue of operators; the front one is driven on each tick.
class OperatorExecutant {
public:
    OperatorExecutant() = default;
    virtual ~OperatorExecutant() { clear_operator(); }

    virtual int execute_operator(double time) { return m_queue.execute(time); }
    virtual void start_operator(double time) { m_queue.start(time); }
    virtual void register_operator(OperatorBase* op) { m_queue.push(op); }
    virtual void unregister_operator(OperatorBase* op) { m_queue.remove(op); }
    virtual void clear_operator() { m_queue.clear(); }

    int operator()(double time) { return execute_operator(time); }
    OperatorExecutant& operator+=(OperatorBase* op)
    {
        register_operator(op);
        return *this;
    }
    OperatorExecutant& operator-=(OperatorBase* op)
    {
        unregister_operator(op);
        return *this;
    }

private:
    OperatorExecutant(const OperatorExecutant&) = delete;
    OperatorExecutant& operator=(const OperatorExecutant&) = delete;

    OperatorQueue m_queue;
    Event m_event;  // not fired
};

// A queue that is itself an operator, so queues can be nested.
class OperatorOrderedExecutant : public OperatorBase {
public:
    OperatorOrderedExecutant() = default;
    ~OperatorOrderedExecutant() override { clear_operator(); }

    virtual int execute_operator(double time) { return m_queue.execute(time); }
    virtual void start_operator(double time) { m_queue.start(time); }
    virtual void register_operator(OperatorBase* op) { m_queue.push(op); }
    virtual void unregister_operator(OperatorBase* op) { m_queue.remove(op); }
    virtual void clear_operator() { m_queue.clear(); }
    using OperatorBase::unregister_operator;

    int operator()(double time) { return execute_operator(time); }
    OperatorOrderedExecutant& operator+=(OperatorBase* op)
    {
        register_operator(op);
        return *this;
    }
    OperatorOrderedExecutant& operator-=(OperatorBase* op)
    {
        unregister_operator(op);
        return *this;
    }

private:
    OperatorQueue m_queue;
    Event m_event;  // not fired
};

class OperatorInstantExecutant : public OperatorBase {
public:
    OperatorInstantExecutant() = default;
};

} // namespace tarvo

#endif
