#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/core/base/busy_cursor.h"
#include "toolkit/core/base/pointer_array.h"
#include "toolkit/core/base/string_pointer_map.h"
#include "toolkit/core/base/value_array.h"

namespace {

using Weft::CPointerArray;
using Weft::CStringPointerMap;
using Weft::CValueArray;

void* P(intptr_t value) {
    return reinterpret_cast<void*>(value);
}

TEST(PointerArrayGrowth, DoublesFromElevenAndKeepsAFreePlace) {
    struct Case {
        int adds;
        int capacity;
    } cases[] = {{0, 0}, {1, 11}, {10, 11}, {11, 22}, {21, 22}, {22, 44}, {44, 88}};
    for (const Case& c : cases) {
        CPointerArray array;
        for (int i = 0; i < c.adds; ++i)
            ASSERT_TRUE(array.Add(P(i + 1)));
        EXPECT_EQ(array.GetCapacity(), c.capacity) << c.adds;
        EXPECT_EQ(array.GetSize(), c.adds);
        for (int i = 0; i < c.adds; ++i)
            EXPECT_EQ(array[i], P(i + 1));
    }
}

struct Sample {
    int id;
    double weight;
    char tag[5];
};

TEST(ValueArray, CopiesValuesInAndGrowsPastItsFirstCapacity) {
    CValueArray array(sizeof(Sample), 2);
    for (int i = 0; i < 30; ++i) {
        Sample sample{i, i * 0.5, "abcd"};
        ASSERT_TRUE(array.Add(&sample));
        sample.id = -1;  // the array holds its own copy
    }
    ASSERT_EQ(array.GetSize(), 30);
    for (int i = 0; i < 30; ++i) {
        const auto* sample = static_cast<const Sample*>(array.GetAt(i));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->id, i);
        EXPECT_DOUBLE_EQ(sample->weight, i * 0.5);
        EXPECT_STREQ(sample->tag, "abcd");
        EXPECT_EQ(array[i], array.GetAt(i));
    }
    EXPECT_EQ(array.GetAt(30), nullptr);
    EXPECT_EQ(array.GetAt(-1), nullptr);
}

TEST(ValueArray, RemoveFollowsThePointerArrayRulesAndEmptyKeepsWorking) {
    CValueArray array(sizeof(int));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(array.Add(&i));
    EXPECT_FALSE(array.Remove(-1, 1));
    EXPECT_FALSE(array.Remove(0, 0));
    EXPECT_FALSE(array.Remove(4, 3));
    ASSERT_TRUE(array.Remove(1, 2));
    std::vector<int> left;
    for (int i = 0; i < array.GetSize(); ++i)
        left.push_back(*static_cast<int*>(array.GetAt(i)));
    EXPECT_EQ(left, (std::vector<int>{0, 3, 4, 5}));
    array.Empty();
    EXPECT_TRUE(array.IsEmpty());
    int seven = 7;
    ASSERT_TRUE(array.Add(&seven));
    EXPECT_EQ(*static_cast<int*>(array[0]), 7);
}

TEST(PointerArrayEdit, InsertSetRemoveAndFind) {
    CPointerArray array;
    EXPECT_TRUE(array.InsertAt(0, P(2)));  // at the count: appends
    EXPECT_TRUE(array.InsertAt(0, P(1)));
    EXPECT_TRUE(array.InsertAt(2, P(4)));
    EXPECT_TRUE(array.InsertAt(2, P(3)));
    EXPECT_FALSE(array.InsertAt(-1, P(9)));
    EXPECT_FALSE(array.InsertAt(5, P(9)));
    ASSERT_EQ(array.GetSize(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(array.GetAt(i), P(i + 1));
    EXPECT_EQ(array.GetAt(4), nullptr);
    EXPECT_EQ(array.GetAt(-1), nullptr);
    EXPECT_EQ(array.Find(P(3)), 2);
    EXPECT_EQ(array.Find(P(7)), -1);
    EXPECT_TRUE(array.SetAt(3, P(8)));
    EXPECT_FALSE(array.SetAt(4, P(8)));

    struct Case {
        int index;
        int count;
    } refused[] = {{0, 0}, {-1, 1}, {3, 2}, {0, -1}, {4, 1}};
    for (const Case& c : refused)
        EXPECT_FALSE(array.Remove(c.index, c.count)) << c.index << "," << c.count;
    EXPECT_TRUE(array.Remove(1, 2));
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[0], P(1));
    EXPECT_EQ(array[1], P(8));
}

TEST(PointerArrayEdit, CopyResizeAndEmpty) {
    CPointerArray array(3);
    EXPECT_EQ(array.GetCapacity(), 3);
    array.Add(P(1));
    array.Add(P(2));
    const CPointerArray copy(array);
    EXPECT_EQ(copy.GetSize(), 2);
    EXPECT_EQ(copy[1], P(2));
    array.Resize(5);
    EXPECT_EQ(array.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(array[i], nullptr);
    array.Empty();
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetData(), nullptr);
}

std::vector<std::wstring> IterationOrder(const CStringPointerMap& map) {
    std::vector<std::wstring> keys;
    for (int i = 0; map.GetAt(i) != nullptr; ++i)
        keys.emplace_back(map[i]);
    return keys;
}

TEST(StringPointerMapHash, Times33FromTheLastUnit) {
    EXPECT_EQ(CStringPointerMap::HashKey(L"ab"), 3331u);
    EXPECT_EQ(CStringPointerMap::HashKey(L""), 0u);
    EXPECT_EQ(CStringPointerMap::HashKey(L"a"), 97u);
}

TEST(StringPointerMapBuckets, AtLeastSixteen) {
    struct Case {
        int requested;
        int buckets;
    } cases[] = {{8, 16}, {0, 16}, {16, 16}, {83, 83}};
    for (const Case& c : cases)
        EXPECT_EQ(CStringPointerMap(c.requested).GetBucketCount(), c.buckets);
    CStringPointerMap map(16);
    map.Insert(L"x", P(1));
    map.Resize(5);
    EXPECT_EQ(map.GetBucketCount(), 5);
    EXPECT_EQ(map.GetSize(), 0);
}

TEST(StringPointerMapEntries, KeysAreCaseSensitiveAndSetReturnsOldValue) {
    CStringPointerMap map;
    EXPECT_TRUE(map.Insert(L"Name", P(1)));
    EXPECT_TRUE(map.Insert(L"name", P(2)));
    EXPECT_FALSE(map.Insert(L"name", P(3)));
    EXPECT_EQ(map.GetSize(), 2);
    EXPECT_EQ(map.Find(L"Name"), P(1));
    EXPECT_EQ(map.Find(L"NAME"), nullptr);
    EXPECT_EQ(map.Set(L"name", P(4)), P(2));
    EXPECT_EQ(map.Set(L"fresh", P(5)), nullptr);
    EXPECT_EQ(map.Find(L"fresh"), P(5));
    EXPECT_TRUE(map.Remove(L"Name"));
    EXPECT_FALSE(map.Remove(L"Name"));
    EXPECT_EQ(map.GetSize(), 2);
    map.RemoveAll();
    EXPECT_EQ(map.GetSize(), 0);
    EXPECT_EQ(map.GetBucketCount(), 83);
}

TEST(StringPointerMapBuckets, RehashKeepsEveryEntryAndTheOrderOfASharedChain) {
    // With 16 buckets "a" (97), "q" (113) and "A" (65) share bucket 1; with 32, "a" and "A".
    CStringPointerMap map(16);
    map.Insert(L"a", P(1));
    map.Insert(L"q", P(2));
    map.Insert(L"A", P(3));
    map.Rehash(32);
    EXPECT_EQ(map.GetBucketCount(), 32);
    EXPECT_EQ(map.GetSize(), 3);
    EXPECT_EQ(IterationOrder(map), (std::vector<std::wstring>{L"q", L"A", L"a"}));
    EXPECT_EQ(map.Find(L"q"), P(2));
    EXPECT_TRUE(map.Remove(L"a"));
    EXPECT_EQ(map.Find(L"A"), P(3));
    EXPECT_EQ(map.Set(L"A", P(4)), P(3));
    EXPECT_EQ(map.GetSize(), 2);
}

TEST(StringPointerMapEntries, NullValueIsNotFoundSoTheKeyCanRepeat) {
    CStringPointerMap map;
    EXPECT_TRUE(map.Insert(L"k", nullptr));
    EXPECT_TRUE(map.Insert(L"k", nullptr));
    EXPECT_EQ(map.GetSize(), 2);
}

TEST(StringPointerMapOrder, LastBucketFirstThenChainFront) {
    // With 16 buckets: "a" (97) and "q" (113) share bucket 1, "b" (98) is in bucket 2.
    CStringPointerMap map(16);
    map.Insert(L"a", P(1));
    map.Insert(L"b", P(2));
    map.Insert(L"q", P(3));
    EXPECT_EQ(IterationOrder(map), (std::vector<std::wstring>{L"b", L"q", L"a"}));
    // A found node moves to the front of its chain.
    map.Find(L"a", true);
    EXPECT_EQ(IterationOrder(map), (std::vector<std::wstring>{L"b", L"a", L"q"}));
    map.Find(L"q", false);
    EXPECT_EQ(IterationOrder(map), (std::vector<std::wstring>{L"b", L"a", L"q"}));
    EXPECT_EQ(map.GetAt(3), nullptr);
    EXPECT_EQ(map.GetAt(-1), nullptr);
}

TEST(BusyCursor, ShowsTheWaitCursorAndPutsBackTheOneBefore) {
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, wait);
    ::SetCursor(arrow);
    {
        Weft::CBusyCursor busy;
        EXPECT_EQ(::GetCursor(), wait);
        {
            Weft::CBusyCursor nested;
            EXPECT_EQ(::GetCursor(), wait);
        }
        EXPECT_EQ(::GetCursor(), wait);
    }
    EXPECT_EQ(::GetCursor(), arrow);
}

}  // namespace
