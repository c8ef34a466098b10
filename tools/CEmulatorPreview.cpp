/*
 * Turns recorded bytes into label pictures: Feed drives an interpreter, whose callback writes each
 * printed label as a PNG. A change of model replaces the interpreter, and m_nPrintedBefore carries
 * the count across so that file numbers go on rising.
 */
#include "CEmulatorPreview.h"

#include <cstdio>

#include "LabelPng.h"

CEmulatorPreview::CEmulatorPreview(const std::string& strFolder, const PreviewModel& model)
    : m_strFolder(strFolder)
{
    SetModel(model);
}

void CEmulatorPreview::SetModel(const PreviewModel& model)
{
    std::lock_guard<std::mutex> lock(m_mutexInterpreter);
    // Must come before the replacement, which discards the old count. After 3 labels the offset is
    // 3, so the new interpreter's label 1 becomes label-0004.png.
    if (m_pInterpreter) m_nPrintedBefore += m_pInterpreter->GetPrintedCount();
    // The callback runs inside Feed with the mutex held, so it must not lock it again.
    m_pInterpreter = std::make_unique<CLabelInterpreter>(model, [this](PreviewLabel& label) {
        Write(label, PathOf(m_nPrintedBefore + label.nNumber, false));
    });
}

void CEmulatorPreview::Feed(const char* pBytes, std::size_t nCount)
{
    std::lock_guard<std::mutex> lock(m_mutexInterpreter);
    m_pInterpreter->Feed(reinterpret_cast<const unsigned char*>(pBytes), nCount);
}

std::string CEmulatorPreview::WriteInProgress()
{
    std::lock_guard<std::mutex> lock(m_mutexInterpreter);
    const std::string strPath = PathOf(m_nPrintedBefore + m_pInterpreter->GetPrintedCount() + 1, true);
    return Write(m_pInterpreter->RenderPending(), strPath) ? strPath : std::string();
}

std::string CEmulatorPreview::PathOf(int nNumber, bool bInProgress) const
{
    char name[64];
    // Four digits are a minimum: 12 gives label-0012.png, while 12345 is written in full.
    std::snprintf(name, sizeof(name), "/label-%04d%s.png", nNumber, bInProgress ? "-in-progress" : "");
    return m_strFolder + name;
}

bool CEmulatorPreview::Write(const PreviewLabel& label, const std::string& strPath)
{
    for (const std::string& line : label.problems.GetLines())
        std::fprintf(stderr, "preview %s: %s\n", strPath.c_str(), line.c_str());
    XStringA error;
    if (WriteLabelPng(label, strPath.c_str(), error)) return true;
    std::fprintf(stderr, "preview: %s\n", error.GetBuffer());
    return false;
}
