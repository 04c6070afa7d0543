// The About window: version, description, disclaimer, the translator's credit, the web and
// mail contacts and the system information tool.
#pragma once

#include <QDialog>
#include <string>

#include "config/launcher.h"
#include "core/services.h"

class QLabel;
class QPushButton;

namespace tolvarin {

inline constexpr const char* kWebsite = "https://www.example.org/Tolvarin/";
inline constexpr const char* kEmail = "tolvarin@example.org";
inline constexpr const char* kVersionComment =
    "Channel list, transponder list and flash image tool for digital satellite receivers.";

// The first system information tool installed (hardinfo2, hardinfo, kinfocenter), empty when
// there is none.
std::string FindSystemInformationTool();

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  // systemInfoTool: the program "System Info..." starts; empty hides the button.
  AboutWindow(const Services& svc, Launcher& launcher, std::string systemInfoTool,
              QWidget* parent = nullptr);

  QPushButton* systemInfoButton() const { return sysInfo_; }
  // What the labels and the credits do when clicked.
  void openWebsite();
  void openEmail();
  void showCredits();
  void startSystemInformation();

 private:
  const Services& svc_;
  Launcher& launcher_;
  std::string systemInfoTool_;
  QPushButton *ok_, *sysInfo_;
};

}  // namespace tolvarin
