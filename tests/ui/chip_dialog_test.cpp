// The chip dialog and the option dialogs through the real Qt host, offscreen.
#include <gtest/gtest.h>

#include "ui_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "chips/option_dialogs.h"
#include "core/format.h"
#include "core/main_window_model.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_host.h"
#include "ui/qt_translations.h"

namespace dravon::ui {
namespace {

using dravon::test::WhenDialogShows;

// Fixture for every test here: a station on a fixed clock, counting random numbers and fake ports
// with the English texts, plus a real MainWindow whose dialogs are registered with the Qt host and
// parented to the window. Clicking DevButton or calling BtnOptionCfgClick therefore opens the real
// dialogs.
class RealDialogs : public ::testing::Test {
 protected:
  RealDialogs()
      : station(MakeStation(Platform{host, clock, random, ports, {}}, kEnglishTexts)),
        window(*station, DRAVON_PROGRAM_DIR) {
    // The dialogs are registered and parented before the window is shown. processEvents lets the
    // pending show events run, so isVisible checks see the shown window.
    RegisterDialogs(host);
    host.SetParent(&window);
    window.show();
    QApplication::processEvents();
  }
  template <class T>
  T* Find(const char* name) {
    // Qt's findChild searches all descendants and returns nullptr when no child has this type and
    // name.
    return window.findChild<T*>(QString::fromLatin1(name));
  }

  QtHost host;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  // Members are built in declaration order, so the platform fakes exist before MakeStation uses
  // them, and station exists before window takes *station. Destruction runs in reverse, so window
  // goes before station.
  std::unique_ptr<Station> station;
  MainWindow window;
};

TEST_F(RealDialogs, ChoosingAnMl62qChipAdaptsTheWindow) {
  // The callback is set up before the DevButton click that brings the chip dialog up.
  WhenDialogShows([](QWidget* d) {
    auto* list = d->findChild<QListWidget*>("ListBoxCP");
    ASSERT_NE(list, nullptr);
    // The default vendor offers 28 chips with ML630Q464 preselected, which is also the chip the
    // README's first steps pick.
    EXPECT_EQ(list->count(), 28);
    EXPECT_EQ(list->currentItem()->text(), "ML630Q464");
    EXPECT_TRUE(d->findChild<QWidget*>("RadioGrpSelMF")->isVisible());
    // The chip is selected by its name rather than a fixed row, so this holds wherever ML62Q13x5
    // sits in the list.
    list->setCurrentRow(list->row(list->findItems("ML62Q13x5", Qt::MatchExactly).first()));
    d->findChild<QPushButton*>("BitBtnOK")->click();
  });
  Find<QAbstractButton>("DevButton")->click();
  EXPECT_EQ(Find<QLineEdit>("MCUNameEdit")->text(), "ML62Q13x5");
  // An ML62Q chip has no option bytes but has EEPROM: the option-byte actions and controls are
  // hidden, the EEPROM ones and tab 2 are shown.
  EXPECT_FALSE(Find<QAction>("ReadSpcAddress")->isVisible());
  EXPECT_FALSE(Find<QAction>("ReadOptionByte1")->isVisible());
  EXPECT_TRUE(Find<QCheckBox>("CheckBoxOpt")->isHidden());
  EXPECT_TRUE(Find<QPushButton>("BtnOptionCfg")->isHidden());
  EXPECT_TRUE(Find<QToolButton>("SpdBtnWrtOPB")->isHidden());
  EXPECT_FALSE(Find<QCheckBox>("ChkBoxPrgEEP")->isHidden());
  EXPECT_FALSE(Find<QCheckBox>("ChkBoxErsEEP")->isHidden());
  EXPECT_TRUE(Find<QAction>("ReadEEPMemory1")->isVisible());
  EXPECT_TRUE(Find<QTabWidget>("ViewPageCtrl")->isTabVisible(2));
  EXPECT_EQ(Find<QLabel>("DpCpInfX")->text(), "Main Flash=32768Byte, EEP=2048Bytes");
}

TEST_F(RealDialogs, TheFilterNarrowsTheListAndTheChosenChipIsTheOneNamed) {
  QStringList shown;
  QString facts;
  WhenDialogShows([&](QWidget* d) {
    auto* list = d->findChild<QListWidget*>("ListBoxCP");
    auto* filter = d->findChild<QLineEdit*>("EditFilter");
    auto* factsLabel = d->findChild<QLabel*>("LabelChipFacts");
    ASSERT_TRUE(list && filter && factsLabel);
    // Nothing matches: an empty list, no facts, and OK chooses nothing.
    QTest::keyClicks(filter, "zz");
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(factsLabel->text().isEmpty());
    // Typed in another case, part of a name.
    filter->clear();
    // Mixed-case "q13X" still lists names containing Q13, which the loop at 429 checks
    // case-insensitively.
    QTest::keyClicks(filter, "q13X");
    for (int i = 0; i < list->count(); ++i)
      shown << list->item(i)->text();
    // Further down the whole list than in the filtered one: the profile must be the name's.
    list->setCurrentRow(int(shown.indexOf("ML62Q13x5")));
    facts = factsLabel->text();
    d->findChild<QPushButton*>("BitBtnOK")->click();
  });
  Find<QAbstractButton>("DevButton")->click();
  ASSERT_FALSE(shown.isEmpty());
  for (const QString& name : shown)
    EXPECT_TRUE(name.contains("Q13", Qt::CaseInsensitive)) << name.toStdString();
  EXPECT_TRUE(shown.contains("ML62Q13x5"));
  EXPECT_EQ(Find<QLineEdit>("MCUNameEdit")->text(), "ML62Q13x5");
  EXPECT_EQ(Find<QLabel>("DpCpInfX")->text(), "Main Flash=32768Byte, EEP=2048Bytes");
  // The dialog showed the sizes and addresses the chip now has.
  const ChipProfile& c = station->chip;
  // Each fact line is formatted with the chosen profile's own numbers, so the dialog's label must
  // already show them.
  for (const std::string& line : {Format(kEnglishTexts.mainFlashStart, {c.mainBase}),
                                  Format(kEnglishTexts.mainFlashEnd, {c.mainEnd}),
                                  Format(kEnglishTexts.eepDataStart, {c.eepBase}),
                                  Format(kEnglishTexts.memoryWithEep, {c.mainSize, c.eepSize})}) {
    EXPECT_TRUE(facts.contains(QString::fromStdString(line))) << line << "\n"
                                                              << facts.toStdString();
  }
}

TEST_F(RealDialogs, AnotherVendorIsChosenFromTheDialogWithTheFilterKept) {
  QStringList shown;
  WhenDialogShows([&](QWidget* d) {
    // The filter is typed before the vendor changes, so the three AU30 chips listed afterwards
    // show that the filter survives the switch.
    QTest::keyClicks(d->findChild<QLineEdit*>("EditFilter"), "au30");
    auto* vendors = d->findChild<QWidget*>("RadioGrpSelMF");
    QList<QRadioButton*> radios = vendors->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 5);
    radios[3]->click();  // AUCUiC
    auto* list = d->findChild<QListWidget*>("ListBoxCP");
    for (int i = 0; i < list->count(); ++i)
      shown << list->item(i)->text();
    // Row 1 of the filtered list is AU302NDF51xx, and the chip's vendor becomes 3.
    list->setCurrentRow(1);
    d->findChild<QPushButton*>("BitBtnOK")->click();
  });
  Find<QAbstractButton>("DevButton")->click();
  EXPECT_EQ(shown, (QStringList{"AU301LDF51xx", "AU302NDF51xx", "AU302PDF51xx"}));
  EXPECT_EQ(Find<QLineEdit>("MCUNameEdit")->text(), "AU302NDF51xx");
  EXPECT_EQ(station->chip.vendor, 3);
}

TEST_F(RealDialogs, LeavingWithNoChangesNothing) {
  // Cancelling with BitBtnNO must leave chipSelected at 0 and vendor at 0.
  station->chip.vendor = 0;  // as a project with an AutoChip chip leaves it
  WhenDialogShows([](QWidget* d) { d->findChild<QPushButton*>("BitBtnNO")->click(); });
  Find<QAbstractButton>("DevButton")->click();
  EXPECT_EQ(station->app.chipSelected, 0);
  EXPECT_EQ(station->chip.vendor, 0);
}

TEST_F(RealDialogs, Ac78WizardPanelsAndOk) {
  station->chip.vendor = 0;
  // Panels show two bytes high then low: optionImage[1]=0xFF and optionImage[0]=0xAC give
  // "0xFFAC".
  station->optionImage[0] = 0xAC;
  station->optionImage[1] = 0xFF;
  for (int i = 2; i < 128; ++i)
    station->optionImage[i] = 0xFF;
  station->optionImage[2] = 0x53;
  WhenDialogShows([](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), "Config N32xx Option Byte Wizard");
    auto* rop = d->findChild<QComboBox*>("ComBoxROP");
    auto* panel = d->findChild<QLabel*>("PanelROP");
    EXPECT_EQ(panel->text(), "0xFFAC");
    // ROP index 1 makes the panel "0xFF00", so byte 0 becomes 0x00. WDT index 1 gives "0xFF33",
    // whose low byte lands at optionImage[4]. EditERP0's 0x00F0 lands at optionImage[8].
    rop->setCurrentIndex(1);
    EXPECT_EQ(panel->text(), "0xFF00");
    d->findChild<QComboBox*>("ComBoxWDT")->setCurrentIndex(1);
    EXPECT_EQ(d->findChild<QLabel*>("PanelWDT")->text(), "0xFF33");
    d->findChild<QLineEdit*>("EditERP0")->setText("0x00F0");
    d->findChild<QPushButton*>("BitBtnOK")->click();
  });
  BtnOptionCfgClick(*station);
  // Repaint brings CheckBoxOpt in line with the station before it is read.
  window.Repaint();
  EXPECT_EQ(station->optionImage[0], 0x00);
  EXPECT_EQ(station->optionImage[4], 0x33);
  EXPECT_EQ(station->optionImage[8], 0xF0);
  EXPECT_TRUE(Find<QCheckBox>("CheckBoxOpt")->isChecked());
}

TEST_F(RealDialogs, AucuDialogKeepsJtagAndInfoRegionDisabled) {
  station->chip.vendor = 3;
  std::fill(station->optionImage.begin(), station->optionImage.end(), 0xFF);
  WhenDialogShows([](QWidget* d) {
    // With every option byte 0xFF, the JTAG and region-1 boxes must still be disabled.
    EXPECT_FALSE(d->findChild<QCheckBox*>("ChkBoxDnJTAG")->isEnabled());
    EXPECT_FALSE(d->findChild<QCheckBox*>("ChkBoxDnRGN1")->isEnabled());
    d->findChild<QCheckBox*>("ChkBoxDnURT1")->setChecked(true);
    d->findChild<QPushButton*>("BitBtn2")->click();
  });
  BtnOptionCfgClick(*station);
  // Checking ChkBoxDnURT1 and clicking BitBtn2 clears one bit of byte 16: 0xFF & ~0x02 = 0xFD.
  EXPECT_EQ(station->optionImage[16], 0xFD);
}

// Every caption a dialog shows: labels, check boxes, buttons and drop-down items.
QStringList Captions(QWidget* dialog) {
  // findChildren is recursive, so captions nested in group boxes and tabs are included. Check
  // boxes and radio buttons count as QAbstractButton.
  QStringList texts;
  for (auto* l : dialog->findChildren<QLabel*>())
    texts << l->text();
  for (auto* b : dialog->findChildren<QAbstractButton*>())
    texts << b->text();
  for (auto* c : dialog->findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i)
      texts << c->itemText(i);
  return texts;
}

bool HasChinese(const QString& text) {
  // This is the CJK Unified Ideographs block. Full-width punctuation such as "：" (U+FF1A) falls
  // outside it.
  for (QChar c : text)
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  return false;
}

// Each edition shows the option dialogs in its own language, Qt's standard buttons included.
struct EditionCase {
  const char* name;
  // Held by reference to one of the static text tables, so an edition is identified by address at
  // 565.
  const Texts& texts;
  QLocale locale;
  const char* readProtection;  // Label1 of the AutoChip wizard
  const char* lifeCycle;       // ChkBoxLFC of the AUCUiC dialog
  const char* cancel;          // the wizard's Cancel button
};

// Same setup as RealDialogs, but with the edition's texts and Qt translations for its locale,
// loaded before the dialogs are registered so Qt's standard buttons are translated.
class EditionDialogs : public ::testing::TestWithParam<EditionCase> {
 protected:
  EditionDialogs()
      : station(MakeStation(Platform{host, clock, random, ports, {}}, GetParam().texts)),
        window(*station, DRAVON_PROGRAM_DIR) {
    UseQtTranslations(GetParam().locale);
    RegisterDialogs(host);
    host.SetParent(&window);
    window.show();
    QApplication::processEvents();
  }
  // Restores English translations so tests that run later see English captions.
  ~EditionDialogs() override { UseQtTranslations(QLocale(QLocale::English)); }

  QtHost host;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  std::unique_ptr<Station> station;
  MainWindow window;
};

TEST_P(EditionDialogs, OptionDialogsSpeakTheEditionsLanguage) {
  const EditionCase& edition = GetParam();
  const bool english = &edition.texts == &kEnglishTexts;
  auto check = [&](QWidget* d, const char* name, const char* expected) {
    auto* w = d->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    // Any named widget that is not a QLabel is read as a button.
    QString text = qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text()
                                            : static_cast<QAbstractButton*>(w)->text();
    EXPECT_EQ(text, QString::fromUtf8(expected)) << name;
    // Only the English edition is checked for stray Chinese captions. The Chinese edition may
    // still show Latin text such as chip names.
    if (english) {
      for (const QString& caption : Captions(d))
        EXPECT_FALSE(HasChinese(caption)) << caption.toStdString();
    }
  };
  // Vendor 0 opens the AutoChip wizard, closed with BitBtnNG. Vendor 3 opens the AUCUiC dialog,
  // where BitBtn1 is clicked.
  station->chip.vendor = 0;
  WhenDialogShows([&](QWidget* d) {
    check(d, "Label1", edition.readProtection);
    check(d, "BitBtnNG", edition.cancel);
    d->findChild<QPushButton*>("BitBtnNG")->click();
  });
  BtnOptionCfgClick(*station);
  station->chip.vendor = 3;
  WhenDialogShows([&](QWidget* d) {
    check(d, "ChkBoxLFC", edition.lifeCycle);
    d->findChild<QPushButton*>("BitBtn1")->click();
  });
  BtnOptionCfgClick(*station);
}

// The name generator uses each case's name, so the instances end in /English and /Chinese.
INSTANTIATE_TEST_SUITE_P(
    BothEditions, EditionDialogs,
    ::testing::Values(EditionCase{"English", kEnglishTexts, QLocale(QLocale::English),
                                  "Read protection:  ", "Enable life-cycle permission management",
                                  "Cancel"},
                      EditionCase{"Chinese", kChineseTexts,
                                  QLocale(QLocale::Chinese, QLocale::China), "读保护：  ",
                                  "启用生命周期权限管理", "取消"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dravon::ui
