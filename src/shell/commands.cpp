#include "shell/commands.h"

#include <cstdio>
#include <mutex>

#include "color/bw_dither.h"
#include "color/display_palette.h"
#include "color/palette_commands.h"
#include "color/system_dither.h"
#include "core/alerts.h"
#include "core/operations.h"
#include "core/picture.h"
#include "core/thread_slots.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "shell/batch.h"
#include "shell/display.h"
#include "shell/drop_list.h"
#include "shell/loader.h"
#include "shell/menus.h"
#include "transform/flip_rotate.h"
#include "transform/picture_commands.h"

namespace pixavue {

namespace {

bool HavePicture() { return g_picture.pixels && g_picture.width > 0 && g_picture.height > 0; }

// Display palette := BuildDisplayPalette in `mode` with `options` (a worker passes its own
// snapshot; commands on the GUI thread the options in force), then the display is rebuilt.
void Recolour(PaletteMode mode, const Settings& options) {
  SetDisplayPalette(BuildDisplayPalette(g_picture.red, g_picture.green, g_picture.blue,
                                        g_picture.colorCount, mode, options));
  CurrentPlatform().RebuildDisplay();
}
void Recolour(PaletteMode mode = PaletteMode::Build) { Recolour(mode, *SettingsSnapshot()); }

}  // namespace

void ApplyCommandOutcome(const CommandOutcome& outcome) {
  if (!outcome.log.empty()) AddOperation(outcome.log);
  switch (outcome.update) {
    case DisplayUpdate::kRelayout:
      CurrentPlatform().LayoutAndShow();
      break;
    case DisplayUpdate::kRecolour:
      Recolour();
      break;
    case DisplayUpdate::kNone:
      break;
  }
}

namespace {

// The palette commands: rewrite the entries below the colour count, then recolour.
void PaletteCommand(void (*change)(uint8_t*, uint8_t*, uint8_t*, int32_t), const char* log) {
  if (!HavePicture()) return;
  {
    std::lock_guard lock(PictureMutex());
    change(g_picture.red, g_picture.green, g_picture.blue, g_picture.colorCount);
  }
  Recolour();
  if (log) AddOperation(log);
}

void FlipCommand(bool vertical) {
  if (!HavePicture()) return;
  {
    std::lock_guard lock(PictureMutex());
    FlipPicture(g_picture.pixels.data(), g_picture.width, g_picture.height, vertical ? 1 : 0);
  }
  AddOperation(vertical ? "Flipped vertically" : "Flipped horizontally");
  CurrentPlatform().LayoutAndShow();
}

void RotateCommand(bool counterClockwise) {
  if (!HavePicture()) return;
  int result;
  {
    std::lock_guard lock(PictureMutex());
    result = RotatePicture(g_picture.pixels, g_picture.width, g_picture.height,
                           counterClockwise ? 1 : 0);
    if (result == 0)
      SetText(g_picture.info.resolution, "%d x %d", g_picture.width, g_picture.height);
  }
  if (result != 0) return;
  AddOperation(counterClockwise ? "Rotated CCWise" : "Rotated CWise");
  CurrentPlatform().LayoutAndShow();
}

void BwDitherCommand() {
  if (!HavePicture()) return;
  int result;
  {
    std::lock_guard lock(PictureMutex());
    result = BWDither(g_picture.pixels.data(), g_picture.width, g_picture.height, g_picture.red,
                      g_picture.green, g_picture.blue, &g_picture.colorCount);
  }
  if (result != 0) return;
  AddOperation("B&W Dithered the image");
  SetDisplayPalette(BuildDisplayPalette(g_picture.red, g_picture.green, g_picture.blue,
                                        g_picture.colorCount, PaletteMode::Build,
                                        *SettingsSnapshot()));
  CurrentPlatform().LayoutAndShow();
}

// 1003 until slide shows exist: the list's first picture is loaded.
void PlaySlideShowFile() {
  const std::string path = g_picture.loadName.Get();
  std::vector<std::string> names = ReadSlideShowNames(path);
  if (IsDropListFile(path)) std::remove(path.c_str());
  // The first picture of the list; lists inside the list are passed over, so that a list that
  // names itself (or another list naming it) cannot load lists for ever.
  for (const std::string& name : names) {
    if (!ReadSlideShowNames(name).empty()) continue;
    SetCurrentFileText(name);
    LoadCommand();
    return;
  }
}

}  // namespace

bool IsUnavailableCommand(int id) {
  switch (id) {
    case kCmdOptions:
    case kCmdFilesMenu:
    case kCmdSlideShow:
    case kCmdPauseSlideShow:
    case kCmdStopSlideShow:
    case kCmdPrint:
    case kCmdIconify:
    case kCmdUnIconify:
    case kCmdPipes:
    case kCmdPipesPriority:
    case kCmdStopPipes:
    case kCmdPauseScript:
    case kCmdStopScript:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdPasteIntoClipboard:
    case kCmdPasteIntoFile:
    case kCmdSmooth:
    case kCmdColorControlCenter:
      return true;
    default:
      return false;
  }
}

std::string UnavailableText(int id) {
  std::string name;
  static const MenuModel kFull;
  if (const MenuItem* item = kFull.Find(id == kCmdFilesMenu ? kCmdUnIconify : id)) {
    name = PlainMenuText(item->text);
  } else {
    switch (id) {
      case kCmdPauseSlideShow: name = "Pause SlideShow"; break;
      case kCmdStopSlideShow: name = "Stop SlideShow"; break;
      case kCmdPipesPriority: name = "Reg. Priority the Pipes"; break;
      case kCmdStopPipes: name = "Stop Pipeing"; break;
      case kCmdPauseScript: name = "Pause Script"; break;
      case kCmdStopScript: name = "Stop Script"; break;
      default: name = "This command"; break;
    }
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return "\"" + name + "\" is not available yet in this version of Pixavue.";
}

void SystemColourDitherBody() {
  const std::shared_ptr<const Settings> options = SettingsSnapshot();
  Platform& platform = CurrentPlatform();
  const std::string title = platform.StatusTitle();
  platform.SetMenuState(kMenuDitherStarted);
  const int result = DitherCurrentPicture();
  SetStatusTitle(title);
  platform.SetMenuState(kMenuDitherEnded);
  // A stopped dither leaves the pixels half converted; the program is ending then anyway.
  if (result == 0) Recolour(PaletteMode::ResetAndBuild, *options);
}

int DispatchCommand(int id, CommandHost* host) {
  if (host && host->RunWindowCommand(id)) return 0;
  const ViewGeometry view = host ? host->View() : ViewGeometry{};
  CommandOutcome outcome;
  if (RunPictureCommand(id, view, outcome)) {
    ApplyCommandOutcome(outcome);
    return 0;
  }
  if (IsUnavailableCommand(id)) {
    MessageRequest request;
    request.title = "Pixavue";
    request.text = UnavailableText(id);
    request.icon = MsgIcon::Information;
    CurrentPlatform().ShowMessage(request);
    return 0;
  }
  switch (id) {
    case kCmdLoad:
      return LoadCommand();
    case kCmdBatchConvert:
      StartBatchConversion();
      return 0;
    case kCmdQuit:
      CurrentPlatform().RequestClose(0);
      return 0;
    case kCmdPlaySlideShowFile:
      PlaySlideShowFile();
      return 0;
    case kCmdRelayout:
      CurrentPlatform().LayoutAndShow();
      return 0;
    case kCmdFlipMenu:
    case kCmdFlipVertical:
      FlipCommand(true);
      return 0;
    case kCmdFlipHorizontal:
      FlipCommand(false);
      return 0;
    case kCmdRotateMenu:
    case kCmdRotateClockwise:
      RotateCommand(false);
      return 0;
    case kCmdRotateCounterClockwise:
      RotateCommand(true);
      return 0;
    case kCmdBrighten:
      PaletteCommand(BrightenPalette, "Image made brighter");
      return 0;
    case kCmdDarken:
      PaletteCommand(DarkenPalette, "Image made darker");
      return 0;
    case kCmdInvertColors:
      PaletteCommand(InvertPalette, "Inverted Colors");
      return 0;
    case kCmdGrayscale:
      PaletteCommand(GreyPalette, nullptr);
      return 0;
    case kCmdBwDither:
      BwDitherCommand();
      return 0;
    case kCmdRefresh:
      if (HavePicture()) Recolour(PaletteMode::ResetAndBuild);
      AddOperation("Did Refresh");
      return 0;
    case kCmdSystemColorsDistance:
      if (!HavePicture() || MapToSystemByDistance() != 0) return 0;
      Recolour(PaletteMode::ResetAndBuild);
      AddOperation("System Colors, Distance");
      return 0;
    case kCmdSystemColorsDither:
      if (!HavePicture()) return 0;
      if (g_systemColorSlot.Start([](WorkerControl&) { SystemColourDitherBody(); }))
        AddOperation("System Colors, Dithered");
      return 0;
    case kCmdAggressivePalette: {
      int32_t on = 0;
      ChangeSettings([&on](Settings& s) { on = s.aggressivePalette = !s.aggressivePalette; });
      CurrentPlatform().Beep(on ? 1000 : 100, 25);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace pixavue
