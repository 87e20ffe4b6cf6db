/*
 * Checks the in-memory MIME streams by size, position, capacity and content: narrow and wide text,
 * a growing stream whose bytes can be shared, and a stream that merely counts. Copying and saving
 * then move data between them, where the counts 0 and -1 choose how much of the source is taken.
 * Reads, seeks and saves work from the stream's current position, so the order of calls within a
 * test matters.
 */
#include <gtest/gtest.h>

#include "mime/streams.h"

namespace orn {
namespace {

TEST(MimeStreams, TextViewsKeepSizePositionAndCapacity) {
    TAnsiStringMIMEStream empty(std::string{});
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.Position(), 0);
    TAnsiStringMIMEStream text(std::string("abc"));
    EXPECT_EQ(text.Size(), 3);
    EXPECT_EQ(text.Capacity(), 3);
    char two[2];
    ASSERT_EQ(text.Read(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "ab");
    EXPECT_EQ(text.AnsiData(), "abc");
    // Seeking from the end counts backwards, and every position is clamped into the data.
    const struct {
        int64_t offset;
        TSeekOrigin origin;
        int64_t position;
    } seeks[] = {{0, soEnd, 3}, {2, soEnd, 1}, {-5, soBeginning, 0}, {9, soCurrent, 3}};
    // The seeks run in this order on one stream: 3 - 2 gives 1, -5 stops at 0, and 0 + 9 stops at
    // 3.
    for (const auto& s : seeks) EXPECT_EQ(text.Seek(s.offset, s.origin), s.position);

    TAnsiStringMIMEStream ten(std::string(10, 'x'));
    ten.Seek(0, soEnd);
    ten.SetSize(5);
    // Shrinking from 10 to 5 bytes pulls the position back to the last byte, 4, not to the new
    // end, 5.
    EXPECT_EQ(ten.Position(), 4);
    EXPECT_EQ(ten.Capacity(), 5);

    TAnsiStringMIMEStream odd(std::string("\x01\x02\x03", 3));
    // Indexes count from 1 and the low byte comes first. A missing high byte reads as 0, as does
    // an index outside the data.
    EXPECT_EQ(odd.GetWord(1), 0x0201);
    EXPECT_EQ(odd.GetWord(2), 0x03);
    EXPECT_EQ(odd.GetWord(3), 0);
    odd.SetWord(1, 0x4241);
    EXPECT_EQ(odd.AnsiData(), "AB\x03");
    EXPECT_EQ(odd.GetByte(0), 0);

    TWideStringMIMEStream wide(u"äb");
    EXPECT_EQ(wide.CurrentWord(), u'ä');
    // Seek counts bytes here too, two for each UTF-16 unit.
    wide.Seek(2, soBeginning);
    EXPECT_EQ(wide.CurrentWord(), u'b');
    EXPECT_EQ(wide.WideData(), u"äb");
}

TEST(MimeStreams, GrowthAndSharingLeaveReadersTheirBytes) {
    TMemoryMIMEStream stream;
    stream.Write("a", 1);
    EXPECT_EQ(stream.Capacity(), 8192);
    const std::string block(8192, 'b');
    // 1 + 8192 bytes exceed the first capacity by one, which forces the growth.
    stream.Write(block.data(), block.size());
    EXPECT_EQ(stream.Capacity(), 16384);
    // A reader of the shared bytes keeps them when the stream is written again.
    const TSharedBytes shared = stream.Share();
    stream.Seek(0, soBeginning);
    stream.Write("z", 1);
    EXPECT_EQ(shared.View().substr(0, 2), "ab");
    EXPECT_EQ(stream.View().substr(0, 2), "zb");
    EXPECT_EQ(stream.Size(), 8193);
}

TEST(MimeStreams, CopiesCountsAndSaves) {
    TAnsiStringMIMEStream source(std::string("hello"));
    source.Seek(3, soBeginning);
    TAnsiStringMIMEStream whole;
    // A count of 0 copies from the start, although the source stands at 3.
    EXPECT_EQ(whole.CopyFrom(&source, 0), 5);
    EXPECT_EQ(whole.AnsiData(), "hello");

    TNullMIMEStream counter;
    // The buffer is not read, so it may be null; the lengths add up.
    counter.Write(nullptr, 5);
    counter.Write(nullptr, 7);
    EXPECT_EQ(counter.Size(), 12);

    source.Seek(2, soBeginning);
    TAnsiStringMIMEStream all, rest;
    source.SaveToStream(&all, 0);
    // -1 saves from the position on, 0 saves everything; both leave the source at 2.
    source.SaveToStream(&rest, -1);
    EXPECT_EQ(all.AnsiData(), "hello");
    EXPECT_EQ(rest.AnsiData(), "llo");
    EXPECT_EQ(source.Position(), 2);

    const struct {
        std::string_view buffer;
        int64_t count, start;
        // A count of -1 means up to the end and one too large is cut: from 1, "abc" yields "bc". A
        // start outside the buffer writes nothing.
        int64_t written;
    } writes[] = {{"abc", -1, 1, 2}, {"abc", 9, 0, 3}, {"abc", 0, 0, 0}, {"abc", 1, -1, 0}, {"abc", 1, 3, 0}};
    for (const auto& w : writes) {
        TAnsiStringMIMEStream out;
        EXPECT_EQ(WriteBufferToStream(w.buffer, &out, w.count, w.start), w.written);
    }
    EXPECT_EQ(WriteAnsiToStream("abc", &source, 1, 0), 0);
    EXPECT_EQ(SeekStreamToEnd(nullptr), -1);
}

}  // namespace
}  // namespace orn
