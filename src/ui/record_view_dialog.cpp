/*
 * Shows a record-view model in a modal dialog. The dialog has a row of filter edits and combos, a
 * table of the model's cells, a chart of each hour's passed and failed chips with a yield line,
 * and export and close buttons. The show lambda in RunRecordViewDialog copies the model into the
 * widgets. Apply copies the trimmed filters and combo indexes back into the model, lets the
 * model's apply refill it, and then shows it again. HourChart keeps its own copy of the 24 hourly
 * counts and paints them as stacked bars.
 */
#include "ui/record_view_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/record_view.h"
#include "ui/qt_host.h"

namespace dravon::ui {

using qt::FromQt;
using qt::ToQt;

HourChart::HourChart(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(120);
}

// The counts are copied, so the caller's arrays can change afterwards; update only schedules the
// repaint.
void HourChart::SetHours(const int (&passed)[24], const int (&failed)[24]) {
  std::copy(std::begin(passed), std::end(passed), passed_);
  std::copy(std::begin(failed), std::end(failed), failed_);
  update();
}

void HourChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QFontMetrics metrics = fontMetrics();
  // Room for the hour numbers below and the chip and percentage scales beside.
  const int left = metrics.horizontalAdvance(QStringLiteral("00000")) + 6;
  const int right = metrics.horizontalAdvance(QStringLiteral("100%")) + 8;
  const QRect plot(left, 6, width() - left - right, height() - metrics.height() - 12);
  // When the widget is too small for a readable plot, only the white background is painted.
  if (plot.width() < 48 || plot.height() < 20) return;
  // Starting at 1 keeps the scale finite on a day without chips. If the busiest hour had 30 passed
  // and 10 failed, most is 40, and 40 becomes the top label.
  int most = 1;
  for (int h = 0; h < 24; ++h)
    most = std::max(most, passed_[h] + failed_[h]);
  p.setPen(QColor(0xa0, 0xa0, 0xa0));
  p.drawRect(plot.adjusted(0, 0, -1, -1));
  p.setPen(Qt::black);
  p.drawText(QRect(0, plot.top(), left - 4, metrics.height()), Qt::AlignRight,
             QString::number(most));
  p.drawText(QRect(0, plot.bottom() - metrics.height(), left - 4, metrics.height()), Qt::AlignRight,
             QStringLiteral("0"));
  p.drawText(QRect(plot.right() + 4, plot.top(), right, metrics.height()), Qt::AlignLeft,
             QStringLiteral("100%"));
  p.drawText(QRect(plot.right() + 4, plot.bottom() - metrics.height(), right, metrics.height()),
             Qt::AlignLeft, QStringLiteral("0%"));
  // With a plot 480 wide, each hour's slot is 20 wide and its bar is 17, inset by 1.5.
  const double slot = plot.width() / 24.0;
  // The busiest hour's stacked bar reaches 2 short of the plot's full height.
  const double scale = (plot.height() - 2) / static_cast<double>(most);
  QPainterPath yield;
  bool started = false;
  for (int h = 0; h < 24; ++h) {
    const double x = plot.left() + h * slot;
    const double w = std::max(1.0, slot - 3);
    const double passedHeight = passed_[h] * scale;
    const double failedHeight = failed_[h] * scale;
    const double bottom = plot.bottom();
    // Passed chips fill the bottom of the bar, and failed chips are stacked in red above them.
    p.fillRect(QRectF(x + 1.5, bottom - passedHeight, w, passedHeight), QColor(0x1e, 0x50, 0xe0));
    p.fillRect(QRectF(x + 1.5, bottom - passedHeight - failedHeight, w, failedHeight),
               QColor(0xe0, 0x20, 0x20));
    // Hour numbers are written only at 0, 3, 6 and so on up to 21.
    if (h % 3 == 0) {
      p.setPen(Qt::black);
      p.drawText(QRectF(x, plot.bottom() + 2, slot * 2, metrics.height()), Qt::AlignLeft,
                 QString::number(h));
    }
    const int ran = passed_[h] + failed_[h];
    if (ran == 0) continue;
    // The yield level is the passed share of the hour mapped onto the plot. For 30 passed of 40,
    // that is 75% of the way from the bottom toward the 100% mark.
    const double level =
        plot.bottom() - (plot.height() - 2) * passed_[h] / static_cast<double>(ran);
    // Each hour's yield spans its slot, so an hour alone still shows its line; the hours with
    // chips are joined.
    const QPointF from(x + 1.5, level);
    const QPointF to(x + 1.5 + w, level);
    if (started) {
      yield.lineTo(from);
    } else {
      yield.moveTo(from);
      started = true;
    }
    yield.lineTo(to);
  }
  // Antialiasing is switched on only after the bars, so only the yield line is smoothed.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x10, 0xa0, 0x40), 2));
  p.drawPath(yield);
}

bool RunRecordViewDialog(DialogModel& base, QWidget* parent) {
  // The model must be a RecordViewModel; the cast is not checked.
  auto& model = static_cast<RecordViewModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("RecordForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  dialog.resize(900, 600);
  auto* layout = new QVBoxLayout(&dialog);

  auto* filters = new QHBoxLayout;
  // Each helper puts a caption label and its widget into the filter row, and names the widget so
  // it can be found by that name.
  auto addEdit = [&](const std::string& caption, const char* name, const std::string& text,
                     int width) {
    filters->addWidget(new QLabel(ToQt(caption), &dialog));
    auto* edit = new QLineEdit(ToQt(text), &dialog);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(width);
    filters->addWidget(edit);
    return edit;
  };
  auto addCombo = [&](const std::string& caption, const char* name,
                      const std::vector<std::string>& items, int index) {
    filters->addWidget(new QLabel(ToQt(caption), &dialog));
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName(QString::fromLatin1(name));
    for (const std::string& item : items)
      combo->addItem(ToQt(item));
    combo->setCurrentIndex(index);
    filters->addWidget(combo);
    return combo;
  };
  QLineEdit* from = addEdit(model.fromCaption, "EditFrom", model.from, 110);
  QLineEdit* to = addEdit(model.toCaption, "EditTo", model.to, 110);
  QComboBox* channel =
      addCombo(model.channelCaption, "ComboChannel", model.channelItems, model.channel);
  QComboBox* result = addCombo(model.resultCaption, "ComboResult", model.resultItems, model.result);
  QLineEdit* serial = addEdit(model.serialCaption, "EditSerial", model.serial, 90);
  QLineEdit* image = addEdit(model.imageCaption, "EditImage", model.image, 90);
  auto* apply = new QPushButton(ToQt(model.applyCaption), &dialog);
  apply->setObjectName(QStringLiteral("BtnApply"));
  // As the default button, Apply is pressed by Enter typed in any filter edit.
  apply->setDefault(true);
  filters->addWidget(apply);
  layout->addLayout(filters);

  auto* table = new QTableWidget(&dialog);
  table->setObjectName(QStringLiteral("RecordList"));
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table, 1);

  auto* chartCaption = new QLabel(&dialog);
  chartCaption->setObjectName(QStringLiteral("LabelChart"));
  layout->addWidget(chartCaption);
  auto* chart = new HourChart(&dialog);
  chart->setObjectName(QStringLiteral("HourChart"));
  chart->setFixedHeight(140);
  layout->addWidget(chart);

  auto* bottom = new QHBoxLayout;
  auto* status = new QLabel(&dialog);
  status->setObjectName(QStringLiteral("LabelStatus"));
  bottom->addWidget(status, 1);
  auto* exportButton = new QPushButton(ToQt(model.exportCaption), &dialog);
  exportButton->setObjectName(QStringLiteral("BtnExport"));
  bottom->addWidget(exportButton);
  auto* close = new QPushButton(ToQt(model.closeCaption), &dialog);
  close->setObjectName(QStringLiteral("BtnClose"));
  bottom->addWidget(close);
  layout->addLayout(bottom);

  auto show = [&] {
    // clear drops both the items and the headers, so each show rebuilds the table from the model
    // alone. Cells beyond the column count are left out, and short rows leave blank cells.
    table->clear();
    QStringList headers;
    for (const std::string& c : model.columns)
      headers << ToQt(c);
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(int(model.cells.size()));
    for (size_t r = 0; r < model.cells.size(); ++r) {
      const auto& row = model.cells[r];
      for (size_t c = 0; c < row.size() && c < size_t(headers.size()); ++c)
        table->setItem(int(r), int(c), new QTableWidgetItem(ToQt(row[c])));
    }
    table->resizeColumnsToContents();
    if (!model.cells.empty()) table->scrollToBottom();  // the newest chip
    status->setText(ToQt(model.status));
    chartCaption->setText(ToQt(model.chartCaption));
    // The hour counts are copied into the plain arrays that SetHours takes.
    int passed[24];
    int failed[24];
    for (int h = 0; h < 24; ++h) {
      passed[h] = model.hours[size_t(h)].passed;
      failed[h] = model.hours[size_t(h)].failed;
    }
    chart->SetHours(passed, failed);
    // Export is offered only while the model holds rows.
    exportButton->setEnabled(!model.rows.empty());
  };
  show();
  // The filters are written into the model before apply runs, so apply filters by what the
  // operator typed; show then displays the refilled model.
  QObject::connect(apply, &QPushButton::clicked, &dialog, [&] {
    model.from = FromQt(from->text().trimmed());
    model.to = FromQt(to->text().trimmed());
    model.channel = channel->currentIndex();
    model.result = result->currentIndex();
    model.serial = FromQt(serial->text().trimmed());
    model.image = FromQt(image->text().trimmed());
    if (model.apply) model.apply();
    show();
  });
  QObject::connect(exportButton, &QPushButton::clicked, &dialog, [&] {
    if (model.exportCsv) model.exportCsv();
  });
  // Only Close accepts, so closing the window another way makes the dialog return false.
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  // The lambdas capture locals by reference; this holds because exec does not return until the
  // dialog is closed.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace dravon::ui
