/*
 * Checks how records, dates and text lists are written as JSON, how JSON is read back into a
 * record, and how secret members are masked in JSON text. TRecord serves both directions through
 * its one Members function. The reader tests write the record out again and compare a fragment, so
 * they depend on the writer being right.
 */
#include "platform/runtime/json/reader.h"
#include "platform/runtime/json/writer.h"
#include "tests/support/printers.h"

namespace orn {
namespace {

enum TColour : uint8_t { clRed, clGreen };
// Indexed by value, so the names must stand in the order of the enumerators.
constexpr auto EnumNames(TColour) { return std::array{"clRed", "clGreen"}; }

struct TRecord {
    // The order here is the order of the output. The travelling name drops the F and lowers the
    // next letter: FID becomes iD.
    static void Members(auto& self, auto&& member) {
        member("FSBText", self.FSBText);
        member("FID", self.FID);
        member("FRatio", self.FRatio);
        member("FFlag", self.FFlag);
        member("FColour", self.FColour);
        member("FInner", self.FInner);
    }

    // The defaults differ from zero and empty, so a member left alone can be told from one read as
    // null.
    std::u16string FSBText = u"default";
    int32_t FID = -1;
    double FRatio = 0.5;
    bool FFlag = true;
    TColour FColour = clGreen;
    std::unique_ptr<TRecord> FInner;
};

TEST(JsonWriter, EscapesAsTheHostsDo) {
    // The slash is escaped and 0x7F is not. Other characters beyond ASCII become UTF-16 units, so
    // the emoji takes two escapes.
    EXPECT_EQ(ToJson(std::u16string(u"\"\\/\b\t\n\f\r\x01\x7Fü😀")),
              "\"\\\"\\\\\\/\\b\\t\\n\\f\\r\\u0001\x7F\\u00FC\\uD83D\\uDE00\"");
}

TEST(JsonWriter, WritesMembersInOrderUnderTheirTravellingNames) {
    EXPECT_EQ(ToJson(TRecord{}),
              R"({"sBText":"default","iD":-1,"ratio":0.5,"flag":true,"colour":"clGreen","inner":null})");
    EXPECT_EQ(ToJson(TDateTime{}), R"("1899-12-30T00:00:00.000Z")");
    EXPECT_EQ(ToJson(*TryEncodeDateTime({2021, 1, 14, 9, 15, 2, 118})), R"("2021-01-14T09:15:02.118Z")");
}

TEST(JsonWriter, ListsShowTheirUnusedPlaces) {
    TTextList list;
    EXPECT_EQ(ToJson(list), R"({"listHelper":[0],"items":[]})");
    for (auto text : {u"a", u"b", u"c"}) list.Add(text);
    // Three single adds leave four places, one of them unused, whereas AddRange below takes
    // exactly three. Adding a fourth there doubles them to six, and Delete keeps all six.
    EXPECT_EQ(ToJson(list), R"({"listHelper":[3],"items":["a","b","c",""]})");

    TTextList atOnce;
    atOnce.AddRange(list);
    EXPECT_EQ(ToJson(atOnce), R"({"listHelper":[3],"items":["a","b","c"]})");
    atOnce.Add(u"d");
    atOnce.Delete(0);
    EXPECT_EQ(ToJson(atOnce), R"({"listHelper":[3],"items":["b","c","d","","",""]})");
}

TEST(JsonReader, IsLenientAboutNamesAndValues) {
    // A number that does not fit gives 0 and is not cut off: 4294967297 would otherwise become 1.
    // An unknown colour gets the value after the last one, 2. A misfit inside inner costs only the
    // inner record.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"unknown":[1,{"iD":2}]})", R"("default","iD":-1,"ratio":0.5,"flag":true,"colour":"clGreen","inner":null)"},
        {R"({"SBTEXT":"\u00fc\u0000ä","Id":7,"colour":"CLRED"})", R"("\u00FC\u0000\u00E4","iD":7,)"},
        {R"({"sBText":1.50,"iD":"12","ratio":"x"})", R"("1.50","iD":12,"ratio":0,)"},
        {R"({"iD":1.5})", R"("iD":0,)"},
        {R"({"iD":4294967297})", R"("iD":0,)"},
        {R"({"colour":"clBlue"})", R"("colour":"2")"},
        {R"({"sBText":null,"iD":null,"flag":null,"colour":null})",
         R"("","iD":0,"ratio":0.5,"flag":false,"colour":"clRed")"},
        {R"({"inner":{"iD":3}})", R"("inner":{"sBText":"default","iD":3,)"},
        {R"({"inner":{"flag":[]}})", R"("inner":null)"},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_THAT(ToJson(FromJson<TRecord>(json)), testing::HasSubstr(expected)) << json;
    }
}

TEST(JsonReader, RefusesWhatIsNoObjectOrDoesNotFit) {
    const std::string cases[] = {"",
                                 "[]",
                                 "\"text\"",
                                 "5",
                                 "{",
                                 "{} x",
                                 R"({"flag":"yes"})",
                                 R"({"iD":[1]})",
                                 R"({"sBText":{}})",
                                 R"({"inner":4})",
                                 "{\"sBText\":\"\xFF\"}",
                                 R"({"a":)" + std::string(1'000'000, '[')};
    // The million open brackets belong to an unknown member and must still end in an exception,
    // not in an exhausted stack. The label is cut to 20 characters because of them.
    for (const auto& json : cases) EXPECT_THROW(FromJson<TRecord>(json), EConvertError) << json.substr(0, 20);
}

TEST(JsonMasking, HidesSecretsHoweverTheyAreWritten) {
    // Names match regardless of case and after their escapes are resolved, but keep their
    // spelling. The whole value goes, even an object, while "password" as a value stays.
    EXPECT_EQ(
        MaskJsonMembers(R"({"a":"password", "in":{"PASSW\u004frd" : "x\"y" ,"b":1},"key":12,"KEY":{"key":[1]},"z":0})",
                        {"password", "key"}),
        R"({"a":"password", "in":{"PASSW\u004frd":"***" ,"b":1},"key":"***","KEY":"***","z":0})");
}

}  // namespace
}  // namespace orn
