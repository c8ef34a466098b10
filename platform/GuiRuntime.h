// The process's Qt GUI object, which fonts and text drawing need. Started once on the main thread at
// start-up; without a display (no DISPLAY and no WAYLAND_DISPLAY) or when asked to run headless it uses
// Qt's "offscreen" platform, so text renders on servers too. Start and stop: main thread only;
// IsGuiRuntimeRunning: any thread.
#pragma once

// Creates the GUI object unless one (this one or the desktop UI's application) already exists; true
// when one exists afterwards. A QT_QPA_PLATFORM set in the environment is respected.
bool StartGuiRuntime(bool bHeadless);
// Destroys the GUI object made by StartGuiRuntime, if any.
void StopGuiRuntime();
bool IsGuiRuntimeRunning();
