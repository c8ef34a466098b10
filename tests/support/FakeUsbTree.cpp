#include "FakeUsbTree.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string FakeUsbTree::Node(int nNumber) const
{
    return Root() + "/dev/usb/lp" + std::to_string(nNumber);
}

std::string FakeUsbTree::DeviceDir(int nNumber) const
{
    return Root() + "/sys/devices/usb1/1-" + std::to_string(nNumber + 1);
}

std::string FakeUsbTree::EntryDir(int nNumber) const
{
    return Root() + "/sys/class/usbmisc/lp" + std::to_string(nNumber);
}

void FakeUsbTree::Plug(int nNumber, const char* pszVendorId, const char* pszProductId, const char* pszSerial,
                       const std::string& strTarget)
{
    const std::string strDevice = DeviceDir(nNumber);
    const std::string strInterface = strDevice + "/1-" + std::to_string(nNumber + 1) + ":1.0";
    fs::create_directories(strInterface);
    m_folder.Write(strInterface.substr(Root().size() + 1) + "/bInterfaceClass", "07\n");
    WriteAttribute(nNumber, "idVendor", std::string(pszVendorId) + "\n");
    WriteAttribute(nNumber, "idProduct", std::string(pszProductId) + "\n");
    if (pszSerial != nullptr) WriteAttribute(nNumber, "serial", std::string(pszSerial) + "\n");

    const std::string strEntry = EntryDir(nNumber);
    fs::create_directories(strEntry);
    fs::create_directory_symlink(strInterface, strEntry + "/device");
    m_folder.Write(
        strEntry.substr(Root().size() + 1) + "/uevent",
        "MAJOR=180\nMINOR=" + std::to_string(nNumber) + "\nDEVNAME=usb/lp" + std::to_string(nNumber) + "\n");

    // The node comes last, as udev makes it after the kernel has announced the device.
    fs::create_directories(Root() + "/dev/usb");
    fs::create_symlink(strTarget, Node(nNumber));
}

void FakeUsbTree::Unplug(int nNumber)
{
    std::error_code ignored;
    fs::remove(Node(nNumber), ignored);
    fs::remove_all(EntryDir(nNumber), ignored);
    fs::remove_all(DeviceDir(nNumber), ignored);
}

void FakeUsbTree::WriteAttribute(int nNumber, const std::string& strName, const std::string& strValue) const
{
    m_folder.Write(DeviceDir(nNumber).substr(Root().size() + 1) + "/" + strName, strValue);
}

void FakeUsbTree::RemoveAttribute(int nNumber, const std::string& strName) const
{
    std::error_code ignored;
    fs::remove(DeviceDir(nNumber) + "/" + strName, ignored);
}

void FakeUsbTree::RemoveNode(int nNumber) const
{
    std::error_code ignored;
    fs::remove(Node(nNumber), ignored);
}
