#include <gtest/gtest.h>

#include <vector>

#include "Utility/TarvoUtility_BidirectionalChain.h"

using tarvo::BidirectionalChain;
using tarvo::ChainIterator;

namespace {

// Walks head to tail and checks the back links on the way.
std::vector<ChainIterator*> Order(const BidirectionalChain& chain)
{
    std::vector<ChainIterator*> out;
    ChainIterator* prev = nullptr;
    for (ChainIterator* n = chain.Head(); n != nullptr; n = n->m_next) {
        EXPECT_EQ(n->m_prev, prev);
        EXPECT_EQ(n->m_chain, &chain);
        out.push_back(n);
        prev = n;
        if (out.size() > 16) {
            ADD_FAILURE() << "cycle";
            break;
        }
    }
    EXPECT_EQ(chain.Tail(), prev);
    return out;
}

using Nodes = std::vector<ChainIterator*>;

} // namespace

TEST(BidirectionalChainTest, MoveToHeadKeepsMostRecentFirst)
{
    BidirectionalChain chain;
    ChainIterator a, b, c;
    EXPECT_EQ(chain.Head(), nullptr);
    chain.MoveToHead(&a);
    EXPECT_EQ(Order(chain), (Nodes{&a}));
    chain.PushHead(&b);
    EXPECT_EQ(Order(chain), (Nodes{&b, &a}));
    chain.MoveToHead(&c);
    EXPECT_EQ(Order(chain), (Nodes{&c, &b, &a}));

    // The tail moves to the head; the middle node becomes the tail.
    chain.MoveToHead(&a);
    EXPECT_EQ(Order(chain), (Nodes{&a, &c, &b}));
    EXPECT_EQ(b.m_next, nullptr);
    // A middle node.
    chain.MoveToHead(&c);
    EXPECT_EQ(Order(chain), (Nodes{&c, &a, &b}));
    // The head itself changes nothing.
    chain.MoveToHead(&c);
    EXPECT_EQ(Order(chain), (Nodes{&c, &a, &b}));
    // Moving the tail of a two-node chain.
    BidirectionalChain two;
    ChainIterator x, y;
    two.MoveToHead(&x);
    two.MoveToHead(&y);
    two.MoveToHead(&x);
    EXPECT_EQ(Order(two), (Nodes{&x, &y}));
}

TEST(BidirectionalChainTest, EraseAndPopFromEitherEnd)
{
    BidirectionalChain chain;
    ChainIterator a, b, c, d;
    for (ChainIterator* n : {&d, &c, &b, &a}) {
        chain.MoveToHead(n);
    }
    chain.Erase(&b);
    EXPECT_EQ(Order(chain), (Nodes{&a, &c, &d}));
    EXPECT_EQ(b.m_prev, nullptr);
    EXPECT_EQ(b.m_next, nullptr);
    EXPECT_EQ(b.m_chain, nullptr);

    EXPECT_EQ(chain.PopTail(), &d);
    EXPECT_EQ(Order(chain), (Nodes{&a, &c}));
    EXPECT_EQ(chain.PopHead(), &a);
    EXPECT_EQ(Order(chain), (Nodes{&c}));
    EXPECT_EQ(chain.PopHead(), &c);
    EXPECT_EQ(chain.Head(), nullptr);
    EXPECT_EQ(chain.Tail(), nullptr);
    EXPECT_EQ(c.m_chain, nullptr);
    EXPECT_EQ(chain.PopHead(), nullptr);
    EXPECT_EQ(chain.PopTail(), nullptr);
    chain.Erase(nullptr);
}

// Nodes that are not in the chain leave it as it was but lose their owner.
TEST(BidirectionalChainTest, EraseOfAStrangerOnlyClearsItsOwner)
{
    BidirectionalChain chain;
    ChainIterator a, b, stranger;
    BidirectionalChain other;

    stranger.m_chain = &other;
    chain.Erase(&stranger);  // empty chain
    EXPECT_EQ(stranger.m_chain, nullptr);

    chain.MoveToHead(&a);
    stranger.m_chain = &other;
    chain.Erase(&stranger);  // one node, another one
    EXPECT_EQ(stranger.m_chain, nullptr);
    EXPECT_EQ(Order(chain), (Nodes{&a}));

    chain.MoveToHead(&b);
    stranger.m_chain = &other;
    chain.Erase(&stranger);  // two nodes, null links
    EXPECT_EQ(stranger.m_chain, nullptr);
    EXPECT_EQ(Order(chain), (Nodes{&b, &a}));
}

TEST(BidirectionalChainTest, ClearForgetsNodesAndTailSideDoesNothing)
{
    BidirectionalChain chain;
    ChainIterator a, b, fresh;
    chain.MoveToHead(&a);
    chain.MoveToHead(&b);

    chain.MoveToTail(&fresh);
    chain.PushBack(&fresh);
    EXPECT_EQ(Order(chain), (Nodes{&b, &a}));
    EXPECT_EQ(fresh.m_chain, nullptr);

    chain.Clear();
    EXPECT_EQ(chain.Head(), nullptr);
    EXPECT_EQ(chain.Tail(), nullptr);
    EXPECT_EQ(b.m_next, &a);  // the nodes keep their links
    chain.MoveToHead(&fresh);
    EXPECT_EQ(Order(chain), (Nodes{&fresh}));
}

// A null node is nothing to move or erase, whatever the chain holds.
TEST(BidirectionalChainTest, NullNodeChangesNothing)
{
    for (size_t size = 0; size <= 3; ++size) {
        SCOPED_TRACE(size);
        BidirectionalChain chain;
        ChainIterator nodes[3];
        Nodes before;
        for (size_t i = 0; i < size; ++i) {
            chain.MoveToHead(&nodes[i]);
            before.insert(before.begin(), &nodes[i]);
        }
        chain.MoveToHead(nullptr);
        chain.PushHead(nullptr);
        chain.Erase(nullptr);
        EXPECT_EQ(Order(chain), before);
    }
}
