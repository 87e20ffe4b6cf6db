/*
 * Exercises the mail attachment model from file names up to whole lists, with real files in a
 * temporary folder. The first tests take single values: a name made fit for the disk, a type found
 * from an extension, a content ID. The later ones fill a list from disk, from memory or by hand,
 * then delete, copy, check out or export its entries. Entries and ListOf carry the list tests: one
 * builds lists whose contents tell the entries apart, the other turns index and name into
 * comparable text.
 */
#include "mail/attachments/attachment_list.h"
#include "mail/attachments/safe_file_name.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/text.h"
#include "tests/support/printers.h"
#include "tests/support/temp_folder.h"

namespace orn {
namespace {

using testing::ElementsAre;

// "IndexID name" of each attachment.
std::vector<std::u16string> Entries(const TOrnMailAttachmentList& list) {
    std::vector<std::u16string> entries;
    for (const auto& attachment : list)
        entries.push_back(IntToStr(attachment->FIndexID) + u" " + attachment->FFileName);
    return entries;
}

// Each attachment holds its position as content; those at the odd ones are embedded.
TOrnMailAttachmentList ListOf(std::initializer_list<const char16_t*> names) {
    TOrnMailAttachmentList list;
    for (const char16_t* name : names) {
        // Count is read before the add, so the first attachment holds "1", the second "2".
        TMemoryStream content(std::to_string(list.Count() + 1));
        list.AddAttachment(name, &content, false);
        // Count now includes the new entry: positions 1, 3 and 5 become embedded, 2, 4 and 6 stay
        // regular.
        list[list.Count() - 1]->FEmbedded = list.Count() % 2 == 1;
    }
    return list;
}

// A result has at most 255 UTF-16 units, and the extension survives the cut: 251 letters and
// ".pdf". An emoji takes two units, so after 250 letters it would be split; it goes as a whole and
// 254 units remain. In the last case the final x shields the spaces until the cut removes it, so
// trailing spaces must be stripped after cutting. The array with a zero character needs its
// explicit length, 13, or the text would end at "a".
TEST(SafeFileName, IsOneOrdinaryFile) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Prüfung (1) 👍.tar.gz", u"Prüfung (1) 👍.tar.gz"},
        {u"..\\../evil.exe", u"evil.exe"},
        {u"C:a.txt:stream", u"C_a.txt_stream"},
        {std::u16string(u"a\0\n<>\"|?*.pdf", 13), u"a________.pdf"},
        {u"a.exe. .", u"a.exe"},
        {u"..", u"Anhang"},
        {u"folder/", u"Anhang"},
        {u"nul .tar.gz", u"_nul .tar.gz"},
        {u"COM1", u"_COM1"},
        {u"COM10.txt", u"COM10.txt"},
        {std::u16string(300, u'a') + u".pdf", std::u16string(251, u'a') + u".pdf"},
        {std::u16string(250, u'a') + u"👍.pdf", std::u16string(250, u'a') + u".pdf"},
        {u"con" + std::u16string(300, u' ') + u"x", u"_con"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(SafeFileName(name), safe);
}

// The extension is what follows the last dot of the last path part, so "a.png\readme" has none,
// and a trailing space makes ".png " a different one.
TEST(Attachment, TypeIsTheFirstThatListsTheExtension) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"a.PNG", u"image/png"},
        {u"a.b.jpe", u"image/jpeg"},
        {u"a.docx", u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        // Where an extension stands in several rows, the first row counts.
        {u"a.html", u"application/xhtml+xml"},
        {u"a.js", u"application/javascript"},
        {u"a.xml", u"application/xml"},
        {u"a.rtf", u"application/rtf"},
        {u"a.mp4", u"audio/mp4"},
        {u"a.ogg", u"audio/ogg"},
        {u"a.ogv", u"video/ogg"},
        {u"a.bin", u"application/octet-stream"},
        {u"a.mif", u"application/mif"},
        {u"a.wrl", u"model/vrml"},
        {u"a.troff", u"application/x-troff-man"},
        {u"a.me", u"application/x-troff-me"},
        {u"a.dus", u"audio/x-dspeeh"},
        {u"a.eml", u"/"},
        {u"a", u"/"},
        {u"a.png\\readme", u"/"},
        {u"a.png ", u"/"},
    };
    for (const auto& [name, type] : cases) {
        TMemoryStream content;
        const TOrnMailAttachment attachment(name, &content, false);
        // When no type is found both halves stay empty, and the joined text is a lone slash.
        EXPECT_EQ(attachment.FContentType + u"/" + attachment.FContentSubType, type);
    }
}

// One bracket without its partner is part of the ID and stays; "<>" leaves an empty ID.
TEST(Attachment, ContentIdLosesOnlyAPairOfBrackets) {
    TOrnMailAttachment attachment;
    for (const auto& [given, kept] : {std::pair{u"<a>", u"a"}, {u"<a", u"<a"}, {u"a>", u"a>"}, {u"<>", u""}}) {
        attachment.SetContentID(given);
        EXPECT_EQ(attachment.ContentID(), kept);
    }
}

TEST(AttachmentList, EmbeddedFileIsNamedByItsContentId) {
    const test::TTempFolder folder;
    SaveFile(u"logo.png", "picture");
    TOrnMailAttachmentList list;
    // The clock may move on one unit between this reading and the one taken while adding, so the
    // check accepts both numbers.
    const int64_t before = Now().Value * 10000;
    ASSERT_TRUE(list.AddAttachment(folder.Path(), u"logo.png", true));

    const TOrnMailAttachment& logo = *list[0];
    EXPECT_THAT(logo.ContentID(),
                testing::AnyOf(u"logo" + IntToStr(before) + u".png", u"logo" + IntToStr(before + 1) + u".png"));
    EXPECT_EQ(logo.FFileName, logo.ContentID());
    // The stored folder ends with a delimiter, even though it was passed without one.
    EXPECT_EQ(logo.FFilePath, folder.Path() + PathDelim);
    EXPECT_EQ(logo.FModificationDate, FileModificationTime(u"logo.png"));
    EXPECT_EQ(logo.FContentStream.View(), "picture");
    // The number follows from the one entry already held, although that entry is not called img1.
    EXPECT_EQ(list.GetNextEmbeddedFileName(), u"img2");
}

TEST(AttachmentList, AddingStopsAtAMissingOrEmptyFile) {
    const test::TTempFolder folder;
    SaveFile(u"a.txt", "a");
    SaveFile(u"b.txt", "b");
    SaveFile(u"empty.txt", "");
    TOrnMailAttachmentList list;
    // The call fails at the second name: a.txt, added before it, stays in the list, and b.txt is
    // not reached.
    EXPECT_FALSE(list.AddAttachments(u"a.txt;missing.txt;b.txt", u";", false));
    EXPECT_FALSE(list.AddAttachment(u"empty.txt", false));
    EXPECT_TRUE(list.AddAttachments(u"b.txt, a.txt", u", ", false));
    // The closing separator leaves an empty last name. So b.txt is added as entry 4 and the call
    // still returns false.
    EXPECT_FALSE(list.AddAttachments(u"b.txt;", u";", false));
    EXPECT_THAT(Entries(list), ElementsAre(u"1 a.txt", u"2 b.txt", u"3 a.txt", u"4 b.txt"));
}

// Six entries shrink to b and d, which keep their indexes 4 and 6; deleting leaves gaps. Names
// compare without regard to case, also for umlauts.
TEST(AttachmentList, OnlyCopyingIntoAListRenumbers) {
    auto list = ListOf({u"a", u"orn_anhang_mail_chronik.txt", u"Ä", u"b", u"c", u"d"});
    EXPECT_EQ(list.DeleteAll(mat_chronic), 1);
    EXPECT_EQ(list.DeleteAll(u"ä"), 1);
    EXPECT_EQ(list.DeleteAll(mat_embedded), 2);

    auto copy = list.Clone();
    // The clone already holds two entries, so the copied d gets index 3 there, whatever it had in
    // its old list.
    EXPECT_EQ(list.CopyToList([](auto& attachment) { return attachment.FFileName == u"d"; }, copy), 1);
    // Changing and then emptying the source shows that the clone owns its contents: its first
    // entry still reads "4".
    list[0]->FContentStream.WriteBuffer("changed");
    EXPECT_EQ(list.DeleteAll(mat_All), 2);
    EXPECT_THAT(Entries(copy), ElementsAre(u"4 b", u"6 d", u"3 d"));
    EXPECT_EQ(copy[0]->FContentStream.View(), "4");
}

TEST(AttachmentList, CheckoutNeedsNameAndIndex) {
    const test::TTempFolder folder;
    auto list = ListOf({u"a.txt", u"a.txt"});
    {
        // The inner scope closes the file before it is read back below.
        TFileStream file(u"out", fmCreate);
        EXPECT_FALSE(list.Checkout(u"b.txt", 2, file, true));
        EXPECT_TRUE(list.Checkout(u"A.TXT", 2, file, true));
    }
    EXPECT_EQ(LoadFile(u"out").View(), "2");
    EXPECT_EQ(list[1]->FCheckoutFilePath, u"out");
    EXPECT_TRUE(list[1]->FCheckoutActive);
    // A clone starts without the active checkout, which belongs to the original entry.
    EXPECT_FALSE(list[1]->Clone()->FCheckoutActive);
}

TEST(AttachmentList, ExportStaysInsideItsFolder) {
    // The file name of an embedded attachment comes from the mail; each must give one file directly in the folder.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"../up.png", u"up.png"},
        {u"..", u"Anhang"},
        {u"/tmp/absolute.png", u"absolute.png"},
        {u"C:\\Windows\\win.ini", u"win.ini"},
        {u"\\\\server\\share\\unc.png", u"unc.png"},
        {u"CON", u"_CON"},
        {u"nul.txt", u"_nul.txt"},
        {u"com1.png", u"_com1.png"},
        {u"a:b", u"a_b"},
        {u"dots.png. . ", u"dots.png"},
        // Names that meet, in any case or once made safe, each keep a file of their own.
        {u"up.png", u"up (2).png"},
        {u"UP.PNG", u"UP (3).PNG"},
        {u"a?b", u"a_b (2)"},
        {std::u16string(300, u'x') + u".png", std::u16string(251, u'x') + u".png"},
        {std::u16string(300, u'x') + u".png", std::u16string(247, u'x') + u" (2).png"},
    };
    const test::TTempFolder folder;
    std::filesystem::create_directory("export");
    TOrnMailAttachmentList list;
    std::set<std::u16string> written;
    // The order of the cases matters, since an earlier entry takes the plain name and later ones
    // get a number. UP.PNG becomes "UP (3).PNG" because up.png and "up (2).png" are taken in any
    // case. For the long name the number costs four letters: 247 + 4 + 4 is again 255.
    for (const auto& [name, safe] : cases) {
        auto attachment = std::make_shared<TOrnMailAttachment>();
        attachment->FFileName = name;
        attachment->FEmbedded = true;
        // The content is the expected name, so a file written under another entry's name shows up.
        attachment->FContentStream = TMemoryStream(Narrow(safe));
        list.AddNumbered(std::move(attachment));
        written.insert(u"export/" + safe);
    }
    // This entry is not embedded and must be absent from both the returned names and the folder.
    auto regular = std::make_shared<TOrnMailAttachment>();
    regular->FFileName = u"regular.pdf";
    regular->FContentStream = TMemoryStream(std::string("pdf"));
    list.AddNumbered(std::move(regular));

    const auto names = list.ExportToFileSystem(u"export");
    // The loop below indexes the cases by position, so a wrong count has to end the test here.
    ASSERT_EQ(names.size(), std::size(cases));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], cases[i].second) << Narrow(cases[i].first);
        EXPECT_EQ(LoadFile(u"export/" + names[i]).View(), Narrow(names[i]));
    }
    // The whole temporary folder is compared, so a file that landed beside "export" would be
    // noticed too.
    EXPECT_EQ(folder.Files(), written);
    EXPECT_THROW(list.ExportToFileSystem(u"missing"), Exception);
    EXPECT_TRUE(TOrnMailAttachmentList().ExportToFileSystem(u"export").empty());
}

}  // namespace
}  // namespace orn
