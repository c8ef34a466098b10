// The rows of the built-in device catalogue and the USB filters that pick its printers among the
// attached USB devices, in catalogue order, as texts: "vendor,vendorId,productId,
// model,classCode" and, for printers with a geometry, ",dpi,maxWidth,paperWidth,flag".
#pragma once

#include <vector>

#include "XStringA.h"

std::vector<XStringA> MakeDeviceCatalogueRows();

// A USB id filter built into the program: a vendor id and a product id, "0000" for any product.
struct UsbFilterRow
{
    const char* pszVendorId;
    const char* pszProductId;
};

// The vendor-wide filter the application adds at start-up.
UsbFilterRow GetStartUpUsbFilter();
// The filters every USB enumeration adds: one vendor-wide, then four of one vendor and product.
std::vector<UsbFilterRow> GetEnumerationUsbFilters();
