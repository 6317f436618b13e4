// The Qt dialogs over their engine models.
#include <gtest/gtest.h>

#include "ui_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "app/dialogs.h"
#include "core/dialogs/dialog_models.h"
#include "operations/read_address.h"
#include "ui/dialogs.h"

namespace dravon::ui {
namespace {

using dravon::test::WhenDialogShows;

TEST(SetAddressDialog, OkHandsBackWhatWasTyped) {
  SetAddressModel model;
  model.caption = "Specify Read Address";
  model.addressText = "0x00000000";
  model.lengthText = "64";
  // WhenDialogShows queues this lambda to run once the dialog shows, so the checks and clicks
  // happen inside the modal run of RunSetAddressDialog below.
  WhenDialogShows([](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), "Specify Read Address");
    auto* spin = d->findChild<QSpinBox*>("SpinEditRD");
    EXPECT_EQ(spin->value(), 64);
    EXPECT_EQ(spin->maximum(), 1024);
    EXPECT_EQ(spin->singleStep(), 16);
    d->findChild<QLineEdit*>("EditAddr")->setText("0x00001237");
    // 5000 is past the spin box maximum of 1024, so the box clamps it and the model gets back
    // "1024", not the typed number.
    spin->setValue(5000);
    d->findChild<QPushButton*>("BitBtnOK")->click();
  });
  EXPECT_TRUE(RunSetAddressDialog(model, nullptr));
  EXPECT_EQ(model.addressText, "0x00001237");
  EXPECT_EQ(model.lengthText, "1024");
}

TEST(SetAddressDialog, CloseBoxHandsBackNothing) {
  SetAddressModel model;
  model.addressText = "0x00000100";
  // A short literal assigned here trips a false -Wmaybe-uninitialized of GCC 12 at -O3.
  model.lengthText = std::string("64");
  // Closing the dialog instead of pressing OK makes the run return false, and the address typed in
  // the field never reaches the model.
  WhenDialogShows([](QWidget* d) {
    d->findChild<QLineEdit*>("EditAddr")->setText("0x2000");
    d->close();
  });
  EXPECT_FALSE(RunSetAddressDialog(model, nullptr));
  EXPECT_EQ(model.addressText, "0x00000100");
}

TEST(AboutDialog, ShowsTitleAndVersion) {
  AboutModel model;
  model.caption = "About";
  model.title = "DravonQ40LAP Flash MCU Programmer";
  model.version = "Version V1.3";
  model.date = "Release Date: 2026-12-11";
  WhenDialogShows([](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), "About");
    QStringList texts;
    for (auto* label : d->findChildren<QLabel*>())
      texts << label->text();
    EXPECT_TRUE(texts.contains("DravonQ40LAP Flash MCU Programmer"));
    EXPECT_TRUE(texts.contains("Version V1.3"));
    // The about dialog is ended by clicking its first push button, and the run then reports true.
    d->findChild<QPushButton*>()->click();
  });
  EXPECT_TRUE(RunAboutDialog(model, nullptr));
}

// The window has a dialog for every model the engine may ask for; a model without one would have
// every question of its kind taken as cancelled.
template <typename... Models>
std::vector<std::string> ModelsWithoutDialog(const QtHost& host, DialogModelList<Models...>) {
  std::vector<std::string> missing;
  ((host.HasDialog<Models>() ? void() : missing.push_back(typeid(Models).name())), ...);
  return missing;
}

TEST(WindowDialogs, EveryModelHasOne) {
  QtHost host;
  RegisterDialogs(host);
  // AllDialogModels is passed only as a tag value, so that its model types are deduced into the
  // pack of ModelsWithoutDialog.
  EXPECT_EQ(ModelsWithoutDialog(host, AllDialogModels{}), std::vector<std::string>{});
}

}  // namespace
}  // namespace dravon::ui
