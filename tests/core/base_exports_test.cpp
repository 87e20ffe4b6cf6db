// The base exports of the built DLL, as a host sees them.
#include <float.h>

#include <map>

#include "tests/support/loaded_dll.h"
#include "tests/support/printers.h"
#include "tests/support/recorded_log.h"

namespace orn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string kInfo = R"({"sBVersion":"16.0.327.0","version":"1.1.3.21","rWVersion":"8.1.1.36"})";

// What the image says of itself, read from the loaded module's headers.
struct TImage {
    explicit TImage(HMODULE module) : Base(reinterpret_cast<const BYTE*>(module)) {}

    const IMAGE_NT_HEADERS32& Headers() const { return *At<IMAGE_NT_HEADERS32>(At<IMAGE_DOS_HEADER>(0)->e_lfanew); }

    template <class T>
    const T* At(DWORD offset) const {
        return reinterpret_cast<const T*>(Base + offset);
    }

    const IMAGE_DATA_DIRECTORY& Directory(int entry) const { return Headers().OptionalHeader.DataDirectory[entry]; }

    // Names by ordinal.
    std::map<DWORD, std::string> Exports() const {
        const auto& exports = *At<IMAGE_EXPORT_DIRECTORY>(Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
        std::map<DWORD, std::string> names;
        for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
            const WORD index = At<WORD>(exports.AddressOfNameOrdinals)[i];
            names[exports.Base + index] = At<char>(At<DWORD>(exports.AddressOfNames)[i]);
        }
        return names;
    }

    std::vector<std::string> Imports() const {
        std::vector<std::string> names;
        for (auto* import = At<IMAGE_IMPORT_DESCRIPTOR>(Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
             import->Name; ++import) {
            names.emplace_back(At<char>(import->Name));
        }
        return names;
    }

    const BYTE* Base;
};

TEST(BaseExports, AreUndecoratedAtTheirOrdinalsInA32BitImageThatNeedsOnlyTheSystem) {
    const TLoadedDll dll;
    const TImage image(dll.Handle());
    EXPECT_EQ(image.Headers().FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(image.Headers().OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    const std::map<DWORD, std::string> base = {
        {17, "AddCodeSiteLineSplitter"}, {18, "DeactivateDeveloperMode"},  {19, "ActivateDeveloperMode"},
        {20, "DeleteDLLMessages"},       {21, "DeleteRegularDLLMessages"}, {22, "DeleteWarningDLLMessages"},
        {23, "DeleteErrorDLLMessages"},  {24, "GetDLLMessages"},           {25, "GetDLLInfo"}};
    const auto exports = image.Exports();
    for (const auto& [ordinal, name] : base) {
        EXPECT_EQ(exports.count(ordinal) ? exports.at(ordinal) : "", name) << ordinal;
        EXPECT_EQ(GetProcAddress(dll.Handle(), MAKEINTRESOURCEA(ordinal)), GetProcAddress(dll.Handle(), name.c_str()));
    }

    wchar_t system[MAX_PATH];
    const std::wstring folder(system, GetSystemDirectoryW(system, MAX_PATH));
    const auto imports = image.Imports();
    EXPECT_THAT(imports, testing::Contains(testing::StrCaseEq("kernel32.dll")));
    for (const std::string& name : imports) {
        const std::wstring path = folder + L'\\' + std::wstring(name.begin(), name.end());
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << name << " is no system library";
    }
}

TEST(BaseExports, AnswerTheVersionsInTwoCalls) {
    const TLoadedDll dll;
    EXPECT_EQ(dll.Ask("GetDLLInfo"), kInfo);
}

TEST(BaseExports, ShortBufferGetsACutTextWithTheNulBehindIt) {
    const TLoadedDll dll;
    char buffer[] = "########";
    EXPECT_EQ(ORN_EXPORT(dll, GetDLLInfo)(buffer, 0), 98);
    EXPECT_STREQ(buffer, "########");
    EXPECT_EQ(ORN_EXPORT(dll, GetDLLInfo)(buffer, 4), ORN_OK);
    EXPECT_EQ(std::string_view(buffer, 6), std::string_view("eyJz\0#", 6));
}

TEST(BaseExports, WorkWithoutTheLoggingModule) {
    const TLoadedDll dll;
    EXPECT_EQ(ORN_EXPORT(dll, ActivateDeveloperMode)(), ORN_OK);
    EXPECT_TRUE(ORN_EXPORT(dll, AddCodeSiteLineSplitter)("text"));
    EXPECT_EQ(ORN_EXPORT(dll, DeactivateDeveloperMode)(), ORN_OK);
    EXPECT_EQ(ORN_EXPORT(dll, DeleteDLLMessages)(), 0);
    EXPECT_EQ(dll.Ask("GetDLLMessages"), R"({"listHelper":[0],"items":[]})");
}

TEST(BaseExports, DeveloperModeDrivesTheLoggingModule) {
    TRecordedLog log;
    const TLoadedDll dll;
    EXPECT_EQ(ORN_EXPORT(dll, ActivateDeveloperMode)(), ORN_OK);
    EXPECT_THAT(log.Take(),
                ElementsAre(testing::AllOf(testing::StartsWith("Start|C:\\"),
                                           testing::EndsWith("Documents\\Orn LOGS\\|OrnMailDLL")),
                            "SendMessage|11|", "SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|ActivateDeveloperMode",
                            "SendMessage|0|CodeSite Logger wurde aktiviert!"));

    EXPECT_TRUE(ORN_EXPORT(dll, AddCodeSiteLineSplitter)("100%s \x80"));
    EXPECT_TRUE(ORN_EXPORT(dll, AddCodeSiteLineSplitter)(nullptr));
    EXPECT_THAT(log.Take(),
                ElementsAre("SendMessage|11|", "SendMessage|3|100%s €", "SendMessage|11|", "SendMessage|3|"));

    EXPECT_EQ(ORN_EXPORT(dll, DeactivateDeveloperMode)(), ORN_OK);
    EXPECT_THAT(log.Take(),
                ElementsAre("SendMessage|11|", "SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|DeactivateDeveloperMode",
                            "SendMessage|0|CodeSite Logger wird deaktiviert!",
                            "SendMessageQueue|OrnMailDLL.DeactivateDeveloperMode|0|Codelogger wurde deaktivert.",
                            "SendMessage|11|", "Stop"));
}

TEST(BaseExports, TooOldAModuleIsToldNothing) {
    TRecordedLog log(0);
    const TLoadedDll dll;
    EXPECT_EQ(ORN_EXPORT(dll, ActivateDeveloperMode)(), ORN_OK);
    EXPECT_EQ(log.References(), 1);
    EXPECT_THAT(log.Take(), IsEmpty());
}

TEST(BaseExports, LeaveTheHostsFloatingPointControlAlone) {
    const TLoadedDll dll;
    const unsigned before = _control87(0, 0);
    const unsigned unmasked = _control87(0, _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW);
    const std::string info = dll.Ask("GetDLLInfo");
    const unsigned after = _control87(0, 0);
    _control87(before, _MCW_EM);
    EXPECT_EQ(info, kInfo);
    EXPECT_EQ(after, unmasked);
}

TEST(Unloading, TakesTheLibraryAndItsModuleOutOfTheProcess) {
    for (int round = 0; round < 10; ++round) {
        {
            TRecordedLog log;
            {
                const TLoadedDll dll;
                EXPECT_EQ(log.References(), 0);
                ORN_EXPORT(dll, ActivateDeveloperMode)();
                EXPECT_EQ(dll.Ask("GetDLLInfo"), kInfo);
                log.Take();
            }
            EXPECT_EQ(log.References(), 0);
            EXPECT_THAT(log.Take(), IsEmpty());
        }
        ASSERT_EQ(GetModuleHandleW(L"ornmail.dll"), nullptr);
        ASSERT_EQ(GetModuleHandleW(L"OrnCodeSite.dll"), nullptr);
    }
}

}  // namespace
}  // namespace orn::test
