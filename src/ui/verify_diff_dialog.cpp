#include "ui/verify_diff_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/verify_diff.h"
#include "qt/qt_text.h"

namespace dravon::ui {

using qt::ToQt;

bool RunVerifyDiffDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<VerifyDiffModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("VerifyDiffForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  auto* layout = new QVBoxLayout(&dialog);

  auto* chooser = new QHBoxLayout;
  auto* label = new QLabel(ToQt(model.channelCaption), &dialog);
  auto* channels = new QComboBox(&dialog);
  channels->setObjectName(QStringLiteral("ComboBoxDiffCh"));
  for (const VerifyDiffPage& page : model.pages)
    channels->addItem(ToQt(page.name));
  chooser->addWidget(label);
  chooser->addWidget(channels);
  chooser->addStretch(1);
  layout->addLayout(chooser);

  auto* summary = new QLabel(&dialog);
  summary->setObjectName(QStringLiteral("LabelDiffSummary"));
  summary->setWordWrap(true);
  layout->addWidget(summary);

  auto* table = new QTableWidget(&dialog);
  table->setObjectName(QStringLiteral("DiffGrid"));
  table->setColumnCount(static_cast<int>(model.columns.size()));
  QStringList headers;
  for (const std::string& column : model.columns)
    headers << ToQt(column);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(20);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  table->setFont(mono);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table, 1);

  auto* close = new QPushButton(ToQt(model.closeCaption), &dialog);
  close->setObjectName(QStringLiteral("BitBtnClose"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

  auto show = [&](int index) {
    if (index < 0 || index >= static_cast<int>(model.pages.size())) return;
    const VerifyDiffPage& page = model.pages[static_cast<size_t>(index)];
    summary->setText(ToQt(page.summary));
    table->setRowCount(static_cast<int>(page.rows.size()));
    for (size_t r = 0; r < page.rows.size(); ++r) {
      for (size_t col = 0; col < page.rows[r].size(); ++col) {
        table->setItem(static_cast<int>(r), static_cast<int>(col),
                       new QTableWidgetItem(ToQt(page.rows[r][col])));
      }
    }
  };
  QObject::connect(channels, &QComboBox::currentIndexChanged, &dialog, show);
  channels->setCurrentIndex(model.shown);
  show(channels->currentIndex());
  dialog.resize(520, 420);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace dravon::ui
