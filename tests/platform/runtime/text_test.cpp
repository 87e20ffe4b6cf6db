/*
 * Pins down the text conversions, the formatter, the two memory-backed streams and the texts lent
 * to the host. The conversions are checked against literals or by a round trip, and the streams
 * against a string changed in the same way. ReleaseLentTexts takes no argument and so works on
 * state outside the test's own objects, which is why the last test calls it again after giving up
 * its text.
 */
#include "platform/runtime/text.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/format.h"
#include "platform/runtime/host/text.h"
#include "platform/runtime/stream.h"
#include "tests/support/printers.h"

namespace orn {
namespace {

TEST(Text, EncodingsFindACharacterAtEveryPlaceOfALongAsciiRun) {
    for (size_t run : {0, 1, 15, 31, 32, 63, 64, 511, 512, 513, 1100}) {
        const std::u16string text = std::u16string(run, u'a') + u"€😀";
        const std::string bytes = std::string(run, 'a') + "€😀";
        EXPECT_EQ(Utf8Encode(text + text), bytes + bytes);
        EXPECT_EQ(Utf8Decode(bytes + bytes), text + text);
        // The cut after run + 1 units keeps the euro sign, which is the single byte 0x80, and
        // drops the emoji, which has no ANSI form.
        EXPECT_EQ(AnsiEncode(text.substr(0, run + 1)), std::string(run, 'a') + "\x80");
    }
}

TEST(Text, MalformedUtf8IsNoticed) {
    // In order: a continuation byte alone, overlong forms of two and three bytes, a surrogate, a
    // value above U+10FFFF, and a euro sign without its last byte.
    for (auto bytes : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_EQ(TryUtf8Decode(bytes), std::nullopt);
    }
    EXPECT_EQ(Utf8Decode("\xE2\x82!"), u"\uFFFD!");
    EXPECT_EQ(Utf8Encode(std::u16string{0xD83D, u'!'}), "\uFFFD!");
}

TEST(Text, AnsiKeepsAllBytes) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    EXPECT_EQ(AnsiEncode(AnsiDecode(bytes)), bytes);
}

TEST(Format, FollowsIndexesWidthsAndPrecisions) {
    // An index also moves the place where unindexed items go on: after %0: the next %s takes
    // argument 1, then come 2, 3 and 4. The inserted "%d" is not scanned again.
    EXPECT_EQ(Format(u"%1:s %0:.3d %s|%-3s|%3u %x%%", {-7, u"%d", u"b", 5, -1}), u"%d -007 %d|b  |  5 FFFFFFFF%");
    for (auto format : {u"%s", u"%d %d", u"%", u"%q"}) EXPECT_THROW(Format(format, {1}), EConvertError);
}

TEST(MemoryStream, WritingLeavesSharedBytesAlone) {
    TMemoryStream stream;
    stream.WriteBuffer("abcd");
    stream.SetPosition(2);
    const TSharedBytes rest = stream.ReadToEnd();
    stream.Seek(-1, soEnd);
    stream.WriteBuffer("XY");
    EXPECT_EQ(rest.View(), "cd");
    EXPECT_EQ(stream.View(), "abcXY");
}

TEST(BlockStream, ReadsBackWhatWasWrittenAcrossBlocks) {
    std::string bytes(3 * 1048576 + 123, '\0');
    // The term i / 1048576 makes the blocks differ. Since i * 7 repeats every 256 bytes, they
    // would otherwise be alike, and a mix-up of blocks would go unnoticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 1048576);
    TBlockStream stream;
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1) {
        stream.WriteBuffer(std::string_view(bytes).substr(at, piece));
    }
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(1048576 - 2);
    stream.WriteBuffer("wxyz");
    bytes.replace(1048576 - 2, 4, "wxyz");
    // The four bytes written from 1048574 cross the block border and leave the position at
    // 1048578; five back is 1048573.
    EXPECT_EQ(stream.Seek(-5, soCurrent), 1048576 - 3);
    // A seek beyond the end stops at the end.
    EXPECT_EQ(stream.Seek(10, soEnd), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    std::string back(bytes.size() + 10, '\0');
    EXPECT_EQ(stream.Read(back.data(), back.size()), static_cast<int64_t>(bytes.size()));
    back.resize(bytes.size());
    EXPECT_TRUE(back == bytes);
    EXPECT_EQ(stream.Read(back.data(), 1), 0);
}

TEST(HostText, StaysValidWhileLent) {
    const OrnText kept = THostText(u"kept").Lend();
    for (int i = 0; i < 1000; ++i) ReleaseText(THostText(u"passing").Lend());
    ReleaseLentTexts();
    EXPECT_EQ(ViewOf(kept), u"kept");
    // The header lies directly before the first character, so index -1 reaches it.
    EXPECT_EQ(reinterpret_cast<const OrnTextHeader*>(kept)[-1].RefCount, 2);
    ReleaseText(kept);
    ReleaseLentTexts();
}

}  // namespace
}  // namespace orn
