// A temporary folder laid out like the parts of sysfs and /dev that the USB printer walk reads:
// sys/class/usbmisc/lpN entries, the USB devices behind them with their id and serial attributes, and
// dev/usb/lpN nodes that link to a device a test provides (one end of a pseudo-terminal). A printer
// counts as attached from the moment its node appears (its sysfs entries are made first) until its
// node goes (its sysfs entries go after), so that nothing opens it once it counts as gone. One test
// thread.
#pragma once

#include <string>

#include "TempFolder.h"

class FakeUsbTree
{
public:
    FakeUsbTree() = default;

    // The root to hand to the walk.
    const std::string& Root() const { return m_folder.Path(); }
    // root/dev/usb/lpN.
    std::string Node(int nNumber) const;

    // A printer on node lpN with these attributes (a null serial leaves the attribute out); its node
    // links to strTarget.
    void Plug(int nNumber, const char* pszVendorId, const char* pszProductId, const char* pszSerial,
              const std::string& strTarget);
    // Pulls it out: the node goes first, then the sysfs entries.
    void Unplug(int nNumber);

    // The USB device folder behind lpN, for tests that spoil its attributes.
    std::string DeviceDir(int nNumber) const;
    // Writes an attribute of the USB device behind lpN exactly as given (no line feed added).
    void WriteAttribute(int nNumber, const std::string& strName, const std::string& strValue) const;
    void RemoveAttribute(int nNumber, const std::string& strName) const;
    // Removes the node alone (the device "disappears" between a walk and an open).
    void RemoveNode(int nNumber) const;

private:
    std::string EntryDir(int nNumber) const;

    TempFolder m_folder;
};
