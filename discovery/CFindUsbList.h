// The process-wide list of USB id filters that decide which attached USB devices count as printers of
// the makers this system serves. A filter reads "vid_vvvv&pid_pppp" in lower case, where 0000 in
// either place matches any id. Safe from any thread.
#pragma once

#include <mutex>

#include "XSingleton.h"
#include "XStringA.h"
#include "XStringAList.h"

class CFindUsbList : public XSingleton<CFindUsbList>
{
public:
    static constexpr int kFilterLength = 17;

    // Adds "vid_" + vendor + "&pid_" + product in lower case (the prefixes may be given or left out;
    // an empty id is 0000) unless the list holds it already. A text that does not make four
    // hexadecimal digits on each side is refused with a trace.
    void AddFindList(const XStringA& strVendor, const XStringA& strProduct);
    // Whether some filter matches the device's vendor and product ids (ignoring case); never with an
    // empty list.
    bool IsTarget(const XStringA& strVendorId, const XStringA& strProductId) const;

    // The vendor-wide filter the application adds at start-up.
    void AddStartUpFilter();
    // The filters every enumeration adds: one vendor-wide, four of a vendor and product.
    void AddEnumerationFilters();

    XStringAList GetFilters() const;
    int GetCount() const;
    // Forgets every filter (a test's fresh start).
    void RemoveAll();

private:
    friend class XSingleton<CFindUsbList>;
    CFindUsbList() = default;

    // Guards the look-up and the addition together, so that a filter is never listed twice.
    mutable std::mutex m_mutexFilters;
    XStringAList m_listFilters;
};
