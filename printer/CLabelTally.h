// What the job in hand did with its labels: how many it sent to the printer, and whether the label
// being drawn was spoiled by a call that failed, so that its print drops it rather than print a label
// that lacks a part. Part of a printer's connection; used by the thread that runs the job's calls.
#pragma once

class CLabelTally
{
public:
    // A new job: nothing printed, no label spoiled.
    void BeginJob();
    // A call failed while the label in hand was drawn.
    void SpoilLabel();
    bool IsLabelSpoiled() const { return m_bSpoiled; }
    // The label in hand ended, printed as nLabels labels (0 when it was dropped or cleared).
    void EndLabel(long long nLabels);
    // Changes whenever a label ends: a call after which it has not changed left its label in hand.
    unsigned GetLabelsEnded() const { return m_nLabelsEnded; }
    // The labels the job's prints sent to the printer.
    int GetPrinted() const { return m_nPrinted; }

private:
    bool m_bSpoiled = false;
    unsigned m_nLabelsEnded = 0;
    int m_nPrinted = 0;
};
