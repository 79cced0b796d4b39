/*
 * Hands the own call to the watch's pattern, switching off BeaconOffAtMyCall when the call is
 * empty, and arms the watch only while the beacon runs with that setting on.
 */
#include "app/core/callsigns.h"

#include "app/core/received_text_sink.h"

namespace vestrel {

void TCallsigns::SetOwnCall(const std::string& call) {
  myCallFind_.SetPattern(call);
  if (call.empty()) settings_.BeaconOffAtMyCall = 0;
}

bool TCallsigns::FeedMyCallChar(uint8_t ch, bool transmitted) {
  const bool armed = host_.BeaconRunning() && settings_.BeaconOffAtMyCall != 0;
  return myCallFind_.FeedChar(ch, transmitted, armed);
}

}  // namespace vestrel
