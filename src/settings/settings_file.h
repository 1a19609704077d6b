// Reading and writing the settings file "Pixavue.ini".
//
// Every write replaces the whole file through a new file beside it and a rename, so a crash or
// two programs started at once never leave a broken file; each write keeps the file at 2852
// bytes and changes only its own byte range.
#pragma once

#include <cstdint>
#include <string>

namespace pixavue {

// Reads the file at `path`, publishes its option and slide-show blocks as the options in force
// and sets g_swapperCheck (GUI thread, before any worker starts). A file of exactly
// 2852 bytes is taken as it is (saveFormat forced to 507; unless the program was started with
// exactly one argument, a startupDir that is an absolute path becomes the current directory).
// A missing file or one of any other size is replaced by a file of defaults, silently.
// Returns 1 when a valid file was read, 0 when defaults were written (or could not be).
int LoadSettings(const std::string& path, int argumentCount);

// Window positions as stored: screen coordinates with the origin at the lower left (the file's
// convention). `mainY` is already adjusted as the file wants it (see StoredMainWindowY).
struct WindowPositions {
  int32_t mainX = -1000, mainY = -1000;
  int32_t openX = 0, openY = 0;
  int32_t infoX = 0, infoY = 0;
  bool neverSaved() const { return mainX == -1000 && mainY == -1000; }
};

// The stored main-window y: chosen so that a window of the start-up size (client 320 x 200 plus
// the frame, plus the title bar unless hidden) placed at it has its top edge where the current
// window's top edge is. `frameY`/`frameHeight`: current frame, origin at the lower left.
int32_t StoredMainWindowY(int32_t frameY, int32_t frameHeight, int32_t borderHeight,
                          int32_t titleBarHeight);

// Reads offsets 12..35. False when the file cannot be read (windows then stay where they are).
bool ReadWindowPositions(const std::string& path, WindowPositions& out);

// "Save Window Positions": writes offsets 12..35 and confirms with two beeps (300 Hz, 600 Hz).
// When the file cannot be opened: "Couldn't open Pixavue.ini file" titled "Error". Returns 0 on
// success.
int SaveWindowPositions(const std::string& path, const WindowPositions& positions);

// The options notebook's Save: the swapper word (offset 8) and the option block (offset 80),
// the rest of the file kept. A missing file, or one that is not a settings file, is written
// whole (window positions never saved, the slide-show options in force). Returns 0 on success;
// otherwise 1, with the system's reason in `reason` (when given). Reports nothing itself.
int WriteOptionBlock(const std::string& path, int32_t swapperCheck, const struct Settings& settings,
                     std::string* reason = nullptr);
// The slide-show options dialog's Save: the slide-show block (offset 2820), written only into
// an existing 2852-byte file; reports nothing; returns 0 on success.
int WriteSlideShowBlock(const std::string& path, const struct SlideShowOptions& options);

}  // namespace pixavue

namespace pixavue {
// Reads a valid (2852-byte) settings file, publishes its two blocks and sets g_swapperCheck,
// without changing anything else (no defaults written, no directory change). Returns 1 when it
// was read, 0 otherwise (the options in force are then untouched).
int ReadSettings(const std::string& path);
}  // namespace pixavue
