// The engine's single steps and chip primitives one at a time, for tests and benchmarks. The
// program reaches the engine only through RunJob.
#pragma once

#include <cstdint>
#include <string>

#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

class EngineProbe {
 public:
  static void SetLink(ReceiverEngine& e, const LinkSettings& link) { e.setLink(link); }
  static bool OpenPort(ReceiverEngine& e, const std::string& speed) { return e.OpenPort(speed); }
  static void ClosePort(ReceiverEngine& e) { e.ClosePort(); }
  static std::string EnterServiceMode(ReceiverEngine& e) { return e.EnterServiceMode(true); }
  static bool TestConnection(ReceiverEngine& e) { return e.TestConnection(); }
  static std::string GetReceiverId(ReceiverEngine& e, const std::string& line) {
    return e.GetReceiverId(line);
  }
  static std::string ReadFlash(ReceiverEngine& e, uint32_t address) { return e.ReadFlash(address); }
  static bool AutoSelectFlash(ReceiverEngine& e) { return e.AutoSelectFlash(); }
  static bool WriteFlash(ReceiverEngine& e, uint32_t address, const std::string& word,
                         bool verify) {
    return e.WriteFlash(address, word, verify);
  }
};

}  // namespace tolvarin::receiver
