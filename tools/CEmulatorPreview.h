// The emulator's label pictures: reads the bytes the emulator records as a printer would, and writes one
// PNG per printed label into a folder (label-0001.png, label-0002.png, ...), and on request the label
// being built (label-NNNN-in-progress.png, NNNN the number it will print as). Feed runs on the
// emulator's service thread, WriteInProgress and SetModel on the command thread; m_mutexInterpreter
// guards the interpreter between them.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "CLabelInterpreter.h"

class CEmulatorPreview
{
public:
    // REQUIRES: strFolder exists and is writable.
    CEmulatorPreview(const std::string& strFolder, const PreviewModel& model);

    void Feed(const char* pBytes, std::size_t nCount);
    // Writes the label being built; the path written, or empty (with the reason on standard error).
    std::string WriteInProgress();
    // Labels from the next command on are drawn for this model.
    void SetModel(const PreviewModel& model);

private:
    bool Write(const PreviewLabel& label, const std::string& strPath);
    std::string PathOf(int nNumber, bool bInProgress) const;

    std::string m_strFolder;

    std::mutex m_mutexInterpreter;
    std::unique_ptr<CLabelInterpreter> m_pInterpreter;
    int m_nPrintedBefore = 0;  // labels printed by interpreters replaced by SetModel
};
