// Text, list, value and date operations that the library shares with its hosts. The sources are in str/, by topic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/date_time.h"
#include "platform/runtime/string_list.h"
#include "platform/runtime/system.h"
#include "platform/runtime/variant.h"

namespace orn {

enum TDateOrder { doMDY, doDMY, doYMD };

enum TRetValFieldType {
    RetValftString,
    RetValftBoolean,
    RetValftInteger,
    RetValftFloat,
    RetValftdateTime,
    RetValftBlob,
};

// Both are sets, combined with "|".
enum TStringSearchOption { soDown = 1, soMatchCase = 2, soWholeWord = 4 };
enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };

// The members of a set of 8-bit characters.
using TOrnCharSet = std::string_view;

class TOrnStrUtils {
    using TText = std::u16string;
    using TView = std::u16string_view;

public:
    // ---- Words and characters. A word is made of ASCII digits and letters and of all above U+00FF. ----

    // Before the first separator, or all of the text; behind it, or nothing.
    static TText GetLValue(TView S, char16_t Separator);
    static TText GetRValue(TView S, char16_t Separator);
    // Overlapping occurrences count.
    static int CountString(TView Text, TView Str);
    static int CountWords(TView Text);
    // Searches from the start, so nothing is found without soDown.
    static bool IsWordInText(TView Text, TView Word, int StrSearchOptions);
    // The positions count from 1. NoDelimiter has no effect.
    static bool IsWordInTextEx(TView Text, TView Word, int& StartPos, int& EndPos, int ReplaceFlags,
                               TOrnCharSet NoDelimiter = {});
    static TText WordReplace(TView Text, TView OldWord, TView NewWord, int ReplaceFlags, TOrnCharSet NoDelimiter = {});
    // Trims before and after.
    static TText StringReplaceAll(TView Text, TView OldStr, TView NewStr, bool CaseSensitive);
    static TText ReplaceUmlaute(TView Text);
    // Into the character set of SEPA payments; what has no counterpart becomes a blank.
    static TText SepaZeichenUmsetzung(TView Inhalt);
    static TText MakeCompName(TView AName);
    // The first 100 characters on one line.
    static TText MakeDebugLine(TView AText);
    // The first ALineCount lines that end in ATrenner, or for a negative count the last ones.
    static TText GetLines(TView AText, int ALineCount, TView ATrenner);
    // A one-line form of a text, free of line ends and quotes, and back.
    static TText FormatMemoToStr(TView AValue);
    static TText FormatStrToMemo(TView AValue);
    static TText FmtMemoStr(TView S, bool ToMemo);
    // The address without its foreign characters; empty when it is not acceptable.
    static TText CheckEMailAdr(TView AEmail);

    // ---- Values. A date of -1 means now; a text that is no number gives its leading number, or 0. ----

    static TText GetDateTimeStr(TDateTime ADateTime);
    static TText GetDateTimeFileName(TView APrefix, TView ASufix, TDateTime ADateTime);
    static TDateOrder GetDateOrder(TView DateFormat);
    static bool StringToBool(TView S, bool Default);
    static TText BoolToString(bool B, bool AsNumeric);
    static int32_t ValToInt(TView s);
    static int64_t ValToInt64(TView s);
    // Takes a point or a comma as the decimal separator.
    static double ValToDouble(TView s);
    static double ValToFloat(TView s, const TFormatSettings& settings = SystemFormatSettings());
    // Missing parts of a date are today's, and parts out of range are brought into it.
    static TDateTime ValToDateTime(const TVariant& AValue, const TFormatSettings& settings = SystemFormatSettings());
    static TDateTime ValToDate(const TVariant& AValue);
    static TDateTime ValToTime(const TVariant& AValue);
    // A size with Ki, Mi or Gi before the unit AExt, its number in the FormatFloat picture AFrm.
    static TText GetBinaerPraefix(int64_t ASize, TView AExt, TView AFrm);
    // 1, 0 or -1 by the first four numbers.
    static int CompareVersion(TView vA, TView vB);

    // ---- Arrays of values. What is no array stands for each of its places. ----

    static TVariant GetPosValue(const TVariant& Values, int p);
    static void SetPosValue(TVariant& Values, int p, TVariant Wert);
    // Element 0 names the following ones, separated by ";". An unknown name gives the type's default.
    static TVariant GetFieldValue(const TVariant& Values, TView Fieldname, TRetValFieldType AFieldType);
    // One line for each element.
    static TText GetFieldsString(const TVariant& Values);

    // ---- Lists ----

    static void SortStrings(TStringList& Strings, bool Ascending);
    static void DeleteEmptyLines(TStringList& Strings);
    static void DeleteCommentLines(TStringList& Strings, TView CommentStr);
    // Keeps the first. CleanPaths first trims each line, cuts its trailing delimiter and drops empty ones.
    static void DeleteDuplicateStrings(TStringList& Strings, bool CaseSensitive, bool CleanPaths);
    static void FreeListObjects(TStringList& Strings);

    // ---- Items separated by Trenner, in double quotes where needed. With OrgMode blanks end an item too. ----

    static TText GetExtCommaText(const TStringList& ST, char16_t Trenner, bool OrgMode);
    static void SetExtCommaText(TView Value, TStringList& T, char16_t Trenner, bool OrgMode);
    static TText GetCommaPos(TView S, int Index, char16_t Trenner, bool OrgMode);
    static void SetCommaPos(TText& S, int Index, const TVariant& SubStr, char16_t Trenner, bool OrgMode);
    static TText GetPos(TView S, int Index, char16_t Trenner);
    static void SetPos(TText& S, int Index, const TVariant& SubStr, char16_t Trenner);
    // Skips blanks before an item but keeps those inside it.
    static void SplitKommaText(TView Value, char16_t Trenner, TStringList& T, bool LeaveQuotes);

    // ---- name=value lines and their sections. Names ignore case. KLammer is two brackets, or else "[]". ----

    static TText GetStringValue(TView Source, TView Feldname, TView Default);
    // Without a name, Source itself is the value.
    static bool GetBooleanValue(TView Source, TView Feldname, TView ADefault);
    // AIsResult tells whether the section exists.
    static TText GetNullableStringValueEx(TView Source, TView Section, TView Feldname, bool& AIsResult, TView KLammer);
    static TText GetStringValueEx(TView Source, TView Section, TView Feldname, TView KLammer);
    // A blank value deletes the line.
    static TText SetStringValueEx(TView Source, TView Section, TView Feldname, TView Value, TView KLammer);
    // An empty Section loads everything.
    static void LoadSection(const TStringList& Source, TStringList& Dest, TView Section, TView KLammer);
    // Here Section includes its brackets.
    static void EraseSection(TStringList& T, TView Section);
    // Deletes the whole section.
    static void DelStringValueEx(TStringList& T, TView Section, TView Klammer);

    // ---- Passwords, and a scrambler that hides a text from a glance and no more ----

    // From the system's secure random source; 10 characters unless PassLen is positive.
    static TText GeneratePassWord(int PassLen);
    static bool CheckPassword(TView APassword, TText& AErrorText, uint8_t AMinLength, bool ACheckNumberLowerUpperChars);
    static TText Encrypt(TView S);
    static TText Decrypt(TView S);
    // Appends the check code; DeCryptString answers whether it still fits.
    static void CryptString(TText& Strng);
    static bool DeCryptString(TText& Strng);
    // 16 digits.
    static void GetPruefSumme(TView S, TText& Code);
};

}  // namespace orn
