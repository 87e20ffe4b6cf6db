#include "core/base_list.h"

#include "tests/support/printers.h"

namespace orn {
namespace {

struct TEntry {
    std::u16string ToString() const { return Name; }
    std::u16string Name;
};

TOrnBaseTList<TEntry> MakeList() {
    TOrnBaseTList<TEntry> list;
    for (auto name : {u"a1", u"b", u"a2", u"c", u"a3"}) list.Add(std::make_shared<TEntry>(name));
    return list;
}

bool IsA(TEntry& entry) { return entry.Name[0] == u'a'; }

TEST(BaseList, FindsFromTheFrontAndDeletesFromTheEnd) {
    auto list = MakeList();
    const auto found = list.FindAll(IsA);
    EXPECT_EQ(list.FindFirst(IsA)->Name, u"a1");
    EXPECT_TRUE(list.ObjectMatchs(*found[0], IsA));
    EXPECT_FALSE(list.ObjectMatchs(TEntry{u"a1"}, IsA));
    EXPECT_EQ(list.SetProperty(IsA), 3);

    EXPECT_EQ(list.DeleteFirst(IsA), 1);
    EXPECT_EQ(list.ToDataString(), u"a1\r\nb\r\na2\r\nc\r\n");
    EXPECT_EQ(list.DeleteAll(IsA), 2);
    EXPECT_EQ(list.DeleteAll(), 2);
    EXPECT_EQ(list.Capacity(), 8u);
    EXPECT_EQ(found.ToDataString(), u"a1\r\na2\r\na3\r\n");
}

TEST(BaseList, FailingPredicateLeavesNoGaps) {
    auto list = MakeList();
    EXPECT_THROW(list.DeleteAll([](TEntry& entry) { return entry.Name == u"b" ? throw 0 : IsA(entry); }), int);
    EXPECT_EQ(list.ToDataString(), u"a1\r\nb\r\nc\r\n");
}

}  // namespace
}  // namespace orn
