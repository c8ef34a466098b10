// The port type codes (one bit each, as the configuration stores them), the first port id and the
// connection states of a port; shared by the ports and the discovery folders. Constants only.
#pragma once

// Port types. Codes 1 and 2 are both TCP printers (wireless and wired); 8 is known but never opened.
inline constexpr int kPortTypeWifi = 1;
inline constexpr int kPortTypeNet = 2;
inline constexpr int kPortTypeBluetooth = 4;
inline constexpr int kPortTypeBle = 8;
inline constexpr int kPortTypeUsb = 16;
inline constexpr int kPortTypeSerial = 32;
inline constexpr int kPortTypeParallel = 64;

// The registry gives its first port this id and counts up from it.
inline constexpr int kFirstPortId = 100;

// Connection state of a port: not yet known until the first open, then on-line or off-line.
inline constexpr int kConnectStateUnknown = 2000;
inline constexpr int kConnectStateOnline = 2001;
inline constexpr int kConnectStateOffline = 2003;

// Connect modes of a port: a printer on the link, an interface box carrying several devices, or
// detect the box at open.
inline constexpr int kConnectModePrinter = 0;
inline constexpr int kConnectModeInterfaceBox = 1;
inline constexpr int kConnectModeDetect = 2;
