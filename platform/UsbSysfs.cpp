#include "UsbSysfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "XStringAList.h"

namespace {

constexpr int kMaxUeventBytes = 4096;
constexpr int kMaxNodeNameLength = 64;

// "lp" and one to three digits; the number, or -1 for any other name.
int PrinterEntryNumber(const std::string& strName)
{
    if (strName.size() < 3 || strName.size() > 5 || strName.compare(0, 2, "lp") != 0) return -1;
    int nNumber = 0;
    for (size_t i = 2; i < strName.size(); ++i) {
        if (strName[i] < '0' || strName[i] > '9') return -1;
        nNumber = nNumber * 10 + (strName[i] - '0');
    }
    return nNumber;
}

// A node name below /dev as the kernel gives it: relative, without "..", of plain characters.
bool IsPlainNodeName(const XStringA& strName)
{
    if (strName.IsEmpty() || strName.GetLength() > kMaxNodeNameLength || strName.StartsWith("/") ||
        strName.Find("..") >= 0)
        return false;
    for (const char* p = strName.GetBuffer(); *p != '\0'; ++p) {
        const char c = *p;
        const bool bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '/' || c == '_' || c == '-' || c == '.';
        if (!bPlain) return false;
    }
    return true;
}

// The DEVNAME line of the entry's uevent file; "usb/" + the entry name when it has none.
XStringA NodeName(const std::string& strEntryDir, const std::string& strName)
{
    XStringA strUevent;
    if (ReadSysfsAttribute((strEntryDir + "/uevent").c_str(), kMaxUeventBytes, strUevent) == SysfsRead::kOk) {
        const XStringAList lines = strUevent.Split("\n", true, false);
        for (int i = 0; i < lines.GetCount(); ++i) {
            const XStringA strLine = lines.GetAt(i);
            if (!strLine.StartsWith("DEVNAME=")) continue;
            const XStringA strDevName = strLine.Mid(8);
            if (IsPlainNodeName(strDevName)) return strDevName;
        }
    }
    return XStringA("usb/") + strName.c_str();
}

// The USB device a usblp node belongs to is the parent of its interface, which "device" links to.
XStringA DeviceDir(const std::string& strEntryDir)
{
    std::error_code error;
    const std::filesystem::path interface = std::filesystem::canonical(strEntryDir + "/device", error);
    if (error || !interface.has_parent_path()) return XStringA();
    return XStringA(interface.parent_path().string().c_str());
}

}  // namespace

std::vector<UsbPrinterEntry> ListUsbPrinterEntries(const XStringA& strRoot, int nMax)
{
    const std::string strClassDir = std::string(strRoot.GetBuffer()) + "/sys/class/usbmisc";
    std::vector<std::pair<int, std::string>> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(strClassDir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string strName = it->path().filename().string();
        const int nNumber = PrinterEntryNumber(strName);
        if (nNumber >= 0) names.emplace_back(nNumber, strName);
    }
    std::sort(names.begin(), names.end());
    if (static_cast<int>(names.size()) > nMax) names.resize(static_cast<size_t>(std::max(nMax, 0)));

    std::vector<UsbPrinterEntry> entries;
    for (const auto& [nNumber, strName] : names) {
        const std::string strEntryDir = strClassDir + "/" + strName;
        UsbPrinterEntry entry;
        entry.strName = strName.c_str();
        entry.strNode = strRoot + "/dev/" + NodeName(strEntryDir, strName);
        entry.strDeviceDir = DeviceDir(strEntryDir);
        entries.push_back(entry);
    }
    return entries;
}

bool NodeExists(const XStringA& strPath)
{
    return ::access(strPath.GetBuffer(), F_OK) == 0;
}

SysfsRead ReadSysfsAttribute(const XStringA& strPath, int nMaxBytes, XStringA& strValue)
{
    strValue.Empty();
    int fd;
    do {
        fd = ::open(strPath.GetBuffer(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? SysfsRead::kMissing : SysfsRead::kFailed;

    // One byte more than allowed tells an over-long attribute from one that just fits.
    std::string strBytes(static_cast<size_t>(nMaxBytes) + 1, '\0');
    size_t nTotal = 0;
    SysfsRead result = SysfsRead::kOk;
    while (nTotal < strBytes.size()) {
        const ssize_t nRead = ::read(fd, strBytes.data() + nTotal, strBytes.size() - nTotal);
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead < 0) result = SysfsRead::kFailed;
        if (nRead <= 0) break;
        nTotal += static_cast<size_t>(nRead);
    }
    ::close(fd);
    if (result != SysfsRead::kOk) return result;
    strBytes.resize(nTotal);
    if (!strBytes.empty() && strBytes.back() == '\n') strBytes.pop_back();
    if (nTotal > static_cast<size_t>(nMaxBytes) && strBytes.size() > static_cast<size_t>(nMaxBytes))
        return SysfsRead::kTooLong;
    strValue = XStringA(strBytes.c_str());
    return SysfsRead::kOk;
}
