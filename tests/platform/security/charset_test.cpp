/*
 * Checks conversion between UTF-16 and named mail character sets, and between date values and the
 * date text of mail headers. The charset table runs each sample through Encode and Decode, so one
 * row proves both directions. The other tests fix what callers get when a conversion fails: a
 * false result with substitutes in the output, or a zero date.
 */
#include <gtest/gtest.h>

#include "platform/security/charset.h"
#include "platform/security/internet_date.h"

namespace orn {
namespace {

TEST(Charset, ConvertsTheSetsMailsName) {
    const struct {
        const char16_t* name;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"UTF-8", u"Grüße €",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
        {u"latin1", u"Grüße",
         "Gr\xFC\xDF"
         "e"},
        {u"ISO-8859-2", u"Łódź", "\xA3\xF3\x64\xBC"},
        {u"iso-8859-15", u"5 €", "5 \xA4"},
        {u"windows-1252", u"„5 €“",
         "\x84"
         "5 \x80\x93"},
        {u"cp1251", u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {u"KOI8-R", u"Привет", "\xF0\xD2\xC9\xD7\xC5\xD4"},
        // Sets with combining marks: the last character must not be held back.
        {u"windows-1255", u"שלום", "\xF9\xEC\xE5\xED"},
        {u"windows-1258", u"Viêt", "Vi\xEAt"},
        {u"Shift_JIS", u"日本", "\x93\xFA\x96\x7B"},
        {u"EUC-JP", u"日本", "\xC6\xFC\xCB\xDC"},
        {u"ISO-2022-JP", u"日本", "\x1B$BF|K\\\x1B(B"},
        // Kanji and ASCII in turn: the shift sequences need more room than the characters.
        {u"ISO-2022-JP", u"日a本b", "\x1B$BF|\x1B(Ba\x1B$BK\\\x1B(Bb"},
        {u"GB2312", u"中文", "\xD6\xD0\xCE\xC4"},
        {u"Big5", u"中文", "\xA4\xA4\xA4\xE5"},
        {u"EUC-KR", u"한국", "\xC7\xD1\xB1\xB9"},
        {u"UTF-16BE", u"a€",
         std::string("\x00"
                     "a\x20\xAC",
                     4)},
    };
    // The index is printed with a failure, as it tells which set the name was resolved to.
    for (const auto& c : cases) {
        const TCharset charset(c.name);
        EXPECT_TRUE(charset.Known()) << std::string(c.bytes);
        std::string bytes;
        EXPECT_TRUE(charset.Encode(c.text, bytes)) << charset.Index();
        EXPECT_EQ(bytes, c.bytes) << charset.Index();
        std::u16string text;
        EXPECT_TRUE(charset.Decode(c.bytes, text)) << charset.Index();
        EXPECT_EQ(text, c.text) << charset.Index();
    }
}

TEST(Charset, ReportsWhatItCannotConvert) {
    std::string bytes;
    // The output is filled even when Encode returns false. The emoji is two UTF-16 units but
    // becomes one question mark, so four characters give four bytes.
    EXPECT_FALSE(TCharset(u"iso-8859-1").Encode(u"a€😀b", bytes));
    EXPECT_EQ(bytes, "a??b");
    EXPECT_FALSE(TCharset(u"windows-1252").Encode(u"a😀b", bytes));
    EXPECT_EQ(bytes, "a?b");
    std::u16string text;
    EXPECT_FALSE(
        TCharset(u"utf-8").Decode("a\xFF"
                                  "b",
                                  text));
    EXPECT_FALSE(TCharset(u"us-ascii").Decode("\xE4", text));
    const TCharset unknown(u"x-no-such-set");
    EXPECT_FALSE(unknown.Known());
    // An unknown name does not make Decode fail: the byte 0xE4 comes out as U+00E4. Callers who
    // need to know must ask Known().
    EXPECT_TRUE(unknown.Decode("\xE4", text));
    EXPECT_EQ(text, u"ä");
    // UTF-16 puts a zero byte beside each ASCII character, so its bytes cannot be handled as ASCII
    // text.
    EXPECT_FALSE(TCharset(u"utf-16le").AsciiCompatible());
}

TEST(InternetDate, WritesAndReadsRfc5322Dates) {
    const TDateTime date = *TryEncodeDateTime({2021, 1, 9, 14, 3, 5, 0});
    // The offset is in minutes and only labels the time, without shifting it: 60 gives +0100, and
    // -330, which is 5 hours and 30 minutes, gives -0530.
    EXPECT_EQ(DateTimeToInternetDate(date, 60), u"Sat, 9 Jan 2021 14:03:05 +0100");
    EXPECT_EQ(DateTimeToInternetDate(date, -330), u"Sat, 9 Jan 2021 14:03:05 -0530");
    EXPECT_EQ(InternetDateToDateTime(u"Sat, 9 Jan 2021 14:03:05 +0100"), date);
    // Reading ignores the zone as well: GMT here and +0100 above give the same value. The weekday
    // may be absent, and the year 21 is read as 2021.
    EXPECT_EQ(InternetDateToDateTime(u"9 Jan 21 14:03:05 GMT"), date);
    EXPECT_EQ(InternetDateToDateTime(u"12 Jan 2021 10:15 +0100"), *TryEncodeDateTime({2021, 1, 12, 10, 15, 0, 0}));
    // Text that is no date and a day that does not exist both give 0 instead of an exception.
    EXPECT_EQ(InternetDateToDateTime(u"no date").Value, 0);
    EXPECT_EQ(InternetDateToDateTime(u"31 Feb 2021 10:00:00").Value, 0);
}

}  // namespace
}  // namespace orn
