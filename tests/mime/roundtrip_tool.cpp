// Parses every .eml file of a folder with the engine and writes it again: `mime_roundtrip IN OUT`. For each mail,
// OUT holds the written mail and a .status line with the results of parsing and writing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mime/message.h"
#include "platform/runtime/exception.h"

namespace fs = std::filesystem;
using namespace orn;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mime_roundtrip IN OUT\n");
        return 2;
    }
    int mails = 0;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        if (entry.path().extension() != ".eml") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::string status;
        std::string written;
        try {
            TMimeMessage message(true, u"");
            TMimeResult parsed;
            {
                // The source is gone before the message is written: writing must not need it.
                TAnsiStringMIMEStream source(content.str());
                parsed = message.ParseMessage(&source, u"", u"",
                                              mpoStoreStream | mpoLoadData | mpoCalcDataSize | mpoRaiseError);
            }
            TAnsiStringMIMEStream out;
            const TMimeResult assembled = message.AssembleMessage(&out, false);
            written = out.AnsiData();
            status = "parse " + std::to_string(parsed) + " assemble " + std::to_string(assembled);
        } catch (const std::exception& error) {
            status = std::string("exception ") + error.what();
        }
        const fs::path target = fs::path(argv[2]) / entry.path().filename();
        std::ofstream(target, std::ios::binary) << written;
        fs::path statusFile = target;
        statusFile.replace_extension(".status");
        std::ofstream(statusFile, std::ios::binary) << status << "\n";
        ++mails;
    }
    std::printf("%d mails\n", mails);
    return 0;
}
