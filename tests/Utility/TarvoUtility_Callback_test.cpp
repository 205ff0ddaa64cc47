/*
 * Pins down how a handler binds an object to a member function and how an event stores and calls
 * its handlers. The fixture's handlers point at two recorders that append to one shared log. Fire
 * empties that log, raises the event and returns the recorded names, so an expectation sees
 * exactly one round of calls in order. The tests then cover duplicates, removal, equality, and the
 * copying of handlers and events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_Callback.h"

using tarvo::Event;
using tarvo::EventArgument;
using tarvo::EventHandler;
using tarvo::FunctionBase;

namespace {

// Holds the argument's address, not a copy, so a test can check that the handler got the very
// object that was passed in.
struct Call {
    std::string who;
    EventArgument* argument;
};

// Records which member was called, on which object, with which argument.
struct Recorder {
    explicit Recorder(std::vector<Call>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void A(EventArgument* argument) { m_log->push_back({m_name + ".A", argument}); }
    void B(EventArgument* argument) { m_log->push_back({m_name + ".B", argument}); }

    // Not owned: the log has to outlive the recorder.
    std::vector<Call>* m_log;
    std::string m_name;
};

// Shares the member name and signature of Recorder::A, so a comparison between the two differs
// only in class and object.
struct Other {
    void A(EventArgument*) {}
};

std::vector<std::string> Names(const std::vector<Call>& log)
{
    std::vector<std::string> names;
    for (const Call& call : log) {
        names.push_back(call.who);
    }
    return names;
}

class CallbackTest : public ::testing::Test {
protected:
    // Declaration order matters: log comes before the recorders that point at it, and the
    // recorders before the handlers bound to them, so whatever is pointed to is built first and
    // destroyed last.
    std::vector<Call> log;
    Recorder first{&log, "first"};
    Recorder second{&log, "second"};
    EventHandler a{&first, &Recorder::A};
    EventHandler b{&first, &Recorder::B};
    EventHandler c{&second, &Recorder::A};
    EventArgument argument;

    std::vector<std::string> Fire(Event& event)
    {
        // The round's records stay in log afterwards, for tests that also inspect the arguments.
        log.clear();
        event(&argument);
        return Names(log);
    }
};

using Names_t = std::vector<std::string>;

} // namespace

TEST(CallbackDefaults, NewArgumentAndEvent)
{
    EventArgument argument;
    EXPECT_EQ(argument.m_value, 0);
    Event event;
    EXPECT_EQ(event.GetEventType(), 0);
    event(&argument); // no handlers: nothing happens
}

TEST_F(CallbackTest, FiresInRegistrationOrderWithSameArgument)
{
    Event event;
    event += b;
    event.RegisterHandler(a);
    event += c;
    EXPECT_EQ(Fire(event), (Names_t{"first.B", "first.A", "second.A"}));
    for (const Call& call : log) {
        EXPECT_EQ(call.argument, &argument);
    }
}

TEST_F(CallbackTest, SameBindingIsRegisteredOnce)
{
    Event event;
    event += a;
    // A separately built handler counts as the same binding, because equality looks at the object
    // and member, not at the handler's own identity.
    event += EventHandler(&first, &Recorder::A);
    event += b;
    event += a;
    // Four registrations leave two entries: the second and fourth match the first one and are
    // dropped, and that first one keeps its place.
    EXPECT_EQ(Fire(event), (Names_t{"first.A", "first.B"}));
}

TEST_F(CallbackTest, UnregisterRemovesOnlyTheEqualHandler)
{
    Event event;
    event += a;
    event += b;
    event += c;
    event -= EventHandler(&first, &Recorder::A);
    EXPECT_EQ(Fire(event), (Names_t{"first.B", "second.A"}));
    // The object is the one c is bound to but the member differs, so no entry matches and the list
    // stays as it was.
    event.UnregisterHandler(EventHandler(&second, &Recorder::B)); // never registered
    EXPECT_EQ(Fire(event), (Names_t{"first.B", "second.A"}));
    event.Clear();
    EXPECT_TRUE(Fire(event).empty());
}

TEST_F(CallbackTest, EmptyHandlerEqualsEveryHandler)
{
    EventHandler empty;
    EXPECT_TRUE(empty == a);
    EXPECT_TRUE(a == empty);
    EXPECT_TRUE(empty == EventHandler());

    // Removing an empty handler removes the first registered one.
    Event event;
    event += a;
    event += b;
    event -= empty;
    EXPECT_EQ(Fire(event), (Names_t{"first.B"}));

    // An empty handler is never added to a non-empty list...
    event += empty;
    // This still gets in, because the refused empty handler left nothing in the list that would
    // match c.
    event += c;
    EXPECT_EQ(Fire(event), (Names_t{"first.B", "second.A"}));

    // ...but once it is the first, nothing more can be registered.
    Event blocked;
    // The list has no entry to compare with yet, so the empty handler is stored. From then on it
    // equals a and c, which are both turned away as duplicates.
    blocked += empty;
    blocked += a;
    blocked += c;
    EXPECT_TRUE(Fire(blocked).empty());
}

TEST_F(CallbackTest, HandlerEquality)
{
    struct Case {
        const char* name;
        EventHandler left;
        EventHandler right;
        bool equal;
    };
    Other other;
    const Case cases[] = {
        {"same object and member", EventHandler(&first, &Recorder::A), EventHandler(&first, &Recorder::A), true},
        {"other member", EventHandler(&first, &Recorder::A), EventHandler(&first, &Recorder::B), false},
        {"other object", EventHandler(&first, &Recorder::A), EventHandler(&second, &Recorder::A), false},
        {"other class", EventHandler(&first, &Recorder::A), EventHandler(&other, &Other::A), false},
    };
    for (const Case& c : cases) {
        // Both operand orders are compared, so an equality that depended on the left side would
        // show up.
        EXPECT_EQ(c.left == c.right, c.equal) << c.name;
        EXPECT_EQ(c.right == c.left, c.equal) << c.name;
    }
    FunctionBase* function = a.GetFunction();
    ASSERT_NE(function, nullptr);
    // At function level null is unequal, unlike at handler level, where a missing function matches
    // everything.
    EXPECT_FALSE(function->Equal(nullptr));
    EXPECT_FALSE(function->Equal(b.GetFunction()));
    EXPECT_TRUE(function->Equal(EventHandler(&first, &Recorder::A).GetFunction()));
}

TEST_F(CallbackTest, CloneIsIndependentAndCallable)
{
    // Clone hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<FunctionBase> clone(a.GetFunction()->Clone());
    ASSERT_NE(clone.get(), a.GetFunction());
    EXPECT_TRUE(*clone == *a.GetFunction());
    (*clone)(&argument);
    EXPECT_EQ(Names(log), (Names_t{"first.A"}));
}

TEST_F(CallbackTest, CopySurvivesTheOriginal)
{
    auto original = std::make_unique<EventHandler>(&first, &Recorder::B);
    EventHandler copy(*original);
    // The copy needs a function object of its own; with a shared one, the call after the reset
    // would go through freed memory.
    EXPECT_NE(copy.GetFunction(), original->GetFunction());
    original.reset();
    copy(&argument);
    EXPECT_EQ(Names(log), (Names_t{"first.B"}));

    // The event keeps its own copy as well.
    Event event;
    {
        EventHandler local(&second, &Recorder::A);
        event += local;
    }
    EXPECT_EQ(Fire(event), (Names_t{"second.A"}));
}

TEST_F(CallbackTest, AssignmentReplacesAndSelfAssignmentKeeps)
{
    EventHandler handler(a);
    handler = c;
    handler(&argument);
    EXPECT_EQ(Names(log), (Names_t{"second.A"}));

    // Self-assignment used to free the function before cloning it.
    EventHandler& alias = handler;
    // Source and target are one object here, so the operator must not release the function before
    // it has copied it.
    handler = alias;
    ASSERT_NE(handler.GetFunction(), nullptr);
    log.clear();
    handler(&argument);
    EXPECT_EQ(Names(log), (Names_t{"second.A"}));

    handler = EventHandler();
    EXPECT_EQ(handler.GetFunction(), nullptr);
    handler(&argument); // empty: does nothing
    // The single entry comes from the call before the handler was emptied.
    EXPECT_EQ(log.size(), 1u);

    Event event;
    event += a;
    event += c;
    Event& same = event;
    // Clearing the target's list first would also empty the source, so both handlers must survive,
    // in order.
    event = same;
    EXPECT_EQ(Fire(event), (Names_t{"first.A", "second.A"}));
}

TEST_F(CallbackTest, CopiedEventHasItsOwnHandlers)
{
    Event event;
    event += a;
    Event copy(event);
    // Clearing the source after the copy shows that the two lists are separate.
    event.Clear();
    EXPECT_EQ(Fire(copy), (Names_t{"first.A"}));
}
