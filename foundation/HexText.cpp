#include "HexText.h"

#include "SecureWipe.h"

bool DecodeHexText(const XStringA& text, std::vector<unsigned char>& bytes)
{
    SecureWipe(bytes.data(), bytes.size());
    bytes.clear();
    // Spaces go first: the pairing of the digits must not see them, or "0A 1B" would pair a space.
    XStringA digits(text);
    digits.Remove(" ");
    digits.Trim();
    if (!digits.IsHex()) return false;
    if (digits.IsEmpty()) return true;
    const int count = digits.HexToBytes(bytes);
    bytes.resize(static_cast<std::size_t>(count));
    return true;
}
