// Argument text of one API call: conversion, splitting and typed reads.
#include "ApiFunctionInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "SecureWipe.h"
#include "TextConversion.h"

namespace {

// UTF-8 to the system code page through UTF-16; characters the code page lacks become its default.
XStringA ToSystemCodePage(const XStringA& utf8)
{
    // ASCII reads the same in UTF-8 and in every code page that may stand for the system's.
    if (IsAsciiText(utf8.GetBuffer(), utf8.GetLength())) return XStringA(utf8.GetBuffer());
    std::unique_ptr<char16_t[]> wide;
    const int wideCount = Utf8ToWide(utf8.GetBuffer(), wide);
    std::unique_ptr<char[]> ansi;
    const int ansiCount = wideCount > 0 ? WideToAnsi(wide.get(), ansi) : 0;
    XStringA converted(ansiCount > 0 ? ansi.get() : "");
    if (wideCount > 0) SecureWipe(wide.get(), (static_cast<std::size_t>(wideCount) + 1) * sizeof(char16_t));
    if (ansiCount > 0) SecureWipe(ansi.get(), static_cast<std::size_t>(ansiCount) + 1);
    return converted;
}

int CountQuestionMarks(const XStringA& text)
{
    const char* pText = text.GetBuffer();
    return static_cast<int>(std::count(pText, pText + text.GetLength(), '?'));
}

}  // namespace

void ApiFunctionInfo::Set(const XStringA& name, XStringA argumentText)
{
    strName = name;
    listParam.RemoveAll();
    listParamUtf8.RemoveAll();
    arrLost.clear();
    if (argumentText.IsEmpty() || argumentText == "|") return;

    // Split at every "|" dropping empty pieces: the tokens a "|" tokenizer would give. ASCII text without
    // NUL bytes reads the same in the system code page, so it is split without a converted copy.
    const bool plain =
        IsAsciiText(argumentText.GetBuffer(), argumentText.GetLength()) &&
        std::strlen(argumentText.GetBuffer()) == static_cast<std::size_t>(argumentText.GetLength());
    if (plain) {
        // A text that is one argument (a long text or image, often) is moved into the list, not copied.
        const int bar = argumentText.Find("|");
        if (bar < 0 || bar == argumentText.GetLength() - 1) {
            if (bar >= 0) argumentText.Delete(bar, 1);
            listParam.Add(XStringA());
            listParam.ElementAt(0) = std::move(argumentText);
            return;
        }
        argumentText.SplitInto(listParam, "|", true, false);
    } else {
        ToSystemCodePage(argumentText).SplitInto(listParam, "|", true, false);
        KeepUtf8Arguments(argumentText);
    }
    if (listParam.GetCount() == 0) listParam.Add(XStringA());
}

// "|" is one byte in UTF-8 and never part of a longer character, so the UTF-8 pieces match the converted
// ones; were they ever to differ (a zero byte ends the converted text), none are kept.
void ApiFunctionInfo::KeepUtf8Arguments(const XStringA& argumentText)
{
    argumentText.SplitInto(listParamUtf8, "|", true, false);
    if (listParamUtf8.GetCount() != listParam.GetCount()) {
        listParamUtf8.RemoveAll();
        return;
    }
    for (int i = 0; i < listParam.GetCount(); ++i) {
        const int nLost = CountLost(listParamUtf8.GetAt(i), listParam.GetAt(i));
        if (nLost == 0) continue;
        arrLost.resize(static_cast<std::size_t>(listParam.GetCount()), 0);
        arrLost[static_cast<std::size_t>(i)] = nLost;
    }
}

int ApiFunctionInfo::CountLost(const XStringA& utf8, const XStringA& converted)
{
    // Each character becomes one byte of the code page, and one it lacks becomes "?".
    return std::max(0, CountQuestionMarks(converted) - CountQuestionMarks(utf8));
}

void ApiFunctionInfo::SetArguments(const XStringA& name, const XStringAList& utf8Arguments)
{
    strName = name;
    listParam.RemoveAll();
    listParamUtf8.RemoveAll();
    arrLost.clear();
    bool bAscii = true;
    for (int i = 0; i < utf8Arguments.GetCount(); ++i) {
        const XStringA& piece = utf8Arguments.GetAt(i);
        bAscii = bAscii && IsAsciiText(piece.GetBuffer(), piece.GetLength());
        listParam.Add(XStringA());
        listParam.ElementAt(i) = ToSystemCodePage(piece);
    }
    if (bAscii) return;
    for (int i = 0; i < utf8Arguments.GetCount(); ++i) {
        listParamUtf8.Add(XStringA());
        listParamUtf8.ElementAt(i) = utf8Arguments.GetAt(i);
        const int nLost = CountLost(utf8Arguments.GetAt(i), listParam.GetAt(i));
        if (nLost == 0) continue;
        arrLost.resize(static_cast<std::size_t>(utf8Arguments.GetCount()), 0);
        arrLost[static_cast<std::size_t>(i)] = nLost;
    }
}

void ApiFunctionInfo::SetRawPayload(const XStringA& name, const XStringA& bytes)
{
    strName = name;
    listParam.RemoveAll();
    listParamUtf8.RemoveAll();
    arrLost.clear();
    // Adding to a list copies a C text; the element is assigned afterwards so that zero bytes stay.
    listParam.Add(XStringA());
    listParam.ElementAt(0) = bytes;
    XStringA length;
    length.Format("%d", bytes.GetLength());
    listParam.Add(length);
}

void ApiFunctionInfo::SetTextPayload(const XStringA& name, const XStringA& utf8Text)
{
    SetRawPayload(name, ToSystemCodePage(utf8Text));
    const int nLost = CountLost(utf8Text, listParam.GetAt(0));
    if (nLost > 0) arrLost.assign(1, nLost);
}

int ApiFunctionInfo::GetParamCount() const
{
    return listParam.GetCount();
}

bool ApiFunctionInfo::GetParamBool(int index, bool& out) const
{
    XStringA text;
    if (!GetParamString(index, text)) return false;
    if (text == "0" || text == "1") {
        out = text == "1";
        return true;
    }
    text.MakeLower();
    if (text == "false" || text == "true") {
        out = text == "true";
        return true;
    }
    return false;
}

bool ApiFunctionInfo::GetParamInt(int index, int& out) const
{
    XStringA text;
    if (!GetParamString(index, text) || !text.IsNumber()) return false;
    out = text.ToInt();
    return true;
}

bool ApiFunctionInfo::GetParamString(int index, XStringA& out) const
{
    if (index < 0 || index >= listParam.GetCount()) return false;
    out = listParam.GetAt(index);
    return true;
}

bool ApiFunctionInfo::GetParamUtf8(int index, XStringA& out) const
{
    if (index < 0 || index >= listParam.GetCount()) return false;
    out = index < listParamUtf8.GetCount() ? listParamUtf8.GetAt(index) : listParam.GetAt(index);
    return true;
}

int ApiFunctionInfo::GetLostCount(int index) const
{
    if (index < 0 || index >= static_cast<int>(arrLost.size())) return 0;
    return arrLost[static_cast<std::size_t>(index)];
}
