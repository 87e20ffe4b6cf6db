#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orn {

// An immutable string, or a stretch of one, that is copied by sharing. Mail-sized values travel in it.
template <class Char>
class TShared {
public:
    using TString = std::basic_string<Char>;
    using TView = std::basic_string_view<Char>;

    TShared() = default;
    TShared(TString&& value) : FOwner(std::make_shared<const TString>(std::move(value))), FView(*FOwner) {}
    TShared(const TString& value) : TShared(TString(value)) {}
    TShared(const Char* value) : TShared(TString(value)) {}
    // Shares a string that somebody else keeps; `view` must lie inside it.
    TShared(std::shared_ptr<const TString> owner, TView view) : FOwner(std::move(owner)), FView(view) {}
    // Declared so that a moved-from value keeps its owner along with its view.
    TShared(const TShared&) = default;
    TShared& operator=(const TShared&) = default;

    TView View() const { return FView; }
    operator TView() const { return FView; }
    size_t size() const { return FView.size(); }
    bool empty() const { return FView.empty(); }

    // Keeps the whole string alive. The arguments are those of substr.
    TShared Slice(size_t offset, size_t count = TView::npos) const {
        TShared slice = *this;
        slice.FView = FView.substr(offset, count);
        return slice;
    }

private:
    std::shared_ptr<const TString> FOwner;
    TView FView;
};

using TSharedBytes = TShared<char>;
using TSharedText = TShared<char16_t>;

}  // namespace orn
