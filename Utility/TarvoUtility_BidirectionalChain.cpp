#include "Utility/TarvoUtility_BidirectionalChain.h"

namespace tarvo {

void BidirectionalChain::MoveToHead(ChainIterator* node)
{
    // Nothing to move, as Erase treats a null node.
    if (node == nullptr || node == m_head) {
        return;
    }
    if (m_head == nullptr) {
        m_head = node;
        m_tail = node;
        node->m_prev = nullptr;
        node->m_next = nullptr;
        node->m_chain = this;
        ++m_count;
        return;
    }
    if (m_head == m_tail) {
        m_head->m_prev = node;
        node->m_next = m_head;
        m_head = node;
        node->m_chain = this;
        ++m_count;
        return;
    }
    // A linked node is taken to be one of ours.
    if (node->m_prev != nullptr || node->m_next != nullptr) {
        Erase(node);
    }
    node->m_prev = nullptr;
    node->m_next = m_head;
    node->m_chain = this;
    m_head->m_prev = node;
    m_head = node;
    ++m_count;
}

void BidirectionalChain::Erase(ChainIterator* node)
{
    if (node == nullptr) {
        return;
    }
    node->m_chain = nullptr;
    if (m_head == nullptr) {
        return;
    }
    if (m_head == m_tail) {
        if (node != m_head) {
            return;
        }
        m_head = nullptr;
        m_tail = nullptr;
    } else if (node->m_prev == nullptr && node->m_next == nullptr) {
        // With two or more nodes, a chained one has a neighbour, so this one is not in the chain.
        return;
    } else if (node == m_head) {
        m_head = node->m_next;
        m_head->m_prev = nullptr;
    } else if (node == m_tail) {
        m_tail = node->m_prev;
        m_tail->m_next = nullptr;
    } else {
        node->m_prev->m_next = node->m_next;
        node->m_next->m_prev = node->m_prev;
    }
    node->m_prev = nullptr;
    node->m_next = nullptr;
    --m_count;
}

ChainIterator* BidirectionalChain::PopHead()
{
    // Null on an empty chain, and Erase ignores null.
    ChainIterator* node = m_head;
    Erase(node);
    return node;
}

ChainIterator* BidirectionalChain::PopTail()
{
    ChainIterator* node = m_tail;
    Erase(node);
    return node;
}

} // namespace tarvo
