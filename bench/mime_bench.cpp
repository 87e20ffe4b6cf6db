// Parses and re-assembles the sample mails with the MIME engine, and with GMime for comparison, which also decodes and
// re-encodes every part's content. Then the same for five times the size and five times the parts.
#include <gmime/gmime.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "measure.h"
#include "mime/message.h"
#include "sample_mails.h"

using namespace orn;
using namespace orn::bench;

namespace {

// The engine's round trip as the send road runs it: the source is gone before the message is written.
size_t ThroughEngine(const std::string& mail) {
    TMimeMessage message(true, u"");
    {
        TAnsiStringMIMEStream source{std::string(mail)};
        if (message.ParseMessage(&source, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize | mpoRaiseError)) {
            throw std::runtime_error("The engine did not parse the mail");
        }
    }
    TAnsiStringMIMEStream out;
    if (message.AssembleMessage(&out, false) != 0) throw std::runtime_error("The engine did not write the mail");
    return out.Size();
}

void RecodePart(GMimeObject*, GMimeObject* object, gpointer) {
    if (!GMIME_IS_PART(object)) return;
    GMimePart* part = GMIME_PART(object);
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return;
    GMimeStream* decoded = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, decoded);
    g_mime_stream_reset(decoded);
    GMimeDataWrapper* plain = g_mime_data_wrapper_new_with_stream(decoded, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, plain);
    g_object_unref(plain);
    g_object_unref(decoded);
}

size_t ThroughGMime(const std::string& mail) {
    GMimeStream* source = g_mime_stream_mem_new_with_buffer(mail.data(), mail.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(source);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(source);
    if (!message) throw std::runtime_error("GMime did not parse the mail");
    g_mime_message_foreach(message, RecodePart, nullptr);
    GMimeStream* out = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out);
    const size_t size = g_mime_stream_length(out);
    g_object_unref(out);
    g_object_unref(message);
    return size;
}

// Both must write about the mail they read, or one of them skipped work.
void RequireRoundTrip(const std::string& name, const std::string& mail) {
    for (const size_t written : {ThroughEngine(mail), ThroughGMime(mail)}) {
        if (written < mail.size() * 9 / 10 || written > mail.size() * 11 / 10) {
            throw std::runtime_error(name + ": " + std::to_string(mail.size()) + " bytes came back as " +
                                     std::to_string(written));
        }
    }
}

void AgainstGMime(const std::string& name, const std::string& mail, double limit) {
    RequireRoundTrip(name, mail);
    const TComparison times = Compare([&] { ThroughEngine(mail); }, [&] { ThroughGMime(mail); });
    PrintRow("parse and assemble " + name, Milliseconds(times.Ours), "GMime " + Milliseconds(times.Against),
             times.Ratio, limit);
}

void Scaling(const std::string& name, const std::string& large, const std::string& small, int pairs) {
    const TComparison times = Compare([&] { ThroughEngine(large); }, [&] { ThroughEngine(small); }, pairs);
    PrintRow(name, Milliseconds(times.Ours), Milliseconds(times.Against), times.Ratio, 6.5);
}

// `mime_bench profile small|large|larger|parts|more-parts N` runs only the engine, N times, for a profiler.
int Profile(std::string_view name, int runs) {
    const std::string mail = name == "small"    ? SmallMail()
                             : name == "large"  ? LargeMail(25 * kMiB)
                             : name == "larger" ? LargeMail(125 * kMiB)
                             : name == "parts"  ? ManyPartsMail(1000)
                                                : ManyPartsMail(5000);
    for (int i = 0; i < runs; ++i) ThroughEngine(mail);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string_view(argv[1]) == "profile") return Profile(argv[2], std::atoi(argv[3]));
        g_mime_init();
        PrintHeader();
        AgainstGMime("a 5 KB mail", SmallMail(), 1);
        const std::string large = LargeMail(25 * kMiB);
        AgainstGMime("a 25 MiB attachment", large, 0.5);
        const std::string parts = ManyPartsMail(1000);
        AgainstGMime("1,000 parts", parts, 1);
        Scaling("5 x the size: 125 MiB against 25 MiB", LargeMail(125 * kMiB), large, 5);
        Scaling("5 x the parts: 5,000 against 1,000", ManyPartsMail(5000), parts, 9);
        g_mime_shutdown();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mime_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
