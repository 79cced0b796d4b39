/*
 * Provides the open and save dialogs through QFileDialog's static functions, with one helper
 * serving both. Each dialog is parented to the active window and takes its title and filter from
 * the request, with no starting directory. The chosen name, in local 8-bit encoding, is written
 * only when the user accepts.
 */
#include "app/window/qt_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace vestrel {

namespace {

// Qt's dialogs never change the working directory, and show no read-only marks to hide.
bool Ask(const FileDialogRequest& request, std::string& name, bool save) {
  const QString title = QString::fromStdString(request.title);
  const QString filter = QString::fromStdString(request.filter);
  QFileDialog::Options options;
  // Qt asks before overwriting by default; this flag turns that off only for save requests that do
  // not want the confirmation.
  if (save && !request.confirmOverwrite) options |= QFileDialog::DontConfirmOverwrite;
  QWidget* parent = QApplication::activeWindow();
  const QString chosen =
      save ? QFileDialog::getSaveFileName(parent, title, QString(), filter, nullptr, options)
           : QFileDialog::getOpenFileName(parent, title, QString(), filter, nullptr, options);
  // A cancelled dialog returns an empty string; `name` is then left unchanged.
  if (chosen.isEmpty()) return false;
  name = chosen.toLocal8Bit().toStdString();
  return true;
}

}  // namespace

bool QtFileDialogs::OpenFileName(const FileDialogRequest& request, std::string& name) {
  return Ask(request, name, false);
}

bool QtFileDialogs::SaveFileName(const FileDialogRequest& request, std::string& name) {
  return Ask(request, name, true);
}

}  // namespace vestrel
