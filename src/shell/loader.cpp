#include "shell/loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "color/display_palette.h"
#include "color/order_palette.h"
#include "formats/png_reader.h"
#include "formats/targa_reader.h"
#include "shell/display.h"
#include "settings/settings.h"
#include "core/alerts.h"
#include "core/command_ids.h"
#include "core/file_kind.h"
#include "core/menu_states.h"
#include "core/input_file.h"
#include "core/operations.h"
#include "shell/internal_image.h"
#include "shell/load_preview.h"
#include "core/thread_slots.h"

namespace pixavue {

namespace {

std::mutex g_textMutex;
std::string g_currentFileText;
LoadOrigin g_currentFileOrigin = LoadOrigin::kBrowsing;
std::function<void(const std::string&)> g_currentFileListener;
ScriptStarter g_scriptStarter;  // GUI thread only

// Bounded comparison that stops at a zero byte, as the format tests want: a file that begins
// with a zero byte matches no text.
bool StartsWith(const uint8_t* bytes, const char* text) {
  return std::strncmp(reinterpret_cast<const char*>(bytes), text, std::strlen(text)) == 0;
}

// Why a file could not be opened: errno, and what the path is when it is no regular file.
struct OpenFailure {
  int error = 0;
  const char* what = nullptr;
};

// Reads up to n first bytes of a file; false when it cannot be opened or is no regular file.
// Never blocks: a FIFO or a device is refused without being read.
bool ReadFirstBytes(const std::string& path, uint8_t* out, size_t n,
                    OpenFailure* failure = nullptr) {
  std::memset(out, 0, n);
  const char* what = nullptr;
  int fd = OpenInputFile(path.c_str(), &what);
  if (fd < 0) {
    if (failure) *failure = {errno, what};
    return false;
  }
  size_t got = 0;
  while (got < n) {  // bytes past a short file's end stay 0
    ssize_t r = read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  return true;
}

// The message for a file the load command or the load thread cannot open: "FIle %s not found",
// with the system's reason on a line below it when the file is there but cannot be read (shown
// in boxes only: the note is one line), or what the path is when it is no file at all.
std::string CannotOpenText(const std::string& name, const OpenFailure& failure,
                           bool withReason = true) {
  if (failure.what) return NotAPictureFileText(name, failure.what);
  std::string text = "FIle " + name + " not found";
  if (withReason && failure.error != ENOENT && failure.error != 0)
    text += "\n" + std::string(std::strerror(failure.error));
  return text;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The display set-up that follows every load.
void DisplaySetUp() {
  CurrentPlatform().LayoutAndShow();
  g_loading = false;
}

}  // namespace

int RecognizeFormat(const uint8_t b[8]) {
  if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a")) return kFormatGif;
  if (b[3] == 0xA8 && b[4] == 0xA8) return kFormatMetafile;
  if (StartsWith(b, "VIEW") || StartsWith(b, "WEIV")) return kFormatView;
  if (b[0] == 'P' && b[1] >= '1' && b[1] <= '6') return kFormatPnm;
  if (StartsWith(b, "#define")) return kFormatX11;
  if (b[0] == 0x59 && (b[1] & 0x7F) == 0x26 && b[2] == 0x6A && (b[3] & 0x7F) == 0x15)
    return kFormatSun;
  // The Sun reader also takes headers stored little-endian (magic bytes 95 6A A6 59).
  if (b[0] == 0x95 && b[1] == 0x6A && b[2] == 0xA6 && b[3] == 0x59) return kFormatSun;
  if (b[0] == 0x52 && b[1] == 0xCC) return kFormatUtahRle;
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return kFormatJpeg;
  if ((b[0] == 'M' && b[1] == 'M') || (b[0] == 'I' && b[1] == 'I')) return kFormatTiff;
  if (b[0] == 'B' && (b[1] == 'M' || b[1] == 'A')) return kFormatBmp;
  if (b[0] == 0x0A && b[1] <= 5) return kFormatPcx;
  if (b[0] == 0) return kFormatTarga;
  if (IsPngSignature(b)) return kFormatPng;
  return kFormatUnknown;
}

namespace {

void SetText(const std::string& text, const LoadOrigin* origin) {
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(g_textMutex);
    // The same text again (the dialog's label echoing it) keeps who chose it.
    if (origin) g_currentFileOrigin = *origin;
    if (g_currentFileText == text) return;
    g_currentFileText = text;
    if (!origin) g_currentFileOrigin = LoadOrigin::kBrowsing;
    listener = g_currentFileListener;
  }
  if (listener) listener(text);
}

}  // namespace

void SetCurrentFileText(const std::string& text) { SetText(text, nullptr); }

void SetCurrentFileText(const std::string& text, LoadOrigin origin) { SetText(text, &origin); }

LoadOrigin CurrentFileOrigin() {
  std::lock_guard lock(g_textMutex);
  return g_currentFileOrigin;
}

void SetCurrentFileListener(std::function<void(const std::string&)> listener) {
  std::lock_guard lock(g_textMutex);
  g_currentFileListener = std::move(listener);
}

std::string CurrentFileText() {
  std::lock_guard lock(g_textMutex);
  return g_currentFileText;
}

void SetScriptStarter(ScriptStarter starter) { g_scriptStarter = std::move(starter); }

std::string RunScriptQuestion(const std::string& path) { return "Run the script " + path + "?"; }

namespace {

// The title of the picture on screen.
std::string TitleOf(const std::string& loadName) {
  return loadName == kInternalImageName ? kProgramTitle : PictureTitle(loadName);
}

// A failed load: the note and the title, and the built-in picture or the kept one.
LoadOutcome LoadFailed(const std::string& note, std::string message, OnLoadFailure onFailure,
                       const Settings& options) {
  if (onFailure == OnLoadFailure::kBuiltInPicture) {
    ShowInternalImage(options);
    SetStatusTitle(kProgramTitle);
  } else {
    SetStatusTitle(TitleOf(g_picture.loadName.Get()));
  }
  SetNote(g_picture.info, "%s", note.c_str());
  return {false, std::move(message)};
}

}  // namespace

namespace {

// Why a file gave no picture: the note text (one line) and the message for runs without a
// window.
struct ReadFailure {
  std::string note;
  std::string message;
};

// Reads the file `name` into `fresh` (palette compacted and ordered), leaving the current
// picture alone. `boxes`: the pipeline's own boxes and question may be shown. `preview`: a large
// JPEG may be previewed on screen meanwhile; `previewed` tells whether one was.
bool ReadPicture(const std::string& name, bool boxes, bool preview, const Settings& options,
                 Picture& fresh, ReadFailure& failure, bool& previewed) {
  previewed = false;
  auto fail = [&](std::string note, std::string message) {
    failure = {std::move(note), std::move(message)};
    return false;
  };
  uint8_t first[8];
  OpenFailure openFailure;
  if (!ReadFirstBytes(name, first, sizeof first, &openFailure)) {
    if (openFailure.what) {
      // A folder, a device or a FIFO: no reader is given it.
      const std::string text = NotAPictureFileText(name, openFailure.what);
      if (boxes) ErrorBox("Warning Error", text);
      return fail(text, text);
    }
    // Gone, or not ours to read: the system's reason, never a reader's guess at a format.
    if (boxes) ErrorBox("Warning Error", CannotOpenText(name, openFailure));
    return fail(CannotOpenText(name, openFailure, false),
                name + ": " + std::strerror(openFailure.error ? openFailure.error : ENOENT));
  }
  int state = RecognizeFormat(first);
  // X11 bitmaps as the X distribution ships them begin with a C comment.
  if (state == kFormatUnknown && first[0] == '/' && first[1] == '*' &&
      ClassifyFile(name) == FileKind::kX11Bitmap)
    state = kFormatX11;

  fresh.colorCount = 256;
  Block pixels;
  auto runReader = [&](int readerState) {
    const FormatEntry& entry = FormatFor(readerState);
    SetStatusTitle(entry.loadingText);
    if (readerState == kFormatJpeg) {
      // The JPEG library serves one thread at a time: wait for a running JPEG save.
      if (JpegGate().PostCount() == 0) g_saveSlot.SetPriority(PriorityClass::Regular, 20);
      JpegGate().Wait();
    }
    // A viewer shows a quick look at a large JPEG until the reader is done.
    std::optional<LoadPreview> quickLook;
    if (preview && readerState == kFormatJpeg) quickLook.emplace(name);
    if (quickLook && quickLook->Started()) previewed = true;
    pixels = entry.reader(name.c_str(), &fresh.width, &fresh.height, fresh.red, fresh.green,
                          fresh.blue, entry.getsColorCount ? &fresh.colorCount : nullptr,
                          &fresh.info, options);
    if (readerState == kFormatX11) fresh.colorCount = 2;
    quickLook.reset();
  };

  if (state != kFormatView && state != kFormatUnknown && FormatFor(state).reader) {
    runReader(state);
  } else if (state == kFormatUnknown && FileLooksLikeTarga(name.c_str())) {
    // Targa has no signature (files with an image ID do not start with 0): a header that
    // validates as Targa is read as one without asking.
    runReader(kFormatTarga);
  } else {
    bool readAsTarga = false;
    if (boxes && FormatFor(kFormatTarga).reader) {
      readAsTarga = AskYesNo("Warning Error",
                             "File " + name + " is of unknown type to me, read as Targa ?", false,
                             MsgIcon::Error);
    }
    if (!readAsTarga) {
      return fail("File " + name + " is an unknown filetype.",
                  name + ": the picture format was not recognised");
    }
    runReader(kFormatTarga);
  }

  // No picture: a cancelled or stopped load says so only in the note; any other failure also
  // in a box.
  auto giveUp = [&] {
    if (LoadCancelled())
      return fail("File Load Cancelled: " + name + ".", name + ": the load was cancelled");
    // The note is cut to its field; the box names the whole path.
    if (boxes) ErrorBox("Warning Error", "Problem loading " + name + ".");
    return fail("Problem loading " + name + ".", name + ": the picture could not be read");
  };

  SetStatusTitle(PictureTitle(name));
  if (!pixels) return giveUp();
  fresh.pixels = std::move(pixels);
  if (name != kInternalImageName) {
    // A dither to the system colours that was stopped leaves the pixels half converted and the
    // palette (and count) as the reader left them: such a picture is never shown.
    if (OrderPalette(fresh.pixels.data(), fresh.red, fresh.green, fresh.blue, fresh.width,
                     fresh.height, &fresh.colorCount, options) != 0)
      return giveUp();
  }
  return true;
}

}  // namespace

LoadOutcome LoadPictureFile(const std::string& name, OnLoadFailure onFailure,
                            const Settings& options) {
  g_loading = true;
  // The pipeline's own boxes and question are for the window. A run without one says what went
  // wrong in its own words, from the outcome; the readers' messages still appear.
  const bool boxes = g_warnings && !InBatchMode();
  // The new picture is decoded beside the one on screen, which stays until this one is ready.
  Picture fresh;
  ReadFailure failure;
  bool previewed = false;
  if (!ReadPicture(name, boxes, true, options, fresh, failure, previewed)) {
    LoadOutcome out = LoadFailed(failure.note, std::move(failure.message), onFailure, options);
    out.previewed = previewed;
    return out;
  }
  {
    std::lock_guard lock(PictureMutex());
    Picture& pic = g_picture;
    pic.pixels = std::move(fresh.pixels);
    pic.width = fresh.width;
    pic.height = fresh.height;
    pic.colorCount = fresh.colorCount;
    std::memcpy(pic.red, fresh.red, sizeof pic.red);
    std::memcpy(pic.green, fresh.green, sizeof pic.green);
    std::memcpy(pic.blue, fresh.blue, sizeof pic.blue);
    pic.info = fresh.info;
    pic.loadName.Set(name);
  }
  if (name != kInternalImageName)
    SetDisplayPalette(BuildDisplayPalette(g_picture.red, g_picture.green, g_picture.blue,
                                          g_picture.colorCount, PaletteMode::Build, options));
  return {true, {}};
}

bool ReadPictureFile(const std::string& name, Picture& out, const Settings& options) {
  const std::string title = CurrentPlatform().StatusTitle();
  ReadFailure failure;
  bool previewed = false;
  // No preview: the picture on screen stays what the user places the new one into.
  const bool read =
      ReadPicture(name, g_warnings && !InBatchMode(), false, options, out, failure, previewed);
  // The readers' progress went into the title: the picture on screen gets its own back.
  SetStatusTitle(title);
  return read;
}

LoadOutcome LoadPictureFile(const Settings& options) {
  return LoadPictureFile(g_picture.loadName.Get(), OnLoadFailure::kBuiltInPicture, options);
}

void RunLoadThread(const std::string& name, OnLoadFailure onFailure, LoadOutcome* outcome) {
  // The options of this load, fixed from its start whatever the user changes meanwhile.
  const std::shared_ptr<const Settings> options = SettingsSnapshot();
  Platform& platform = CurrentPlatform();
  platform.SetMenuState(kMenuBusy);
  platform.EnableOpenButtons(false);
  g_loadCancel = false;
  const LoadOutcome result = LoadPictureFile(name, onFailure, *options);
  // The operations list belongs to the picture on screen: a new picture starts it afresh.
  if (result.loaded) ClearOperationList();
  platform.SetMenuState(kMenuIdle);
  platform.EnableOpenButtons(true);
  if (result.loaded || onFailure == OnLoadFailure::kBuiltInPicture) {
    DisplaySetUp();
  } else {
    g_loading = false;  // the picture on screen stays as it is
    // A preview drawn meanwhile gives way to the picture it covered.
    if (result.previewed) CurrentPlatform().RebuildDisplay();
  }
  g_loadCancel = false;
  if (outcome) *outcome = result;
}

bool StartLoadThread(const std::string& name, OnLoadFailure onFailure, LoadOutcome* outcome) {
  return g_loadSlot.Start(
      [name, onFailure, outcome](WorkerControl&) { RunLoadThread(name, onFailure, outcome); });
}

void LoadThreadBody(WorkerControl&) {
  RunLoadThread(g_picture.loadName.Get(), OnLoadFailure::kBuiltInPicture);
}

bool StartLoadThread() { return g_loadSlot.Start(LoadThreadBody); }

namespace {

// A new file replaces the zoomed picture: the unzoomed one comes back first, with its menus.
void RestoreUnzoomed() {
  if (!g_zoom.zoomed) return;
  {
    std::lock_guard lock(PictureMutex());
    g_picture.pixels = std::move(g_zoom.pixels);
    g_picture.width = g_zoom.width;
    g_picture.height = g_zoom.height;
    g_zoom.zoomed = false;
  }
  CurrentPlatform().SetMenuState(kMenuZoomedOut);
}

}  // namespace

bool StartPictureLoad(const std::string& name, OnLoadFailure onFailure) {
  if (g_saveSlot.Busy()) {
    std::string saving = FileBeingSaved();
    if (!saving.empty() && SameFile(name, saving)) {
      ViewerAlert("Can't read a file while it is being saved, try again");
      return false;
    }
  }
  if (g_loadSlot.Busy()) return false;
  RestoreUnzoomed();
  if (!StartLoadThread(name, onFailure)) return false;
  if (SettingsSnapshot()->lowPriorityRead) g_loadSlot.SetPriority(PriorityClass::Idle, 31);
  return true;
}

int LoadCommand() {
  Platform& platform = CurrentPlatform();
  const std::string name = CurrentFileText();
  const LoadOrigin origin = CurrentFileOrigin();
  // The choice counts for this command only.
  SetCurrentFileText(name, LoadOrigin::kBrowsing);
  if (g_saveSlot.Busy()) {
    std::string saving = FileBeingSaved();
    if (!saving.empty() && SameFile(name, saving)) {
      ViewerAlert("Can't read a file while it is being saved, try again");
      return 0;
    }
  }
  if (g_loadSlot.Busy()) return 0;

  uint8_t first[10];
  OpenFailure failure;
  if (!ReadFirstBytes(name, first, sizeof first, &failure)) {
    if (g_warnings) ErrorBox("File Load Error", CannotOpenText(name, failure));
    return 0;
  }
  const FileKind kind = ClassifyFile(name);
  bool runScript = false;
  if (RunsCode(kind)) {
    // Opening a picture never runs code: a script runs only when the user chose it.
    if (origin == LoadOrigin::kCommandLine) {
      runScript = true;
    } else if (origin == LoadOrigin::kChosen) {
      runScript = AskYesNo("Run Script", RunScriptQuestion(name), false, MsgIcon::Question);
      if (!runScript) return 0;
    }
  }
  if (kind == FileKind::kSlideShow || runScript) {
    RestoreUnzoomed();
    // The load name changes only for a file that exists, so the picture shown keeps its name.
    g_picture.loadName.Set(name);
    if (kind == FileKind::kSlideShow) {
      platform.PostCommand(kCmdPlaySlideShowFile);
    } else if (g_scriptStarter) {
      g_scriptStarter(name);
    }
    ClearOperationList();
  } else {
    // The picture on screen stays, with its name and operations, until the new one is read.
    StartPictureLoad(name, OnLoadFailure::kKeepPicture);
  }
  return 0;
}

}  // namespace pixavue
