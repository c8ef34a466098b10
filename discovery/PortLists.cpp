#include "PortLists.h"

#include "CZPNUdpScanner.h"
#include "PortTypeCodes.h"

namespace {

// The discovery kinds the network bits ask for: kind 1 for the wired code alone, kind 2 for the
// wireless code alone, both for both.
int DiscoveryKinds(int nPortTypes)
{
    int nKinds = 0;
    if ((nPortTypes & kPortTypeNet) != 0) nKinds |= CZPNUdpScanner::kKind1;
    if ((nPortTypes & kPortTypeWifi) != 0) nKinds |= CZPNUdpScanner::kKind2;
    return nKinds;
}

}  // namespace

XStringAList GetPortList(int nPortTypes, const CDosDeviceMap& map)
{
    XStringAList list;
    if ((nPortTypes & kPortTypeUsb) != 0) list.AddList(GetUsbPortList());
    if ((nPortTypes & kPortTypeSerial) != 0) list.AddList(GetSerialPortList(map));
    if ((nPortTypes & kPortTypeBluetooth) != 0) list.AddList(GetBluetoothPortList(map));
    if ((nPortTypes & kPortTypeParallel) != 0) list.AddList(GetDosDeviceList("LPT", map));
    const int nKinds = DiscoveryKinds(nPortTypes);
    if (nKinds != 0) {
        CZPNUdpScanner scanner;
        scanner.Scan(nKinds);
        list.AddList(scanner.GetList(nKinds));
    }
    return list;
}

XStringAList GetDosDeviceList(const XStringA& strPrefix, const CDosDeviceMap& map)
{
    XStringAList list;
    for (int nNumber = 1; nNumber <= CDosDeviceMap::kMaxNumber; ++nNumber) {
        XStringA strName;
        strName.Format("%@%d", strPrefix, nNumber);
        if (map.Exists(strName)) list.Add(std::move(strName));
    }
    return list;
}

XStringAList GetSerialPortList(const CDosDeviceMap& map)
{
    XStringAList list = GetDosDeviceList("COM", map);
    const XStringAList bluetooth = GetBluetoothPortList(map);
    for (int i = 0; i < bluetooth.GetCount(); ++i) list.Remove(bluetooth.GetAt(i));
    return list;
}

XStringAList GetBluetoothPortList(const CDosDeviceMap& map)
{
    XStringAList list;
    const XStringAList present = GetDosDeviceList("COM", map);
    for (int i = 0; i < present.GetCount(); ++i) {
        if (map.IsBluetooth(present.GetAt(i))) list.Add(present.GetAt(i));
    }
    return list;
}

XStringAList GetUsbPortList()
{
    return XStringAList();
}

XStringA BuildSerialPortName(const XStringA& strName, int nBaud, int nDataBits, int nParity, int nStopBits,
                             int nFlow)
{
    XStringA strResult = strName;
    strResult.MakeUpper();
    if (!strResult.StartsWith("COM")) return XStringA();
    const int nColon = strResult.Find(":");
    if (nColon >= 0) strResult = strResult.Left(nColon);
    strResult.AppendFormat(":%d", nBaud);
    if (!(nDataBits == 8 && nParity == 256 && nStopBits == 0 && nFlow == 0))
        strResult.AppendFormat(":%d:%d:%d:%d", nDataBits, nParity, nStopBits, nFlow);
    return strResult;
}

XStringA BuildNetPortName(const XStringA& strAddress, int nPort)
{
    XStringA strResult;
    strResult.Format("%@:%d", strAddress, nPort);
    return strResult;
}
