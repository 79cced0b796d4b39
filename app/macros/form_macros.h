#pragma once
#include <QLocale>
#include <memory>
#include <string>

class QObject;
class QPlainTextEdit;
class QToolButton;

#include "app/core/form_parts.h"
#include "platform/clock.h"

namespace vestrel {

class EngineDriver;
class StyledMemoWidget;
class TEngine;
class TQsoPanel;

// What the macro escapes act on: the engine's transmit queue, state and mode, the tuning, the
// parts beside them, the QSO panel and the window's text windows and AFC buttons.
struct FormMacroLinks {
  TEngine& engine;
  EngineDriver& driver;
  TransmitPart& transmit;
  LoggerLinkPart& logger;
  AutomationPart& automation;
  CapturePart& capture;
  ExchangePortPart& exchangePort;
  FormCommands& commands;
  TQsoPanel& qso;
  StyledMemoWidget& input;
  StyledMemoWidget& rxMemo;
  QPlainTextEdit& sent;
  QToolButton& afcButton;
  QToolButton& txAfcButton;
  QObject& window;          // later work runs in its event loop
  const int& shutdownDone;  // non-zero: the shutdown has begun
};

// The macro language made by MakeFormMacros takes its links once the window has made them.
class FormMacros {
 public:
  virtual void Attach(const FormMacroLinks& links) = 0;

 protected:
  ~FormMacros() = default;
};

// A date as the locale's short date format writes it, as 8-bit text.
std::string ShortDateText(const CivilTime& t, const QLocale& locale);

// The window's macro language over the macro table: the escapes act on what FormMacros::Attach
// hands it (the main window's controls, its transmit control and the features behind its seams).
std::unique_ptr<MacroPart> MakeFormMacros(TMacroTable& table, const TAppSettings& settings, Clock& clock);

}  // namespace vestrel
