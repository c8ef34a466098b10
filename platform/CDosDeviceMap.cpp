#include "CDosDeviceMap.h"

#include <sys/stat.h>

#include <cstdlib>

#include "Trace.h"
#include "XIniFile.h"

namespace {

struct DefaultRange
{
    int nFirst;
    int nLast;
    const char* szNode;
};

// The default COM ranges; numbers outside them have no node unless configured.
constexpr DefaultRange kComRanges[] = {
    {1, 32, "/dev/ttyS"},
    {101, 150, "/dev/ttyUSB"},
    {151, 200, "/dev/ttyACM"},
    {201, 250, "/dev/rfcomm"},
};

// A node is Bluetooth when it, or the node a link leads to (a configured /dev/serial/by-id/... name),
// is an rfcomm device.
bool IsBluetoothNode(const XStringA& strNode)
{
    XStringA strTarget = strNode;
    if (char* pResolved = ::realpath(strNode.GetBuffer(), nullptr)) {
        strTarget = pResolved;
        std::free(pResolved);
    }
    const int nSlash = strTarget.ReverseFind("/");
    return strTarget.Mid(nSlash + 1).StartsWith("rfcomm");
}

}  // namespace

bool CDosDeviceMap::ParseName(const XStringA& strName, XStringA& strPrefix, int& nNumber)
{
    if (strName.GetLength() < 4 || strName.GetLength() > 6) return false;
    XStringA strUpper = strName;
    strUpper.MakeUpper();
    const XStringA strHead = strUpper.Left(3);
    if (!(strHead == "COM") && !(strHead == "LPT")) return false;
    int nValue = 0;
    const char* pDigits = strUpper.GetBuffer() + 3;
    if (pDigits[0] == '0') return false;
    for (const char* p = pDigits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        nValue = nValue * 10 + (*p - '0');
    }
    if (nValue < 1 || nValue > kMaxNumber) return false;
    strPrefix = strHead;
    nNumber = nValue;
    return true;
}

void CDosDeviceMap::SetEntries(const IniSection& section)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexEntries);
        m_mapEntries.clear();
    }
    for (std::size_t i = 0; i < section.keys.size() && i < section.values.size(); ++i) {
        XStringA strKey = section.keys[i];
        strKey.Trim();
        XStringA strValue = section.values[i];
        strValue.Trim();
        if (!SetEntry(strKey, strValue))
            TRACE_ERROR("CDosDeviceMap::SetEntries",
                        "skipped %@=%@ : not a COM or LPT name and a device path", strKey, strValue);
    }
}

bool CDosDeviceMap::SetEntry(const XStringA& strName, const XStringA& strNode)
{
    XStringA strPrefix;
    int nNumber = 0;
    if (!ParseName(strName, strPrefix, nNumber) || !strNode.StartsWith("/")) return false;
    XStringA strKey;
    strKey.Format("%@%d", strPrefix, nNumber);
    std::lock_guard<std::mutex> lock(m_mutexEntries);
    m_mapEntries[strKey] = strNode;
    return true;
}

void CDosDeviceMap::SetDefaultRoot(const XStringA& strRoot)
{
    std::lock_guard<std::mutex> lock(m_mutexEntries);
    m_strRoot = strRoot;
    while (m_strRoot.EndsWith("/")) m_strRoot.Delete(m_strRoot.GetLength() - 1, 1);
}

XStringA CDosDeviceMap::GetNodePath(const XStringA& strName) const
{
    XStringA strPrefix;
    int nNumber = 0;
    if (!ParseName(strName, strPrefix, nNumber)) return XStringA();
    XStringA strKey;
    strKey.Format("%@%d", strPrefix, nNumber);
    std::lock_guard<std::mutex> lock(m_mutexEntries);
    const auto found = m_mapEntries.find(strKey);
    if (found != m_mapEntries.end()) return found->second;
    return DefaultNode(strPrefix, nNumber);
}

XStringA CDosDeviceMap::DefaultNode(const XStringA& strPrefix, int nNumber) const
{
    XStringA strNode;
    if (strPrefix == "LPT") {
        strNode.Format("%@/dev/lp%d", m_strRoot, nNumber - 1);
        return strNode;
    }
    for (const DefaultRange& range : kComRanges) {
        if (nNumber < range.nFirst || nNumber > range.nLast) continue;
        strNode.Format("%@%s%d", m_strRoot, range.szNode, nNumber - range.nFirst);
        return strNode;
    }
    return strNode;
}

bool CDosDeviceMap::Exists(const XStringA& strName) const
{
    const XStringA strNode = GetNodePath(strName);
    struct stat info
    {};
    return !strNode.IsEmpty() && ::stat(strNode.GetBuffer(), &info) == 0;
}

bool CDosDeviceMap::IsBluetooth(const XStringA& strName) const
{
    const XStringA strNode = GetNodePath(strName);
    return !strNode.IsEmpty() && IsBluetoothNode(strNode);
}
