// The cutter setting shared by every label printer of the process: SetConfigOfPrinterII stores it and
// PrintBuffer of any printer reads it, so a cut interval chosen in one request also applies to later
// prints on every other label printer. The three fields are stored and loaded as one unit; safe from
// any thread.
#pragma once

struct AutoCutSetting
{
    bool bSet = false;
    char chMode = 'n';  // 'y' or 'n'
    int nInterval = 0;

    static AutoCutSetting Load();
    static void Store(const AutoCutSetting& setting);
    // Back to the setting of a fresh process (not set, "n", 0).
    static void Reset();
};
