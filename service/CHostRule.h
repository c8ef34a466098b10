// Which values of a request's Host header the server answers, so that a web page whose own site name
// an attacker has pointed at this computer (DNS rebinding) is refused: always the loopback names and
// addresses (localhost, 127.0.0.0/8, [::1]), and, when the printers are shared on the network, this
// computer's own addresses and host name; each with or without a port. Written by its owner before the
// server runs, then read from any thread.
#pragma once

#include "XStringA.h"
#include "XStringAList.h"

class CHostRule
{
public:
    // Loopback only.
    CHostRule() = default;

    // Also the names and addresses given (addresses as CanonicalIpAddress writes them, names in any
    // letter case).
    void AllowNames(const XStringAList& names);
    void AllowAddresses(const XStringAList& addresses);

    // True when the Host header's value names this server.
    bool IsAllowed(const XStringA& host) const;

private:
    // True when the name (no port, no brackets) names this server.
    bool IsAllowedName(const XStringA& name) const;

    XStringAList m_listNames;
    XStringAList m_listAddresses;
};
