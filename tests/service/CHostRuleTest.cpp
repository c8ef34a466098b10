/*
 * Checks which Host values a CHostRule accepts, with and without the computer's own names and
 * addresses. Every row is put to two rules: one left as constructed, which knows loopback alone,
 * and one given names and addresses, which has to accept those as well.
 */
#include <gtest/gtest.h>

#include "CHostRule.h"

namespace {

// Which Host values are answered: loopback always, this computer's names and addresses only when the
// printers are shared.
TEST(CHostRuleTest, AnswersLoopbackAlwaysAndTheComputerOnlyWhenShared)
{
    CHostRule loopback;
    CHostRule shared;
    XStringAList names;
    names.Add("Printhost");
    names.Add("printhost.local");
    shared.AllowNames(names);
    XStringAList addresses;
    addresses.Add("192.168.7.20");
    // Written differently from the row [fd00::20] on purpose: addresses have to match by value,
    // not by spelling.
    addresses.Add("fd00:0:0::20");
    shared.AllowAddresses(addresses);

    struct Row
    {
        const char* host;
        bool bLoopback;  // answered when only this computer is served
        bool bShared;    // answered when the printers are shared
    };
    // Names match in any letter case and as a whole, so localhost.evil.example is refused. A port
    // needs digits after the colon, and the six of 123456 are too many. IPv6 needs its brackets,
    // and short or hexadecimal forms such as 127.1 are not read as addresses.
    const Row rows[] = {
        {"localhost", true, true},
        {"LOCALHOST:18080", true, true},
        {"localhost.", true, true},
        {"127.0.0.1", true, true},
        {"127.0.0.1:18080", true, true},
        {"127.8.9.10:1", true, true},
        {"[::1]", true, true},
        {"[::1]:18080", true, true},
        {"[0:0::1]:80", true, true},
        {"[::ffff:127.0.0.1]", true, true},
        {"printhost:18080", false, true},
        {"PrintHost.Local", false, true},
        {"192.168.7.20:18080", false, true},
        {"[fd00::20]:18080", false, true},
        {"evil.example", false, false},
        {"evil.example:18080", false, false},
        {"localhost.evil.example", false, false},
        {"printhost.evil.example", false, false},
        {"192.168.7.21", false, false},
        {"10.0.0.1", false, false},
        {"", false, false},
        {"::1", false, false},
        {"[::1", false, false},
        {"[]", false, false},
        {"localhost:", false, false},
        {"localhost:http", false, false},
        {"localhost:123456", false, false},
        {"127.0.0.1:80:80", false, false},
        {"127.1", false, false},
        {"0x7f.0.0.1", false, false},
        {"local host", false, false},
        {"localhost/", false, false},
        {"localhost@evil.example", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        EXPECT_EQ(loopback.IsAllowed(row.host), row.bLoopback);
        EXPECT_EQ(shared.IsAllowed(row.host), row.bShared);
    }
    // A zero byte cannot cut a name short.
    for (const char* name : {"localhost", "127.0.0.1"}) {
        XStringA cut(name);
        // The length is given because the text starts with a zero byte: that byte and the 13
        // characters after it make 14. Without it the append would stop at once and leave a plain,
        // accepted name.
        cut.Append("\0.evil.example", 14);
        EXPECT_FALSE(loopback.IsAllowed(cut)) << name;
    }
}

}  // namespace
