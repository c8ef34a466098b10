// The candidate ports a printer could be on, for the printer setting operations, and the two builders
// that turn a user's choices into port names. Safe from any thread; GetPortList with a network bit
// blocks for one discovery scan.
#pragma once

#include "CDosDeviceMap.h"
#include "XStringA.h"
#include "XStringAList.h"

// The candidate port names for the port type bits, in this order: USB device paths (0x10), serial COM
// names (0x20), Bluetooth COM names (0x04), LPT names (0x40), then the addresses of one discovery scan
// (kind 1 for 0x02 alone, kind 2 for 0x01 alone, both kinds for both bits).
XStringAList GetPortList(int nPortTypes, const CDosDeviceMap& map = *CDosDeviceMap::GetInstance());

// The device names prefix + 1..254 ("COM3", "LPT1") whose device node exists, in number order.
XStringAList GetDosDeviceList(const XStringA& strPrefix,
                              const CDosDeviceMap& map = *CDosDeviceMap::GetInstance());
// The COM names that exist, without the Bluetooth ones.
XStringAList GetSerialPortList(const CDosDeviceMap& map = *CDosDeviceMap::GetInstance());
// The COM names that exist and lead to a Bluetooth serial device.
XStringAList GetBluetoothPortList(const CDosDeviceMap& map = *CDosDeviceMap::GetInstance());
// The device nodes of the USB printers of one complete enumeration.
XStringAList GetUsbPortList();

// The serial port name: the upper-cased name cut at its first ":", then ":baud", then ":data bits:
// parity:stop bits:flow" unless those are 8, 256, 0 and 0. Empty when the name does not begin with COM.
XStringA BuildSerialPortName(const XStringA& strName, int nBaud, int nDataBits, int nParity, int nStopBits,
                             int nFlow);
// "address:port".
XStringA BuildNetPortName(const XStringA& strAddress, int nPort);
