#include "platform/runtime/host/text.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "platform/runtime/system.h"

namespace orn {
namespace {

constexpr uint16_t kUtf16CodePage = 1200;
constexpr size_t kSmallestSweep = 64;

// The link lives in the text's own block, so that parking a text cannot fail.
struct TTextBlock {
    TTextBlock* Next;
    OrnTextHeader Header;
};
constexpr size_t kTextOffset = offsetof(TTextBlock, Header) + sizeof(OrnTextHeader);

OrnTextHeader& HeaderOf(OrnText text) { return reinterpret_cast<OrnTextHeader*>(const_cast<char16_t*>(text))[-1]; }

TTextBlock* BlockOf(OrnText text) {
    return reinterpret_cast<TTextBlock*>(reinterpret_cast<char*>(const_cast<char16_t*>(text)) - kTextOffset);
}

std::atomic_ref<int32_t> RefCount(OrnTextHeader& header) { return std::atomic_ref(header.RefCount); }

bool FreeUnlessLent(TTextBlock* block) {
    if (RefCount(block->Header) > 1) return false;
    FreeProcessMemory(block);
    return true;
}

// Texts that only others still need. Sweeping whenever their number has doubled keeps the cost per text constant.
class TLentTexts {
public:
    void Park(TTextBlock* block) {
        block->Next = std::exchange(FFirst, block);
        if (++FCount >= FSweepAt) Sweep();
    }

    void Sweep() {
        for (TTextBlock** link = &FFirst; *link;) {
            TTextBlock* next = (*link)->Next;
            if (FreeUnlessLent(*link)) {
                *link = next;
                --FCount;
            } else {
                link = &(*link)->Next;
            }
        }
        FSweepAt = std::max(kSmallestSweep, 2 * FCount);
    }

private:
    TTextBlock* FFirst = nullptr;
    size_t FCount = 0;
    size_t FSweepAt = kSmallestSweep;
};

constinit TLentTexts GLentTexts;

}  // namespace

std::u16string_view ViewOf(OrnText text) {
    return text ? std::u16string_view(text, HeaderOf(text).Length) : std::u16string_view();
}

void ReleaseText(OrnText text) {
    if (text && RefCount(HeaderOf(text)) > 0) --RefCount(HeaderOf(text));
}

THostText::THostText(std::u16string_view text) {
    if (text.empty()) return;
    char* memory = static_cast<char*>(AllocateProcessMemory(sizeof(TTextBlock) + (text.size() + 1) * sizeof(char16_t)));
    std::construct_at(reinterpret_cast<TTextBlock*>(memory),
                      TTextBlock{nullptr, {kUtf16CodePage, sizeof(char16_t), 1, static_cast<int32_t>(text.size())}});
    auto* units = reinterpret_cast<char16_t*>(memory + kTextOffset);
    *std::ranges::copy(text, units).out = 0;
    FText = units;
}

THostText::THostText(THostText&& other) noexcept : FText(std::exchange(other.FText, nullptr)) {}

THostText& THostText::operator=(THostText&& other) noexcept {
    std::swap(FText, other.FText);
    return *this;
}

THostText::~THostText() {
    if (FText && !FreeUnlessLent(BlockOf(FText))) GLentTexts.Park(BlockOf(FText));
}

OrnText THostText::Lend() const {
    if (FText) ++RefCount(HeaderOf(FText));
    return FText;
}

void ReleaseLentTexts() { GLentTexts.Sweep(); }

}  // namespace orn
