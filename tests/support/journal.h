// The stand-in's journal, read back for assertions.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace orn::test {

class TJournal {
public:
    explicit TJournal(const std::string& json) { FDocument.Parse(json.c_str()); }

    // The entries of one call, in order.
    std::vector<const rapidjson::Value*> Calls(const char* call) const {
        std::vector<const rapidjson::Value*> found;
        if (!FDocument.IsArray()) return found;
        for (const auto& entry : FDocument.GetArray()) {
            if (entry.HasMember("call") && std::string(entry["call"].GetString()) == call) found.push_back(&entry);
        }
        return found;
    }

    // The violations of the documented rules that the stand-in saw.
    std::vector<std::string> Violations() const {
        std::vector<std::string> texts;
        for (const auto* entry : Calls("violation")) texts.emplace_back((*entry)["text"].GetString());
        return texts;
    }

private:
    rapidjson::Document FDocument;
};

inline std::string Text(const rapidjson::Value& value, const char* member) {
    return value.HasMember(member) && value[member].IsString() ? value[member].GetString() : "";
}

}  // namespace orn::test
