/*
 * Keeps a list of bound functions and calls them with one shared argument. Copying an EventHandler
 * clones its function, so an Event holds its own copies and the handler passed to it may be
 * destroyed afterwards. The object a function is bound to is not cloned and must outlive the
 * registration. Registering and unregistering both find entries through EventHandler's equality.
 */
#include "Utility/TarvoUtility_Callback.h"

namespace tarvo {

EventHandler::EventHandler(EventHandler const& other)
    : m_function(other.m_function != nullptr ? other.m_function->Clone() : nullptr)
{
}

EventHandler& EventHandler::operator=(EventHandler const& other)
{
    if (this != &other) {
        // Clone first: the other's function must not be freed before it is copied.
        FunctionBase* copy = other.m_function != nullptr ? other.m_function->Clone() : nullptr;
        Clear();
        m_function = copy;
    }
    return *this;
}

EventHandler::~EventHandler() { Clear(); }

void EventHandler::Clear() { SafeDeleteSetNull(m_function); }

bool EventHandler::operator==(EventHandler const& other) const
{
    if (m_function == nullptr || other.m_function == nullptr) {
        return true;
    }
    // Equal compares bound object and member function, so separately built handlers for the same
    // pair match.
    return m_function->Equal(other.m_function);
}

void EventHandler::operator()(EventArgument* argument) const
{
    if (m_function != nullptr) {
        (*m_function)(argument);
    }
}

Event::~Event() { Clear(); }

Event& Event::operator+=(EventHandler const& handler)
{
    RegisterHandler(handler);
    return *this;
}

Event& Event::operator-=(EventHandler const& handler)
{
    UnregisterHandler(handler);
    return *this;
}

void Event::RegisterHandler(EventHandler const& handler)
{
    for (const EventHandler& registered : m_handlers) {
        if (registered == handler) {
            return;
        }
    }
    m_handlers.push_back(handler);
}

// Removes the first equal handler only; without a match nothing changes.
void Event::UnregisterHandler(EventHandler const& handler)
{
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
        if (*it == handler) {
            m_handlers.erase(it);
            return;
        }
    }
}

void Event::operator()(EventArgument* argument)
{
    for (size_t i = 0; i < m_handlers.size(); ++i) {
        // Every handler gets the same pointer, so a later one sees what an earlier one wrote to
        // the argument.
        m_handlers[i](argument);
    }
}

void Event::Clear() { m_handlers.clear(); }

} // namespace tarvo
