#include <algorithm>

#include "core/utils/str_utils.h"
#include "platform/runtime/format.h"
#include "platform/security/random.h"

namespace orn {
namespace {

using TText = std::u16string;
using TView = std::u16string_view;

constexpr char kMask = 0x1D;

// With shifts in this range only Unicode's noncharacters land on the mark that stands for "ü".
constexpr char16_t kShifts[] = {0x313, 0x32A, 0x317, 0x321, 0x31C, 0x32E};
constexpr char16_t kMarked = u'ü';
constexpr char16_t kMark = u'ÿ';

constexpr size_t kCheckLength = 16;

uint64_t WeightedSum(auto first, auto last, uint64_t weight) {
    uint64_t sum = 0;
    for (uint64_t position = 1; first != last; ++first, ++position) {
        sum += position * *first + *first + position * weight - position;
    }
    return sum;
}

// Eight digits. A sum beyond 32 bits is reduced before it is scaled, so that none of its bits is lost.
uint32_t Reduced(uint64_t sum, uint64_t factor, uint64_t divisor) {
    return static_cast<uint32_t>((sum > INT32_MAX ? sum % divisor : sum) * factor % divisor);
}

}  // namespace

TText TOrnStrUtils::GeneratePassWord(int PassLen) {
    constexpr TView kPool = u"123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPRSTUVWXYZ%&/=?+*-";
    TText password(PassLen < 1 ? 10 : PassLen, u'\0');
    for (char16_t& c : password) c = kPool[RandomBelow(kPool.size())];
    return password;
}

bool TOrnStrUtils::CheckPassword(TView APassword, TText& AErrorText, uint8_t AMinLength,
                                 bool ACheckNumberLowerUpperChars) {
    if (APassword.size() < AMinLength) {
        AErrorText = Format(u"Passwort muss mindestens %d Zeichen lang sein.", {AMinLength});
        return false;
    }
    auto holds = [&](char16_t lowest, char16_t highest, TView others) {
        return std::ranges::any_of(
            APassword, [&](char16_t c) { return (c >= lowest && c <= highest) || others.find(c) != others.npos; });
    };
    if (!ACheckNumberLowerUpperChars ||
        (holds(u'0', u'9', u"") && holds(u'A', u'Z', u"ÄÖÜ") && holds(u'a', u'z', u"ßäöü"))) {
        return true;
    }
    AErrorText = u"Passwort muss mindestens aus einem Klein- und einem Großbuchstaben und einer Zahl bestehen.";
    return false;
}

TText TOrnStrUtils::Encrypt(TView S) {
    std::string bytes = AnsiEncode(S);
    for (char& byte : bytes) byte ^= kMask;
    return AnsiDecode(bytes);
}

TText TOrnStrUtils::Decrypt(TView S) { return Encrypt(S); }

void TOrnStrUtils::CryptString(TText& Strng) {
    TText check;
    GetPruefSumme(Strng, check);
    for (size_t i = 0; i < Strng.size(); ++i) {
        Strng[i] = Strng[i] == kMarked ? kMark : Strng[i] + kShifts[i % std::size(kShifts)];
    }
    Strng += check;
}

bool TOrnStrUtils::DeCryptString(TText& Strng) {
    const size_t length = Strng.size() - std::min(Strng.size(), kCheckLength);
    const TText check = Strng.substr(length);
    Strng.resize(length);
    for (size_t i = 0; i < length; ++i) {
        Strng[i] = Strng[i] == kMark ? kMarked : Strng[i] - kShifts[i % std::size(kShifts)];
    }
    TText expected;
    GetPruefSumme(Strng, expected);
    return check == expected;
}

void TOrnStrUtils::GetPruefSumme(TView S, TText& Code) {
    if (S.empty()) S = u"Ohne jeden Text";
    Code = Format(u"%.8d%.8d", {Reduced(WeightedSum(S.begin(), S.end(), 37), 7919, 99'999'989),
                                Reduced(WeightedSum(S.rbegin(), S.rend(), 53), 6007, 99'999'971)});
}

}  // namespace orn
