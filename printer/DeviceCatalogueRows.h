// The rows of the built-in device catalogue, in catalogue order, as texts: "vendor,vendorId,productId,
// model,classCode" and, for printers with a geometry, ",dpi,maxWidth,paperWidth,flag".
#pragma once

#include <vector>

#include "XStringA.h"

std::vector<XStringA> MakeDeviceCatalogueRows();
