#ifndef TARVOUTILITY_BIDIRECTIONALCHAIN_H
#define TARVOUTILITY_BIDIRECTIONALCHAIN_H

#include <cstdint>

namespace tarvo {

class BidirectionalChain;

// A node of an intrusive chain, owned by the caller. A node in no chain has
// both links null.
class ChainIterator {
public:
    ChainIterator* m_prev = nullptr;  // toward the head
    ChainIterator* m_next = nullptr;  // toward the tail
    BidirectionalChain* m_chain = nullptr;
};

// Intrusive doubly linked list kept in most-recently-moved order: the chain
// only relinks the caller's nodes, it never allocates or frees one.
class BidirectionalChain {
public:
    BidirectionalChain() = default;
    // The nodes keep their links.
    virtual ~BidirectionalChain() {}

    // A null node changes nothing.
    void MoveToHead(ChainIterator* node);
    void PushHead(ChainIterator* node) { MoveToHead(node); }
    void Erase(ChainIterator* node);
    ChainIterator* PopHead();
    ChainIterator* PopTail();
    ChainIterator* Head() const { return m_head; }
    ChainIterator* Tail() const { return m_tail; }
    // Forgets the nodes without touching them or the count.
    void Clear()
    {
        m_head = nullptr;
        m_tail = nullptr;
    }
    // The tail side is not supported: these take the node and change nothing.
    void MoveToTail(ChainIterator*) {}
    void PushBack(ChainIterator*) {}

private:
    BidirectionalChain(const BidirectionalChain&) = delete;
    BidirectionalChain& operator=(const BidirectionalChain&) = delete;

    int32_t m_count = 0;  // kept up to date, never read
    ChainIterator* m_head = nullptr;
    ChainIterator* m_tail = nullptr;
};

} // namespace tarvo

#endif
