// The two menus of the main window (the pop-up menu and the program's own system menu), built
// by one routine from the menu model, and the key tables turned into key matching.
#pragma once

#include <QKeyCombination>
#include <QMenu>
#include <QObject>

#include <vector>

#include "shell/key_tables.h"
#include "shell/menus.h"

namespace pixavue {

// The standard window items at the top of the system menu (not CommandIds).
enum SystemMenuAction : int {
  kSysRestore = -10,
  kSysMove = -11,
  kSysMinimize = -12,
  kSysMaximize = -13,
  kSysClose = -14,
};

class ProgramMenus : public QObject {
  Q_OBJECT
 public:
  // Builds both menus from `model` (kept, not owned). `parent` owns the menus.
  ProgramMenus(const MenuModel* model, QWidget* parent);

  QMenu* popupMenu() const { return popup_; }
  QMenu* systemMenu() const { return system_; }

  // Brings both menus in line with the model (after a state change or a check mark).
  void Sync();

  // The action of a CommandId in a menu (searching submenus), or nullptr.
  static QAction* FindAction(QMenu* menu, int id);

 signals:
  void commandTriggered(int commandId);
  // F1 on a highlighted item.
  void helpRequested(int panel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build(QMenu* menu, const std::vector<MenuItem>& items, bool systemMenu);
  void SyncLevel(QMenu* menu, const std::vector<MenuItem>& items, bool systemMenu);
  QAction* MakeAction(QMenu* menu, const MenuItem& item, bool systemMenu, QAction* before);

  const MenuModel* model_;
  QMenu* popup_;
  QMenu* system_;
};

// A menu text as Qt shows it: '~' marks the mnemonic ('&'), a literal '&' is doubled.
QString MenuText(const std::string& text);

// The command a key sends in a key table (0: none). Letters work with and without Shift (and
// Caps Lock); a digit binding matches the digit key wherever the layout puts the character, so
// "Shift+2" is the "2" key pressed with Shift (found by the key, by the X11 key code of the digit
// row, or by the character that Shift gives on common layouts); the keypad counts as the main
// keys.
int MatchKey(const KeyTable& table, int key, Qt::KeyboardModifiers modifiers,
             quint32 nativeScanCode = 0);

}  // namespace pixavue
