// The simulator's options, read in one place for the program and for the receiver model that
// tests run in their own process, so that an option means the same in both and a bad value
// gets the same message.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "receiver_model.h"

namespace tolvarin::sim {

struct SimulatorOptions {
  ReceiverOptions receiver;
  std::string link, image, eepromFile, statsFile, dumpFlash, dumpEeprom;
  std::string fwId;
  bool haveFwId = false;
  uint32_t fwIdOffset = 1540476;
  // Some receivers follow the identification line with another after a short pause.
  std::string idMore;
  bool pace = false, checkSpeed = false, verbose = false;
  std::set<std::string> given;  // every option named, for a host that serves only some
};

enum class OptionsResult {
  Ok,
  Help,     // --help (or -h): nothing after it was read
  Bad,      // a missing or bad value; error says which
  Unknown,  // an option the simulator does not have; error says which
};

// args without the program's name. Stops at the first bad option, as the program does.
OptionsResult ParseSimulatorOptions(const std::vector<std::string>& args, SimulatorOptions& out,
                                    std::string& error);

// Puts the --image and --eeprom files and the --fw-id marker into the receiver's memories; false
// (with error) when a file cannot be read or does not fit, the receiver then as it was given.
bool LoadMemories(const SimulatorOptions& options, Receiver& receiver, std::string& error);

}  // namespace tolvarin::sim
