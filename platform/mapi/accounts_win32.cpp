// Outlook's account manager, reached through COM with a helper that hands it our session.
#include "platform/mapi/accounts.h"

#include <algorithm>
#include <atomic>

#include "platform/mapi/connection.h"
#include "platform/mapi/error.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

// Tells the manager the profile and lends it the session. Lives as long as the manager holds it.
class TAccountHelper final : public IOlkAccountHelper {
public:
    TAccountHelper(std::u16string profile, TComPtr<IMAPISession> session)
        : FProfile(std::move(profile)), FSession(std::move(session)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IOlkAccountHelper) {
            *object = static_cast<IOlkAccountHelper*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --FReferences;
        if (left == 0) std::unique_ptr<TAccountHelper>(this).reset();
        return left;
    }

    HRESULT STDMETHODCALLTYPE Placeholder1(void*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetIdentity(wchar_t* identity, DWORD* length) override {
        if (!length) return E_INVALIDARG;
        const DWORD needed = static_cast<DWORD>(FProfile.size() + 1);
        if (!identity || *length < needed) {
            *length = needed;
            return E_OUTOFMEMORY;
        }
        std::copy_n(FProfile.c_str(), needed, reinterpret_cast<char16_t*>(identity));
        *length = needed;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetMapiSession(IUnknown** session) override {
        if (!session) return E_INVALIDARG;
        *session = FSession.AddRefed();
        return *session ? S_OK : E_FAIL;
    }

    // The session is borrowed: the manager may not take it over.
    HRESULT STDMETHODCALLTYPE HandsOffSession() override { return E_NOTIMPL; }

    static TComPtr<IOlkAccountHelper> Create(std::u16string profile, TComPtr<IMAPISession> session) {
        return TComPtr<IOlkAccountHelper>(
            std::make_unique<TAccountHelper>(std::move(profile), std::move(session)).release());
    }

private:
    std::atomic<ULONG> FReferences = 1;
    std::u16string FProfile;
    TComPtr<IMAPISession> FSession;
};

}  // namespace

struct TOlkAccountManager::TImpl {
    std::shared_ptr<TExtendedConnection> Connection;
    TComPtr<IOlkAccountHelper> Helper;
    TComPtr<IOlkAccountManager> Manager;
};

struct TOlkAccount::TImpl {
    std::shared_ptr<TOlkAccountManager::TImpl> Manager;
    TComPtr<IOlkAccount> Account;
};

struct TOlkAccountEnum::TImpl {
    std::shared_ptr<TOlkAccountManager::TImpl> Manager;
    TComPtr<IOlkEnum> Enum;
    uint32_t Count = 0;
};

std::u16string AccountValueText(const TAccountValue& value) {
    if (const auto* number = std::get_if<uint32_t>(&value)) return IntToStr(*number);
    if (const auto* text = std::get_if<std::u16string>(&value)) return *text;
    if (const auto* bytes = std::get_if<std::string>(&value)) return HexBytes(*bytes);
    return u"";
}

TOlkAccount::~TOlkAccount() = default;

TAccountValue TOlkAccount::Value(uint32_t tag) const {
    ACCT_VARIANT value{};
    const HRESULT result = FImpl->Account->GetProp(tag, &value);
    // The manager answers a tag it does not know, or one of another type than its property, as an invalid argument;
    // for the reader that property is just as absent as one the account lacks.
    if (result == E_ACCT_NOT_FOUND || result == E_INVALIDARG) return {};
    Check(result, u"IOlkAccount.GetProp");
    // Texts and data go back through the account that gave them.
    switch (value.dwType) {
        case PT_LONG:
            return static_cast<uint32_t>(value.Val.dw);
        case PT_UNICODE: {
            std::u16string text = FromWide(value.Val.pwsz);
            if (value.Val.pwsz) FImpl->Account->FreeMemory(reinterpret_cast<BYTE*>(value.Val.pwsz));
            return text;
        }
        case PT_BINARY: {
            std::string bytes(reinterpret_cast<const char*>(value.Val.bin.pb), value.Val.bin.pb ? value.Val.bin.cb : 0);
            if (value.Val.bin.pb) FImpl->Account->FreeMemory(value.Val.bin.pb);
            return bytes;
        }
        default:
            return {};
    }
}

std::u16string TOlkAccount::Text(uint32_t tag) const { return AccountValueText(Value(tag)); }

std::u16string TOlkAccount::AccountName() const { return Text(PROP_ACCT_NAME); }

TOlkAccountManager::~TOlkAccountManager() = default;

TOlkAccountEnum::~TOlkAccountEnum() = default;

uint32_t TOlkAccountEnum::Count() const { return FImpl->Count; }

std::unique_ptr<TOlkAccount> TOlkAccountEnum::Next() {
    TComPtr<IUnknown> next;
    const HRESULT result = FImpl->Enum->GetNext(next.Put());
    Check(result, u"IOlkEnum.GetNext");
    if (result == S_FALSE || !next) return nullptr;
    TComPtr<IOlkAccount> account;
    Check(next->QueryInterface(IID_IOlkAccount, account.PutAs<void>()), u"IOlkAccount.QueryInterface");
    return std::make_unique<TOlkAccount>(std::make_shared<TOlkAccount::TImpl>(FImpl->Manager, std::move(account)));
}

std::unique_ptr<TOlkAccountEnum> TOlkAccountManager::EnumerateAccounts() {
    auto impl = std::make_shared<TOlkAccountEnum::TImpl>();
    impl->Manager = FImpl;
    Check(FImpl->Manager->EnumerateAccounts(&CLSID_OlkMail, nullptr, 0, impl->Enum.Put()),
          u"IOlkAccountManager.EnumerateAccounts");
    DWORD count = 0;
    Check(impl->Enum->GetCount(&count), u"IOlkEnum.GetCount");
    Check(impl->Enum->Reset(), u"IOlkEnum.Reset");
    impl->Count = count;
    return std::make_unique<TOlkAccountEnum>(std::move(impl));
}

std::vector<std::unique_ptr<TOlkAccount>> TOlkAccountManager::Accounts() {
    const auto enumeration = EnumerateAccounts();
    std::vector<std::unique_ptr<TOlkAccount>> accounts;
    for (uint32_t index = 0; index < enumeration->Count(); ++index) {
        auto account = enumeration->Next();
        if (!account) break;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

std::vector<uint32_t> TOlkAccountManager::MailOrder() {
    DWORD count = 0;
    DWORD* ids = nullptr;
    if (FAILED(FImpl->Manager->GetOrder(&CLSID_OlkMail, &count, &ids))) return {};
    std::vector<uint32_t> order(ids, ids + (ids ? count : 0));
    if (ids) FImpl->Manager->FreeMemory(reinterpret_cast<BYTE*>(ids));
    return order;
}

std::unique_ptr<TOlkAccountManager> CreateAccountManager(std::shared_ptr<TExtendedConnection> connection) {
    auto impl = std::make_shared<TOlkAccountManager::TImpl>();
    impl->Connection = connection;
    const HRESULT created = CoCreateInstance(CLSID_OlkAccountManager, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IOlkAccountManager, impl->Manager.PutAs<void>());
    if (created == static_cast<HRESULT>(0x80040154)) {
        throw EMapiError(
            u"Der Konto-Manager von Outlook ist nicht registriert (Outlook fehlt, ist älter als 2007 "
            u"oder eine Click-to-Run-Installation).",
            created);
    }
    Check(created, u"CoCreateInstance(IOlkAccountManager)");
    impl->Helper = TAccountHelper::Create(connection->ProfileName(), connection->Session);
    Check(impl->Manager->Init(impl->Helper.Get(), ACCT_INIT_NOSYNCH_MAPI_ACCTS), u"IOlkAccountManager.Init");
    return std::make_unique<TOlkAccountManager>(std::move(impl));
}

}  // namespace orn::mapi
