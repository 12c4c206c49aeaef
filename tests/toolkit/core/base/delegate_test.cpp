#include "toolkit/core/base/delegate.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using Weft::CDelegate;
using Weft::CDelegateList;

std::string g_calls;

bool StaticA(void*) {
    g_calls += "A";
    return true;
}
bool StaticB(void*) {
    g_calls += "B";
    return false;
}
bool StaticC(void*) {
    g_calls += "C";
    return true;
}

struct Recorder {
    std::string name;
    std::string* calls;
    bool OnEvent(void* param) {
        *calls += name + ":" + static_cast<const char*>(param) + ";";
        return true;
    }
    bool Other(void*) { return true; }
};

class DelegateListTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
};

TEST_F(DelegateListTest, StopsAtTheFirstFalseAndIgnoresDuplicates) {
    CDelegateList list;
    list += &StaticA;
    list += &StaticB;
    list += &StaticC;
    list += &StaticA;
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_FALSE(list(nullptr));
    EXPECT_EQ(g_calls, "AB");
}

TEST_F(DelegateListTest, EmptyListIsFalseButInvokesTrue) {
    CDelegateList list;
    EXPECT_FALSE(static_cast<bool>(list));
    EXPECT_TRUE(list.Invoke(nullptr));
    list.AddStatic(&StaticC);
    EXPECT_TRUE(static_cast<bool>(list));
    list.RemoveStatic(&StaticC);
    list.RemoveStatic(&StaticC);
    EXPECT_FALSE(static_cast<bool>(list));
}

TEST_F(DelegateListTest, MemberDelegatesCompareByObjectAndFunction) {
    std::string calls;
    Recorder first{"first", &calls};
    Recorder second{"second", &calls};
    CDelegateList list;
    list += CDelegate<Recorder, Recorder>(&first, &Recorder::OnEvent);
    list += CDelegate<Recorder, Recorder>(&second, &Recorder::OnEvent);
    list += CDelegate<Recorder, Recorder>(&first, &Recorder::OnEvent);
    list += CDelegate<Recorder, Recorder>(&first, &Recorder::Other);
    EXPECT_EQ(list.GetSize(), 3);
    char param[] = "x";
    EXPECT_TRUE(list(param));
    EXPECT_EQ(calls, "first:x;second:x;");
    list -= CDelegate<Recorder, Recorder>(&first, &Recorder::OnEvent);
    calls.clear();
    list(param);
    EXPECT_EQ(calls, "second:x;");
}

CDelegateList* g_growing = nullptr;

bool AddsC(void*) {
    g_calls += "G";
    *g_growing += &StaticC;
    return true;
}

TEST_F(DelegateListTest, DelegateAddedDuringInvokeRunsInTheSamePass) {
    CDelegateList list;
    g_growing = &list;
    list += &AddsC;
    EXPECT_TRUE(list(nullptr));
    EXPECT_EQ(g_calls, "GC");
    g_growing = nullptr;
}

}  // namespace
