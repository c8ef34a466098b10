// Helpers of the preview tests: run job bytes through the interpreter and look at the labels.
#pragma once

#include <string>
#include <vector>

#include "CLabelInterpreter.h"

// The labels the bytes print, and (when bPending) the label left unprinted at the end.
inline std::vector<PreviewLabel> RenderJob(const std::string& bytes, bool bPending = false,
                                           const PreviewModel& model = PreviewModel())
{
    std::vector<PreviewLabel> labels;
    CLabelInterpreter interpreter(model, [&](PreviewLabel& label) { labels.push_back(std::move(label)); });
    interpreter.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    interpreter.Finish();
    if (bPending) labels.push_back(interpreter.RenderPending());
    return labels;
}

// The one label the bytes print (or the pending one when they print none).
inline PreviewLabel RenderOne(const std::string& bytes, const PreviewModel& model = PreviewModel())
{
    std::vector<PreviewLabel> labels = RenderJob(bytes, false, model);
    if (labels.empty()) return RenderJob(bytes, true, model).back();
    return std::move(labels.front());
}

inline std::string ProblemText(const PreviewLabel& label)
{
    std::string text;
    for (const std::string& line : label.problems.GetLines()) text += line + "\n";
    return text;
}
