/*
 * Backs the window's capture part: the constructor builds the wave commands and the capture
 * streams with this object as their host. Their calls back into the window, engine, driver and
 * application go through the links that Attach stores in l_. Every host method dereferences l_, so
 * Attach has to run before any capture, decode or status update reaches these methods.
 */
#include "app/capture/capture_files.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/core/app_window.h"
#include "app/window/engine_driver.h"
#include "app/window/message_boxes.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "io/capture_status.h"
#include "memo/qt/styled_memo_widget.h"
#include "memo/styled_memo_strings.h"

namespace vestrel {

// l_ is declared before wave_ and streams_, so it is already an empty optional when they receive
// *this as their host; a callback from their constructors would find no links.
TCaptureFiles::TCaptureFiles(TextCaptureStream& textFile, MessageBoxSink& boxes, FileDialogs& dialogs,
                             ShellOpener& opener, Clock& clock)
    : wave_(*this, boxes, dialogs, clock), streams_(*this, boxes, dialogs, opener, textFile) {}

void TCaptureFiles::ShowCaptureStatus() {
  // The indicator is built from three states: text and KISS capture come from the streams, wave
  // capture from the wave commands.
  l_->window.SetPanelText(kCapturePanel, CaptureStatusText(streams_.TextCaptureOn(), streams_.KissCaptureOn(),
                                                           wave_.WaveCaptureOn()));
}

void TCaptureFiles::OpenBufferInEditor() {
  streams_.OpenBufferinN1Click(l_->rxMemo.Lines());
}

void TCaptureFiles::SetMenuEnabled(std::string_view item, bool enabled) {
  l_->window.SetMenuEnabled(item, enabled);
}

void TCaptureFiles::SetReplayButtonEnabled(bool enabled) {
  l_->replayButton.setEnabled(enabled);
}

void TCaptureFiles::SetSaveButtonEnabled(bool enabled) {
  l_->saveButton.setEnabled(enabled);
}

void TCaptureFiles::FocusSentMemo() {
  l_->sent.setFocus();
}

void TCaptureFiles::SetFileLabel(std::string_view text) {
  // The size is passed explicitly, so the view need not be null-terminated, and each byte becomes
  // one character.
  l_->fileLabel.setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

void TCaptureFiles::SetDisplayPause(int ticks) {
  l_->engine.PauseDisplays(ticks);
}

int32_t TCaptureFiles::UtcOffsetSetting() const {
  return l_->settings.UTCoffset;
}

bool TCaptureFiles::EngineClosing() const {
  return l_->engine.tx.EngineClosing.load();
}

void TCaptureFiles::FeedInputBlock(const int16_t* samples, int source) {
  l_->driver.FeedInputBlock(samples, source);
}

uint32_t TCaptureFiles::CaptureBuffersFull() const {
  // A negative waiting count is clamped to 0 before the unsigned cast, so it cannot wrap to a huge
  // value.
  return static_cast<uint32_t>(std::max(0, l_->driver.CaptureBuffersWaiting()));
}

void TCaptureFiles::ProcessSoundInput() {
  l_->driver.ProcessSoundInput();
}

void TCaptureFiles::ProcessMessages() {
  l_->app.ProcessMessages();
}

void TCaptureFiles::PostWaveInData() {
  l_->window.Post(WM_WAVEIN_DATA);
}

}  // namespace vestrel
