// What every operation may reach besides its data: the user, the texts and the settings.
#pragma once

#include <string>

#include "core/message_table.h"
#include "core/settings_store.h"
#include "core/user_interface.h"

namespace tolvarin {

struct Services {
  Services(UserInterface& ui, const MessageTable& texts, SettingsStore& settings)
      : ui(ui), texts(texts), settings(settings) {}

  UserInterface& ui;
  const MessageTable& texts;
  SettingsStore& settings;

  const std::string& T(int index) const { return texts[index]; }
  // Status line: the action and a detail.
  void ShowStatus(const std::string& action = {}, const std::string& detail = {}) const {
    ui.showStatus(action, detail);
  }
};

}  // namespace tolvarin
