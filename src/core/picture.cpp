/*
 * Defines the shared picture, zoom, selection and batch state and the switches, with warnings on
 * and every other flag off; the picture mutex is made on first use.
 */
#include "core/picture.h"

#include <cstring>

namespace pixavue {

Picture g_picture;
ZoomBackup g_zoom;
SelectionRect g_selection;
BatchState g_batch;

std::atomic<bool> g_warnings{true};
std::atomic<bool> g_loadCancel{false};
std::atomic<bool> g_loading{false};
std::atomic<bool> g_redrawBusy{false};

std::mutex& PictureMutex() {
  static std::mutex mutex;
  return mutex;
}

void ClearInfo(PictureInfo& info) { std::memset(&info, 0, sizeof info); }

}  // namespace pixavue
