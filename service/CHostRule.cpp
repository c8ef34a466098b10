#include "CHostRule.h"

#include "LocalAddresses.h"

namespace {

// The longest Host value looked at; a DNS name has at most 253 characters.
constexpr int kMaxHostLength = 300;

bool IsPort(const XStringA& text)
{
    if (text.IsEmpty() || text.GetLength() > 5) return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text.GetBuffer()[i];
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Letters, digits and the signs of names, addresses and ports; a host holds nothing else.
bool HasOnlyHostCharacters(const XStringA& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text.GetBuffer()[i];
        const bool bLetterOrDigit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!bLetterOrDigit && c != '.' && c != '-' && c != '_' && c != ':' && c != '[' && c != ']')
            return false;
    }
    return true;
}

// The host of a Host value without its port and brackets ("[::1]:80" gives "::1"); false when the
// value is not of the form NAME, NAME:PORT, [ADDRESS] or [ADDRESS]:PORT.
bool SplitHost(const XStringA& value, XStringA* pName)
{
    if (value.IsEmpty() || value.GetLength() > kMaxHostLength || !HasOnlyHostCharacters(value)) return false;
    if (value.GetBuffer()[0] == '[') {
        const int close = value.Find("]");
        if (close < 2) return false;
        const XStringA after = value.Mid(close + 1);
        if (!after.IsEmpty() && (after.GetBuffer()[0] != ':' || !IsPort(after.Mid(1)))) return false;
        *pName = value.Mid(1, close - 1);
        return !pName->IsEmpty();
    }
    const int colon = value.Find(":");
    if (colon < 0) {
        *pName = value;
        return true;
    }
    // Only one colon: an IPv6 address must come in brackets.
    if (!IsPort(value.Mid(colon + 1))) return false;
    *pName = value.Left(colon);
    return !pName->IsEmpty();
}

}  // namespace

void CHostRule::AllowNames(const XStringAList& names)
{
    for (int i = 0; i < names.GetCount(); ++i) {
        XStringA name = names.GetAt(i);
        name.MakeLower();
        if (!name.IsEmpty() && m_listNames.Find(name) < 0) m_listNames.Add(name);
    }
}

void CHostRule::AllowAddresses(const XStringAList& addresses)
{
    for (int i = 0; i < addresses.GetCount(); ++i) {
        const XStringA address = CanonicalIpAddress(addresses.GetAt(i));
        if (!address.IsEmpty() && m_listAddresses.Find(address) < 0) m_listAddresses.Add(address);
    }
}

bool CHostRule::IsAllowed(const XStringA& host) const
{
    XStringA name;
    return SplitHost(host, &name) && IsAllowedName(name);
}

bool CHostRule::IsAllowedName(const XStringA& host) const
{
    const XStringA address = CanonicalIpAddress(host);
    if (!address.IsEmpty()) return IsLoopbackIpAddress(address) || m_listAddresses.Find(address) >= 0;
    XStringA name = host;
    name.MakeLower();
    // A name may end with the root's dot ("localhost.").
    if (name.EndsWith(".")) name = name.Left(name.GetLength() - 1);
    return name == "localhost" || m_listNames.Find(name) >= 0;
}
