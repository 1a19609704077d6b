// Showing a picture in the system's own 256 colours: the system palette snapshot
// ("Pixavue.pal"), the dither table ("Pixavue.dth") and its background build, Floyd-Steinberg
// dithering through the table, and nearest-colour mapping.
#pragma once

#include <cstdint>
#include <string>

namespace pixavue {

// The colours the display shows for palette indices 0..255, as stored in "Pixavue.pal":
// 768 bytes, entry 0 first, each entry red, green, blue. Fixed for the run.
struct SystemPaletteSnapshot {
  uint8_t rgb[256][3] = {};
};
// Holds the platform's system palette until LoadSystemPaletteSnapshot runs.
extern SystemPaletteSnapshot g_systemPaletteSnapshot;

constexpr int kPaletteFileSize = 768;

// Fills the snapshot from the platform's 256 system palette colours.
void TakeSystemPaletteSnapshot(SystemPaletteSnapshot& snapshot);

// At main-window creation: reads the snapshot from `palPath` (its first 768 bytes; missing bytes
// read as 0). When the file cannot be opened, takes the snapshot from the platform, writes it to
// `palPath` (a failed write is ignored) and returns true: the caller then offers the table build
// (AskToBuildDitherTable). Returns false when the file was read.
bool LoadSystemPaletteSnapshot(const std::string& palPath);

// The Yes/No question "Install or Pixavue.dth message" (default No). True for Yes.
bool AskToBuildDitherTable();

// The RGB cube in 8 x 8 x 8 cells of 32 x 32 x 32 values.
constexpr int kDitherCells = 512;
constexpr int DitherCell(int red, int green, int blue) {
  return (red >> 5) << 6 | (green >> 5) << 3 | (blue >> 5);
}

// The dither table, laid out exactly as "Pixavue.dth" (131,584 bytes, no header): the candidate
// count of each cell, then per cell 256 bytes whose first count bytes are snapshot indices and
// the rest 0. A count of 0 means "no list": the whole snapshot is searched.
struct DitherTable {
  uint8_t counts[kDitherCells];
  uint8_t lists[kDitherCells][256];
};
static_assert(sizeof(DitherTable) == 131584);
constexpr int kDitherTableFileSize = static_cast<int>(sizeof(DitherTable));

// Computes the table for a snapshot: per cell the snapshot entries inside it (ascending), then
// the nearest entry of every point on its surface not yet listed. A cell whose list would hold
// all 256 entries gets the count 0 (the reader then searches the whole snapshot, which holds
// the same entries). With `pauses` it sleeps 1 ms before every batch of 192 surface points.
// `progress` (may be null) is called with each cell number before that cell's surface pass and
// may return false to stop; then the function returns false and the table is incomplete.
bool ComputeDitherTable(const SystemPaletteSnapshot& snapshot, DitherTable& table, bool pauses,
                        bool (*progress)(int cell, void* context) = nullptr,
                        void* context = nullptr);

// Writes the table to `path` (through a file written beside it and renamed). True on success.
bool WriteDitherTable(const std::string& path, const DitherTable& table);

// The title the table build leaves when it is done.
constexpr const char* kDitherTableReadyTitle = "Pixavue is ready!";

// How BuildDitherTable paces itself. The defaults are the program's; tests shorten them.
struct DitherTableBuildPacing {
  int startDelayMs = 1500;
  bool batchPauses = true;
};

// Thread body of the background table build (runs at idle priority in its own slot, so the
// menus stay as they are and files can be loaded meanwhile): shows "Install is %d%% Done." per
// cell, writes the table to `ditherTablePath` (a file that cannot be written is skipped
// silently) and shows "Pixavue is ready!". Stops early without writing when its worker is asked
// to stop or the program ends. It changes no option: "Aggressive on Palette" is out of effect
// while it runs because AggressivePaletteInEffect says so, so the user may toggle the option
// meanwhile and keep the choice.
void BuildDitherTable(const std::string& ditherTablePath, const DitherTableBuildPacing& pacing = {});
// The same for the program's own table path (g_paths.ditherTable).
void BuildDitherTable();

// Loads "Pixavue.dth" from `path` into `table`. A missing file or one whose list area is short
// leaves all counts 0 and, with `report` and while the warnings switch is on, shows the "not
// found" or "corrupt" message. Returns 0 when the table was read, 1 when not found, 2 when
// corrupt.
int LoadDitherTable(const std::string& path, DitherTable& table, bool report = true);

// Floyd-Steinberg dither of an 8-bit picture (bottom row first) to the snapshot colours, in
// place, through the table at `ditherTablePath`. A missing or short table is reported and the
// full search used; in batch mode, and while the background build runs, it is computed instead
// without a word (and in batch mode written to `ditherTablePath`). Afterwards every pixel
// indexes the snapshot, red/green/blue hold its 256 colours and *colorCount is 256. Shows
// "FS Dither %d%% done." when `showProgress` (the job's "Show Load Progress"). Polls
// LoadCancelled() per row.
// Returns 0; 1 when there are no pixels or no memory (nothing changed); 2 when it was stopped
// (the pixels are then partly converted and the palette unchanged: the caller must not show
// them).
int DitherToSystem(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                   int32_t height, int32_t* colorCount, bool showProgress,
                   const std::string& ditherTablePath);
// The same with the program's own table path (g_paths.ditherTable).
int DitherToSystem(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                   int32_t height, int32_t* colorCount, bool showProgress);

// The dither itself with a loaded table (null: no table, full search everywhere) and the seed of
// the initial errors. The initial errors come from std::mt19937 seeded with `seed`: for each
// slot 0..width+1 in turn, red, green, blue each get (next value mod 2048) - 1024.
int DitherWithTable(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                    int32_t height, int32_t* colorCount, const DitherTable* table, uint32_t seed,
                    bool showProgress);

// The seed rule of the dither: (milliseconds since system start / 10000) + 1.
uint32_t DitherSeed();

// The dither part of the "FS Dither" command on the current picture: it shows its progress
// whatever "Show Load Progress" says (the option itself is left alone), and PictureMutex() is
// held (the caller must not hold it) so that the save worker never copies a half-converted
// picture.
int DitherCurrentPicture();

// Replaces every colour by the nearest snapshot colour (lowest index on ties) and installs the
// 256 snapshot colours; *colorCount becomes 256. Returns 0, or 1 when there are no pixels.
int MapToSystemByDistance(uint8_t* pixels, uint8_t* red, uint8_t* green, uint8_t* blue,
                          int32_t width, int32_t height, int32_t* colorCount);
// The "Distance Method" command's conversion of the current picture (holds PictureMutex(),
// which the caller must not hold).
int MapToSystemByDistance();

}  // namespace pixavue
