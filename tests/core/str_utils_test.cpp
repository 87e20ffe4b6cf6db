#include "core/utils/str_utils.h"

#include <tuple>

#include "platform/runtime/numbers.h"
#include "tests/support/printers.h"

namespace orn {
namespace {

using U = TOrnStrUtils;

const TFormatSettings kGerman = {u',', u'.', u'.', u':', u"dd.MM.yyyy"};

TEST(StrUtils, FindsAndReplacesWholeWords) {
    const std::tuple<std::u16string_view, std::u16string_view, std::u16string_view> splits[] = {
        {u"name=value", u"name", u"value"},
        {u"name", u"name", u""},
        {u"=v", u"", u"v"},
        {u"n=", u"n", u""},
        {u"a=b=c", u"a", u"b=c"}};
    for (const auto& [text, left, right] : splits) {
        EXPECT_EQ(U::GetLValue(text, u'='), left) << Utf8Encode(text);
        EXPECT_EQ(U::GetRValue(text, u'='), right) << Utf8Encode(text);
    }
    EXPECT_EQ(U::CountString(u"aaaa", u"aa"), 3);
    EXPECT_EQ(U::CountWords(u" Grün, 2x Ωmega"), 4);
    int start = 0, end = 0;
    EXPECT_TRUE(U::IsWordInTextEx(u"Mailbox, MAIL.", u"mail", start, end, rfIgnoreCase));
    EXPECT_EQ(std::pair(start, end), std::pair(10, 13));
    EXPECT_FALSE(U::IsWordInTextEx(u"mailbox", u"mail", start, end, 0));
    EXPECT_EQ(std::pair(start, end), std::pair(0, 4));
    EXPECT_TRUE(U::IsWordInText(u"Mailbox", u"mail", soDown));
    EXPECT_FALSE(U::IsWordInText(u"Mailbox", u"mail", soDown | soWholeWord));
    EXPECT_EQ(U::WordReplace(u"a ab a A", u"a", u"a a", rfReplaceAll), u"a a ab a a A");
    EXPECT_EQ(U::WordReplace(u"a a", u"a", u"b", 0), u"b a");
    EXPECT_EQ(U::StringReplaceAll(u" Äx äx ", u"ä", u" ", false), u"x  x");
}

TEST(StrUtils, ConvertsTexts) {
    EXPECT_EQ(U::SepaZeichenUmsetzung(u"Ärger ÄRGER Fuß FUß Café Ü_1"), u"Aerger AERGER Fuss FUSS Cafe Ue 1");
    EXPECT_EQ(U::MakeDebugLine(u"\ta\r\n\r\nb "), u"a  b");
    EXPECT_EQ(U::FormatMemoToStr(u"a\r\n'b\"\n"), u"aÿÿþbû\x8F");
    EXPECT_EQ(U::FormatStrToMemo(u"aÿÿþbû\x8F"), u"a\r\n'b\"\n");
    EXPECT_EQ(U::GetLines(u"a\nb\nc\n", -2, u"\n"), u"b\nc");
    EXPECT_EQ(U::GetLines(u"a;b;c", 5, u";"), u"a;b;");
    EXPECT_EQ(U::GetLines(u"a;b", 0, u";"), u"");
    EXPECT_EQ(U::GetLines(u"a\n b \n", -1, u"\n"), u" b");
    EXPECT_EQ(U::GetLines(u" a\r\nb\r\nc", 2, u"\r\n"), u" a\r\nb");
    EXPECT_EQ(U::CheckEMailAdr(u" j örg.@x.de"), u"jörg@x.de");
    for (auto bad : {u"", u".a@x.de", u"@x.de", u"a@de", u"a@.x.de", u"a@x.", u"a@b@x.de"}) {
        EXPECT_EQ(U::CheckEMailAdr(bad), u"");
    }
}

TEST(StrUtils, ReadsTheLeadingNumber) {
    EXPECT_EQ(U::ValToInt(u" -123abc"), -123);
    EXPECT_EQ(U::ValToInt(u"$fFg"), 255);
    EXPECT_EQ(U::ValToInt(u"99999999999"), 999999999);
    EXPECT_EQ(U::ValToInt64(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(U::ValToDouble(u"-1,5 kg"), -1.5);
    EXPECT_EQ(U::ValToDouble(u"nan"), 0);
    EXPECT_EQ(U::ValToFloat(u"1.234,5", kGerman), 1234.5);
    EXPECT_EQ(U::CompareVersion(u"1.1.3.21", u"1.1.10"), -1);
    EXPECT_EQ(U::CompareVersion(u"2.0", u"1.9.9.9"), 1);
    EXPECT_TRUE(U::StringToBool(u"ja", false));
    EXPECT_TRUE(U::StringToBool(u"x", true));
    EXPECT_FALSE(U::StringToBool(u"Nein", true));
    EXPECT_FALSE(U::StringToBool(u"", false));
    EXPECT_EQ(U::BoolToString(true, false) + U::BoolToString(false, true), u"J0");
    EXPECT_EQ(U::CompareVersion(u"1.0", u"1.0.0.0.7"), 0);
}

TEST(StrUtils, FormatsSizes) {
    EXPECT_EQ(U::GetBinaerPraefix(1023, u"B", u"0"), u"1023 B");
    EXPECT_EQ(U::GetBinaerPraefix(2560, u"B", u"0"), u"3 KiB");
    EXPECT_EQ(U::GetBinaerPraefix(5LL << 30, u"B", u"0.##"), u"5 GiB");
    EXPECT_EQ(FormatFloat(u"#,##0.0#", 1234567.5, kGerman), u"1.234.567,5");
}

TEST(StrUtils, CompletesDates) {
    auto read = [](std::u16string text) { return U::GetDateTimeStr(U::ValToDateTime(text, kGerman)); };
    EXPECT_EQ(read(u"24.12.20"), u"24.12.2020 00:00:00");
    EXPECT_EQ(read(u"31 .2.99 25:61"), u"28.02.1999 23:59:00");
    EXPECT_EQ(read(u"10:30"), U::GetDateTimeStr({-1}).substr(0, 11) + u"10:30:00");
    EXPECT_EQ(read(u"0.0.0"), u"30.12.1899 00:00:00");
    EXPECT_EQ(read(u"none"), u"30.12.1899 00:00:00");
    EXPECT_EQ(U::GetDateTimeFileName(u"a", u".log", U::ValToDateTime(44210.5)), u"a20210114_120000.log");
}

TEST(StrUtils, LooksUpFieldsInArrays) {
    TVariant values = TVariantArray{u"Name;Count", u"a\r\nb", {}};
    EXPECT_EQ(U::GetFieldValue(values, u"count", RetValftInteger).ToText(), u"");
    EXPECT_EQ(U::GetFieldValue(values, u"other", RetValftInteger).ToText(), u"0");
    U::SetPosValue(values, 2, 7);
    U::SetPosValue(values, 3, 8);
    EXPECT_EQ(U::GetFieldsString(values), u"Name;Count\naÿÿb\n7\n");
}

TEST(StrUtils, CleansLists) {
    TStringList list = ToStringList(u"c:\\B\\\n \n # note\n C:\\b\nc:\\a");
    U::DeleteCommentLines(list, u" #");
    U::DeleteDuplicateStrings(list, false, true);
    U::SortStrings(list, true);
    EXPECT_EQ(JoinLines(list), u"c:\\a\r\nc:\\B\r\n");
}

TEST(StrUtils, CommaTextKeepsEveryItem) {
    // Doubling these quotes makes the text far longer than the items.
    const TStringList items = ToStringList(std::u16string(2000, u'"') + u"\na b\n\nc;d\nlast");
    for (const bool orgMode : {false, true}) {
        TStringList again;
        U::SetExtCommaText(U::GetExtCommaText(items, u';', orgMode), again, u';', orgMode);
        EXPECT_EQ(again, items);
    }
    std::u16string text = u"a b";
    EXPECT_EQ(U::GetCommaPos(text, 1, u';', true), u"b");
    U::SetPos(text, 2, u"x;y", u';');
    EXPECT_EQ(text, u"a b;;\"x;y\"");
    TStringList split;
    U::SplitKommaText(u" a b, \"c,\"\"d\" ,e", u',', split, true);
    EXPECT_EQ(JoinLines(split), u"a b\r\n\"c,\"d\"\r\ne\r\n");
}

TEST(StrUtils, EditsSections) {
    const std::u16string text = u"[A]\r\nx=1\r\n\r\n[B]\r\nx\r\nx=2\r\ny=Ja\r\n";
    EXPECT_EQ(U::GetStringValueEx(text, u"b", u"X", u""), u"2");
    EXPECT_EQ(U::GetStringValueEx(text, u"A", u"y", u""), u"");
    EXPECT_EQ(U::GetStringValueEx(text, u"C", u"x", u""), u"");
    EXPECT_TRUE(U::GetBooleanValue(text, u"Y", u"N"));
    EXPECT_EQ(U::SetStringValueEx(text, u"A", u"y", u"3", u""), u"[A]\r\ny=3" + text.substr(3));
    EXPECT_EQ(U::SetStringValueEx(text, u"A", u"x", u" ", u""), u"[A]" + text.substr(8));
    EXPECT_EQ(U::SetStringValueEx(text, u"C", u"x", u"4", u"<>"), text + u"<C>\r\nx=4\r\n");

    TStringList list = ToStringList(text), section;
    U::LoadSection(list, section, u"A", u"");
    EXPECT_EQ(JoinLines(section), u"x=1\r\n");
    U::DelStringValueEx(list, u"A", u"");
    EXPECT_EQ(JoinLines(list), text.substr(12));
    U::EraseSection(list, u"[b]");
    EXPECT_TRUE(list.empty());
}

TEST(StrUtils, ScramblesReversiblyAndNoticesDamage) {
    for (const std::u16string& plain : {std::u16string(), std::u16string(u"Grüße ÿ €"), std::u16string(9000, u'z')}) {
        EXPECT_EQ(U::Decrypt(U::Encrypt(plain)), plain);
        std::u16string text = plain;
        U::CryptString(text);
        std::u16string damaged = text;
        ++damaged.front();
        EXPECT_TRUE(U::DeCryptString(text));
        EXPECT_EQ(text, plain);
        EXPECT_FALSE(U::DeCryptString(damaged));
    }
}

TEST(StrUtils, MakesAndChecksPasswords) {
    EXPECT_EQ(U::GeneratePassWord(0).size(), 10u);
    EXPECT_NE(U::GeneratePassWord(20), U::GeneratePassWord(20));
    std::u16string error;
    EXPECT_TRUE(U::CheckPassword(u"Äß1", error, 3, true));
    EXPECT_FALSE(U::CheckPassword(u"abc1", error, 0, true));
    EXPECT_FALSE(U::CheckPassword(u"Ab1", error, 8, false));
    EXPECT_EQ(error, u"Passwort muss mindestens 8 Zeichen lang sein.");
}

}  // namespace
}  // namespace orn
