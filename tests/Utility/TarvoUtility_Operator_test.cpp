#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Utility/TarvoUtility_Operator.h"

namespace {

using Log = std::vector<std::string>;

// Writes every hook call to the log as "<name> <hook> <time>" and ends after
// the given number of executions (never for -1).
class Recorder : public tarvo::OperatorBase {
public:
    Recorder(Log& log, const char* name, int runs) : m_log(log), m_tag(name), m_runs(runs) {}
    ~Recorder() override { m_log.push_back(m_tag + " deleted"); }

    void on_begin(double time) override
    {
        // The base call is what records the time that BeginTime later returns.
        tarvo::OperatorBase::on_begin(time);
        Note("begin", time);
    }
    void on_execute(double time) override
    {
        Note("execute", time);
        // With 2 runs the first execution leaves 1 and the second reaches 0 and ends the operator.
        // -1 fails the first test, so it never counts down.
        if (m_runs > 0 && --m_runs == 0) {
            m_end = true;
        }
    }
    void on_end(double time) override { Note("end", time); }
    double BeginTime() const { return m_beginTime; }

private:
    void Note(const char* hook, double time) { m_log.push_back(m_tag + " " + hook + " " + std::to_string(int(time))); }

protected:
    // Held by reference and written even from the destructor, so the log must be declared before
    // the queue that deletes the recorder.
    Log& m_log;
    std::string m_tag;
    int m_runs;
};

// A recorder that, inside one of its hooks, acts on its own queue (removes
// itself, clears the queue) and then goes on using its own members.
class Reentrant : public Recorder {
public:
    using Action = std::function<void(Reentrant*)>;
    Reentrant(Log& log, const char* name, int runs, const char* hook, Action action)
        : Recorder(log, name, runs), m_hook(hook), m_action(std::move(action))
    {
    }
    void SetOwner(tarvo::OperatorExecutant* owner) { m_executant = owner; }

    void on_begin(double time) override
    {
        Recorder::on_begin(time);
        Act("begin");
    }
    void on_execute(double time) override
    {
        Recorder::on_execute(time);
        Act("execute");
    }
    void on_end(double time) override
    {
        Recorder::on_end(time);
        Act("end");
    }

private:
    void Act(const char* hook)
    {
        if (m_hook == hook) {
            m_action(this);
            m_log.push_back(m_tag + " still here");
        }
    }

    std::string m_hook;
    Action m_action;
};

template <typename Queue>
void ExpectQueueBehaviour()
{
    Log log;
    Queue queue;
    EXPECT_EQ(queue(1.0), 0);

    Recorder* a = new Recorder(log, "a", 2);
    queue += a;
    queue += new Recorder(log, "b", 1);
    // Begins the front operator. A queue that is run without this call executes its first operator
    // with no begin hook.
    queue.start_operator(5.0);
    EXPECT_EQ(a->BeginTime(), 5.0);
    // The result is the number of operators still held after the tick.
    EXPECT_EQ(queue(6.0), 2);
    // a ends: b begins in the same tick but runs only in the next one.
    EXPECT_EQ(queue(7.0), 1);
    // -1 marks the tick in which the last operator ended; a queue that was already empty gives 0.
    EXPECT_EQ(queue(8.0), -1);
    EXPECT_EQ(queue(9.0), 0);
    EXPECT_EQ(log, (Log{"a begin 5", "a execute 6", "a execute 7", "a end 7", "a deleted", "b begin 7",
                        "b execute 8", "b end 8", "b deleted"}));
}

} // namespace

TEST(OperatorQueueTest, StandAloneQueueRunsOperatorsInOrder)
{
    ExpectQueueBehaviour<tarvo::OperatorExecutant>();
}

TEST(OperatorQueueTest, OrderedQueueRunsOperatorsInOrder)
{
    ExpectQueueBehaviour<tarvo::OperatorOrderedExecutant>();
}

TEST(OperatorQueueTest, UnendingOperatorHoldsTheFront)
{
    Log log;
    tarvo::OperatorExecutant queue;
    queue += new Recorder(log, "x", -1);
    queue += new Recorder(log, "y", 1);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(queue(t), 2);
    }
    EXPECT_EQ(log, (Log{"x execute 0", "x execute 1", "x execute 2"}));
}

TEST(OperatorQueueTest, UnregisterClearAndDestructionDeleteOperators)
{
    Log log;
    {
        tarvo::OperatorOrderedExecutant queue;
        Recorder* a = new Recorder(log, "a", 1);
        // Lives on the stack and is never added, so the queue must neither find nor delete it.
        Recorder stranger(log, "s", 1);
        queue += a;
        queue += new Recorder(log, "b", 1);
        queue += new Recorder(log, "c", 1);
        queue -= &stranger;
        EXPECT_TRUE(log.empty());
        // Removal deletes the operator at once without calling its end hook.
        queue -= a;
        EXPECT_EQ(log, (Log{"a deleted"}));
        EXPECT_EQ(queue(1.0), 1);  // b is the front now and ends
        EXPECT_EQ(log, (Log{"a deleted", "b execute 1", "b end 1", "b deleted", "c begin 1"}));
        log.clear();
        stranger.unregister_operator();  // no owner: nothing happens
        EXPECT_TRUE(log.empty());
        queue += new Recorder(log, "d", 1);
    }
    // The stranger goes first (declared last), then the queue deletes what it holds.
    EXPECT_EQ(log, (Log{"s deleted", "c deleted", "d deleted"}));

    log.clear();
    tarvo::OperatorExecutant queue;
    queue += new Recorder(log, "e", 1);
    queue += new Recorder(log, "f", 1);
    queue.clear_operator();
    EXPECT_EQ(log, (Log{"e deleted", "f deleted"}));
    EXPECT_EQ(queue(1.0), 0);
}

namespace {

// One tick of a queue holding a (ending after one run unless said), then x
// acting on the queue from the hook named, then y.
template <typename Queue>
void ExpectHooksMayChangeTheirQueue()
{
    struct Case {
        const char* name;
        bool aFirst;  // a runs and ends first, so x's hook is its begin
        const char* hook;
        bool clear;  // clear the queue, else unregister x
        int result;
        Log log;
    };
    const Case cases[] = {
        {"execute unregisters itself", false, "execute", false, 1, {"x execute 1", "x still here", "x deleted"}},
        {"execute clears", false, "execute", true, -1,
         {"x execute 1", "x still here", "x deleted", "y deleted"}},
        {"end unregisters itself", false, "end", false, 1,
         {"x execute 1", "x end 1", "x still here", "x deleted", "y begin 1"}},
        {"end clears", false, "end", true, -1, {"x execute 1", "x end 1", "x still here", "x deleted", "y deleted"}},
        {"begin unregisters itself", true, "begin", false, 1,
         {"a execute 1", "a end 1", "a deleted", "x begin 1", "x still here", "x deleted"}},
        {"begin clears", true, "begin", true, -1,
         {"a execute 1", "a end 1", "a deleted", "x begin 1", "x still here", "x deleted", "y deleted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        Queue queue;
        if (c.aFirst) {
            queue += new Recorder(log, "a", 1);
        }
        queue += new Reentrant(log, "x", 1, c.hook, [&queue, &c](Reentrant* self) {
            if (c.clear) {
                queue.clear_operator();
            } else {
                queue -= self;
            }
        });
        queue += new Recorder(log, "y", 1);
        EXPECT_EQ(queue(1.0), c.result);
        EXPECT_EQ(log, c.log);
        // The queue goes on from there.
        log.clear();
        EXPECT_EQ(queue(2.0), c.result == -1 ? 0 : -1);
    }
}

} // namespace

TEST(OperatorQueueTest, HooksMayUnregisterTheirOperatorOrClearTheQueue)
{
    ExpectHooksMayChangeTheirQueue<tarvo::OperatorExecutant>();
    ExpectHooksMayChangeTheirQueue<tarvo::OperatorOrderedExecutant>();

    // The operator's own unregister_operator, through its executant.
    Log log;
    tarvo::OperatorExecutant queue;
    Reentrant* x = new Reentrant(log, "x", -1, "execute", [](Reentrant* self) { self->unregister_operator(); });
    x->SetOwner(&queue);
    queue += x;
    EXPECT_EQ(queue(1.0), -1);
    EXPECT_EQ(log, (Log{"x execute 1", "x still here", "x deleted"}));
}

TEST(OperatorQueueTest, BaseOperatorKeepsTargetAndBeginTime)
{
    tarvo::OperatorInstantExecutant op;
    // Serves only as a recognisable non-null address to compare; the test never uses it as a
    // target object.
    auto* target = reinterpret_cast<tarvo::TargetObjectInterface*>(&op);
    EXPECT_EQ(op.get_target_object(), nullptr);
    op.set_target_object(target);
    EXPECT_EQ(op.get_target_object(), target);
    EXPECT_FALSE(op.is_end());
    op.on_execute(1.0);
    op.on_end(1.0);
    op.on_draw(nullptr);
    EXPECT_FALSE(op.is_end());
}
