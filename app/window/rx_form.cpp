/*
 * Holds the main window. It builds the splitter rows, status panels and menus, then hands its
 * controls to TAppParts, which builds the application's parts; the window keeps references and
 * pointers to them. As an application-wide event filter it sees the mouse, key and wheel events of
 * its own controls before they do. Keys go to FormKeyDown/FormKeyUp, wheel movement goes to
 * tuning, and presses may stop the beacon. Posted numeric messages come back as TPostedMessage
 * events and go to Dispatch on the window's thread. Closing shuts the engine down before the
 * window accepts the close.
 */
#include "app/window/rx_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "app/capture/capture_files.h"
#include "app/core/callsigns.h"
#include "app/core/no_sound_devices.h"
#include "app/core/settings_file.h"
#include "app/displays/displays.h"
#include "app/links/automation_server.h"
#include "app/links/exchange_port.h"
#include "app/links/keying_ports.h"
#include "app/links/linked_exchange_library.h"
#include "app/links/logger_link.h"
#include "app/links/message_bus.h"
#include "app/links/rig_link.h"
#include "app/macros/fast_macros_form.h"
#include "app/macros/form_macros.h"
#include "app/macros/macros_form.h"
#include "app/transmit/transmit_control.h"
#include "app/window/form_layout.h"
#include "app/window/qso_panel.h"
#include "memo/byte_string.h"
#include "memo/qt/styled_memo_widget.h"

namespace vestrel {

// One custom event type is registered at static initialisation and shared by every TPostedMessage;
// event() recognises posted messages by it.
const QEvent::Type TPostedMessage::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace {

QToolButton* MakeToggle(QWidget* parent, const char* caption, const char* name) {
  auto* b = new QToolButton(parent);
  b->setText(QString::fromLatin1(caption));
  b->setObjectName(QString::fromLatin1(name));
  b->setCheckable(true);
  b->setMinimumWidth(56);
  return b;
}

// Without autoFillBackground the palette's black Window colour would not be painted behind the
// box.
QWidget* DarkBox(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Qt::black);
  w->setPalette(p);
  return w;
}

// The explicit length means the view need not be null-terminated.
QString Latin(std::string_view s) {
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

}  // namespace

// Members are initialised in declaration order. deps_ is moved in first, parts_ is built from it,
// and every reference member after it is read from parts_, so parts_ must be declared before them.
TRxForm::TRxForm(TRxFormDeps deps)
    : deps_(std::move(deps)),
      parts_(std::make_unique<TAppParts>(deps_, settings_, macroTable_, TextCaptureFile)),
      boxes_(parts_->boxes),
      dialogs_(parts_->dialogs),
      opener_(parts_->opener),
      clock_(parts_->clock),
      app_(parts_->app),
      settingsPart_(parts_->settingsPart),
      logger_(parts_->logger),
      display_(parts_->display),
      macros_(parts_->macros),
      capture_(parts_->capture),
      exchange_(parts_->exchange),
      exchangePort_(parts_->exchangePort),
      automation_(parts_->automation),
      presence_(deps_.presenceName) {
  setObjectName(QStringLiteral("TRxForm"));
  setWindowTitle(QStringLiteral("Vestrel"));
  // Controls and menus must exist before parts_->Build, which takes them by reference;
  // dereferencing them earlier would go through null pointers.
  BuildControls();
  BuildMenus();
  ConnectModeMenus();
  // The second list passes the window as several interfaces plus callbacks for switching transmit,
  // reading the transmit state, reaching the bus and handling a scale mouse-up with the current
  // modifiers.
  parts_->Build({*this,
                 *RxMemo,
                 *Input,
                 *Sent,
                 *QsoPanel,
                 *ReplayButton(),
                 *SaveButton(),
                 *FileLabel,
                 *TxButton,
                 *PauseButton,
                 *AfcButton,
                 *TxAfcButton,
                 *BeaconUpDown,
                 *FFTBox,
                 *ScalePanel,
                 *PaintBox1,
                 MenuItem("Send Text File"),
                 MenuItem("Send a File (Bypass Input Window)"),
                 MacroButtons,
                 ButMacro,
                 EngineStarted,
                 ShutdownDone,
                 StartupCountdown,
                 BeaconOn,
                 BeaconSeconds},
                {*this, *this, *this, *this, *this, *this, [this](bool on) { SetTransmit(on); },
                 [this] { return Transmitting(); }, [this] { return bus_.get(); },
                 [this] { ScaleImageMouseUp(QGuiApplication::keyboardModifiers()); }});
  // These pointers are filled by Build, so they are copied only after it returns.
  callsigns_ = parts_->callsigns;
  rxSink_ = parts_->rxSink;
  engine_ = parts_->engine;
  engineDriver_ = parts_->driver;
  sound_ = parts_->sound;
  workers_ = parts_->workers;
  rig_ = parts_->rig;
  ports_ = parts_->ports;
  transmit_ = parts_->transmit;
  // The COM writer reports its failures through the window's messages.
  workers_->shared()->SetPoster(this);
  // Timer1Timer runs every 100 ms once the timer is running.
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // FormCreate runs last, when the parts, the poster and the timer connection all exist.
  FormCreate();
}

TRxForm::~TRxForm() {
  // The filter is removed before FormDestroy, so events arriving during teardown no longer reach
  // eventFilter.
  qApp->removeEventFilter(this);
  FormDestroy();
}

void TRxForm::SetForms(TMacrosForm* macros, TSetupForm* setup, TFastMacrosForm* fast) {
  macrosForm_ = macros;
  setupForm_ = setup;
  fastMacrosForm_ = fast;
}

// Seven rows go into the vertical splitter in this order: receive memo, macro buttons, QSO panel,
// displays, oscillogram, sent text and typing window. Their stretch factors are 5, 0, 0, 3, 0, 0
// and 2, so only the receive, display and typing rows grow with a taller window. The status bar
// gets 13 labels sized for their widest texts.
void TRxForm::BuildControls() {
  auto* central = new QWidget(this);
  auto* frame = new QVBoxLayout(central);
  frame->setContentsMargins(2, 2, 2, 2);
  Panes = new QSplitter(Qt::Vertical, central);
  Panes->setObjectName(QStringLiteral("Panes"));
  Panes->setHandleWidth(2);
  Panes->setChildrenCollapsible(false);
  frame->addWidget(Panes);
  // Each row joins the splitter with its share of a taller window.
  auto addPane = [this](QWidget* pane, int stretch) {
    Panes->addWidget(pane);
    // The stretch factor is set by index, so it can only be set after addWidget has given the pane
    // one.
    Panes->setStretchFactor(Panes->indexOf(pane), stretch);
  };

  RxMemo = new StyledMemoWidget(central);
  RxMemo->setObjectName(QStringLiteral("RxMemo"));
  RxMemo->setReadOnly(true);
  // Received text comes in as one bracket per character; undo would take it all back at once.
  RxMemo->setUndoMaxLevel(0);
  addPane(RxMemo, 5);

  // Three rows of 12 macro buttons, placed by FormResize.
  Panel2 = new QWidget(central);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  constexpr int kButtonHeight = kMacroButtonHeight;
  // One pixel below the last row, as a saved height of three rows gives it back.
  Panel2->setFixedHeight(3 * (kButtonHeight + 2) + 1);
  for (int n = 1; n <= 36; ++n) {
    auto* b = new QPushButton(Panel2);
    b->setObjectName(QStringLiteral("ButMacro%1").arg(n));
    b->setFocusPolicy(Qt::NoFocus);
    const int row = (n - 1) / 12, col = (n - 1) % 12;
    // Buttons are numbered 1..36: n = 13 gives row 1, column 0. These 50-pixel widths at a
    // 52-pixel pitch hold only until FormResize places the columns.
    b->setGeometry(2 + col * 52, 2 + row * (kButtonHeight + 2), 50, kButtonHeight);
    ButMacro[n] = b;
  }
  addPane(Panel2, 0);

  // The QSO panel, placed by hand: its last edit takes the width the others leave
  // (FormResize), so no layout may feed that width back into the window's minimum.
  QsoPanel = new TQsoPanel(settings_, central);
  addPane(QsoPanel, 0);

  // Buttons, spectrum with its scale and tuning row, oscillogram.
  DisplayPane = new QWidget(central);
  DisplayPane->setObjectName(QStringLiteral("DisplayPane"));
  auto* displays = new QHBoxLayout(DisplayPane);
  displays->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QGridLayout();
  TxButton = MakeToggle(central, "TX", "TxButton");
  PauseButton = MakeToggle(central, "Pause", "PauseButton");
  AfcButton = MakeToggle(central, "AFC", "AfcButton");
  TxAfcButton = MakeToggle(central, "TxAFC", "TxAfcButton");
  SqlButton = MakeToggle(central, "SQL", "SqlButton");
  SqlUpDown = new QSpinBox(central);
  SqlUpDown->setObjectName(QStringLiteral("SqlUpDown"));
  SqlUpDown->setRange(0, 100);
  // QSpinBox clamps values outside its range, so a saved threshold above 100, or a beacon period
  // below 3, is shown clamped.
  SqlUpDown->setValue(settings_.SquelchThreshold);
  ReverseButton = MakeToggle(central, "Reverse", "ReverseButton");
  OnTopButton = MakeToggle(central, "OnTop", "OnTopButton");
  BeaconButton = MakeToggle(central, "Beacon", "BeaconButton");
  BeaconUpDown = new QSpinBox(central);
  BeaconUpDown->setObjectName(QStringLiteral("BeaconUpDown"));
  BeaconUpDown->setRange(3, 999);
  BeaconUpDown->setValue(settings_.BeaconPeriod);
  for (QWidget* w :
       std::initializer_list<QWidget*>{TxButton, PauseButton, AfcButton, TxAfcButton, SqlButton, SqlUpDown,
                                       ReverseButton, OnTopButton, BeaconButton, BeaconUpDown}) {
    // These controls take no focus, so clicking them leaves the keyboard focus where it was.
    w->setFocusPolicy(Qt::NoFocus);
  }
  buttons->addWidget(TxButton, 0, 0);
  buttons->addWidget(PauseButton, 0, 1);
  buttons->addWidget(AfcButton, 1, 0);
  buttons->addWidget(TxAfcButton, 1, 1);
  buttons->addWidget(SqlButton, 2, 0);
  buttons->addWidget(SqlUpDown, 2, 1);
  buttons->addWidget(ReverseButton, 3, 0);
  buttons->addWidget(OnTopButton, 3, 1);
  buttons->addWidget(BeaconButton, 4, 0);
  buttons->addWidget(BeaconUpDown, 4, 1);
  BuildTuningControls(central, buttons, 5);
  displays->addLayout(buttons);

  auto* spectrum = new QVBoxLayout();
  spectrum->setSpacing(0);
  FFTBox = DarkBox(central, "FFTBox");
  FFTBox->setMinimumHeight(100);
  spectrum->addWidget(FFTBox, 1);
  ScalePanel = new QWidget(central);
  ScalePanel->setObjectName(QStringLiteral("ScalePanel"));
  ScalePanel->setFixedHeight(14);
  auto* scaleRow = new QHBoxLayout(ScalePanel);
  scaleRow->setContentsMargins(0, 0, 0, 0);
  scaleRow->addStretch(1);
  FileLabel = new QLabel(ScalePanel);
  FileLabel->setObjectName(QStringLiteral("FileLabel"));
  // Inserting at 0 puts FileLabel before the stretch at the left; FilterLabel, added after it,
  // sits at the right.
  scaleRow->insertWidget(0, FileLabel);
  FilterLabel = new QLabel(ScalePanel);
  FilterLabel->setObjectName(QStringLiteral("FilterLabel"));
  scaleRow->addWidget(FilterLabel);
  spectrum->addWidget(ScalePanel);
  TunePanel = new QWidget(central);
  TunePanel->setObjectName(QStringLiteral("TunePanel"));
  TunePanel->setFixedHeight(26);
  static constexpr const char* kTuneCaptions[6] = {"<", ">", "<<", ">>", "Replay", "Save"};
  static constexpr int kTuneWidths[6] = {30, 30, 30, 30, 60, 60};
  // Designed side by side from the left; FormResize centres them from the 20th tick on.
  const std::array<int, 6> tuneX = TuningButtonsX(0);
  for (int i = 0; i < 6; ++i) {
    auto* b = new QPushButton(QString::fromLatin1(kTuneCaptions[i]), TunePanel);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(tuneX[i], 2, kTuneWidths[i], 22);
    TuneButtons[i] = b;
  }
  spectrum->addWidget(TunePanel);
  displays->addLayout(spectrum, 1);

  addPane(DisplayPane, 3);
  // The oscillogram strip across the window.
  PaintBox1 = DarkBox(central, "PaintBox1");
  PaintBox1->setFixedHeight(kOscillogramHeight);
  addPane(PaintBox1, 0);

  Sent = new QPlainTextEdit(central);
  Sent->setObjectName(QStringLiteral("Sent"));
  Sent->setReadOnly(true);
  Sent->setMinimumHeight(kMinPaneHeight);
  addPane(Sent, 0);
  Input = new StyledMemoWidget(central);
  Input->setObjectName(QStringLiteral("Input"));
  Input->setMinimumHeight(kMinPaneHeight);
  // The typing window is short and edited at the send position: laid out at once, no thread.
  Input->setUpdateMode(umImmediate);
  addPane(Input, 2);
  // The designed rows; the splitter scales them to the window it is shown in.
  Panes->setSizes({kDesignRxHeight, Panel2->maximumHeight(), QsoPanel->maximumHeight(), kDesignDisplayHeight,
                   PaintBox1->maximumHeight(), kDesignSentHeight, kDesignInputHeight});
  setCentralWidget(central);

  // Panels 0..11 and the mode's extra panel 12, each as wide as the widest texts it shows
  // (mode names, speeds, four-digit frequencies, capture and beacon states, block counters).
  static const std::initializer_list<const char*> kWidestTexts[13] = {
      {"AMT-FEC", "AMT-ARQ", "BPSK125", "ASCII-8", "PACTOR", "MFSK16", "AX25-U"},
      {"100/200 Bd", "1200.00 Bd", "7.8125 Bd"},
      {"9999 Hz"},
      {"1200 Hz"},
      {"T+K+W", "CapW"},
      {"9999 Hz"},
      {"1200 Hz"},
      {"UoS"},
      {"RIT", "VFO", "NoPTT"},
      {"n:15 e:8"},
      {"BEA:999", "BEA:W"},
      {"FrB: 8"},
      {"o:-12/-123/-12"}};
  // One row of their own, closer together than the status bar would set them, so that the
  // designed width holds them all.
  auto* panelRow = new QWidget(this);
  auto* panelLayout = new QHBoxLayout(panelRow);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(2);
  for (int i = 0; i < 13; ++i) {
    auto* l = new QLabel(panelRow);
    l->setObjectName(QStringLiteral("Panel%1").arg(i));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    int width = 0;
    for (const char* text : kWidestTexts[i]) {
      l->setText(QString::fromLatin1(text));
      width = std::max(width, l->sizeHint().width());
    }
    l->clear();
    l->setMinimumWidth(width);
    // Only panel 12 stretches, taking whatever width the row has left over.
    panelLayout->addWidget(l, i == 12 ? 1 : 0);
    panels_[i] = l;
  }
  statusBar()->addWidget(panelRow, 1);
  // The status bar would let the window grow narrower than its panels, cutting them; its
  // panels' width is the window's minimum.
  statusBar()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(OnTopButton, &QToolButton::clicked, this, [this] { OnTopButtonClick(); });
  connect(BeaconButton, &QToolButton::clicked, this, [this] {
    // Qt has already toggled the button; resetting it to BeaconOn lets the handler see and set the
    // real state.
    BeaconButton->setChecked(BeaconOn);  // the click handler decides the state
    BeaconButtonClick();
  });
  connect(BeaconUpDown, &QSpinBox::valueChanged, this, [this] { BeaconEditChange(); });
  // The click handlers decide the buttons' state.
  connect(TxButton, &QToolButton::clicked, this, [this](bool on) {
    // Passing !on undoes Qt's own toggle, so TxButtonClick starts from the state before the click.
    TxButton->setChecked(!on);
    TxButtonClick();
  });
  connect(PauseButton, &QToolButton::clicked, this, [this](bool on) {
    PauseButton->setChecked(!on);
    PauseButtonClick();
  });
  // AFC and SQL react to toggled rather than clicked, so setChecked from code also reaches the
  // engine.
  connect(AfcButton, &QToolButton::toggled, this, [this](bool on) { engineDriver_->SetAfc(on); });
  connect(SqlButton, &QToolButton::toggled, this, [this](bool on) { engineDriver_->SetSquelch(on); });
  connect(SqlUpDown, &QSpinBox::valueChanged, this, [this](int v) { engineDriver_->SetSquelchPosition(v); });
  connect(QsoPanel->ClearEditButton, &QPushButton::clicked, this, [this] { logger_.ClearQsoPanel(); });
  connect(ReplayButton(), &QPushButton::clicked, this, [this] { capture_.ReplayButtonClick(); });
  connect(SaveButton(), &QPushButton::clicked, this, [this] { capture_.SaveButtonClick(); });
  ConnectMacroButtons();
}

// Each item is registered under its exact caption, which is the key MenuItem and the SetMenu*
// methods look it up by.
QAction* TRxForm::AddItem(QMenu* menu, const char* caption) {
  QAction* a = menu->addAction(QString::fromLatin1(caption));
  menuItems_.emplace(caption, a);
  return a;
}

void TRxForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  // Only some menus pause the displays while they are open (the hook in FormCreate).
  auto addMenu = [&](const char* caption, bool pausesDisplays = false) {
    QMenu* m = bar->addMenu(QString::fromLatin1(caption));
    // The property marks which menus pause the displays while they are open.
    m->setProperty(kPausesDisplays, pausesDisplays);
    menuItems_.emplace(caption, m->menuAction());
    menus_.push_back(m);
    return m;
  };
  QMenu* file = addMenu("File", true);
  connect(AddItem(file, "Clear Buffer (Alt-D)"), &QAction::triggered, this, [this] { ClearBuffer1Click(); });
  connect(AddItem(file, "Save Buffer (Ctrl-S)"), &QAction::triggered, this, [this] { SaveBuffer1Click(); });
  connect(AddItem(file, "Open Buffer in Notepad (Ctrl-N)"), &QAction::triggered, this,
          [this] { capture_.OpenBufferInEditor(); });
  file->addSeparator();
  connect(AddItem(file, "Open Capture File (Alt-L)"), &QAction::triggered, this,
          [this] { capture_.OpenCaptureFile1Click(); });
  QAction* closeText = AddItem(file, "Close Capture File (Alt-L)");
  closeText->setEnabled(false);  // until a capture file is open
  connect(closeText, &QAction::triggered, this, [this] { capture_.CloseCaptureFile1Click(); });
  connect(AddItem(file, "Open Wave Capture File (Alt-V)"), &QAction::triggered, this,
          [this] { capture_.OpenWaveCaptureFile1Click(); });
  QAction* closeWave = AddItem(file, "Close Wave Capture File (Alt-V)");
  closeWave->setEnabled(false);  // until a capture file is open
  connect(closeWave, &QAction::triggered, this, [this] { capture_.CloseWaveCaptureFile1Click(); });
  connect(AddItem(file, "Open KISS Capture File"), &QAction::triggered, this,
          [this] { capture_.OpenKISSCaptureFile1Click(); });
  QAction* closeKiss = AddItem(file, "Close KISS Capture File");
  closeKiss->setEnabled(false);
  connect(closeKiss, &QAction::triggered, this, [this] { capture_.CloseKISSCaptureFile1Click(); });
  file->addSeparator();
  // These two actions are not connected here; the constructor hands them to parts_->Build through
  // MenuItem.
  AddItem(file, "Send Text File");
  AddItem(file, "Send a File (Bypass Input Window)");
  file->addSeparator();
  connect(AddItem(file, "Decode From File"), &QAction::triggered, this,
          [this] { capture_.DecodeFromFile1Click(); });
  file->addSeparator();
  connect(AddItem(file, "Exit"), &QAction::triggered, this, [this] { ExitClick(); });

  // Setup is a bare action on the menu bar, with no menu beneath it.
  QAction* setup = bar->addAction(QStringLiteral("Setup"));
  menuItems_.emplace("Setup", setup);
  connect(setup, &QAction::triggered, this, [this] { ShowSetup(0); });

  QMenu* mode = addMenu("Mode", true);
  QMenu* speed = addMenu("Speed", true);
  QMenu* shift = addMenu("Shift", true);
  BuildModeMenus(mode, speed, shift);
  QMenu* filters = addMenu("Filters");
  for (const char* c : {"Narrow", "Optimal", "Wide (Polar)"}) AddItem(filters, c);
  QMenu* zoom = addMenu("Zoom");
  for (int z = 1; z <= 5; ++z) {
    // For z = 3 the caption is "3:1 (Alt-3)"; lookups by caption must use this exact text.
    const std::string caption = std::to_string(z) + ":1 (Alt-" + std::to_string(z) + ")";
    QAction* a = zoom->addAction(QString::fromStdString(caption));
    menuItems_.emplace(caption, a);
    connect(a, &QAction::triggered, this, [this, z] { display_.SetZoom(z); });
  }
  QAction* editMacros = bar->addAction(QStringLiteral("Edit Macros"));
  menuItems_.emplace("Edit Macros", editMacros);
  connect(editMacros, &QAction::triggered, this, [this] { EditMacroses1Click(); });
  QMenu* help = addMenu("Help", true);
  connect(AddItem(help, "Contents"), &QAction::triggered, this, [this] { Contents1Click(); });
  connect(AddItem(help, "About"), &QAction::triggered, this, [this] { About1Click(); });
  connect(AddItem(help, "Contact us"), &QAction::triggered, this, [this] { ContactUs1Click(); });
}

// An unknown caption gives nullptr, which the SetMenu* methods below silently ignore.
QAction* TRxForm::MenuItem(std::string_view caption) const {
  auto it = menuItems_.find(caption);
  return it == menuItems_.end() ? nullptr : it->second;
}

void TRxForm::SetPanelText(int panel, std::string_view text) {
  // Only panels 0..12 exist; any other index is ignored.
  if (panel >= 0 && panel < int(panels_.size())) panels_[panel]->setText(Latin(text));
}

void TRxForm::SetMenuChecked(std::string_view item, bool checked) {
  if (QAction* a = MenuItem(item)) {
    // Making the item checkable on every call lets any item be checked without setup beforehand.
    a->setCheckable(true);
    a->setChecked(checked);
  }
}

void TRxForm::SetMenuVisible(std::string_view item, bool visible) {
  if (QAction* a = MenuItem(item)) a->setVisible(visible);
}

void TRxForm::SetMenuEnabled(std::string_view item, bool enabled) {
  if (QAction* a = MenuItem(item)) a->setEnabled(enabled);
}

void TRxForm::SetFilterLabel(std::string_view text) {
  FilterLabel->setText(Latin(text));
}

void TRxForm::ReportModeToLogger(std::string_view modeName) {
  logger_.ExportQsoField("Mode", std::string(modeName), kQsoMode);
}

void TRxForm::ReopenKeyingPorts() {
  // After the shutdown nothing would close them again.
  if (ShutdownDone != 0) return;
  ports_->ReopenPorts();
}

void TRxForm::RequestTermination() {
  app_.Terminate();
}

void TRxForm::ShowFileError(std::string_view caption, std::string_view text) {
  boxes_.ShowMessage(caption, text);
}

bool TRxForm::Transmitting() const {
  // Either the transmit control or a nonzero engine TX state counts as transmitting.
  return transmit_->Transmitting() || engine_->tx.TxState != 0;
}

int TRxForm::CurrentMode() const {
  return engine_->params.Mode;
}

void TRxForm::ReportReceiveWindowFailure(const std::string& text) {
  // The sink runs inside a decoder's block loop: the box, with its own message loop, comes
  // once that work is done.
  QTimer::singleShot(0, this, [this, text] { boxes_.ShowMessage("Vestrel - Receive Window Error", text); });
}

void TRxForm::Post(uint32_t message) {
  // Qt queues the event and deletes it after delivery; event() below turns it into a Dispatch call
  // on the window's thread.
  QCoreApplication::postEvent(this, new TPostedMessage(message));
}

bool TRxForm::event(QEvent* e) {
  if (e->type() == TPostedMessage::kType) {
    // Returning true marks the event handled, so QMainWindow never sees the custom type.
    Dispatch(static_cast<TPostedMessage*>(e)->message);
    return true;
  }
  return QMainWindow::event(e);
}

void TRxForm::RxMemoMouseDown() {
  // The mouse-down flag stays set until the release below.
  receivedText().SetRxMouseDown(true);
  engine_->ResumeDisplays();
}

void TRxForm::RxMemoMouseUp(int globalX, int globalY) {
  receivedText().SetRxMouseDown(false);
  std::string word;
  // A selection takes precedence over the one-click word and is collapsed once it has been read;
  // an empty word is not passed to the logger.
  if (RxMemo->SelLength() != 0) {
    word = ToChars(RxMemo->getSelText());
    RxMemo->setSelLength(0);
  } else if (settings_.CatchWordByOneClick != 0) {
    word = ToChars(RxMemo->getCurrentWord());
  }
  if (!word.empty()) logger_.PickWord(word, globalX, globalY);
}

bool TRxForm::eventFilter(QObject* watched, QEvent* e) {
  // FocusHelpers sees every filtered event before any other handling here.
  FocusHelpers(watched, e);
  // A press in the typing window, the receive window or the spectrum may stop the beacon.
  if (e->type() == QEvent::MouseButtonPress) {
    // Memos receive mouse events on their viewport, not on the widget itself.
    if (watched == Input->viewport() || watched == RxMemo->viewport() || watched == FFTBox)
      BeaconOffByPress();
    if (watched == RxMemo->viewport()) RxMemoMouseDown();
  }
  if (e->type() == QEvent::MouseButtonRelease && watched == RxMemo->viewport()) {
    auto* m = static_cast<QMouseEvent*>(e);
    // The right button's release is the memo's own menu.
    if (m->button() == Qt::LeftButton) {
      const QPoint at = m->globalPosition().toPoint();
      RxMemoMouseUp(at.x(), at.y());
    }
  }
  // A tuning event taken here skips the key and wheel handling below.
  if (TuningMouseEvent(watched, e)) return true;
  // The window sees every key of its own controls first.
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Only controls of this window are handled; dialogs and other top-level windows pass through
    // unchanged.
    if (w != nullptr && w->window() == this) {
      auto* k = static_cast<QKeyEvent*>(e);
      const Qt::KeyboardModifiers m = k->modifiers();
      KeyModifiers mods{(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0,
                        (m & Qt::AltModifier) != 0, (m & Qt::KeypadModifier) != 0};
      // Platforms differ in whether a modifier key's own event carries its modifier.
      const bool down = e->type() == QEvent::KeyPress;
      // Pressing Ctrl alone sets mods.ctrl on the press and clears it on the release, whatever the
      // platform reported.
      if (k->key() == Qt::Key_Control) mods.ctrl = down;
      if (k->key() == Qt::Key_Alt) mods.alt = down;
      if (k->key() == Qt::Key_Shift) mods.shift = down;
      if (e->type() == QEvent::KeyPress) {
        // True means the key is consumed and stops here.
        if (FormKeyDown(k->key(), mods)) return true;
        // A key the window did not take goes on to the typing window.
        if (watched == Input) BeaconOffByPress();
        return false;
      }
      // Releases always go on to the control after FormKeyUp.
      FormKeyUp(mods);
    }
  }
  // And every wheel event: it tunes, and is taken from the control under the pointer.
  if (e->type() == QEvent::Wheel) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w != nullptr && w->window() == this) {
      // Only the vertical delta is used; one notch of a common mouse wheel is 120.
      FormMouseWheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
      e->accept();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void TRxForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // FormResize runs after the base class, so it reads the new sizes.
  FormResize();
}

void TRxForm::closeEvent(QCloseEvent* e) {
  // FormCloseQuery: closing is always allowed, after the engine has stopped.
  ShutdownEngine();
  app_.SleepMs(100);
  e->accept();
}

}  // namespace vestrel
