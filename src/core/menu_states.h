// The states the menus and key tables switch between while long work runs (the numbers
// scripts and workers use). What each state changes is in the command table and in
// shell/menus.cpp.
#pragma once

namespace pixavue {

enum MenuState : int {
  kMenuStartUp = -1,
  kMenuZoomedIn = 0,
  kMenuZoomedOut = 1,
  kMenuSaveStarted = 2,
  kMenuSaveEnded = 3,
  kMenuBusy = 4,
  kMenuIdle = 5,
  kMenuSlideShowStarted = 6,
  kMenuSlideShowPaused = 7,
  kMenuSlideShowResumed = 8,
  kMenuSlideShowEnded = 9,
  kMenuDitherStarted = 10,
  kMenuDitherEnded = 11,
  kMenuPipesStarted = 12,
  kMenuPipesEnded = 13,
  kMenuScriptStarted = 14,
  kMenuScriptEnded = 15,
};

}  // namespace pixavue
