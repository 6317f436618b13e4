/*
 * Implements the engine's Host interface with modal Qt widgets: message boxes whose icon follows
 * the box kind, questions that return true only on their affirmative button, file dialogs built
 * from the engine's filter string, and model dialogs looked up by name. Every box and dialog uses
 * the parent and title set beforehand through SetParent and SetBoxTitle. RunDialog finds only the
 * runners that RegisterDialog stored before the engine asks for them.
 */
#include "ui/qt_host.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QThread>
#include <QTimer>

namespace dravon::ui {

using qt::FromQt;
using qt::ToQt;

// Registering a name that is already present replaces its earlier runner.
void QtHost::RegisterDialog(const std::string& name, DialogRunner runner) {
  dialogs_[name] = std::move(runner);
}

void QtHost::ShowMessage(BoxKind kind, const std::string& text) {
  ShowPassingMessage(kind, text, {});
}

void QtHost::ShowPassingMessage(BoxKind kind, const std::string& text,
                                const std::function<bool()>& holds) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (kind) {
    case BoxKind::Information:
      icon = QMessageBox::Information;
      break;
    case BoxKind::Warning:
      icon = QMessageBox::Warning;
      break;
    case BoxKind::Error:
      icon = QMessageBox::Critical;
      break;
    case BoxKind::Plain:
      break;
  }
  QMessageBox box(icon, title_, ToQt(text), QMessageBox::Ok, parent_);
  // The state it tells of is looked at beside the event loop; once it is over, so is the box.
  QTimer watch;
  // An empty holds starts no timer, so the box stays until the operator presses Ok. Otherwise
  // holds is polled every 20 ms, and its first false closes the box as if Ok were pressed.
  if (holds) {
    QObject::connect(&watch, &QTimer::timeout, &box, [&box, &holds] {
      if (!holds()) box.done(QMessageBox::Ok);
    });
    watch.start(20);
  }
  box.exec();
}

bool QtHost::AskLineError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, title_, ToQt(text), QMessageBox::Ok | QMessageBox::Abort,
                  parent_);
  // Only Ok gives true; Abort or any other way of ending the box gives false.
  return box.exec() == QMessageBox::Ok;
}

bool QtHost::AskVerifyMismatch(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, title_, ToQt(text), QMessageBox::Yes | QMessageBox::Abort,
                  parent_);
  return box.exec() == QMessageBox::Yes;
}

bool QtHost::AskConfirm(const std::string& text) {
  QMessageBox box(QMessageBox::Question, title_, ToQt(text), QMessageBox::Yes | QMessageBox::No,
                  parent_);
  // Enter alone answers No, so confirming takes a deliberate Yes.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<FileChoice> QtHost::OpenFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

std::optional<FileChoice> QtHost::SaveFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(request, true);
}

std::optional<FileChoice> QtHost::RunFileDialog(const FileDialogRequest& request, bool save) {
  // "Text(*.a)|*.a;*.b|All(*.*)|*.*" becomes Qt's "Text(*.a) (*.a *.b)" entries.
  QStringList parts = ToQt(request.filter).split('|');
  QStringList filters;
  // The filter string is read in caption/pattern pairs, and a trailing caption without patterns is
  // dropped. For example, "Text(*.a)|*.a;*.b|All(*.*)|*.*" splits into 4 parts, and i = 0 and i =
  // 2 give two entries.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns + ")";
  }
  QFileDialog dialog(parent_, ToQt(request.title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // Index 0 is the first filter, which the dialog selects anyway; an index out of range is
    // ignored.
    if (request.filterIndex > 0 && request.filterIndex < filters.size()) {
      dialog.selectNameFilter(filters[request.filterIndex]);
    }
  }
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(request.defaultExtension));
  if (save && !request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // A folder is where the dialog starts; a file is chosen in its folder.
  if (!request.initialPath.empty()) {
    const QString initial = ToQt(request.initialPath);
    if (QFileInfo(initial).isDir()) {
      dialog.setDirectory(initial);
    } else {
      dialog.selectFile(initial);
    }
  }
  // Cancelling, or accepting with nothing chosen, gives no choice at all.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  FileChoice choice;
  choice.path = FromQt(dialog.selectedFiles().first());
  // indexOf gives -1 when the chosen filter is not one of the built entries, as with an empty
  // filter string, and that becomes 0.
  choice.filterIndex = std::max<int>(0, int(filters.indexOf(dialog.selectedNameFilter())));
  return choice;
}

bool QtHost::RunDialog(DialogModel& model) {
  auto it = dialogs_.find(model.DialogName());
  if (it == dialogs_.end()) {
    // An unregistered name is logged and reported as a cancelled dialog.
    qWarning("no dialog registered for model %.*s", int(model.DialogName().size()),
             model.DialogName().data());
    return false;
  }
  return it->second(model, parent_);
}

void QtHost::Wait(int milliseconds) {
  // Blocks the calling thread without handling events; zero or a negative time returns at once.
  if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtHost::CloseMainWindow() {
  // Without a parent, nothing is closed.
  if (parent_) parent_->close();
}

void QtHost::SetClipboardText(const std::string& text) {
  QApplication::clipboard()->setText(ToQt(text));
}

}  // namespace dravon::ui
