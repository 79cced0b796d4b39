/*
 * Opens, closes and toggles the text and KISS capture files from menu commands, and saves the
 * receive window to a scratch file for the desktop editor. Both kinds share the Open, Close and
 * AskAndOpen templates, with a Kind record supplying each kind's dialog title, menu items and
 * messages. Streams are handed over as bare FILE pointers through Attach and Detach. Each click
 * handler holds a Busy guard on its own flag, so a re-entered call returns at once. Errors reach
 * the user through the message-box sink, and every menu change is followed by a status refresh.
 */
#include "app/core/capture_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "memo/strings.h"

namespace vestrel {

// Holds the dialog title, the open and close menu items, the closed notice and the error notice of
// one capture kind.
struct TCaptureStreams::Kind {
  const char* title;
  const char* openItem;
  const char* closeItem;
  const char* closed;
  const char* errors;
};

namespace {

constexpr const char* kFileError = "File Error";

// These are declared ahead so the templates and handlers below can use them; they are defined at
// the end.
const TCaptureStreams::Kind* TextKind();
const TCaptureStreams::Kind* KissKind();

// A guard flag held for one handler's run.
class Busy {
 public:
  // entered_ is false when the flag was already set; the destructor then leaves the flag for the
  // outer holder to clear.
  explicit Busy(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~Busy() {
    if (entered_) flag_ = false;
  }
  bool Reentered() const { return !entered_; }

 private:
  bool& flag_;
  bool entered_;
};

}  // namespace

std::FILE* OpenAppendStream(const std::string& name) {
  // O_CLOEXEC keeps the descriptor out of child processes; the 0666 mode is further narrowed by
  // the umask.
  const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "ab");
  // When fdopen fails, the descriptor is still open and must be closed here.
  if (f == nullptr) ::close(fd);
  return f;
}

bool CloseStream(std::FILE* file) {
  // The error flag is read before fclose because the stream cannot be queried afterwards, so a
  // failed earlier write still makes the close report failure.
  const bool earlier = std::ferror(file) != 0;
  const bool closed = std::fclose(file) == 0;
  return closed && !earlier;
}

template <typename Stream>
bool TCaptureStreams::Open(const Kind& kind, Stream& stream, const std::string& name) {
  // Opening again: the earlier file is closed first, so nothing it buffered is lost.
  std::FILE* old = stream.Detach();
  // A failed close of the old file is reported, but opening the new one goes ahead.
  if (old != nullptr && !CloseStream(old)) boxes_.ShowMessage(kFileError, kind.errors);
  std::FILE* f = OpenAppendStream(name);
  if (f == nullptr) {
    boxes_.ShowMessage(kFileError, "File Open Error!");
    // The menu stays as it was, unless an open file was closed above.
    if (old != nullptr) {
      host_.SetMenuEnabled(kind.openItem, true);
      host_.SetMenuEnabled(kind.closeItem, false);
      host_.ShowCaptureStatus();
    }
    return false;
  }
  stream.Attach(f);
  host_.SetMenuEnabled(kind.openItem, false);
  host_.SetMenuEnabled(kind.closeItem, true);
  host_.ShowCaptureStatus();
  return true;
}

template <typename Stream>
void TCaptureStreams::Close(const Kind& kind, Stream& stream, bool withMessage) {
  if (std::FILE* f = stream.Detach()) {
    const bool ok = CloseStream(f);
    if (withMessage) {
      if (ok) {
        boxes_.ShowMessage("File Closed", kind.closed);
      } else {
        boxes_.ShowMessage(kFileError, kind.errors);
      }
    }
  }
  // On the shutdown path the file is only closed: no messages, menu changes or status refresh.
  if (!withMessage) return;
  // The menu is reset even when no file was open.
  host_.SetMenuEnabled(kind.closeItem, false);
  host_.SetMenuEnabled(kind.openItem, true);
  host_.ShowCaptureStatus();
}

bool TCaptureStreams::OpenTextCaptureFile(const std::string& name) {
  if (!Open(*TextKind(), text_, name)) return false;
  // Each received line reaches the disk when it ends: a reader following the file sees it, and
  // a crash or power cut loses at most the line in progress.
  std::setvbuf(text_.File(), nullptr, _IOLBF, BUFSIZ);
  return true;
}

bool TCaptureStreams::OpenKissCaptureFile(const std::string& name) { return Open(*KissKind(), kiss_, name); }

template <typename Stream>
void TCaptureStreams::AskAndOpen(const Kind& kind, Stream& stream, bool& busyFlag) {
  const Busy busy(busyFlag);
  // A second click while the dialog is still up does nothing.
  if (busy.Reentered()) return;
  FileDialogRequest request;
  request.title = kind.title;
  request.filter = kFilter;
  request.confirmOverwrite = false;  // the file is appended to
  request.hideReadOnly = true;
  request.keepWorkingDirectory = true;
  std::string name;
  // Open shows its own messages; a cancelled dialog changes nothing.
  if (dialogs_.SaveFileName(request, name)) Open(kind, stream, name);
}

void TCaptureStreams::OpenCaptureFile1Click() { AskAndOpen(*TextKind(), text_, openTextBusy_); }

void TCaptureStreams::OpenKISSCaptureFile1Click() { AskAndOpen(*KissKind(), kiss_, openKissBusy_); }

void TCaptureStreams::CloseCaptureFile1Click() {
  const Busy busy(closeTextBusy_);
  if (busy.Reentered()) return;
  host_.SetDisplayPause(0);
  Close(*TextKind(), text_, true);
}

void TCaptureStreams::CloseKISSCaptureFile1Click() {
  const Busy busy(closeKissBusy_);
  if (busy.Reentered()) return;
  host_.SetDisplayPause(0);
  Close(*KissKind(), kiss_, true);
}

void TCaptureStreams::ToggleTextCapture() {
  if (TextCaptureOn()) {
    // Going through the click handlers applies their guards, display pause and messages.
    CloseCaptureFile1Click();
  } else {
    OpenCaptureFile1Click();
  }
}

void TCaptureStreams::CloseAll() {
  Close(*TextKind(), text_, false);
  Close(*KissKind(), kiss_, false);
}

void TCaptureStreams::OpenBufferinN1Click(TStrings& lines) {
  const Busy busy(bufferBusy_);
  if (busy.Reentered()) return;
  host_.SetDisplayPause(400);
  const TByteString text = lines.GetTextStr();
  // A file left from an earlier run must not be shown as if it were this window's text.
  std::FILE* f = std::fopen(kBufferFile, "wb");
  bool written = f != nullptr;
  if (f != nullptr) {
    written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The stream is closed even after a short write, and either failure counts.
    written = CloseStream(f) && written;
  }
  if (!written) {
    boxes_.ShowMessage(kFileError, "File Write Error!");
    return;
  }
  opener_.OpenDocument(kBufferFile);
}

uint32_t GetUnixTime(Clock& clock) {
  const int64_t seconds = clock.UtcSeconds();
  // Times before 1970 or beyond 32 bits give 0 instead of a wrapped value.
  if (seconds < 0 || seconds > int64_t{UINT32_MAX}) return 0;
  return static_cast<uint32_t>(seconds);
}

namespace {

const TCaptureStreams::Kind* TextKind() {
  // Because this is a function-local constant, the returned pointer stays valid for the whole
  // program.
  static constexpr TCaptureStreams::Kind kind{"Open capture file", TCaptureStreams::kOpenTextItem,
                                              TCaptureStreams::kCloseTextItem, "Capture file was closed",
                                              "There was errors in capture file!"};
  return &kind;
}

const TCaptureStreams::Kind* KissKind() {
  static constexpr TCaptureStreams::Kind kind{"Open KISS capture file", TCaptureStreams::kOpenKissItem,
                                              TCaptureStreams::kCloseKissItem, "KISS Capture file was closed",
                                              "There was errors in KISS capture file!"};
  return &kind;
}

}  // namespace

}  // namespace vestrel
