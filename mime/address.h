// Address header fields held as lists of addresses and named groups.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/header_encoding.h"

namespace orn {

using TMimeResult = int32_t;

class TMailAddress {
public:
    TMailAddress() = default;
    // The address text is split into address and display name; AAlias, when not empty, is the display name.
    TMailAddress(std::u16string_view AAlias, std::u16string_view AAddress);

    const std::u16string& Address() const { return fAddress; }
    // Splits a text such as `John <j@x.de>` into address and display name; both stay empty without an address.
    void SetAddress(std::u16string_view Value);
    // Takes the text as the address itself.
    void SetPlainAddress(std::u16string Value) { fAddress = std::move(Value); }
    const std::u16string& Alias() const { return fAlias; }
    void SetAlias(std::u16string Value) { fAlias = std::move(Value); }
    // Joined by CR LF.
    const std::u16string& Comments() const { return FComments; }
    void SetComments(std::u16string Value) { FComments = std::move(Value); }

    void Clear() { fAddress.clear(), fAlias.clear(); }
    std::unique_ptr<TMailAddress> Clone() const { return std::make_unique<TMailAddress>(*this); }
    bool IsAddress() const { return !fAddress.empty(); }
    bool IsAlias() const { return !fAlias.empty(); }

private:
    std::u16string fAddress;
    std::u16string fAlias;
    std::u16string FComments;
};

class TMailAddressGroup {
public:
    const std::u16string& Name() const { return fName; }
    void SetName(std::u16string Value) { fName = std::move(Value); }
    int32_t AddressesCount() const { return static_cast<int32_t>(fAddresses.size()); }

    void Clear();
    std::unique_ptr<TMailAddressGroup> Clone() const;
    TMailAddress* AddAddress(std::u16string_view AAlias, std::u16string_view AAddress);
    void DeleteAddress(int32_t Index);
    TMailAddress* GetAddress(int32_t Index) const;
    int32_t IndexOfAddress(const TMailAddress* AAddress) const;

    // For the parser: takes an address made elsewhere.
    TMailAddress* Adopt(std::unique_ptr<TMailAddress> AAddress);

private:
    std::vector<std::unique_ptr<TMailAddress>> fAddresses;
    std::u16string fName;
};

class TMailAddressList {
public:
    TMailAddressList() = default;
    explicit TMailAddressList(std::u16string_view Source) { Parse(Source); }

    int32_t Count() const { return static_cast<int32_t>(fAddresses.size()); }
    int32_t GroupsCount() const { return static_cast<int32_t>(fGroups.size()); }
    int32_t TotalCount() const;
    const std::u16string& FieldName() const { return fFieldName; }
    void SetFieldName(std::u16string Value) { fFieldName = std::move(Value); }

    void Clear();
    // Addresses and groups come out in reverse order; writers rely on this.
    std::unique_ptr<TMailAddressList> Clone() const;
    TMailAddress* AddAddress(std::u16string_view Alias, std::u16string_view Address);
    TMailAddress* Adopt(std::unique_ptr<TMailAddress> AAddress);
    TMailAddressGroup* AddGroup(std::unique_ptr<TMailAddressGroup> Group);
    TMailAddressGroup* AddGroup(const TMailAddressGroup& Group);  // a copy
    void DeleteAddress(int32_t Index);
    void DeleteGroup(int32_t Index);
    void DeleteGroup(std::u16string_view GroupName);
    TMailAddress* GetAddress(int32_t Index) const;
    TMailAddressGroup* GetGroup(int32_t Index) const;
    std::u16string GetGroupName(int32_t Index) const;
    int32_t IndexOfAddress(const TMailAddress* Address) const;
    // Plain addresses first, then the members of the groups in order.
    TMailAddress* GetAddressFromAll(int32_t Index) const;

    // Reads the raw field body (bytes widened to UTF-16). Names and comments are decoded with Charset. 1 when the
    // text is malformed (an unclosed quote, comment or angle address); the addresses found are kept.
    TMimeResult Parse(std::u16string_view wsSource, std::u16string_view Charset = u"",
                      bool IgnoreNativeCharset = false);
    // Replaces sResult with the field. Non-zero when an address is missing, holds a control or non-ASCII character,
    // or a name could not be written.
    TMimeResult Assemble(std::u16string_view FieldName, std::string& sResult, std::u16string_view Charset,
                         THeaderEncoding Encoding, bool AllowLongHeaderLines) const;

private:
    std::vector<std::unique_ptr<TMailAddress>> fAddresses;
    std::u16string fFieldName;
    std::vector<std::unique_ptr<TMailAddressGroup>> fGroups;
};

}  // namespace orn
