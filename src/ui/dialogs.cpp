/*
 * Builds the Qt windows for the application's dialog models and registers each builder with the
 * host under a form name. Every Run function casts the generic DialogModel to its own model type,
 * fills widgets from that model's fields, runs the dialog modally and returns whether it was
 * accepted. Edited values are written back into the model, on acceptance only in most dialogs and
 * regardless of the outcome in the serial-number and log dialogs. The chip-select, serial-number
 * and log dialogs call model-side handlers on each user change and then redraw from the model, so
 * the model holds the state and the widgets only show it.
 */
#include "ui/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/production_mode.h"
#include "app/serial_numbers.h"
#include "chips/catalogue.h"
#include "chips/option_dialogs.h"
#include "core/numbers.h"
#include "images/object_readers.h"
#include "operations/read_address.h"
#include "persistence/log_files.h"
#include "ui/record_view_dialog.h"
#include "ui/spin_edit.h"
#include "ui/verify_diff_dialog.h"

namespace dravon::ui {

using qt::FromQt;
using qt::ToQt;

namespace {

// The caption Qt gives a standard button, in the language of the loaded Qt translation.
QString StandardCaption(const char* english) {
  // If no Qt translation is loaded, translate returns the English text unchanged, so the captions
  // fall back to plain "OK" and "Cancel".
  return QCoreApplication::translate("QPlatformTheme", english);
}

// The About box's picture: a programmer unit with its socket, drawn here.
QPixmap AboutPicture() {
  // A transparent 96×96 canvas, so only the shapes drawn below show in the About box.
  QPixmap pixmap(96, 96);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 80, 224));
  p.setPen(Qt::NoPen);
  // The body is an 80×56 rectangle at (8,20) with corners of radius 8.
  p.drawRoundedRect(8, 20, 80, 56, 8, 8);
  p.setBrush(QColor(240, 240, 240));
  // The light socket is 40×32 at (28,32), so it spans y 32 to 64.
  p.drawRect(28, 32, 40, 32);
  p.setBrush(QColor(40, 40, 40));
  // Five pins sit 8 px apart at x = 31, 39, 47, 55 and 63. The top row runs y 28–34 and the bottom
  // row y 62–68, so each pin overlaps the socket's edge.
  for (int i = 0; i < 5; ++i) {
    p.drawRect(31 + i * 8, 28, 3, 6);
    p.drawRect(31 + i * 8, 62, 3, 6);
  }
  p.setBrush(QColor(0, 200, 80));
  // A small green circle of radius 3 near the body's top-left corner.
  p.drawEllipse(QPoint(16, 28), 3, 3);
  return pixmap;
}

}  // namespace

// The caller must pass a SetAddressModel, since the cast is unchecked. Both values go back as
// text, so the caller does any parsing.
bool RunSetAddressDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<SetAddressModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("SetAddressForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  auto* grid = new QGridLayout(&dialog);
  auto* addressLabel = new QLabel(ToQt(model.addressLabel), &dialog);
  addressLabel->setObjectName(QStringLiteral("LabelAD"));
  auto* address = new QLineEdit(ToQt(model.addressText), &dialog);
  address->setObjectName(QStringLiteral("EditAddr"));
  auto* lengthLabel = new QLabel(ToQt(model.lengthLabel), &dialog);
  lengthLabel->setObjectName(QStringLiteral("LabelLL"));
  auto* length = new SpinEdit(&dialog);
  length->setObjectName(QStringLiteral("SpinEditRD"));
  // The model's bounds and step are narrowed to int, because that is what the spin widget takes.
  length->setRange(int(model.lengthMinimum), int(model.lengthMaximum));
  length->setSingleStep(int(model.lengthStep));
  // The starting value comes from the model's text, passed through SpinBoxValue with the same
  // bounds the widget uses.
  length->setValue(int(SpinBoxValue(model.lengthText, model.lengthMinimum, model.lengthMaximum)));
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("BitBtnOK"));
  ok->setDefault(true);
  // Cancel, like Esc and the close box, reads nothing.
  auto* cancel = new QPushButton(ToQt(model.cancelCaption), &dialog);
  cancel->setObjectName(QStringLiteral("BitBtnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addWidget(addressLabel, 0, 0);
  grid->addWidget(address, 0, 1);
  grid->addWidget(lengthLabel, 1, 0);
  grid->addWidget(length, 1, 1);
  grid->addLayout(buttons, 2, 0, 1, 2);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  // Cancel, Esc and the close box all return false with the model untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  model.addressText = FromQt(address->text());
  model.lengthText = FromQt(length->cleanText());
  return true;
}

// Nothing is read back. The result is true only when OK is clicked, and false for Esc or the close
// box.
bool RunAboutDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<AboutModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("AboutForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* picture = new QLabel(&dialog);
  picture->setPixmap(AboutPicture());
  picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture);
  // The title, version and date each get a centred label, in that order. The list holds pointers,
  // so the strings are not copied.
  for (const std::string* line : {&model.title, &model.version, &model.date}) {
    auto* label = new QLabel(ToQt(*line), &dialog);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  // This must run after every widget is added, so that the fixed size matches the finished layout
  // and the box cannot be resized.
  dialog.setFixedSize(dialog.sizeHint());
  return dialog.exec() == QDialog::Accepted;
}

// There is no Cancel button, so only Esc or the close box give false, and then the model's address
// text stays as it was.
bool RunBinOffsetDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<BinOffsetModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("FormOfsAddr"));
  dialog.setWindowTitle(ToQt(model.caption));
  auto* layout = new QGridLayout(&dialog);
  auto* label = new QLabel(ToQt(model.label), &dialog);
  label->setObjectName(QStringLiteral("LabelOfsBin"));
  auto* edit = new QLineEdit(ToQt(model.addressText), &dialog);
  edit->setObjectName(QStringLiteral("EditOfsAddr"));
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("BitBtnOK"));
  ok->setDefault(true);
  layout->addWidget(label, 0, 0);
  layout->addWidget(edit, 0, 1);
  layout->addWidget(ok, 1, 1, Qt::AlignRight);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted) return false;
  model.addressText = FromQt(edit->text());
  return true;
}

// The model owns the list of names, the selected row and the facts text. The handlers it exposes
// recompute those, and this dialog only redraws them. The caller reads the chosen chip from the
// model after an accepted return.
bool RunChipSelectDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<ChipSelectModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ChipSelForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  // Wider than the classic form: the selected chip's memory map sits beside the list.
  dialog.setFixedSize(560, 413);
  auto* filterLabel = new QLabel(ToQt(model.filterCaption), &dialog);
  filterLabel->setObjectName(QStringLiteral("LabelFilter"));
  // There is no layout here: every widget gets a fixed pixel position inside the fixed-size
  // window.
  filterLabel->setGeometry(8, 10, 60, 20);
  auto* filter = new QLineEdit(&dialog);
  filter->setObjectName(QStringLiteral("EditFilter"));
  filter->setGeometry(70, 8, 155, 22);
  filterLabel->setBuddy(filter);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("ListBoxCP"));
  list->setGeometry(8, 36, 217, 333);
  auto* facts = new QLabel(&dialog);
  facts->setObjectName(QStringLiteral("LabelChipFacts"));
  facts->setGeometry(235, 184, 317, 110);
  facts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  facts->setWordWrap(true);
  // Rebuilds the list from the model. The blocker matters because clear() and setCurrentRow() emit
  // currentRowChanged. Without it, ListBoxCPClick would run with row -1 and overwrite the model's
  // selection mid-rebuild.
  auto fill = [&model, list, facts] {
    QSignalBlocker block(list);
    list->clear();
    for (const std::string& name : model.names)
      list->addItem(ToQt(name));
    // A selected value of -1 leaves the list with no current row.
    list->setCurrentRow(model.selected);
    facts->setText(ToQt(model.facts));
  };
  fill();
  // textEdited fires only for typing, never for programmatic changes. The order matters: store the
  // filter, let EditFilterChange recompute the names, selection and facts, then redraw.
  QObject::connect(filter, &QLineEdit::textEdited, &dialog, [&model, fill](const QString& text) {
    model.filter = FromQt(text);
    EditFilterChange(model);
    fill();
  });
  auto* vendors = new QGroupBox(ToQt(model.vendorCaption), &dialog);
  vendors->setObjectName(QStringLiteral("RadioGrpSelMF"));
  vendors->setGeometry(235, 8, 140, 170);
  auto* vendorLayout = new QVBoxLayout(vendors);
  // Button ids are the indices into vendorItems, so model.vendor is such an index.
  auto* group = new QButtonGroup(vendors);
  for (size_t i = 0; i < model.vendorItems.size(); ++i) {
    auto* radio = new QRadioButton(ToQt(model.vendorItems[i]), vendors);
    group->addButton(radio, int(i));
    vendorLayout->addWidget(radio);
  }
  // button() returns null for an id outside the group, so an out-of-range vendor leaves no radio
  // checked.
  if (QAbstractButton* chosen = group->button(model.vendor)) chosen->setChecked(true);
  // A hidden group still exists; it simply receives no clicks.
  vendors->setVisible(model.vendorVisible);
  // Choosing a vendor changes the chip list, so the handler runs first and the whole list is
  // rebuilt afterwards.
  QObject::connect(group, &QButtonGroup::idClicked, &dialog, [&model, fill](int id) {
    model.vendor = id;
    RadioGrpSelMFClick(model);
    fill();
  });
  // Row changes by mouse or keyboard refresh only the facts label. The list itself stays as it is.
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&model, facts](int row) {
    ListBoxCPClick(model, row);
    facts->setText(ToQt(model.facts));
  });
  auto* ok = new QPushButton(ToQt(model.okCaption), &dialog);
  ok->setObjectName(QStringLiteral("BitBtnOK"));
  ok->setGeometry(250, 300, 110, 30);
  ok->setDefault(true);
  auto* no = new QPushButton(ToQt(model.noCaption), &dialog);
  no->setObjectName(QStringLiteral("BitBtnNO"));
  no->setGeometry(250, 340, 110, 30);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
  // A double-click accepts just as OK does. The row is already current by then, so the model
  // already holds that selection.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  return dialog.exec() == QDialog::Accepted;
}

// The ROP and WDT choices are stored as combo indices, and the six text fields as strings.
bool RunAc78OptionDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<Ac78OptionModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("AC78xOptBForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  dialog.setFixedSize(569, 412);
  auto* grid = new QGridLayout(&dialog);
  auto addLabel = [&dialog](const char* name, const std::string& text) {
    auto* label = new QLabel(ToQt(text), &dialog);
    label->setObjectName(QString::fromLatin1(name));
    return label;
  };
  auto* rop = new QComboBox(&dialog);
  rop->setObjectName(QStringLiteral("ComBoxROP"));
  for (const std::string& item : model.ropItems)
    rop->addItem(ToQt(item));
  rop->setCurrentIndex(model.rop);
  // The panel's first text is set here, because the connection below reacts only to later index
  // changes.
  auto* ropPanel = new QLabel(ToQt(Ac78RopPanel(model.rop)), &dialog);
  ropPanel->setObjectName(QStringLiteral("PanelROP"));
  ropPanel->setStyleSheet(
      QStringLiteral("color: #0000d0; border: 1px solid #a0a0a0; padding: 2px;"));
  // currentIndexChanged fires for keyboard, wheel and programmatic changes too, so the panel
  // always matches the combo.
  QObject::connect(rop, &QComboBox::currentIndexChanged, &dialog,
                   [ropPanel](int i) { ropPanel->setText(ToQt(Ac78RopPanel(i))); });
  auto* wdt = new QComboBox(&dialog);
  wdt->setObjectName(QStringLiteral("ComBoxWDT"));
  for (const std::string& item : model.wdtItems)
    wdt->addItem(ToQt(item));
  wdt->setCurrentIndex(model.wdt);
  auto* wdtPanel = new QLabel(ToQt(Ac78WdtPanel(model.wdt)), &dialog);
  wdtPanel->setObjectName(QStringLiteral("PanelWDT"));
  wdtPanel->setStyleSheet(QStringLiteral("border: 1px solid #a0a0a0; padding: 2px;"));
  QObject::connect(wdt, &QComboBox::currentIndexChanged, &dialog,
                   [wdtPanel](int i) { wdtPanel->setText(ToQt(Ac78WdtPanel(i))); });
  // labels[0] and labels[1] sit beside the two combos, and labels[2..7] beside the six fields. So
  // the model needs at least eight labels and six edits.
  grid->addWidget(addLabel("Label1", model.labels[0]), 0, 0);
  grid->addWidget(rop, 0, 1);
  grid->addWidget(ropPanel, 0, 2);
  grid->addWidget(addLabel("Label2", model.labels[1]), 1, 0);
  grid->addWidget(wdt, 1, 1);
  grid->addWidget(wdtPanel, 1, 2);
  const char* labelNames[6] = {"Label3", "Label4", "Label5", "Label6", "Label7", "Label8"};
  // Position i in this list is model.edits[i]: four ERP fields, then two user fields.
  const char* editNames[6] = {"EditERP0", "EditERP1",  "EditERP2",
                              "EditERP3", "EditUSER0", "EditUser1"};
  std::array<QLineEdit*, 6> edits{};
  for (int i = 0; i < 6; ++i) {
    grid->addWidget(addLabel(labelNames[i], model.labels[2 + i]), 2 + i, 0);
    edits[i] = new QLineEdit(ToQt(model.edits[i]), &dialog);
    edits[i]->setObjectName(QString::fromLatin1(editNames[i]));
    grid->addWidget(edits[i], 2 + i, 1);
  }
  // These two captions come from Qt's translation, not from the model.
  auto* cancel = new QPushButton(StandardCaption("Cancel"), &dialog);
  cancel->setObjectName(QStringLiteral("BitBtnNG"));
  auto* ok = new QPushButton(StandardCaption("OK"), &dialog);
  ok->setObjectName(QStringLiteral("BitBtnOK"));
  grid->addWidget(cancel, 8, 1, Qt::AlignRight);
  grid->addWidget(ok, 8, 2);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  // On rejection, neither the indices nor the texts are read back.
  if (dialog.exec() != QDialog::Accepted) return false;
  // If a combo has no items, -1 is stored here.
  model.rop = rop->currentIndex();
  model.wdt = wdt->currentIndex();
  for (int i = 0; i < 6; ++i)
    model.edits[i] = FromQt(edits[i]->text());
  return true;
}

// Each check box is bound by pointer to a bool in the model and is written back through that
// pointer only on acceptance.
bool RunAucuConfigDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<AucuConfigModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("AUCUxCfgForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  dialog.setFixedSize(450, 230);
  auto* grid = new QGridLayout(&dialog);
  struct Box {
    const char* name;
    bool* value;
    bool enabled;
  };
  // boxCaptions is indexed in this same order, so it needs at least seven entries. The JTAG and
  // info-region boxes show the model's value but are disabled, so the user cannot change them.
  const Box boxes[] = {
      {"ChkBoxLFC", &model.lifeCycle, true},      {"ChkBoxDnURT0", &model.uart0, true},
      {"ChkBoxDnURT1", &model.uart1, true},       {"ChkBoxDnURT2", &model.uart2, true},
      {"ChkBoxDnJTAG", &model.jtag, false},       {"ChkBoxDnBOT", &model.boot, true},
      {"ChkBoxDnRGN1", &model.infoRegion, false},
  };
  std::vector<std::pair<QCheckBox*, bool*>> checks;
  // Two boxes a row; the first, with the longest caption, has its row to itself.
  int cell = 0;
  for (size_t i = 0; i < std::size(boxes); ++i) {
    const Box& b = boxes[i];
    auto* check = new QCheckBox(ToQt(model.boxCaptions[i]), &dialog);
    check->setObjectName(QString::fromLatin1(b.name));
    check->setChecked(*b.value);
    check->setEnabled(b.enabled);
    if (i == 0) {
      grid->addWidget(check, 0, 0, 1, 2);
      cell = 2;
    } else {
      grid->addWidget(check, cell / 2, cell % 2);
      ++cell;
    }
    checks.emplace_back(check, b.value);
  }
  auto* cancel = new QPushButton(StandardCaption("Cancel"), &dialog);
  cancel->setObjectName(QStringLiteral("BitBtn1"));
  auto* ok = new QPushButton(StandardCaption("OK"), &dialog);
  ok->setObjectName(QStringLiteral("BitBtn2"));
  grid->addWidget(cancel, 4, 0, Qt::AlignRight);
  grid->addWidget(ok, 4, 1);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return false;
  // All seven bools are rewritten, the disabled ones included. Those come back unchanged because
  // the user cannot toggle them.
  for (auto& [check, value] : checks)
    *value = check->isChecked();
  return true;
}

bool RunFixedSnDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<FixedSnModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ConfigSNForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  auto* grid = new QGridLayout(&dialog);
  auto* addressLabel = new QLabel(ToQt(model.addressLabel), &dialog);
  addressLabel->setObjectName(QStringLiteral("LabelAdrS"));
  auto* address = new QLineEdit(ToQt(model.addressText), &dialog);
  address->setObjectName(QStringLiteral("AddrEditSN"));
  address->setMaxLength(10);
  // Builds a titled box with one row of radios whose ids are item indices. It returns the button
  // group; the box is the group's parent and is recovered through parent() when laying out.
  auto makeGroup = [&dialog](const char* name, const std::string& caption,
                             const std::vector<std::string>& items, int index) {
    auto* box = new QGroupBox(ToQt(caption), &dialog);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    for (size_t i = 0; i < items.size(); ++i) {
      auto* radio = new QRadioButton(ToQt(items[i]), box);
      group->addButton(radio, int(i));
      layout->addWidget(radio, 0, int(i));
    }
    // An index with no matching button leaves the group unchecked.
    if (QAbstractButton* b = group->button(index)) b->setChecked(true);
    return group;
  };
  QButtonGroup* area = makeGroup("RadioGrpSN", model.areaCaption, model.areaItems, model.area);
  QButtonGroup* format =
      makeGroup("RadioGroupFM", model.formatCaption, model.formatItems, model.format);
  // Picking an area lets FixedSnAreaClick recompute the address text, which then replaces whatever
  // was typed in the address field.
  QObject::connect(area, &QButtonGroup::idClicked, &dialog, [&model, address](int id) {
    model.area = id;
    FixedSnAreaClick(model);
    address->setText(ToQt(model.addressText));
  });
  auto* dataLabel = new QLabel(ToQt(model.dataLabel), &dialog);
  dataLabel->setObjectName(QStringLiteral("LabelCntDT"));
  auto* data = new QLineEdit(ToQt(model.data), &dialog);
  data->setObjectName(QStringLiteral("EditDataSN"));
  data->setMaxLength(255);
  // Letters are typed in upper case.
  QObject::connect(data, &QLineEdit::textEdited, data, [data](const QString& text) {
    if (text != text.toUpper()) {
      const int at = data->cursorPosition();
      data->setText(text.toUpper());
      data->setCursorPosition(at);
    }
  });
  auto* cancel = new QPushButton(StandardCaption("Cancel"), &dialog);
  cancel->setObjectName(QStringLiteral("BitBtnCancel"));
  auto* ok = new QPushButton(StandardCaption("OK"), &dialog);
  ok->setObjectName(QStringLiteral("BitBtnOK"));
  grid->addWidget(addressLabel, 0, 0);
  grid->addWidget(address, 0, 1);
  grid->addWidget(area->parent() ? static_cast<QWidget*>(area->parent()) : nullptr, 1, 0, 1, 2);
  grid->addWidget(static_cast<QWidget*>(format->parent()), 2, 0, 1, 2);
  grid->addWidget(dataLabel, 3, 0, 1, 2);
  grid->addWidget(data, 4, 0, 1, 2);
  grid->addWidget(cancel, 5, 0, Qt::AlignRight);
  grid->addWidget(ok, 5, 1);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  // The address, format and data are read back whatever the result, so Cancel keeps the edits too.
  // The area is already in the model from the click handler.
  const int result = dialog.exec();
  model.addressText = FromQt(address->text());
  // With no format radio checked, checkedId is -1, and it is stored as 0.
  model.format = format->checkedId() < 0 ? 0 : format->checkedId();
  model.data = FromQt(data->text());
  return result == QDialog::Accepted;
}

// There is no Cancel button. The enable flag, creation mode and customer mode reach the model as
// they are clicked, and the file name is read back after exec, so all of them persist even when
// the dialog is rejected.
bool RunLogConfigDialog(DialogModel& base, QWidget* parent) {
  auto& model = static_cast<LogConfigModel&>(base);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("LogCfgForm"));
  dialog.setWindowTitle(ToQt(model.caption));
  auto* grid = new QGridLayout(&dialog);
  auto* enable = new QCheckBox(ToQt(model.enableCaption), &dialog);
  enable->setObjectName(QStringLiteral("CheckBoxLog"));
  enable->setChecked(model.enabled);
  auto group = [&dialog](const char* name, const std::string& caption,
                         const std::vector<std::string>& items, int index) {
    auto* box = new QGroupBox(ToQt(caption), &dialog);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    auto* buttons = new QButtonGroup(box);
    for (size_t i = 0; i < items.size(); ++i) {
      auto* radio = new QRadioButton(ToQt(items[i]), box);
      buttons->addButton(radio, int(i));
      layout->addWidget(radio);
    }
    if (QAbstractButton* b = buttons->button(index)) b->setChecked(true);
    return buttons;
  };
  QButtonGroup* creation =
      group("RadioGrpCreat", model.creationCaption, model.creationItems, model.creationMode);
  QButtonGroup* mode = group("RadioGrpMod", model.modeCaption, model.modeItems, model.customerMode);
  auto* label = new QLabel(ToQt(model.fileLabel), &dialog);
  label->setObjectName(QStringLiteral("LabelFNM"));
  auto* name = new QLineEdit(ToQt(model.fileName), &dialog);
  name->setObjectName(QStringLiteral("EditLogName"));
  auto* open = new QPushButton(ToQt(model.openCaption), &dialog);
  open->setObjectName(QStringLiteral("SpeedButtonOP"));
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("OK"));
  // Redraws the enabled states from the model. It re-checks the customer mode because the handlers
  // may change it. It captures by reference, which holds because exec runs inside this function.
  auto paint = [&] {
    auto* creationBox = static_cast<QWidget*>(creation->parent());
    auto* modeBox = static_cast<QWidget*>(mode->parent());
    creationBox->setEnabled(model.creationEnabled);
    modeBox->setEnabled(model.modeEnabled);
    if (QAbstractButton* b = mode->button(model.customerMode)) b->setChecked(true);
    name->setEnabled(model.fileEnabled);
    open->setEnabled(model.fileEnabled);
  };
  paint();
  // clicked fires only for user action, not for setChecked. The handler updates the model's flags
  // and paint then applies them.
  QObject::connect(enable, &QCheckBox::clicked, &dialog, [&](bool on) {
    model.enabled = on;
    CheckBoxLogClick(model);
    paint();
  });
  QObject::connect(creation, &QButtonGroup::idClicked, &dialog, [&](int id) {
    model.creationMode = id;
    RadioGrpCreatClick(model);
    paint();
  });
  // A customer-mode click only stores the id. No handler runs and nothing is redrawn.
  QObject::connect(mode, &QButtonGroup::idClicked, &dialog,
                   [&](int id) { model.customerMode = id; });
  // chooseFile is optional. When it is set and yields a path, the path replaces the name field;
  // when it yields nothing, the field is left as it was.
  QObject::connect(open, &QPushButton::clicked, &dialog, [&] {
    if (!model.chooseFile) return;
    if (auto chosen = model.chooseFile()) name->setText(ToQt(*chosen));
  });
  grid->addWidget(enable, 0, 0, 1, 2);
  grid->addWidget(static_cast<QWidget*>(creation->parent()), 1, 0);
  grid->addWidget(static_cast<QWidget*>(mode->parent()), 1, 1);
  grid->addWidget(label, 2, 0, 1, 2);
  grid->addWidget(name, 3, 0);
  grid->addWidget(open, 3, 1);
  grid->addWidget(ok, 4, 1);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  const int result = dialog.exec();
  model.fileName = FromQt(name->text());
  return result == QDialog::Accepted;
}

namespace {

// One line asked for: a prompt, a field, OK and Cancel. Enter in the field is OK, so a badge
// scanner that types the number and presses Enter answers it alone. A secret field echoes dots
// and its text is overwritten before the dialog goes.
bool AskOneLine(QWidget* parent, const char* name, const std::string& caption,
                const std::string& prompt, const std::string& okCaption,
                const std::string& cancelCaption, std::string& text, bool secret) {
  // The dialog's object name comes from the caller, so each use is told apart by name.
  QDialog dialog(parent);
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setWindowTitle(ToQt(caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(ToQt(prompt), &dialog);
  label->setObjectName(QStringLiteral("PromptLabel"));
  label->setWordWrap(true);
  auto* field = new QLineEdit(&dialog);
  field->setObjectName(QStringLiteral("AnswerEdit"));
  // A secret field starts empty, so the caller's current text is never shown.
  if (secret) {
    field->setEchoMode(QLineEdit::Password);
  } else {
    field->setText(ToQt(text));
    // Selecting everything makes the first keystroke or scan replace the old value.
    field->selectAll();
  }
  auto* ok = new QPushButton(ToQt(okCaption), &dialog);
  ok->setObjectName(QStringLiteral("BitBtnOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(ToQt(cancelCaption), &dialog);
  cancel->setObjectName(QStringLiteral("BitBtnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addWidget(label);
  layout->addWidget(field);
  layout->addLayout(buttons);
  dialog.setMinimumWidth(360);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
  // Focus starts in the field, so scanned input lands there without a click.
  field->setFocus();
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // On rejection, the caller's string is left exactly as it was.
  if (accepted) text = FromQt(field->text());
  if (secret) {
    // What the field held is written over before its memory goes back.
    field->setText(QString(field->text().size(), QLatin1Char(' ')));
    field->clear();
  }
  return accepted;
}

}  // namespace

// The operator's current name is shown preselected and is replaced only on OK or Enter.
bool RunOperatorDialog(DialogModel& base, QWidget* parent) {
  auto& m = static_cast<OperatorModel&>(base);
  return AskOneLine(parent, "OperatorForm", m.caption, m.prompt, m.okCaption, m.cancelCaption,
                    m.name, false);
}

// The password field starts empty. m.password changes only on acceptance.
bool RunLeaveProductionDialog(DialogModel& base, QWidget* parent) {
  auto& m = static_cast<LeaveProductionModel&>(base);
  return AskOneLine(parent, "LeaveProductionForm", m.caption, m.prompt, m.okCaption,
                    m.cancelCaption, m.password, true);
}

// Each runner casts to one model type, so every form name must be registered with the runner whose
// model type its caller actually passes.
void RegisterDialogs(QtHost& host) {
  host.RegisterDialog("TOperatorForm", RunOperatorDialog);
  host.RegisterDialog("TLeaveProductionForm", RunLeaveProductionDialog);
  host.RegisterDialog("TLogCfgForm", RunLogConfigDialog);
  host.RegisterDialog("TConfigSNForm", RunFixedSnDialog);
  host.RegisterDialog("TChipSelForm", RunChipSelectDialog);
  host.RegisterDialog("TAC78xOptBForm", RunAc78OptionDialog);
  host.RegisterDialog("TAUCUxCfgForm", RunAucuConfigDialog);
  host.RegisterDialog("TFormOfsAddr", RunBinOffsetDialog);
  host.RegisterDialog("TSetAddressForm", RunSetAddressDialog);
  host.RegisterDialog("TAboutForm", RunAboutDialog);
  // The record view and verify-diff runners are defined beside their own dialogs and are
  // registered here with the rest.
  host.RegisterDialog("TRecordForm", RunRecordViewDialog);
  host.RegisterDialog("TVerifyDiffForm", RunVerifyDiffDialog);
}

}  // namespace dravon::ui
