/*
 * Bridges the window to the session bus. Register connects once, subscribes to BRK_CW signals and
 * exports the four posting slots; after that, BroadcastTandelMessage can emit signals, and
 * incoming BRK_CW signals go to the handler given at construction.
 */
#include "app/links/message_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <cstdio>

#include "app/links/session_bus.h"

namespace vestrel {

MessageBus::MessageBus(Poster& poster, std::function<void(uint32_t, uint32_t)> onBrkCw)
    : poster_(poster), onBrkCw_(std::move(onBrkCw)) {}

bool MessageBus::Register() {
  // Once registered, later calls do nothing; a failed call leaves registered_ false, so a later
  // call tries again.
  if (registered_) return true;
  bus_ = SessionBus();
  if (!bus_.isConnected()) {
    std::fprintf(stderr,
                 "Vestrel: no D-Bus session bus; the logger link and the commands of other programs are off.\n");
    return false;
  }
  bus_.connect(QString(), QString(), QString::fromLatin1(kMessagesInterface), QStringLiteral("BRK_CW"), this,
               SLOT(OnBrkCw(uint, uint)));
  bus_.registerObject(QString::fromLatin1(kWindowPath), this, QDBusConnection::ExportScriptableSlots);
  // A second instance cannot own the name; it still answers on its unique bus name.
  if (!bus_.registerService(QString::fromLatin1(kService))) {
    std::fprintf(stderr, "Vestrel: the bus name %s is taken by another instance.\n", kService);
  }
  // Set even when the name was taken, because the object and the signal subscription still work on
  // the unique name.
  registered_ = true;
  return true;
}

void MessageBus::BroadcastTandelMessage(uint32_t wParam, uint32_t lParam) {
  // Messages sent before a successful Register are dropped.
  if (!registered_) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kMessagesPath),
                                                   QString::fromLatin1(kMessagesInterface),
                                                   QStringLiteral("Tandel_Message"));
  signal << uint(wParam) << uint(lParam);
  bus_.send(signal);
}

// These slots post messages rather than act, so the window handles them in its own turn.
void MessageBus::TxOff() { poster_.Post(WM_TX_OFF); }
void MessageBus::PauseOn() { poster_.Post(WM_PAUSE_ON); }
void MessageBus::TxOn() { poster_.Post(WM_TX_ON); }
void MessageBus::BeaconOff() { poster_.Post(WM_BEACON_OFF); }

void MessageBus::OnBrkCw(uint wParam, uint lParam) {
  if (onBrkCw_) onBrkCw_(wParam, lParam);
}

}  // namespace vestrel
