// The reference-counted texts that the host and the logging module share with us. Each side frees only what it
// allocated.
#pragma once

#include <string_view>

#include "ornmail.h"

namespace orn {

std::u16string_view ViewOf(OrnText text);

// Drops one reference. When that was the last one of a foreign text, its memory is left to its allocator's owner.
void ReleaseText(OrnText text);

// A text of ours in the shared form. If others still hold it when this object ends, it stays valid for them and is
// reclaimed some time after they have let go.
class THostText {
public:
    explicit THostText(std::u16string_view text);
    THostText(THostText&& other) noexcept;
    THostText& operator=(THostText&& other) noexcept;
    ~THostText();

    operator OrnText() const { return FText; }

    // A further reference, which the receiver drops.
    OrnText Lend() const;

private:
    OrnText FText = nullptr;
};

// For the unload: frees the lent texts that nobody holds any more. The others stay valid beyond it.
void ReleaseLentTexts();

}  // namespace orn
