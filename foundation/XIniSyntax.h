// The line rules of the ini file store: comments, blank lines, section headers, key lines, inline
// comments after a value and the quoting of values. Plain functions on texts, safe from any thread.
//
// A line is classified after trimming white space at both ends. Inside a section a line is checked in
// the order comment, blank, key line, header (so "a=[b]" is a key line there); before the first
// section the order is comment, blank, header.
#pragma once

#include "XStringA.h"

enum class IniLineKind { Comment, Blank, Header, Key, Other };

// REQUIRES: trimmed has no white space at either end.
IniLineKind ClassifyIniLine(const XStringA& trimmed, bool insideSection);
// Begins with ";", "'", "//" or "::".
bool IsIniComment(const XStringA& trimmed);
// A "[" and after it a "]": the name is the text between them, not trimmed.
bool GetIniHeaderName(const XStringA& line, XStringA& name);
// A "=": the key is the text before the first one, trimmed; the value the text after it up to an
// inline comment, trimmed.
bool SplitIniKeyLine(const XStringA& line, XStringA& key, XStringA& value);
// Where the value of a key line sits in the line (as SplitIniKeyLine finds it); for an empty value,
// the position right after the "=" and length 0. False when the line has no "=".
bool FindIniValueSpan(const XStringA& line, int& start, int& length);
// The value in the text after a key line's "=", read by the same rules as SplitIniKeyLine but for a
// "//" right after a scheme's colon at the start of an entry ("https://shop.example") and a "::" inside
// an IPv6 address's brackets ("http://[::1]:8000"), which belong to the value; unquoted.
XStringA ReadIniValueKeepingUrls(const XStringA& afterEquals);
// With a double quote added at the start and at the end (each only when missing) when the value
// contains a space; otherwise unchanged.
XStringA QuoteIniValue(const XStringA& value);
// Without one leading and one trailing double quote, each removed independently.
XStringA UnquoteIniValue(const XStringA& value);
