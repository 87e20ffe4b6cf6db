// A logging module that records each call as a line. It shares no declaration with the library and reads every
// argument by its offsets, so that it checks the binary forms instead of repeating them.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>

namespace {

using TText = const wchar_t*;

// Fields walks an array of these, so the size with its padding matters as much as the offsets.
struct TFormatArg {
    intptr_t Value;
    uint8_t Type;
};

struct TList {
    void* VirtualTable;
    int Count;
    void** Items;
};

struct TException {
    void* VirtualTable;
    TText Message;
};

struct TInterface {
    void** Slots;
};

std::deque<std::string> GLines;
int GVersion = 1;
int GReferences = 0;
bool GActive = false;
// Kept by reference, as a real module's string field would keep it.
TText GModuleName = nullptr;

// A text pointer leads to the first character, and 32-bit fields lie in front of it: the length at
// -1, the reference count at -2, and at -3 a value that Field compares with a constant. A null
// text has no header, so callers test for null first.
int32_t* Header(TText text) { return reinterpret_cast<int32_t*>(const_cast<wchar_t*>(text)); }

TText AddRef(TText text) {
    if (text) ++Header(text)[-2];
    return text;
}

// Nothing is freed here. The giver should still hold a reference, so a count that falls to 0 is
// recorded as a line for the test to see.
void Release(TText text) {
    if (text && --Header(text)[-2] < 1) GLines.push_back("A text's count reached 0 in the module's hands");
}

std::string Field(int number) { return "|" + std::to_string(number); }

std::string Field(TText text) {
    if (!text) return "|";
    const int length = Header(text)[-1];
    // An empty text has to be null, so a length of 0 is malformed too. The terminator is looked up
    // last, once the length is known to be at least 1.
    if (Header(text)[-3] != (2 << 16 | 1200) || Header(text)[-2] < 1 || length < 1 || text[length] != 0) {
        return "|<malformed text>";
    }
    // One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its two
    // units, so the buffer suffices; resize then cuts it to the bytes written.
    std::string bytes(3 * length, '\0');
    bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), bytes.size(), nullptr, nullptr));
    return "|" + bytes;
}

std::string Field(const TException* error) { return Field(error->Message); }

std::string Field(const TList* list) {
    std::string fields;
    for (int i = 0; i < list->Count; ++i) fields += Field(static_cast<TText>(list->Items[i]));
    return fields;
}

std::string Fields(const TFormatArg* args, int high) {
    std::string fields;
    // high is the last index, not a count: 1 means two arguments and -1 none.
    for (const TFormatArg* arg = args; arg <= args + high && high >= 0; ++arg) {
        fields += arg->Type == 0    ? Field(static_cast<int>(arg->Value))
                  : arg->Type == 17 ? Field(reinterpret_cast<TText>(arg->Value))
                                    : "|<unknown type>";
    }
    return fields;
}

// The object begins with a pointer to its table of functions, and each function takes the object
// as its first argument.
template <class Result>
Result Call(void* object, int slot) {
    return reinterpret_cast<Result(WINAPI*)(void*)>(static_cast<TInterface*>(object)->Slots[slot])(object);
}

// The function takes the address for its result ahead of the object, as GetModuleName does below.
// The text comes with a reference of its own, which is given back after the field is built.
std::string TextResult(void* object, int slot) {
    TText text = nullptr;
    reinterpret_cast<void(WINAPI*)(TText*, void*)>(static_cast<TInterface*>(object)->Slots[slot])(&text, object);
    const std::string field = Field(text);
    Release(text);
    return field;
}

// A queue: its name, then type and text of each item.
std::string Field(TInterface* queue) {
    std::string fields = TextResult(queue, 10);
    const auto* list = Call<const TList*>(queue, 9);
    for (int i = 0; i < list->Count; ++i) fields += Field(Call<int>(list->Items[i], 3)) + TextResult(list->Items[i], 4);
    return fields;
}

// Lets a string literal be a template argument, for which Text has to be public.
template <size_t Size>
struct TName {
    constexpr TName(const char (&text)[Size]) { std::char_traits<char>::copy(Text, text, Size); }
    char Text[Size];
};

// With the name in the template, each slot gets a function of its own whose parameters are just
// those of the call.
template <TName Name, class... Args>
void WINAPI Record(void*, Args... args) {
    GLines.push_back((std::string(Name.Text) + ... + Field(args)));
}

template <TName Name, class... Leading>
void WINAPI RecordFormat(void*, Leading... leading, const TFormatArg* args, int high) {
    GLines.push_back((std::string(Name.Text) + ... + Field(leading)) + Fields(args, high));
}

// Written out because raise follows the format arguments, where RecordFormat has no place for it.
// The bool is recorded as a number, 1 or 0.
void WINAPI SendExceptionFormat(void*, TText text, const TFormatArg* args, int high, bool raise) {
    GLines.push_back("SendExceptionFormat" + Field(text) + Fields(args, high) + Field(raise));
}

void Activate(TText moduleName) {
    GActive = true;
    Release(GModuleName);
    GModuleName = AddRef(moduleName);
}

void WINAPI StartInFolder(void* self, TText folder, TText moduleName) {
    Record<"Start">(self, folder, moduleName);
    Activate(moduleName);
}

void WINAPI Start(void* self, TText moduleName) {
    Record<"Start">(self, moduleName);
    Activate(moduleName);
}

void WINAPI Stop(void* self) {
    Record<"Stop">(self);
    GActive = false;
}

HRESULT WINAPI QueryInterface(void*, const void*, void**) { return E_NOINTERFACE; }
int WINAPI AddReference(void*) { return ++GReferences; }

int WINAPI ReleaseReference(void*) {
    if (--GReferences == 0) {
        // Gives back the module name, but also sets GActive, so the flag must be cleared after it.
        Activate(nullptr);
        GActive = false;
    }
    return GReferences;
}

int WINAPI GetModuleVersion(void*) { return GVersion; }
// Only the low byte of a Boolean result is defined.
int WINAPI GetActive(void*) { return 0x5500 | GActive; }
// The low byte is 1 here. An inactive GetActive returns 0x5500, whose low byte is 0, so a caller
// that tests the whole int takes it for true.
int WINAPI GetInstalled(void*) { return 0x5501; }
void WINAPI GetModuleName(TText* result, void*) { *result = AddRef(GModuleName); }

void* Slot(auto function) { return reinterpret_cast<void*>(function); }

// The position is the contract: callers reach a function by its index, GetModuleVersion at 8 for
// instance. An entry moved or left out would make them call another function with the wrong
// arguments.
void* GSlots[] = {
    Slot(QueryInterface),
    Slot(AddReference),
    Slot(ReleaseReference),
    Slot(Record<"SendMessage", int, TText>),
    Slot(RecordFormat<"SendFormat", int, TText>),
    Slot(Record<"SendException", const TException*>),
    Slot(Record<"SendList", int, TText, const TList*>),
    Slot(Record<"SendList", int, TText, TText, const TList*>),
    Slot(GetModuleVersion),
    Slot(GetActive),
    Slot(GetInstalled),
    Slot(GetModuleName),
    Slot(Record<"EnterChapter", TText>),
    Slot(Record<"EnterChapter", TText, TText>),
    Slot(RecordFormat<"EnterChapterFormat", TText>),
    Slot(Record<"LeaveChapter", TText>),
    Slot(Record<"LeaveChapter", TText, TText>),
    Slot(RecordFormat<"LeaveChapterFormat", TText>),
    Slot(Record<"SendException", const TException*, bool>),
    Slot(Record<"SendExceptionText", TText, bool>),
    Slot(SendExceptionFormat),
    Slot(Record<"SendMessageQueue", int, TInterface*>),
    Slot(Record<"SendMessageQueue", TInterface*>),
    Slot(StartInFolder),
    Slot(Start),
    Slot(Stop),
};

TInterface GLogger = {GSlots};

}  // namespace

extern "C" {

// The caller receives a counted reference and owes one ReleaseReference for it.
__declspec(dllexport) void WINAPI GetCodeSiteInterface(TInterface** result) {
    ++GReferences;
    *result = &GLogger;
}

__declspec(dllexport) void SetModuleVersion(int version) { GVersion = version; }

__declspec(dllexport) int References() { return GReferences; }

// The oldest line, valid until the next call; null when there is none.
__declspec(dllexport) const char* TakeLine() {
    static std::string line;
    if (GLines.empty()) return nullptr;
    line = std::move(GLines.front());
    GLines.pop_front();
    return line.c_str();
}
}
