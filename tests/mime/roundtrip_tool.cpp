// Parses every .eml file of a folder and writes it again: `mime_roundtrip IN OUT [model]`. For each mail, OUT holds
// the written mail and a .status line with the results of parsing and writing. Without "model" the engine parses and
// assembles the mail; with it the mail is read into the mail model and written by the model-to-MIME converter.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mail/converters/mime_to_model.h"
#include "mail/converters/model_to_mime.h"
#include "mime/message.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/text.h"

namespace fs = std::filesystem;
using namespace orn;

namespace {

std::string Status(TMimeResult parsed, TMimeResult assembled) {
    return "parse " + std::to_string(parsed) + " assemble " + std::to_string(assembled);
}

std::string ThroughEngine(std::string content, std::string& written) {
    TMimeMessage message(true, u"");
    TMimeResult parsed;
    {
        // The source is gone before the message is written: writing must not need it.
        TAnsiStringMIMEStream source(std::move(content));
        parsed =
            message.ParseMessage(&source, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize | mpoRaiseError);
    }
    TAnsiStringMIMEStream out;
    const TMimeResult assembled = message.AssembleMessage(&out, false);
    written = out.View();
    return Status(parsed, assembled);
}

std::string ThroughModel(std::string content, std::string& written) {
    std::shared_ptr<TOrnMailMessage> model;
    TMimeResult parsed;
    {
        TMemoryStream source{TSharedBytes(std::move(content))};
        const TOrnMailMessageConverter reader(&source, false);
        model = reader.MailMessage();
        parsed = reader.BuildStatus();
    }
    const TOrnModelToMimeConverter writer(model, false, false);
    written = Narrow(writer.MailMessageString());
    return Status(parsed, writer.BuildStatus());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string_view(argv[3]) == "model")) {
        std::fprintf(stderr, "usage: mime_roundtrip IN OUT [model]\n");
        return 2;
    }
    int mails = 0;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        if (entry.path().extension() != ".eml") continue;
        std::string content(fs::file_size(entry.path()), '\0');
        std::ifstream(entry.path(), std::ios::binary).read(content.data(), content.size());
        std::string status;
        std::string written;
        try {
            status = argc == 4 ? ThroughModel(std::move(content), written) : ThroughEngine(std::move(content), written);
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
