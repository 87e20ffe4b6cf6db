// The mechanisms behind CreateSaslClient.
#pragma once

#include <memory>

#include "platform/security/sasl/sasl_client.h"

namespace orn {

std::unique_ptr<TSaslClient> CreateDigestMd5Client(TSaslSettings settings);
std::unique_ptr<TSaslClient> CreateNtlmClient(TSaslSettings settings);

// A mechanism that answers one fixed sequence of responses, one for each challenge, whatever it is.
class TScriptedSaslClient : public TSaslClient {
public:
    std::u16string_view MechanismName() const override { return FName; }
    bool Complete() const override { return FStep >= FSteps; }
    std::string ProcessChallenge(std::string_view challenge) override;

protected:
    TScriptedSaslClient(std::u16string_view name, size_t steps, TSaslSettings settings)
        : FName(name), FSteps(steps), FSettings(std::move(settings)) {}
    virtual std::string Respond(size_t step, std::string_view challenge) = 0;

    std::u16string FName;
    size_t FSteps;
    size_t FStep = 0;
    TSaslSettings FSettings;
};

}  // namespace orn
