// The data of a QR code as the printer takes it: text of the system code page converted to UTF-8.
// Stateless; safe from any thread.
#pragma once

#include "XStringA.h"

namespace QrCodeText {

// Room for the UTF-8 form; a form that does not fit gives the empty text.
inline constexpr int kMaxUtf8Bytes = 4096;

XStringA FromSystemText(const XStringA& strText);

}  // namespace QrCodeText
