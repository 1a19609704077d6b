// Scripts, REXX macros, pipes and slide shows in the program: the hosts their worker threads
// drive, and the commands that start and control them.
//
// A host's calls that touch the windows, the picture on screen or the options run on the GUI
// thread (through the platform) and return when they are done there, so that a script's
// commands go through the same dispatcher as keys and menus, one after another. Options change
// only there, by publishing a whole new block.
#pragma once

#include <string>
#include <vector>

namespace pixavue {

class MainWindow;

// ---- Scripts and REXX macros -------------------------------------------------------------------
// Starts the script runner on `path` (a script or a REXX macro) in the script slot; false when
// a script runs already.
bool StartScript(MainWindow& window, const std::string& path);
// A run without a display: the program ends when the script ends (with exit code 0, or 1 when
// the script could not be run at all), whether or not it said "exit".
void SetEndProgramAfterScript(bool end);
// "Pause Script" / "Restart Script" (chosen by the item's text) and "Stop Script".
void PauseOrRestartScript(MainWindow& window);
void StopScript();

// ---- Slide shows ---------------------------------------------------------------------------
// Plays `names` on the slide-show thread. `openWasVisible`: the Open File dialog was visible
// before the show hid it (it comes back at the end). A command-line show passes over files it
// cannot show at once; other shows wait after them as after any picture. False when nothing
// started (an empty list, or a show runs already).
bool StartSlideShow(MainWindow& window, std::vector<std::string> names, bool openWasVisible,
                    bool commandLine = false);
bool SlideShowRunning();
// "SlideShow": the "Slide Show" dialog, then its list played.
void SlideShowCommand(MainWindow& window);
// Command 1003: plays the slide-show file named by the load name (a drop list is removed once
// read; its options line, when complete, replaces the slide-show options).
void PlaySlideShowFile(MainWindow& window);
// "Pause SlideShow" / "Restart SlideShow", "Stop SlideShow", and the next picture (false when no
// show runs).
void PauseOrRestartSlideShow(MainWindow& window);
void StopRunningSlideShow();
bool NextSlide();
// "Options" while a show runs: the slide-show options, with the show held meanwhile.
void SlideShowOptionsDuringShow(MainWindow& window);

// ---- Pipes -----------------------------------------------------------------------------------
// "Pipe Me Baby": the pipe thread; false when a pipe runs already.
bool StartPipe(MainWindow& window);
// "Reg. Priority the Pipes": regular priority while checked, idle when not.
void TogglePipePriority(MainWindow& window);
// "Stop Pipeing".
void StopPipe();

}  // namespace pixavue
