#include "SiteOrigin.h"

#include <cstdlib>

namespace {

constexpr int kMaxOriginLength = 255;
constexpr int kMaxPort = 65535;

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSchemeText(const XStringA& scheme)
{
    if (scheme.IsEmpty() || !IsLetter(scheme.GetBuffer()[0])) return false;
    for (int i = 0; i < scheme.GetLength(); ++i) {
        const char c = scheme.GetBuffer()[i];
        if (!IsLetter(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool IsHostText(const XStringA& host)
{
    if (host.IsEmpty()) return false;
    if (host.StartsWith("[")) {
        if (!host.EndsWith("]") || host.GetLength() < 3) return false;
        for (int i = 1; i + 1 < host.GetLength(); ++i) {
            const char c = host.GetBuffer()[i];
            if (!IsDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') && c != ':' && c != '.')
                return false;
        }
        return true;
    }
    for (int i = 0; i < host.GetLength(); ++i) {
        const char c = host.GetBuffer()[i];
        if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '.') return false;
    }
    return true;
}

bool IsPortText(const XStringA& port)
{
    if (port.IsEmpty() || port.GetLength() > 5) return false;
    for (int i = 0; i < port.GetLength(); ++i) {
        if (!IsDigit(port.GetBuffer()[i])) return false;
    }
    const int value = atoi(port.GetBuffer());
    return value >= 1 && value <= kMaxPort;
}

}  // namespace

bool ParseSiteOrigin(const XStringA& text, XStringA& entry, XStringA& error)
{
    error.Format(
        "%@ is not an origin; write it as scheme://host[:port], such as https://shop.example "
        "or http://127.0.0.1:8000, with no path",
        text);
    if (text.GetLength() > kMaxOriginLength) return false;
    const int schemeEnd = text.Find("://");
    if (schemeEnd < 0) return false;
    XStringA scheme = text.Left(schemeEnd);
    XStringA rest = text.Mid(schemeEnd + 3);
    if (rest.EndsWith("/")) rest = rest.Left(rest.GetLength() - 1);
    // The port is after the last ":" that follows the host (an IPv6 address has its own in brackets).
    const int bracketEnd = rest.ReverseFind("]");
    const int colon = rest.ReverseFind(":");
    XStringA host = rest;
    XStringA port;
    if (colon >= 0 && colon > bracketEnd) {
        host = rest.Left(colon);
        port = rest.Mid(colon + 1);
        if (!IsPortText(port)) return false;
    }
    if (!IsSchemeText(scheme) || !IsHostText(host)) return false;
    scheme.MakeLower();
    host.MakeLower();
    entry = scheme + ":" + host;
    if (!port.IsEmpty()) entry += ":" + port;
    error = XStringA();
    return true;
}
