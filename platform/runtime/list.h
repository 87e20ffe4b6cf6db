#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace orn {

// A list that grows as the hosts' lists do. Its capacity shows in JSON answers, so it is counted here and not left to
// std::vector: an empty storage grows to what is needed, any other doubles, and nothing shrinks it.
template <class T>
class TList {
public:
    void Add(T item) {
        FItems.push_back(std::move(item));
        Grow();
    }

    void AddRange(const auto& items) {
        FItems.insert(FItems.end(), std::begin(items), std::end(items));
        Grow();
    }

    void Delete(size_t index) { FItems.erase(FItems.begin() + index); }

    size_t Count() const { return FItems.size(); }
    size_t Capacity() const { return FCapacity; }

    const T& operator[](size_t index) const { return FItems.at(index); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    std::vector<T> FItems;

private:
    void Grow() {
        if (FCapacity == 0) FCapacity = FItems.size();
        while (FCapacity < FItems.size()) FCapacity *= 2;
    }

    size_t FCapacity = 0;
};

using TTextList = TList<std::u16string>;

}  // namespace orn
