// What a call that reads a file of this computer may do for the job in hand: the server's settings
// (AllowFileCalls, the folders) and where the job came from and where its bytes go. A plain value,
// made for each such call by the thread that runs it.
#pragma once

#include <memory>

#include "CFileFolders.h"

struct LabelFileAccess
{
    // AllowFileCalls: false refuses every file call.
    bool bAllowed = false;
    // The job's request carried an "Origin" (a web page): every failure to read a file then has one
    // reason, so that a page cannot tell which files exist.
    bool bFromWebPage = false;
    // What the calls make goes back to the requester (a preview) rather than to a printer.
    bool bContentsReturned = false;
    // The folders whose files may be read; never null.
    std::shared_ptr<const CFileFolders> pFolders = std::make_shared<const CFileFolders>();
};
