#include <gtest/gtest.h>

#include <vector>

#include "mime/address.h"
#include "mime_support.h"

namespace orn {
namespace {

struct TAddress {
    std::u16string alias;
    std::u16string address;
    bool operator==(const TAddress&) const = default;
};

std::vector<TAddress> All(const TMailAddressList& list) {
    std::vector<TAddress> all;
    for (int32_t i = 0; i < list.TotalCount(); ++i) {
        const TMailAddress* a = list.GetAddressFromAll(i);
        all.push_back({a->Alias(), a->Address()});
    }
    return all;
}

TEST(MailAddressList, ParsesTheAddressesOfAField) {
    const struct {
        const char* name;
        std::u16string field;
        std::vector<TAddress> expected;
    } cases[] = {
        {"name and angle address", u"John Doe <john@x>", {{u"John Doe", u"john@x"}}},
        {"quoted name with comma", u"\"Doe, John\" <j@x>", {{u"Doe, John", u"j@x"}}},
        {"unquoted name with comma", u"Doe, John <j@x>", {{u"Doe, John", u"j@x"}}},
        {"comma ends an address", u"root,c@x.de", {{u"", u"c@x.de"}}},
        {"specials in quotes",
         u"a@x.de, \"Meier; Hans\" <m@x.de>, =?utf-8?Q?J=C3=B6rg?= <j@x.de>",
         {{u"", u"a@x.de"}, {u"Meier; Hans", u"m@x.de"}, {u"Jörg", u"j@x.de"}}},
        {"quoted name keeps blanks", u"\"Dr.  A. Meier\" <m@x.de>", {{u"Dr.  A. Meier", u"m@x.de"}}},
        {"comment after address", u"a@b (John)", {{u"", u"a@b"}}},
        {"comment before address", u"(Vertrieb) a@b", {{u"", u"a@b"}}},
        {"address as name", u"john@x <john@y>", {{u"john@x", u"john@y"}}},
        {"group", u"friends: a@b, c@d;", {{u"", u"a@b"}, {u"", u"c@d"}}},
        {"Latin-1 word", u"=?iso-8859-1?Q?J=F6rg?= <j@x>", {{u"Jörg", u"j@x"}}},
        {"bare word", u"nobody", {}},
        {"addresses separated by a blank", u"a@x.de b@x.de", {{u"", u"a@x.de"}, {u"", u"b@x.de"}}},
        {"a name without brackets", u"John a@x.de", {{u"John", u"a@x.de"}}},
        {"blanks beside dots and at signs", u"john . doe @ x.de", {{u"", u"john.doe@x.de"}}},
    };
    for (const auto& c : cases) {
        TMailAddressList list;
        list.Parse(c.field);
        EXPECT_EQ(All(list), c.expected) << c.name;
    }
    TMailAddressList group(u"undisclosed-recipients:;");
    EXPECT_EQ(group.GroupsCount(), 1);
    EXPECT_EQ(group.TotalCount(), 0);
    TMailAddressList open;
    EXPECT_EQ(open.Parse(u"<a@b"), 1);
    EXPECT_EQ(open.Count(), 1);
}

// The raw bytes of an address are read as those of the name beside it: UTF-8 where valid, else the ANSI code page's.
TEST(MailAddressList, RawAddressBytesAreReadAsTheNamesAre) {
    const struct {
        const char* name;
        std::string field;
        std::vector<TAddress> expected;
    } cases[] = {
        {"UTF-8 in angle brackets",
         "M\xC3\xBCller <info@m\xC3\xBCller.example>",
         {{u"Müller", u"info@müller.example"}}},
        {"UTF-8 alone", "info@m\xC3\xBCller.example", {{u"", u"info@müller.example"}}},
        {"ANSI", "M\xFCller <info@m\xFCller.example>", {{u"Müller", u"info@müller.example"}}},
    };
    for (const auto& c : cases) {
        TMailAddressList list;
        list.Parse(std::u16string(c.field.begin(), c.field.end()));
        EXPECT_EQ(All(list), c.expected) << c.name;
    }
}

TEST(MailAddressList, WritesNamesSoTheListStaysWhole) {
    const struct {
        const char* name;
        std::u16string alias;
        THeaderEncoding encoding;
        std::string expected;
    } cases[] = {
        {"plain", u"John Doe", heAutoDetect, "To: \"John Doe\" <j@x.de>\r\n"},
        {"colon", u"Firma: Einkauf", heBase64, "To: \"Firma: Einkauf\" <j@x.de>\r\n"},
        {"address in name", u"e@evil.de, Bob", heQuotedPrintable, "To: \"e@evil.de, Bob\" <j@x.de>\r\n"},
        {"Q word escapes specials", u"Müller, Hans", heQuotedPrintable,
         "To: =?utf-8?Q?M=C3=BCller=2C=20Hans?= <j@x.de>\r\n"},
        {"line break", u"Bob\r\nBcc: x@y", heAutoDetect, "To: \"Bob  Bcc: x@y\" <j@x.de>\r\n"},
        {"quotes that belong to the name", u"\"q\"", heAutoDetect, "To: \"\\\"q\\\"\" <j@x.de>\r\n"},
    };
    for (const auto& c : cases) {
        TMailAddressList list;
        list.AddAddress(c.alias, u"j@x.de");
        std::string text;
        EXPECT_EQ(list.Assemble(u"To", text, u"utf-8", c.encoding, false), 0) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
        TMailAddressList back;
        back.Parse(test::test_detail::Body(text));
        ASSERT_EQ(back.Count(), 1) << c.name;
        std::u16string alias = c.alias;
        for (char16_t& ch : alias) ch = ch == u'\r' || ch == u'\n' ? u' ' : ch;
        EXPECT_EQ(back.GetAddress(0)->Alias(), alias) << c.name;
    }
}

TEST(MailAddressList, LongNamesNeverEndTheHeader) {
    const std::u16string names[] = {u"Dr. A. Meier " + std::u16string(90, u'x'), u"A " + std::u16string(997, u'x'),
                                    u"Müller " + std::u16string(120, u'y') + u" Süd"};
    for (const bool longLines : {false, true}) {
        for (const auto& name : names) {
            TMimeMessage message(true, u"");
            message.ExtendedOptions = longLines ? kAllExtendedOptions : 0;
            message.From()->AddAddress(name, u"a@x.de");
            auto group = std::make_unique<TMailAddressGroup>();
            group->SetName(name);
            group->AddAddress(u"", u"g@x.de");
            message.To_()->AddGroup(std::move(group));
            message.SetSubject(u"Betreff");
            const std::string mail = test::WriteMail(message);
            const std::string header = mail.substr(0, mail.find("\r\n\r\n"));
            EXPECT_NE(header.find("Subject: Betreff"), std::string::npos) << longLines << "\n" << mail;
            auto back = test::ParseMail(mail);
            ASSERT_EQ(back->From()->Count(), 1);
            EXPECT_EQ(back->From()->GetAddress(0)->Alias(), name) << longLines;
            ASSERT_EQ(back->To_()->GroupsCount(), 1);
            EXPECT_EQ(back->To_()->GetGroupName(0), name) << longLines;
        }
    }
}

TEST(MailAddressList, AddressesWithControlsOrNonAsciiFailTheWriting) {
    const struct {
        std::u16string field;
        std::u16string address;
        TMimeResult expected;
    } cases[] = {
        {u"To", u"jörg@x.de", 1},
        {u"To", u"a\rb@x.de", 1},
        {u"To", u"", 1},
        {u"Return-Path", u"", 0},
        {u"To", u"a@x.de", 0},
        {u"To", u"\"john doe\"@x.de", 0},
        {u"To", u"john doe@x.de", 1},
        {u"To", u"\"john\tdoe\"@x.de", 1},
    };
    for (const auto& c : cases) {
        TMailAddressList list;
        list.AddAddress(u"", u"x@y")->SetPlainAddress(c.address);
        std::string text;
        EXPECT_EQ(list.Assemble(c.field, text, u"utf-8", heAutoDetect, false), c.expected);
        EXPECT_EQ(text.find('?'), std::string::npos);
        // A control in a refused address is written as a blank: no line of the caller's making.
        EXPECT_EQ(text.find_first_of("\r\n"), text.size() - 2) << text;
    }
    TMailAddressList returnPath(u"<>");
    std::string text;
    EXPECT_EQ(returnPath.Assemble(u"Return-Path", text, u"utf-8", heAutoDetect, false), 0);
    EXPECT_EQ(text, "Return-Path: <>\r\n");
    TMailAddressList commented(u"(Vertrieb) a@b.de");
    EXPECT_EQ(commented.Assemble(u"To", text, u"utf-8", heAutoDetect, false), 0);
    EXPECT_EQ(text, "To: a@b.de (Vertrieb)\r\n");
}

TEST(MailAddressList, CloneReversesAndGroupsWriteInOrder) {
    TMailAddressList list(u"a@x, b@x, c@x");
    EXPECT_EQ(All(*list.Clone()), (std::vector<TAddress>{{u"", u"c@x"}, {u"", u"b@x"}, {u"", u"a@x"}}));
    TMailAddressList mixed(u"a@b, g: c@d;");
    std::string text;
    mixed.Assemble(u"To", text, u"utf-8", heAutoDetect, false);
    EXPECT_EQ(text, "To: a@b, g: c@d;\r\n");
    EXPECT_EQ(mixed.GetAddressFromAll(1)->Address(), u"c@d");
    EXPECT_EQ(mixed.GetAddressFromAll(2), nullptr);
    TMailAddress split(u"", u"\"Doe, J\" <j@x>");
    EXPECT_EQ(split.Address(), u"j@x");
    EXPECT_EQ(split.Alias(), u"Doe, J");
}

}  // namespace
}  // namespace orn
