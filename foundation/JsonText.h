// Writing texts into JSON answers: a text as a quoted JSON string. Stateless; any thread.
#pragma once

#include "XStringA.h"

// The text between double quotes, with quote, backslash and control characters escaped. Bytes that are
// not valid UTF-8 (a text of the system code page, say) become U+FFFD, so the answer stays valid JSON.
XStringA JsonQuote(const XStringA& text);
// The JSON text with every character beyond ASCII written as \uXXXX (UTF-16 units): the same JSON, fit
// for an HTTP header. REQUIRES: non-ASCII characters occur only inside strings.
XStringA JsonAsciiOnly(const XStringA& json);
