// Qt's own texts (standard buttons, file choosers) in the language chosen for the program.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include "gui/customisation.h"
#include "support/test_application.h"
#include "test_support.h"

namespace tolvarin {
namespace {

QString NoButtonText() {
  QMessageBox box(QMessageBox::Question, {}, {}, QMessageBox::Yes | QMessageBox::No);
  return box.button(QMessageBox::No)->text();
}

TEST(QtTranslations, StandardButtonsFollowTheChosenLanguage) {
  testing::App();
  MessageTable table = MessageTable::English();
  ScriptedUi ui;
  LanguageController languages(table, ui, {TOLVARIN_LANGUAGE_DIR});
  languages.ListLanguages("DE");
  FollowLanguageInQt(languages);
  EXPECT_EQ(NoButtonText(), "&Nein");
  languages.Select(2);  // Nederlands: the German translation goes
  FollowLanguageInQt(languages);
  EXPECT_EQ(NoButtonText(), "&Nee");
  languages.Select(0);  // English [Internal]
  FollowLanguageInQt(languages);
  EXPECT_EQ(NoButtonText(), "&No");
}

}  // namespace
}  // namespace tolvarin
