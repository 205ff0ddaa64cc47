/*
 * Runs the two operator queues with an operator that logs its hooks, then compares the whole log,
 * which pins down both the calls and their order. Calling a queue with a time executes its front
 * operator; once that one reports its end, the queue calls its end hook, deletes it and begins the
 * next. Queues own the operators added to them, so tests allocate those with new and never delete
 * them.
 */
#include <gtest/gtest.h>

#include <string>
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

    // Held by reference and written even from the destructor, so the log must be declared before
    // the queue that deletes the recorder.
    Log& m_log;
    std::string m_tag;
    int m_runs;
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
