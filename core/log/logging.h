// How the library's own code logs. Without the logging module, nothing here formats or copies anything.
#pragma once

#include <algorithm>
#include <exception>
#include <string_view>
#include <type_traits>

#include "core/log/library_logger.h"

namespace orn {

// Errors and warnings also reach the DLL message log, unless they are sent with format arguments.
inline void Log(TLogMessageType type, std::u16string_view text) { DLLCodeSite().SendMessage(type, text); }

inline void Log(TLogMessageType type, std::u16string_view format, TFormatArgs args) {
    DLLCodeSite().SendMessage(type, format, args);
}

constexpr std::u16string_view JaNein(bool value) { return value ? u"Ja" : u"Nein"; }

// The separator and the check point with which an export begins.
void LogEntryPoint(std::u16string_view exportName, std::u16string_view separatorText = {});

// "Funktion wurde vollständig durchgeführt." It cannot fail, so work that is done is never reported as failed.
void LogCompleted() noexcept;

// "Funktion wurde fehlerhaft durchgeführt.", in the second form preceded by the exception.
void LogFailed() noexcept;
void LogFailed(const std::exception& error) noexcept;

// An open chapter of the detailed log. The names must outlive it.
class TChapter {
public:
    TChapter(std::u16string_view className, std::u16string_view methodName) noexcept;
    TChapter(const TChapter&) = delete;
    ~TChapter();

    // For the chapters that are closed under other names than they were opened with.
    void CloseAs(std::u16string_view className, std::u16string_view methodName) {
        FClassName = className;
        FMethodName = methodName;
    }

    // For a method that leaves early, or logs its own last line: Logged then adds no line of success.
    void OmitEndLine() { FEndLine = false; }
    bool HasEndLine() const { return FEndLine; }

private:
    std::u16string_view FClassName;
    std::u16string_view FMethodName;
    bool FEndLine = true;
};

// Runs a method's work, which answers nothing, in a chapter of its own and ends with the line of success. An exception
// is logged with the line of failure and goes no further. The work may take the TChapter& as its argument.
template <class Work>
void Logged(std::u16string_view className, std::u16string_view methodName, Work&& work) {
    TChapter chapter(className, methodName);
    try {
        if constexpr (std::is_invocable_v<Work, TChapter&>) {
            work(chapter);
        } else {
            work();
        }
        if (chapter.HasEndLine()) LogCompleted();
    } catch (const std::exception& error) {
        LogFailed(error);
    }
}

// The same for work with a result; after an exception the answer is `neutral`.
template <class Result, class Work>
Result Logged(std::u16string_view className, std::u16string_view methodName, Result neutral, Work&& work) {
    Result result = std::move(neutral);
    Logged(className, methodName, [&]([[maybe_unused]] TChapter& chapter) {
        if constexpr (std::is_invocable_v<Work, TChapter&>) {
            result = work(chapter);
        } else {
            result = work();
        }
    });
    return result;
}

template <size_t Size>
struct TClassName {
    constexpr TClassName(const char16_t (&text)[Size]) { std::copy_n(text, Size, Text); }
    char16_t Text[Size];
};

// Gives a class a Logged that knows its name: `class TOrnMapiFolder : TLoggedClass<u"TOrnMapiFolder">`.
template <TClassName Name>
class TLoggedClass {
protected:
    static constexpr std::u16string_view ClassName = Name.Text;

    template <class... Args>
    static auto Logged(std::u16string_view methodName, Args&&... args) {
        return orn::Logged(ClassName, methodName, std::forward<Args>(args)...);
    }
};

}  // namespace orn
