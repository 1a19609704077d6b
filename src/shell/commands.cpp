/*
 * Handlers for the command table's rows. Most take a CommandContext and return a CommandOutcome
 * that names the operations-list line and the display update the dispatcher applies; an empty
 * outcome means nothing to log or redraw. Handlers that change the picture first check that one is
 * loaded, hold PictureMutex only while they rewrite g_picture, and build the outcome after
 * releasing it. Rows that share a handler tell it apart by arg. The system-colour dither runs its
 * body through a worker slot, bracketed by the dither-started and dither-ended menu states.
 */
#include "shell/commands.h"

#include <mutex>

#include "color/bw_dither.h"
#include "color/display_palette.h"
#include "color/palette_commands.h"
#include "color/system_dither.h"
#include "core/alerts.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "shell/batch.h"
#include "shell/display.h"
#include "shell/loader.h"
#include "transform/crop.h"
#include "transform/file_icon.h"
#include "transform/flip_rotate.h"
#include "transform/picture_commands.h"

namespace pixavue {

namespace {

// The beeps of "Aggressive on Palette": high when it goes on, low when it goes off.
constexpr int kBeepOnHz = 1000;
constexpr int kBeepOffHz = 100;
constexpr int kBeepMs = 25;

// A picture counts as loaded only with pixel storage and both sides positive; a 0 x 480 picture
// makes every picture command return an empty outcome.
bool HavePicture() { return g_picture.pixels && g_picture.width > 0 && g_picture.height > 0; }

CommandOutcome Outcome(std::string log, DisplayUpdate update) {
  CommandOutcome outcome;
  outcome.log = std::move(log);
  outcome.update = update;
  return outcome;
}

// The palette commands: rewrite the entries below the colour count, then recolour.
CommandOutcome PaletteCommand(void (*change)(uint8_t*, uint8_t*, uint8_t*, int32_t),
                              const char* log) {
  // Without a picture the change is never called: no log line and no recolour.
  if (!HavePicture()) return {};
  {
    std::lock_guard lock(PictureMutex());
    change(g_picture.red, g_picture.green, g_picture.blue, g_picture.colorCount);
  }
  return Outcome(log, DisplayUpdate::kRecolour);
}

}  // namespace

CommandOutcome OnWindow(const CommandContext& c) {
  // Without a host the window command does nothing and nothing is logged.
  return c.host ? c.host->RunWindowCommand(c.command) : CommandOutcome{};
}

CommandOutcome NotAvailableYet(const CommandContext& c) {
  MessageRequest request;
  request.title = "Pixavue";
  // The text is chosen by the row's id, so every row routed here shows its own message in the same
  // Information box.
  request.text = UnavailableText(c.command.id);
  request.icon = MsgIcon::Information;
  CurrentPlatform().ShowMessage(request);
  return {};
}

CommandOutcome LoadFileCommand(const CommandContext&) {
  LoadCommand();
  return {};
}

CommandOutcome BatchConvertCommand(const CommandContext&) {
  StartBatchConversion();
  return {};
}

CommandOutcome QuitCommand(const CommandContext&) {
  // The close is left to the platform with exit code 0; the outcome stays empty.
  CurrentPlatform().RequestClose(0);
  return {};
}

CommandOutcome RelayoutCommand(const CommandContext&) {
  return Outcome("", DisplayUpdate::kRelayout);
}

CommandOutcome IconifyLoadedFileCommand(const CommandContext& c) { return IconifyCommand(c.View()); }

CommandOutcome UnIconifyLoadedFileCommand(const CommandContext&) { return UnIconifyCommand(); }

CommandOutcome FixedResizeCommand(const CommandContext& c) {
  // The row's int arg is cast to FixedResize, so each row using this handler must store a value of
  // that enum.
  return ResizeCommand(static_cast<FixedResize>(c.arg()), c.View());
}

CommandOutcome CropToSelectionCommand(const CommandContext& c) { return CropCommand(c.View()); }

CommandOutcome AutoCropModeCommand(const CommandContext& c) {
  return AutoCropCommand(c.arg(), c.View());
}

CommandOutcome ZoomInToSelectionCommand(const CommandContext& c) {
  return ZoomInCommand(c.View());
}

CommandOutcome ZoomBackOutCommand(const CommandContext&) { return ZoomOutCommand(); }

CommandOutcome FlipCommand(const CommandContext& c) {
  if (!HavePicture()) return {};
  // arg 0 flips horizontally and any other value flips vertically; FlipPicture gets 1 or 0.
  const bool vertical = c.arg() != 0;
  {
    std::lock_guard lock(PictureMutex());
    FlipPicture(g_picture.pixels.data(), g_picture.width, g_picture.height, vertical ? 1 : 0);
  }
  return Outcome(vertical ? "Flipped vertically" : "Flipped horizontally",
                 DisplayUpdate::kRelayout);
}

CommandOutcome RotateCommand(const CommandContext& c) {
  if (!HavePicture()) return {};
  const bool counterClockwise = c.arg() != 0;
  int result;
  {
    std::lock_guard lock(PictureMutex());
    result = RotatePicture(g_picture.pixels, g_picture.width, g_picture.height,
                           counterClockwise ? 1 : 0);
    // The resolution text is rewritten from the width and height as RotatePicture leaves them, and
    // only when it returns 0, still under the lock.
    if (result == 0)
      SetText(g_picture.info.resolution, "%d x %d", g_picture.width, g_picture.height);
  }
  // A failed rotation gives an empty outcome: no log line and no relayout.
  if (result != 0) return {};
  return Outcome(counterClockwise ? "Rotated CCWise" : "Rotated CWise", DisplayUpdate::kRelayout);
}

CommandOutcome BrightenCommand(const CommandContext&) {
  return PaletteCommand(BrightenPalette, "Image made brighter");
}

CommandOutcome DarkenCommand(const CommandContext&) {
  return PaletteCommand(DarkenPalette, "Image made darker");
}

CommandOutcome InvertColorsCommand(const CommandContext&) {
  return PaletteCommand(InvertPalette, "Inverted Colors");
}

CommandOutcome GrayscaleCommand(const CommandContext&) {
  return PaletteCommand(GreyPalette, "");  // no line in the operations list
}

CommandOutcome BwDitherCommand(const CommandContext&) {
  if (!HavePicture()) return {};
  int result;
  {
    std::lock_guard lock(PictureMutex());
    // colorCount is passed by address so the dither can change the palette size, which is why the
    // outcome asks for a new palette as well as a layout.
    result = BWDither(g_picture.pixels.data(), g_picture.width, g_picture.height, g_picture.red,
                      g_picture.green, g_picture.blue, &g_picture.colorCount);
  }
  if (result != 0) return {};
  return Outcome("B&W Dithered the image", DisplayUpdate::kRepaletteLayout);
}

CommandOutcome RefreshColours() {
  // The line is logged even without a picture, but a redraw is asked for only with one.
  return Outcome("Did Refresh",
                 HavePicture() ? DisplayUpdate::kRecolourAfresh : DisplayUpdate::kNone);
}

CommandOutcome SystemColorsDistanceCommand(const CommandContext&) {
  // The mapping runs only when a picture is loaded; a non-zero result leaves the outcome empty.
  if (!HavePicture() || MapToSystemByDistance() != 0) return {};
  return Outcome("System Colors, Distance", DisplayUpdate::kRecolourAfresh);
}

bool StartSystemColourDither() {
  // False without a picture or when the slot's Start returns false.
  return HavePicture() &&
         g_systemColorSlot.Start([](WorkerControl&) { SystemColourDitherBody(); });
}

CommandOutcome ToggleAggressivePaletteCommand(const CommandContext&) {
  int32_t on = 0;
  // The new value is caught inside the ChangeSettings lambda, so the beep reports the state after
  // the toggle: 1000 Hz for on, 100 Hz for off, each 25 ms.
  ChangeSettings([&on](Settings& s) { on = s.aggressivePalette = !s.aggressivePalette; });
  CurrentPlatform().Beep(on ? kBeepOnHz : kBeepOffHz, kBeepMs);
  return {};
}

void SystemColourDitherBody() {
  // The options of this dither's display step, taken when it starts.
  const std::shared_ptr<const Settings> options = SettingsSnapshot();
  Platform& platform = CurrentPlatform();
  // Saved before the dither starts and put back once DitherCurrentPicture returns, before the
  // menus leave the dither state.
  const std::string title = platform.StatusTitle();
  platform.SetMenuState(kMenuDitherStarted);
  const int result = DitherCurrentPicture();
  SetStatusTitle(title);
  platform.SetMenuState(kMenuDitherEnded);
  // A stopped dither leaves the pixels half converted; the program is ending then anyway.
  if (result == 0) {
    // The palette is reset and rebuilt with the snapshot taken at the start, so settings changed
    // during the dither do not affect this step.
    SetDisplayPalette(BuildDisplayPalette(g_picture.red, g_picture.green, g_picture.blue,
                                          g_picture.colorCount, PaletteMode::ResetAndBuild,
                                          *options));
    platform.RebuildDisplay();
  }
}

}  // namespace pixavue
