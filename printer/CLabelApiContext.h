// One API call being executed on a label printer: the printer's parts, the call's arguments read by
// kind, the identifiers its traces name, and the ways back to the controller through CLabelCallHost (the
// message window, a pause that ends at shutdown). Made by the controller for each call; the thread that
// runs the call only.
#pragma once

#include "ApiFunctionInfo.h"
#include "JobFailure.h"
#include "LabelFileAccess.h"
#include "XStringA.h"

class CLabelCallHost;
class CLabelConnection;
class CLabelGraphics;
class CLabelPrinter;
class CLabelSettings;
class CLabelTextAndSymbols;

class CLabelApiContext
{
public:
    // REQUIRES: every reference outlives the context; pReadText may be null.
    CLabelApiContext(const CLabelCallHost& host, const ApiFunctionInfo& function, const XStringA& deviceName,
                     int requestId, const XStringA& responseId, XStringA* pReadText);

    // The parts of the printer the call works on.
    CLabelConnection& Connection();
    CLabelSettings& Settings();
    CLabelTextAndSymbols& TextAndSymbols();
    CLabelGraphics& Graphics();
    const ApiFunctionInfo& Function() const { return m_function; }
    int GetCount() const { return m_function.GetParamCount(); }
    // True when the argument at index reads as the kind ('i', 'b', 't'; '-' always).
    bool ReadsAs(int index, char kind) const;

    // The argument at index; one that does not read as the kind gives 0, false or the empty text.
    int Int(int index) const;
    bool Flag(int index) const;
    // An integer flag: set when not 0.
    bool IntFlag(int index) const { return Int(index) != 0; }
    XStringA Text(int index) const;
    // The text as the job wrote it, in UTF-8, for a text drawn on this computer.
    XStringA Utf8Text(int index) const;

    const XStringA& GetDeviceName() const { return m_deviceName; }
    int GetRequestId() const { return m_nRequestId; }
    const XStringA& GetResponseId() const { return m_responseId; }
    // Where a call that reads back from the printer leaves what it read (nothing when no one asked).
    void SetReadText(const XStringA& text);

    // Asks the printer for its status; an error's text is shown in the message window for this call's
    // printer. True when the printer reports no error.
    bool CheckStatusShowingErrors();
    // What this call may read of the files of this computer (asked of the controller once per call).
    const LabelFileAccess& FileAccess();
    // The folders whose files this call may read.
    const CFileFolders& FileFolders() { return *FileAccess().pFolders; }
    // Waits up to the given milliseconds; true when the controller is stopping and the call should end.
    bool Pause(unsigned milliseconds);

    // Why the call failed, where the call itself knows (a status error): kind and reason of JobFailure.
    void SetFailure(const char* pszKind, const XStringA& reason, const XStringA& argument = XStringA());
    const JobFailure& GetFailure() const { return m_failure; }

private:
    const CLabelCallHost& m_host;
    CLabelPrinter& m_printer;
    const ApiFunctionInfo& m_function;
    const XStringA& m_deviceName;
    int m_nRequestId;
    const XStringA& m_responseId;
    XStringA* m_pReadText;
    JobFailure m_failure;
    LabelFileAccess m_fileAccess;
    bool m_bFileAccessKnown = false;
};
