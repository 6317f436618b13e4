// The "Production Record" dialog through the real event loop: its filter fields reach the
// model, Apply lists what they let through, Export writes the CSV of the list through the file
// dialog. Against a record file of its own, in both editions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/record_view.h"
#include "core/format.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/dialogs.h"
#include "ui/qt_host.h"
#include "ui/record_view_dialog.h"
#include "ui_support.h"

namespace dravon::ui {
namespace {

using dravon::test::WhenDialogShows;

class RecordViewDialog : public ::testing::TestWithParam<const Texts*> {
 protected:
  RecordViewDialog() {
    RegisterDialogs(host);
    station = MakeStation(Platform{host, clock, random, ports, {}}, *GetParam());
    std::string error;
    auto record =
        ProductionRecord::Open(dir.File(kRecordFileName), ProductionRecord::Mode::Write, error);
    EXPECT_TRUE(record) << error;
    int64_t start = 0;
    EXPECT_TRUE(ParseLocalTime("2026-03-10 08:00", false, start));
    for (int i = 0; i < 6; ++i) {
      ChipAttempt a;
      a.operation = ChipOperation::Auto;
      a.endedUs = start + int64_t{i} * 1'800'000'000;  // every half hour
      a.startedUs = a.endedUs - 1'000'000;
      a.channel = i % 3;  // C1, C2, C3, C1 ...
      a.port = "/dev/ttyUSB" + std::to_string(i % 3);
      a.chip = "ML630Q464";
      a.image = "motor.hex";
      a.serial = 0x200 + static_cast<uint32_t>(i);
      a.passed = i != 4;
      EXPECT_TRUE(record->AddAttempt(a, error)) << error;
    }
    station->record.path = record->Path();
    station->record.sink = std::move(record);  // the program's own writer stays open
  }
  static std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test::TempDir dir;
  QtHost host;
  test::FixedClock clock;
  test::CountingRandom random;
  test::FakePortEnumerator ports;
  std::unique_ptr<Station> station;
};

TEST_P(RecordViewDialog, FiltersListAndExportThroughTheWidgets) {
  const std::filesystem::path out = dir.path() / "c1.csv";
  int listedAll = -1;
  int listedC1 = -1;
  int listedFailed = -1;
  QString status;
  bool chartShown = false;
  WhenDialogShows<QDialog>([&](QDialog* d) {
    auto* list = d->findChild<QTableWidget*>("RecordList");
    auto* from = d->findChild<QLineEdit*>("EditFrom");
    ASSERT_TRUE(list && from);
    // The view opens on today's chips: none of 2026.
    EXPECT_EQ(list->rowCount(), 0);
    from->setText("2026-03-10");
    d->findChild<QPushButton*>("BtnApply")->click();
    listedAll = list->rowCount();
    d->findChild<QComboBox*>("ComboChannel")->setCurrentIndex(1);
    d->findChild<QPushButton*>("BtnApply")->click();
    listedC1 = list->rowCount();
    status = d->findChild<QLabel*>("LabelStatus")->text();
    chartShown = d->findChild<QWidget*>("HourChart")->isVisible();
    // Export: the file dialog takes the name, the box that says so is closed.
    WhenDialogShows<QFileDialog>([&](QFileDialog* f) {
      WhenDialogShows<QMessageBox>([](QMessageBox* box) { box->accept(); });
      f->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(out.string()));
      QMetaObject::invokeMethod(f, "accept");
    });
    d->findChild<QPushButton*>("BtnExport")->click();
    d->findChild<QComboBox*>("ComboChannel")->setCurrentIndex(0);
    d->findChild<QComboBox*>("ComboResult")->setCurrentIndex(2);
    d->findChild<QPushButton*>("BtnApply")->click();
    listedFailed = list->rowCount();
    EXPECT_EQ(list->item(0, 6)->text(), "0x00000204");
    const QString shot = qEnvironmentVariable("DRAVON_E2E_SCREENSHOT");
    if (!shot.isEmpty()) {
      from->setText("");
      d->findChild<QComboBox*>("ComboResult")->setCurrentIndex(0);
      d->findChild<QPushButton*>("BtnApply")->click();
      d->grab().save(shot + "-record-" + (GetParam() == &kEnglishTexts ? "en" : "zh") + ".png");
    }
    d->findChild<QPushButton*>("BtnClose")->click();
  });
  ProductionRecord1Click(*station);
  EXPECT_EQ(listedAll, 6);
  EXPECT_EQ(listedC1, 2);
  EXPECT_EQ(listedFailed, 1);
  EXPECT_EQ(status.toStdString(), Format(GetParam()->recordViewCount, {2}));
  EXPECT_TRUE(chartShown);
  // The export is the two rows of C1, in the record's own CSV.
  const std::string csv = ReadBytes(out);
  EXPECT_EQ(csv.rfind(CsvHeader(), 0), 0u);
  size_t lines = 0;
  for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 3u);
}

INSTANTIATE_TEST_SUITE_P(Editions, RecordViewDialog,
                         ::testing::Values(&kEnglishTexts, &kChineseTexts), [](const auto& info) {
                           return std::string(info.param == &kEnglishTexts ? "English" : "Chinese");
                         });

// The yield line is drawn when the day's chips all fall in one hour too (a line's first day),
// at the height of that hour's yield.
TEST(HourChartTest, OneHourOfChipsHasItsYieldLine) {
  HourChart chart;
  chart.resize(600, 140);
  int passed[24] = {};
  int failed[24] = {};
  passed[9] = 3;
  failed[9] = 1;
  chart.SetHours(passed, failed);
  QImage image(chart.size(), QImage::Format_RGB32);
  chart.render(&image);
  int green = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      green += c.green() > 0x80 && c.red() < 0x60 && c.blue() < 0x80;
    }
  }
  EXPECT_GT(green, 10);
}

}  // namespace
}  // namespace dravon::ui
