/*
 * Checks the reference-counted base object, the delete and release helpers, and the singleton
 * holder. An object starts with a count of one and is destroyed by the release that brings it to
 * zero; a derived type counts destructor calls, since the object itself cannot be inspected
 * afterwards.
 */
#include <gtest/gtest.h>

#include "Utility/TarvoUtility_Object.h"

namespace {

struct Counted : tarvo::Object {
    // Static, so it outlives the objects it counts. A test sets it to zero first.
    static int s_destroyed;
    ~Counted() override { ++s_destroyed; }
};
int Counted::s_destroyed = 0;

struct Thing {
    int value = 7;
};

} // namespace

TEST(ObjectTest, NewObjectDefaults)
{
    tarvo::Object* o = new tarvo::Object();
    EXPECT_EQ(o->GetRefCount(), 1);
    EXPECT_EQ(o->m_kind, 0);
    EXPECT_EQ(o->m_guid, TarvoGUID());
    EXPECT_TRUE(o->m_name.empty());
    EXPECT_EQ(o->Release(), 0);
}

TEST(ObjectTest, AddRefReleaseKeepsObjectAlive)
{
    Counted::s_destroyed = 0;
    Counted* o = new Counted();
    EXPECT_EQ(o->AddRef(), 2);
    EXPECT_EQ(o->Release(), 1);
    EXPECT_EQ(Counted::s_destroyed, 0);
    EXPECT_EQ(o->Release(), 0);
    EXPECT_EQ(Counted::s_destroyed, 1);
}

TEST(ObjectTest, CopyTakesCountAndFields)
{
    tarvo::Object a;
    a.AddRef();
    a.AddRef();
    a.m_kind = 5;
    a.m_guid.data1 = 0x1122334455667788ULL;
    a.m_guid.data2 = 9;
    a.m_name = "lobby";
    tarvo::Object b(a);
    // One from construction plus two AddRef calls make 3, and the copy takes that number over
    // instead of starting at 1.
    EXPECT_EQ(b.GetRefCount(), 3);
    EXPECT_EQ(b.m_kind, 5);
    EXPECT_EQ(b.m_guid, a.m_guid);
    EXPECT_EQ(b.m_name, "lobby");
    tarvo::Object c;
    c = a;
    EXPECT_EQ(c.GetRefCount(), 3);
    EXPECT_EQ(c.m_name, "lobby");
}

TEST(ObjectTest, ReleaseTemplates)
{
    Thing* none = nullptr;
    SafeDeleteSetNull(none);
    EXPECT_EQ(none, nullptr);
    char* noText = nullptr;
    SafeDeleteArraySetNull(noText);
    tarvo::Object* noObject = nullptr;
    SafeReleaseSetNull(noObject);
    SafeDelete(none);

    Thing* t = new Thing();
    SafeDeleteSetNull(t);
    EXPECT_EQ(t, nullptr);
    char* text = new char[4];
    SafeDeleteArraySetNull(text);
    EXPECT_EQ(text, nullptr);
    tarvo::Object* o = new tarvo::Object();
    SafeReleaseSetNull(o);
    EXPECT_EQ(o, nullptr);
    Thing* kept = new Thing();
    Thing* before = kept;
    // Frees the object but leaves the pointer as it was, unlike SafeDeleteSetNull, so kept must
    // not be dereferenced afterwards.
    SafeDelete(kept);
    EXPECT_EQ(kept, before);
}

TEST(SingletonTest, SameInstanceUntilDestroyed)
{
    Thing* a = tarvo::Singleton<Thing>::Ptr();
    EXPECT_EQ(tarvo::Singleton<Thing>::Instance(), a);
    a->value = 42;
    tarvo::Singleton<Thing>::Destroy();
    Thing* b = tarvo::Singleton<Thing>::Ptr();
    // The default 7 instead of 42 proves a new instance. Comparing addresses would not, because
    // the new object may land where the old one was.
    EXPECT_EQ(b->value, 7);
    tarvo::Singleton<Thing>::Destroy();
}
