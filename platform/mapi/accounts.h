// Outlook's accounts of a logged-on Extended MAPI session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace orn::mapi {

struct TExtendedConnection;

// Nothing when the account lacks the property.
using TAccountValue = std::variant<std::monostate, int32_t, std::u16string, std::string>;

// The text form that the logs show: empty, decimal digits, the text, or the bytes in hexadecimal.
std::u16string AccountValueText(const TAccountValue& value);

class TOlkAccount {
public:
    struct TImpl;
    explicit TOlkAccount(std::shared_ptr<TImpl> impl) : FImpl(std::move(impl)) {}
    ~TOlkAccount();

    TAccountValue Value(uint32_t tag) const;
    std::u16string AccountName() const;
    std::u16string Text(uint32_t tag) const;

private:
    std::shared_ptr<TImpl> FImpl;
};

class TOlkAccountManager {
public:
    struct TImpl;
    explicit TOlkAccountManager(std::shared_ptr<TImpl> impl) : FImpl(std::move(impl)) {}
    ~TOlkAccountManager();

    // The mail accounts, in the manager's order.
    std::vector<std::unique_ptr<TOlkAccount>> Accounts();

    // The mail accounts in the order of sending: the first is the default. Empty when the manager keeps no order.
    std::vector<uint32_t> MailOrder();

private:
    std::shared_ptr<TImpl> FImpl;
};

}  // namespace orn::mapi
