/*
 * Builds the in-program manual window: a tool bar over a THelpBrowser. The browser's history
 * signals switch Back and Forward on and off, its source changes retitle the window, and its links
 * that leave the manual go to TDesktopLauncher. ShowTopic is the entry point. It picks the window
 * the user works in, reuses the help form that window owns or creates one, then loads the topic
 * and brings the form forward. InstallHelpWindow sends THelpService's topic requests to ShowTopic.
 */
#include "UHelpForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "UDesktopLauncher.h"
#include "UGuardedSlot.h"
#include "UHelpBrowser.h"
#include "UHelpService.h"
#include "UWindowPlace.h"

namespace {

// Makes a tool button that repeats its text as the tool tip and shows it beside a standard icon.
// The parent must not be null, because its style supplies the icon.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text,
                        QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(text);
  b->setToolTip(text);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return b;
}

const char* const HomeTopic = "index.html";

} // namespace

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpForm"));
  // Closing deletes the form, so after that ShowTopic finds no form for that owner and builds a
  // new one.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 560);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btnBack = ToolButton(this, "btnBack", QStringLiteral("Back"), QStyle::SP_ArrowBack);
  btnForward = ToolButton(this, "btnForward", QStringLiteral("Forward"), QStyle::SP_ArrowForward);
  btnHome = ToolButton(this, "btnHome", QStringLiteral("Home"), QStyle::SP_DirHomeIcon);
  edtSearch = new QLineEdit(this);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setPlaceholderText(QStringLiteral("Search in the page"));
  edtSearch->setClearButtonEnabled(true);
  btnFindNext =
      ToolButton(this, "btnFindNext", QStringLiteral("Find"), QStyle::SP_FileDialogContentsView);
  lblOpenInBrowser = new QLabel(QStringLiteral("<a href=\"#\">Open in browser</a>"), this);
  lblOpenInBrowser->setObjectName(QStringLiteral("lblOpenInBrowser"));
  for (QWidget* w : {static_cast<QWidget*>(btnBack), static_cast<QWidget*>(btnForward),
                     static_cast<QWidget*>(btnHome)})
    bar->addWidget(w);
  bar->addWidget(edtSearch, 1);
  bar->addWidget(btnFindNext);
  bar->addWidget(lblOpenInBrowser);
  layout->addLayout(bar);
  FBrowser = new THelpBrowser(THelpService::ManualFolder(), this);
  FBrowser->setObjectName(QStringLiteral("tbrHelp"));
  layout->addWidget(FBrowser, 1);
  FBrowser->OnExternalLink = [this](const QUrl& url) { TDesktopLauncher::Open(url, this); };

  // Both start disabled because the browser has no history yet; the backwardAvailable and
  // forwardAvailable connections below keep them in step from then on.
  btnBack->setEnabled(false);
  btnForward->setEnabled(false);
  ConnectGuarded(FBrowser, &QTextBrowser::backwardAvailable, btnBack,
                 [this](bool on) { btnBack->setEnabled(on); });
  ConnectGuarded(FBrowser, &QTextBrowser::forwardAvailable, btnForward,
                 [this](bool on) { btnForward->setEnabled(on); });
  ConnectGuarded(btnBack, &QToolButton::clicked, this, [this] { FBrowser->backward(); });
  ConnectGuarded(btnForward, &QToolButton::clicked, this, [this] { FBrowser->forward(); });
  ConnectGuarded(btnHome, &QToolButton::clicked, this, &THelpForm::btnHomeClick);
  ConnectGuarded(edtSearch, &QLineEdit::returnPressed, this, [this] { FindInPage(); });
  ConnectGuarded(btnFindNext, &QToolButton::clicked, this, [this] { FindInPage(); });
  ConnectGuarded(lblOpenInBrowser, &QLabel::linkActivated, this,
                 [this] { lblOpenInBrowserClick(); });
  ConnectGuarded(FBrowser, &QTextBrowser::sourceChanged, this, [this] { UpdateCaption(); });
  // Esc closes the manual, as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  auto* find = new QShortcut(QKeySequence::Find, this);
  ConnectGuarded(find, &QShortcut::activated, this, [this] {
    edtSearch->setFocus();
    edtSearch->selectAll();
  });
}

// Loading through setSource puts each topic into the browser's history, so Back returns to the
// topic shown before.
void THelpForm::OpenTopic(const QString& topic) {
  FBrowser->setSource(THelpService::TopicUrl(topic));
}

// Searches from the current cursor. With no hit, it moves the cursor to the start (or to the end
// when searching backward) and tries exactly once more, so repeated Find cycles through the
// matches. With one match and the cursor past it, the first find fails, the cursor goes to the
// start, and the second find selects that match again. Empty text returns false and leaves the
// cursor alone.
bool THelpForm::FindInPage(bool backward) {
  const QString text = edtSearch->text();
  if (text.isEmpty())
    return false;
  QTextDocument::FindFlags flags;
  if (backward)
    flags |= QTextDocument::FindBackward;
  if (FBrowser->find(text, flags))
    return true;
  // From the other end once, as a search box usually does.
  QTextCursor c = FBrowser->textCursor();
  c.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
  FBrowser->setTextCursor(c);
  return FBrowser->find(text, flags);
}

void THelpForm::btnHomeClick() {
  OpenTopic(QLatin1String(HomeTopic));
}

void THelpForm::lblOpenInBrowserClick() {
  TDesktopLauncher::Open(FBrowser->source(), this);
}

// A page without a document title shows only the product name.
void THelpForm::UpdateCaption() {
  const QString title = FBrowser->documentTitle();
  setWindowTitle(title.isEmpty() ? QStringLiteral("Sorvanto Help")
                                 : title + QStringLiteral(" - Sorvanto Help"));
}

THelpForm* THelpForm::ShowTopic(const QString& topic) {
  // A window opened from a modal dialog must belong to it, or the dialog
  // would block it.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner)
    owner = QApplication::activeWindow();
  // When the active window is itself a help form, its parent becomes the owner. Help asked for
  // from the manual then reuses that same form instead of opening one inside it.
  if (owner && owner->objectName() == QLatin1String("HelpForm"))
    owner = owner->parentWidget();
  // The last top-level help form whose parent equals the owner is reused; with no owner, a
  // parentless form matches.
  THelpForm* form = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<THelpForm*>(w); f && f->parentWidget() == owner)
      form = f;
  if (!form) {
    form = new THelpForm(owner);
    TWindowPlace::CentreOnParent(form);
  }
  form->OpenTopic(topic);
  form->show();
  form->raise();
  form->activateWindow();
  return form;
}

void InstallHelpWindow() {
  THelpService::OnShowTopic = [](const QString& topic) { THelpForm::ShowTopic(topic); };
}
