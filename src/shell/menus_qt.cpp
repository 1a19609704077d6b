/*
 * Turns the menu model into two Qt menus, the pop-up menu and the system menu, and turns key
 * tables into key matching. Both menus come from one builder: Build walks a level of the model and
 * MakeAction makes each action, tags it with its command id and recurses into submenus. Sync later
 * compares each menu level with the model, dropping vanished commands, appending new ones and
 * updating text, enabled and check state in place. Every menu filters its own key presses so that
 * F1 on a highlighted item asks for help instead of reaching the menu.
 */
#include "shell/menus_qt.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "platform/control_ids_qt.h"

namespace pixavue {

namespace {

// Each action carries its command id under this property, so actions can be found again without a
// separate map.
constexpr const char* kIdProperty = "commandId";

// Actions without the property read as 0, the id that separators and submenus without an id also
// get.
int ActionId(const QAction* action) {
  QVariant v = action->property(kIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

// The digit a key stands for: by the key itself, by the X11 key code of the digit row (10 is
// "1" ... 18 is "9", 19 is "0"), or by the character Shift gives for it on common layouts.
int DigitOf(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
  if (scanCode >= 10 && scanCode <= 19) return scanCode == 19 ? 0 : static_cast<int>(scanCode) - 9;
  // Shifted characters count only with Shift held; -1 means no digit and never equals a binding's
  // digit (0 to 9).
  if (!(modifiers & Qt::ShiftModifier)) return -1;
  switch (key) {
    case Qt::Key_Exclam: return 1;
    case Qt::Key_At: case Qt::Key_QuoteDbl: return 2;
    case Qt::Key_NumberSign: case Qt::Key_section: case Qt::Key_sterling: return 3;
    case Qt::Key_Dollar: return 4;
    case Qt::Key_Percent: return 5;
    case Qt::Key_AsciiCircum: case Qt::Key_Ampersand: return 6;
    case Qt::Key_Slash: return 7;
    case Qt::Key_Asterisk: case Qt::Key_ParenLeft: return 8;
    case Qt::Key_ParenRight: return 9;
    case Qt::Key_Equal: return 0;
    default: return -1;
  }
}

}  // namespace

QString MenuText(const std::string& text) {
  QString out;
  // For example, "Save & ~Open" becomes "Save && &Open".
  for (QChar c : QString::fromStdString(text)) {
    if (c == QLatin1Char('&'))
      out += QLatin1String("&&");
    else if (c == QLatin1Char('~'))
      out += QLatin1Char('&');
    else
      out += c;
  }
  return out;
}

// Bindings are parsed on every call and tried in table order, so the first match wins; only the
// first key of a sequence is compared.
int MatchKey(const KeyTable& table, int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
  const Qt::KeyboardModifiers kMods =
      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  // Masking drops the keypad modifier, which is why keypad keys match the main keys.
  modifiers &= kMods;
  const int digit = DigitOf(key, modifiers, scanCode);
  for (const KeyBinding& binding : table.bindings) {
    QKeySequence seq = QKeySequence::fromString(QString::fromStdString(binding.keys),
                                                QKeySequence::PortableText);
    if (seq.isEmpty()) continue;
    const QKeyCombination combo = seq[0];
    const int bKey = combo.key();
    const Qt::KeyboardModifiers bMods = combo.keyboardModifiers() & kMods;
    bool match;
    if (bKey >= Qt::Key_A && bKey <= Qt::Key_Z) {
      // Shift is ignored on both sides for letters: "Ctrl+O" also matches Ctrl+Shift+O.
      match = key == bKey && (modifiers & ~Qt::ShiftModifier) == (bMods & ~Qt::ShiftModifier);
    } else if (bKey >= Qt::Key_0 && bKey <= Qt::Key_9) {
      // Digits compare by digit, so "Shift+2" matches the 2 key with Shift even when the layout
      // reports '@' or '"'.
      match = digit == bKey - Qt::Key_0 && modifiers == bMods;
    } else {
      match = key == bKey && modifiers == bMods;
    }
    if (match) return binding.commandId;
  }
  return 0;
}

ProgramMenus::ProgramMenus(const MenuModel* model, QWidget* parent)
    : QObject(parent), model_(model), popup_(new QMenu(parent)), system_(new QMenu(parent)) {
  popup_->setObjectName("popupMenu");
  system_->setObjectName("systemMenu");
  // The standard items come first, so the model's items follow them; their negative ids are also
  // sent through commandTriggered.
  auto standard = [this](int id, const char* text) {
    QAction* a = system_->addAction(QString::fromLatin1(text));
    a->setProperty(kIdProperty, id);
    connect(a, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
  };
  standard(kSysRestore, "&Restore");
  standard(kSysMove, "&Move");
  standard(kSysMinimize, "Mi&nimize");
  standard(kSysMaximize, "Ma&ximize");
  standard(kSysClose, "&Close\tAlt+F4");
  Build(popup_, model_->Items(), false);
  Build(system_, model_->Items(), true);
  // Submenus get the same filter in MakeAction, so F1 works at every level.
  popup_->installEventFilter(this);
  system_->installEventFilter(this);
}

QAction* ProgramMenus::MakeAction(QMenu* menu, const MenuItem& item, bool systemMenu,
                                  QAction* before) {
  QAction* action;
  if (item.kind == MenuItem::Kind::kSeparator) {
    action = new QAction(menu);
    action->setSeparator(true);
  } else if (item.kind == MenuItem::Kind::kSubmenu) {
    auto* sub = new QMenu(MenuText(item.text), menu);
    if (item.id) sub->setObjectName(QString::number(item.id));
    sub->installEventFilter(this);
    Build(sub, item.items, systemMenu);
    action = sub->menuAction();
  } else {
    action = new QAction(MenuText(item.text), menu);
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
  }
  // Submenu actions and separators get the property too, with 0 where the item has no id.
  action->setProperty(kIdProperty, item.id);
  action->setEnabled(!item.disabled);
  action->setCheckable(item.checkable);
  action->setChecked(item.checked);
  menu->insertAction(before, action);
  return action;
}

void ProgramMenus::Build(QMenu* menu, const std::vector<MenuItem>& items, bool systemMenu) {
  for (const MenuItem& item : items) {
    // The pop-up menu skips system-only items, and the system menu skips pop-up-only items.
    if (systemMenu ? item.popupOnly : item.systemOnly) continue;
    MakeAction(menu, item, systemMenu, nullptr);
  }
}

void ProgramMenus::SyncLevel(QMenu* menu, const std::vector<MenuItem>& items, bool systemMenu) {
  // Items the model no longer has go (only numbered commands come and go at run time).
  for (QAction* action : menu->actions()) {
    const int id = ActionId(action);
    // Only plain commands with positive ids can be removed, so the standard system items,
    // separators and submenus stay.
    if (id <= 0 || action->isSeparator() || action->menu()) continue;
    bool present = false;
    for (const MenuItem& item : items) present = present || item.id == id;
    if (!present) {
      menu->removeAction(action);
      action->deleteLater();
    }
  }
  for (const MenuItem& item : items) {
    if (systemMenu ? item.popupOnly : item.systemOnly) continue;
    if (item.kind == MenuItem::Kind::kSeparator) continue;
    QAction* action = nullptr;
    // When several actions share an id, the last one wins.
    if (item.id != 0) {
      for (QAction* a : menu->actions())
        if (ActionId(a) == item.id) action = a;
    } else {
      // A submenu without an id can only be found by its shown text, so a change to that text
      // leaves the old submenu unmatched.
      for (QAction* a : menu->actions())
        if (a->menu() && a->text() == MenuText(item.text)) action = a;
    }
    if (!action) {
      MakeAction(menu, item, systemMenu, nullptr);  // appended at run time: at the end
      continue;
    }
    action->setText(MenuText(item.text));
    action->setEnabled(!item.disabled);
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    // The submenu's own text and state are already updated above; its contents follow recursively.
    if (item.kind == MenuItem::Kind::kSubmenu && action->menu())
      SyncLevel(action->menu(), item.items, systemMenu);
  }
}

void ProgramMenus::Sync() {
  SyncLevel(popup_, model_->Items(), false);
  SyncLevel(system_, model_->Items(), true);
}

QAction* ProgramMenus::FindAction(QMenu* menu, int id) {
  for (QAction* action : menu->actions()) {
    // The search is depth-first, and a submenu's own action is checked before its children.
    if (ActionId(action) == id && !action->isSeparator()) return action;
    if (action->menu())
      if (QAction* found = FindAction(action->menu(), id)) return found;
  }
  return nullptr;
}

bool ProgramMenus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F1) {
      auto* menu = qobject_cast<QMenu*>(watched);
      if (menu && menu->activeAction()) {
        const int panel = MenuHelpPanel(ActionId(menu->activeAction()));
        if (panel > 0) emit helpRequested(panel);
      }
      // F1 is always consumed, even with no highlighted item or no help panel, so the menu never
      // acts on it.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pixavue
