/*
 * Shows the help pages in a Qt text browser. HelpBrowser answers each HTML request whose path
 * names a help panel with the page built by HelpPageHtml from its own key tables, and passes every
 * other request to QTextBrowser; building one installs the reader of the compiled-in files.
 * HelpWindow puts one browser under a row of navigation buttons and opens a page by turning a
 * panel into its file name, so each page change goes through setSource and back into loadResource.
 * The newest window built is remembered for the free ShowHelp and forgotten when that window is
 * destroyed.
 */
#include "shell/help_qt.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// The compiled-in pages (help.qrc) of a static library are registered by hand.
static void RegisterHelpResources() { Q_INIT_RESOURCE(help); }

namespace pixavue {

namespace {
// Set by every HelpWindow constructor and cleared only by the destructor of that same window; an
// older window that is still open does not take its place.
HelpWindow* g_newest = nullptr;  // GUI thread only

// A file that is missing or fails to open gives an empty string, which the page code reads as "no
// such page".
std::string ReadCompiledPage(const std::string& fileName) {
  QFile file(QStringLiteral(":/help/") + QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}
}  // namespace

void UseCompiledHelpPages() {
  // The static local runs the resource registration once per process, however many browsers are
  // built; the reader itself is installed again on every call.
  static const bool registered = [] {
    RegisterHelpResources();
    return true;
  }();
  (void)registered;
  SetHelpPageReader(ReadCompiledPage);
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  // Links stay inside the browser, so a click goes through setSource and loadResource instead of
  // leaving the help.
  setOpenExternalLinks(false);
  UseCompiledHelpPages();
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  if (type == QTextDocument::HtmlResource) {
    // Only a path that maps to a panel (nonzero) is built here; for example "save.html" becomes
    // that panel's HTML with tables_, while images and unknown names go to the base class.
    if (int panel = HelpPanelFromName(name.path().toStdString()); panel != 0)
      return QString::fromStdString(HelpPageHtml(panel, tables_));
  }
  return QTextBrowser::loadResource(type, name);
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Pixavue Help");
  setObjectName("help");

  auto* contents = new QPushButton("Contents", this);
  contents->setObjectName(kContentsButton);
  auto* index = new QPushButton("Index", this);
  index->setObjectName(kIndexButton);
  auto* keys = new QPushButton("Keys", this);
  keys->setObjectName(kKeysButton);
  auto* back = new QPushButton("Back", this);
  back->setObjectName(kBackButton);
  back->setEnabled(false);
  auto* forward = new QPushButton("Forward", this);
  forward->setObjectName(kForwardButton);
  forward->setEnabled(false);
  // No button becomes the default button when it takes the focus, so Return does not press one.
  for (QPushButton* button : {contents, index, keys, back, forward}) button->setAutoDefault(false);

  browser_ = new HelpBrowser(this);
  browser_->setObjectName("helpBrowser");

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {contents, index, keys, back, forward}) buttons->addWidget(button);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  resize(640, 560);

  connect(contents, &QPushButton::clicked, this, [this] { Open(kHelpContents); });
  connect(index, &QPushButton::clicked, this, [this] { Open(kHelpIndex); });
  connect(keys, &QPushButton::clicked, this, [this] { Open(kHelpKeys); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  // The Back and Forward buttons follow the browser's history, which is why both start disabled.
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

  Open(kHelpContents);
  g_newest = this;
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  // Escape closes the window, wherever the focus is in it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Hiding instead of closing keeps the window and its page history for the next ShowHelp.
    hide();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

HelpWindow::~HelpWindow() {
  if (g_newest == this) g_newest = nullptr;
}

void HelpWindow::Open(int panel) {
  // ResolveHelpPanel maps a panel without a page to the page that covers it or to the contents, so
  // the URL always names a page that loadResource can build.
  browser_->setSource(QUrl(QString::fromStdString(HelpPageName(ResolveHelpPanel(panel)))),
                      QTextDocument::HtmlResource);
}

void HelpWindow::ShowHelp(int panel) {
  Open(panel);
  // On a minimised window show() alone leaves it minimised, so it is restored first.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

int HelpWindow::currentPanel() const {
  // Gives 0 when the shown source is not the name of a help page.
  return HelpPanelFromName(browser_->source().path().toStdString());
}

void HelpWindow::SetKeyTables(std::vector<KeyTable> tables) {
  browser_->SetKeyTables(std::move(tables));
  // Only the keys page depends on the tables, so only that page is fetched again through
  // loadResource; other pages use the new tables the next time they load.
  if (currentPanel() == kHelpKeys) browser_->reload();
}

bool ShowHelp(int panel) {
  // False when no window was ever made or the newest one has been destroyed.
  if (!g_newest) return false;
  g_newest->ShowHelp(panel);
  return true;
}

}  // namespace pixavue
