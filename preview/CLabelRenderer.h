// Draws the kept commands of one label into its picture: allocates the picture from the settings (print
// width and label length, capped at what the model and the length setting take), draws each command in
// order with the margin added, and turns the picture half a turn for a label that comes out bottom
// first. Problems go to the label's list. One thread at a time.
#pragma once

#include <vector>

#include "LabelSettings.h"
#include "PreviewItem.h"
#include "PreviewLabel.h"
#include "PreviewModel.h"

struct PaintTarget;

class CLabelRenderer
{
public:
    CLabelRenderer(const PreviewModel& model, const LabelSettings& settings);

    // The picture's size for these settings.
    int GetWidth() const;
    int GetLength() const;
    void Render(const std::vector<PreviewItem>& items, PreviewLabel& label) const;

private:
    void DrawGraphic(const PreviewItem& item, PaintTarget& target) const;
    void DrawCommand(const PreviewItem& item, PaintTarget& target) const;

    PreviewModel m_model;
    LabelSettings m_settings;
};
