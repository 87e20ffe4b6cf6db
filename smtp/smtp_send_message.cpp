// The forms of Send that take the message in another shape, most of them finding the envelope in it.
#include <unordered_set>

#include "mime/header_text.h"
#include "platform/runtime/format.h"
#include "platform/runtime/stream.h"
#include "platform/runtime/text.h"
#include "smtp/message_data.h"
#include "smtp/smtp_client.h"

namespace orn {
namespace {

constexpr int32_t kErrorAssemblyFailed = 0x27802;

// A mailbox named twice, in To and again in Cc or Bcc, gets one RCPT in the place of its first naming: a server that
// does not merge them delivers a copy for each. A domain is the same in any case, a local part only as written
// (RFC 5321, 2.4).
class TRecipients {
public:
    // Members of a group are recipients as much as the plain addresses are.
    void Collect(const TMailAddressList* list) {
        if (!list || list->TotalCount() == 0) return;
        for (int32_t i = 0; i < list->Count(); ++i) Add(list->GetAddress(i)->Address());
        for (int32_t g = 0; g < list->GroupsCount(); ++g) {
            const TMailAddressGroup* group = list->GetGroup(g);
            for (int32_t i = 0; i < group->AddressesCount(); ++i) Add(group->GetAddress(i)->Address());
        }
    }

    TStringList Take() {
        if (FList.empty()) throw ESmtpError(u"No message recipients found", kErrorNoOriginator);
        return std::move(FList);
    }

private:
    void Add(const std::u16string& address) {
        const size_t at = address.rfind(u'@');
        std::u16string mailbox = at == address.npos ? address : address.substr(0, at) + LowerCase(address.substr(at));
        if (FNamed.insert(std::move(mailbox)).second) FList.emplace_back(address);
    }

    TStringList FList;
    std::unordered_set<std::u16string> FNamed;
};

std::u16string FirstAddress(const TMailAddressList* list) {
    return list && list->TotalCount() > 0 ? list->GetAddressFromAll(0)->Address() : std::u16string();
}

}  // namespace

void TSmtpProtocolClient::Send(TMimeMessage& Message) {
    std::u16string mailFrom = FirstAddress(Message.Sender());
    if (mailFrom.empty()) mailFrom = FirstAddress(Message.From());
    TRecipients named;
    // Every field of a name counts: programs that join strings write two To fields as often as one.
    for (const auto name : {u"To", u"CC", u"BCC"}) {
        for (const TMailAddressList* list : Message.AddressLists(name)) named.Collect(list);
    }
    const TStringList recipients = named.Take();

    // In blocks: a large mail grown in one string would need room for twice its size while it grows.
    TBlockStream stream;
    if (const TMimeResult result = Message.AssembleMessage(&stream, false); result != 0) {
        throw EMimeError(Format(u"Mail message assembly failed with error %d", {static_cast<int32_t>(result)}),
                         kErrorAssemblyFailed, static_cast<int32_t>(result));
    }
    stream.SetPosition(0);
    Send(mailFrom, recipients, stream);
}

void TSmtpProtocolClient::Send(TStream& Message) {
    TMimeHeader header;
    std::u16string charset;
    header.Parse(ReadHeaderText(Message), charset, false);

    TMailAddressList* originators = header.GetMailAddressList(u"Sender");
    if (!originators || originators->TotalCount() == 0) originators = header.GetMailAddressList(u"From");
    if (!originators || originators->TotalCount() == 0) {
        throw ESmtpError(u"No message originator found", kErrorNoOriginator);
    }
    if (originators->TotalCount() > 1)
        throw ESmtpError(u"Multiple message originators found", kErrorMultipleOriginators);
    const std::u16string mailFrom = originators->GetAddressFromAll(0)->Address();

    TRecipients named;
    for (const auto name : {u"To", u"Cc", u"Bcc"}) {
        for (const TMailAddressList* list : header.GetMailAddressLists(name)) named.Collect(list);
    }
    Send(mailFrom, named.Take(), Message);
}

void TSmtpProtocolClient::Send(std::u16string_view MailFrom, const TStringList& RcptTo, const TStringList& Message) {
    TMemoryStream stream(TSharedBytes(Narrow(JoinLines(Message))));
    Send(MailFrom, RcptTo, stream);
}

void TSmtpProtocolClient::Send(const TPackSimpleMessage& Message) {
    TMemoryStream stream;
    Message.SaveToStream(stream);
    stream.SetPosition(0);
    Send(stream);
}

}  // namespace orn
