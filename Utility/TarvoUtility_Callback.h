#ifndef TARVOUTILITY_CALLBACK_H
#define TARVOUTILITY_CALLBACK_H

#include <cstdint>
#include <vector>

#include "Utility/TarvoUtility_Object.h"

namespace tarvo {

class EventArgument {
public:
    EventArgument() : m_value(0) {}
    ~EventArgument() {}

    int32_t m_value;
};

// A bound callable taking an EventArgument*.
class FunctionBase {
public:
    virtual ~FunctionBase() {}
    virtual void operator()(EventArgument* argument) = 0;
    virtual bool operator==(FunctionBase const& other) const = 0;
    virtual bool Equal(FunctionBase* other) const = 0;
    // A new copy owned by the caller.
    virtual FunctionBase* Clone() const = 0;
};

// Binds an object pointer to one of its member functions.
template <typename ObjectPtr, typename MemberFn>
class MemberFunction : public FunctionBase {
public:
    MemberFunction(ObjectPtr object, MemberFn function) : m_object(object), m_function(function) {}

    void operator()(EventArgument* argument) override { ((*m_object).*m_function)(argument); }

    bool operator==(FunctionBase const& other) const override
    {
        const MemberFunction* same = dynamic_cast<const MemberFunction*>(&other);
        return same != nullptr && same->m_object == m_object && same->m_function == m_function;
    }

    bool Equal(FunctionBase* other) const override { return other != nullptr && *this == *other; }

    FunctionBase* Clone() const override { return new MemberFunction(m_object, m_function); }

private:
    ObjectPtr m_object;
    MemberFn m_function;
};

// Owns one bound function; an empty handler holds none.
class EventHandler {
public:
    EventHandler() : m_function(nullptr) {}

    template <typename ObjectPtr, typename MemberFn>
    EventHandler(ObjectPtr object, MemberFn function)
        : m_function(new MemberFunction<ObjectPtr, MemberFn>(object, function))
    {
    }

    EventHandler(EventHandler const& other);
    EventHandler& operator=(EventHandler const& other);
    virtual ~EventHandler();

    void Clear();

    // An empty handler equals every handler, on either side.
    bool operator==(EventHandler const& other) const;

    void operator()(EventArgument* argument) const;

    FunctionBase* GetFunction() const { return m_function; }

private:
    FunctionBase* m_function;
};

// Calls its handlers in registration order; a handler equal to a registered
// one is not added again.
class Event {
public:
    Event() : m_eventType(0) {}
    virtual ~Event();

    Event& operator+=(EventHandler const& handler);
    Event& operator-=(EventHandler const& handler);
    void RegisterHandler(EventHandler const& handler);
    void UnregisterHandler(EventHandler const& handler);

    virtual void operator()(EventArgument* argument);

    void Clear();
    int32_t GetEventType() const { return m_eventType; }

private:
    std::vector<EventHandler> m_handlers;
    int32_t m_eventType;
};

} // namespace tarvo

#endif
