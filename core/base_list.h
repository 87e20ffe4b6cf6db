#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <ranges>
#include <string>

#include "platform/runtime/list.h"

namespace orn {

// The list of records, with search and removal by predicate. Entries are shared: a removed entry is freed unless
// somebody else still holds it.
template <class T>
class TOrnBaseTList : public TList<std::shared_ptr<T>> {
public:
    using TEntry = std::shared_ptr<T>;
    using TPredicate = std::function<bool(T&)>;

    static TOrnBaseTList CreateInstance() { return {}; }

    // Null when nothing matches.
    TEntry FindFirst(const TPredicate& predicate) const {
        const auto found = std::ranges::find_if(*this, [&](const TEntry& entry) { return predicate(*entry); });
        return found == this->end() ? nullptr : *found;
    }

    TOrnBaseTList FindAll(const TPredicate& predicate) const {
        TOrnBaseTList found;
        for (const TEntry& entry : *this) {
            if (predicate(*entry)) found.Add(entry);
        }
        return found;
    }

    // Searches from the end, so it is the last match that goes. Answers 1 or 0.
    int DeleteFirst(const TPredicate& predicate) {
        for (size_t index = this->Count(); index-- > 0;) {
            if (!predicate(*this->FItems[index])) continue;
            this->Delete(index);
            return 1;
        }
        return 0;
    }

    // Visits from the end; without a predicate every entry goes. Answers the number removed.
    int DeleteAll(const TPredicate& predicate = nullptr) {
        const size_t before = this->Count();
        // Closing all gaps at once keeps this linear for a message log that has grown for months.
        try {
            for (TEntry& entry : this->FItems | std::views::reverse) {
                if (!predicate || predicate(*entry)) entry.reset();
            }
        } catch (...) {
            std::erase(this->FItems, nullptr);
            throw;
        }
        std::erase(this->FItems, nullptr);
        return static_cast<int>(before - this->Count());
    }

    // Calls the predicate, which may change the entries, on each from the end. Answers how often it held.
    int SetProperty(const TPredicate& predicate) {
        int count = 0;
        for (const TEntry& entry : this->FItems | std::views::reverse) count += predicate(*entry);
        return count;
    }

    TOrnBaseTList Clone(const std::function<TEntry(const T&)>& ACloneFunction) const {
        TOrnBaseTList copy = CreateInstance();
        for (const TEntry& entry : *this) copy.Add(ACloneFunction(*entry));
        return copy;
    }

    // Whether this very object is an entry and the predicate holds for it.
    bool ObjectMatchs(const T& AObject, const TPredicate& predicate) const {
        const TEntry entry = FindFirst([&](T& candidate) { return &candidate == &AObject; });
        return entry && predicate(*entry);
    }

    std::u16string ToDataString() const {
        std::u16string text;
        for (const TEntry& entry : *this) text.append(entry->ToString()).append(u"\r\n");
        return text;
    }
};

}  // namespace orn
