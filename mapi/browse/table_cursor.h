// The cursor that the three browsing tables share: the rows of one MAPI table, a new object for each row, and the
// object made last kept as the selected one. A table that could not be had answers every call with the failure
// lines. Windows only.
#pragma once

#include "core/log/logging.h"
#include "mapi/browse/browse_log.h"
#include "mapi/browse/host_values.h"
#include "mapi/rapware_manager.h"
#include "platform/mapi/browse.h"
#include "platform/mapi/error.h"

namespace orn {

// The detail lines of one kind of table.
struct TCursorTexts {
    std::u16string_view NoMoreRows;
    std::u16string_view Creating;
    std::u16string_view Created;
    std::u16string_view Moving;
};

template <class Object, class Interface, class Item, TClassName Name>
class TTableCursor : public TInterfacedObject<Object, Interface>, protected TLoggedClass<Name> {
public:
    int32_t GetRowCount() {
        return Logged(u"GetRowCount", 0, [&] {
            browse::Detail(browse::kRowCount);
            return Table().RowCount();
        });
    }

    // Only repositions: the selected object stays.
    void Reset() {
        Logged(u"Reset", [&] {
            browse::Detail(browse::kReset);
            Table().First();
        });
    }

    // Standing on the row of the object being made; throws when the table could not be had.
    mapi::TMapiTable& Table() const {
        if (!FTable) throw mapi::EMapiError(u"Der Controller besitzt keine MAPI-Tabelle.");
        return *FTable;
    }

protected:
    using TLoggedClass<Name>::Logged;

    // The object of the current row, made by `make`, then the cursor moves on; null at the end. `answer` gives what
    // the host receives of the selected object.
    TRef<Item> Next(std::u16string_view method, const TCursorTexts& texts, auto&& make, auto&& answer) {
        return Logged(method, TRef<Item>(), [&](TChapter& chapter) {
            mapi::TMapiTable& table = Table();
            if (table.Eof()) {
                chapter.OmitEndLine();
                browse::Detail(texts.NoMoreRows);
                return TRef<Item>();
            }
            browse::Detail(texts.Creating);
            FSelected = AsInterface<Item>(make());
            browse::Detail(texts.Created);
            TRef<Item> result = answer();
            browse::Detail(texts.Moving);
            table.Next();
            return result;
        });
    }

    std::unique_ptr<mapi::TMapiTable> FTable;
    TMapiSessionRef FSession;
    TRef<Item> FSelected;
};

}  // namespace orn
