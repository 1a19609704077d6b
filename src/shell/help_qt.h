// The "Pixavue Help" window: the program's HTML help pages, opened at the page of a help panel.
#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <vector>

#include "shell/help_pages.h"
#include "shell/key_tables.h"

class QPushButton;

namespace pixavue {

// Makes the help read its pages from the files compiled into the program.
void UseCompiledHelpPages();

// The browser inside the help window: it shows the pages by their file names ("save.html").
class HelpBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit HelpBrowser(QWidget* parent = nullptr);
  void SetKeyTables(std::vector<KeyTable> tables) { tables_ = std::move(tables); }
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  std::vector<KeyTable> tables_ = DefaultKeyTables();
};

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  // Object names of the window's buttons.
  static constexpr const char* kContentsButton = "helpContents";
  static constexpr const char* kIndexButton = "helpIndex";
  static constexpr const char* kKeysButton = "helpKeys";
  static constexpr const char* kBackButton = "helpBack";
  static constexpr const char* kForwardButton = "helpForward";

  // A top-level window. The newest help window is the one the free ShowHelp() uses.
  explicit HelpWindow(QWidget* parent = nullptr);
  ~HelpWindow() override;

  // Shows the window at the page of `panel` (the contents when the panel has no page) and
  // brings it to the front.
  void ShowHelp(int panel);
  // The panel of the page shown.
  int currentPanel() const;
  // The keyboard tables that the keys page lists.
  void SetKeyTables(std::vector<KeyTable> tables);

  HelpBrowser* browser() const { return browser_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Open(int panel);
  HelpBrowser* browser_;
};

// Opens the newest help window at `panel`; false when there is none.
bool ShowHelp(int panel);

}  // namespace pixavue
