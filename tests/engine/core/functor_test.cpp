#include <gtest/gtest.h>

#include "engine/core/functor.h"

using namespace Zarngen;

namespace {

int Live = 0;
int Calls = 0;

// Counts its live copies so that frees can be seen.
class CountingFunctor final : public CFunctor<int> {
  public:
    explicit CountingFunctor(int tag) : m_tag(tag) { ++Live; }
    CountingFunctor(const CountingFunctor& o) : CFunctor<int>(), m_tag(o.m_tag) { ++Live; }
    ~CountingFunctor() override { --Live; }
    CFunctor<int>* Clone() const override { return new CountingFunctor(*this); }
    void Call(int arg) const override { Calls += m_tag * arg; }

  private:
    int m_tag;
};

} // namespace

TEST(FunctorHolder, AssignmentClonesAndFreesTheOldFunctor) {
    Live = Calls = 0;
    {
        const CountingFunctor one(1), ten(10);
        ASSERT_EQ(Live, 2);
        FunctorHolder<int> a, b;
        a = one;
        b = one;
        EXPECT_EQ(Live, 4); // two distinct copies
        EXPECT_NE(a.Get(), b.Get());
        b.Clear();
        EXPECT_EQ(Live, 3);
        a.Call(2); // still callable after the other is freed
        EXPECT_EQ(Calls, 2);

        a = ten; // replacing frees the old copy
        EXPECT_EQ(Live, 3);
        const CFunctor<int>* held = a.Get();
        FunctorHolder<int>& same = a;
        a = same; // self-assignment keeps it
        EXPECT_EQ(a.Get(), held);

        a = b; // an empty holder empties a full one
        EXPECT_TRUE(a.IsEmpty());
        EXPECT_EQ(Live, 2);
        a.Call(5); // empty: no call
        EXPECT_EQ(Calls, 2);

        b = ten;
        FunctorHolder<int> c(b);
        c.Call(1);
        EXPECT_EQ(Calls, 12);
    }
    EXPECT_EQ(Live, 0);
}

namespace {
FunctorHolder<int> SelfReplacing;
int Seen = 0;
void Second(int v) {
    Seen = v * 100;
}
void First(int v) {
    Seen = v;
    SelfReplacing = CFunctionFunctor<int>(&Second); // frees the functor being called
}
} // namespace

TEST(FunctorHolder, HandlerMayReplaceItselfWhileCalled) {
    SelfReplacing = CFunctionFunctor<int>(&First);
    SelfReplacing.Call(3);
    EXPECT_EQ(Seen, 3);
    SelfReplacing.Call(3);
    EXPECT_EQ(Seen, 300);
    SelfReplacing.Clear();
}
