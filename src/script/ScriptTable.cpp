#include "script/ScriptTable.h"

namespace corvane::script {

namespace {
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
}  // namespace

const ColumnDesign kColumns[kColumnCount] = {
    {"1", "Line", 64, kCentre, kCentre},
    {"2", "I2C Adr", 64, kCentre, kCentre},
    {"3", "Reg Adr", 64, kCentre, kLeft},
    {"4", "Data_Wr", 64, kCentre, kLeft},
    {"5", "Data_Rd", 64, kCentre, kLeft},
    {"6", "Act_Rd", 64, kCentre, kLeft},
    {"7", "Operation", 124, kCentre, kCentre},
    {"8", "Comment", 200, kLeft, kLeft},
    {"9", "AD Decimal", 100, kLeft, kLeft},
};

ScriptTable::ScriptTable(QObject* parent) : QStandardItemModel(0, kColumnCount, parent) {
  for (int c = 1; c <= kColumnCount; ++c) {
    const ColumnDesign& d = kColumns[c - 1];
    setHeaderData(c - 1, Qt::Horizontal, QString::fromLatin1(d.header), Qt::DisplayRole);
    setHeaderData(c - 1, Qt::Horizontal, static_cast<int>(d.headerAlign), Qt::TextAlignmentRole);
  }
}

void ScriptTable::resetRows(int count) {
  removeRows(0, rowCount());
  plans_.clear();
  setRows(count);
}

void ScriptTable::setRows(int count) {
  if (count < 0) count = 0;
  if (count < rowCount()) removeRows(count, rowCount() - count);
  while (rowCount() < count) {
    QList<QStandardItem*> cells;
    for (int c = 1; c <= kColumnCount; ++c) {
      auto* cellItem = new QStandardItem;
      cellItem->setEditable(false);
      cellItem->setData(static_cast<int>(kColumns[c - 1].cellAlign), Qt::TextAlignmentRole);
      cells << cellItem;
    }
    appendRow(cells);
  }
  plans_.resize(static_cast<std::size_t>(count));
}

QStandardItem* ScriptTable::item(int row, int col) {
  if (row < 1 || col < 1 || col > kColumnCount) return nullptr;
  if (row > rowCount()) setRows(row);
  return QStandardItemModel::item(row - 1, col - 1);
}

QString ScriptTable::cell(int row, int col) const {
  if (row < 1 || row > rowCount() || col < 1 || col > kColumnCount) return {};
  const QStandardItem* it = QStandardItemModel::item(row - 1, col - 1);
  return it ? it->text() : QString();
}

void ScriptTable::setCell(int row, int col, const QString& text) {
  if (QStandardItem* it = item(row, col)) it->setText(text);
}

QColor ScriptTable::cellBack(int row, int col) const {
  if (row < 1 || row > rowCount() || col < 1 || col > kColumnCount) return {};
  const QStandardItem* it = QStandardItemModel::item(row - 1, col - 1);
  const QVariant v = it ? it->data(Qt::BackgroundRole) : QVariant();
  return v.canConvert<QBrush>() ? v.value<QBrush>().color() : QColor();
}

void ScriptTable::setCellBack(int row, int col, const QColor& colour) {
  if (QStandardItem* it = item(row, col)) it->setBackground(QBrush(colour));
}

Qt::Alignment ScriptTable::cellAlignment(int row, int col) const {
  if (row < 1 || row > rowCount() || col < 1 || col > kColumnCount) return {};
  const QStandardItem* it = QStandardItemModel::item(row - 1, col - 1);
  return it ? Qt::Alignment(it->data(Qt::TextAlignmentRole).toInt()) : Qt::Alignment();
}

RowPlan& ScriptTable::plan(int row) {
  if (row < 1) row = 1;  // rows count from 1; there is no row 0 to hold a plan
  if (row > rowCount()) setRows(row);
  return plans_[static_cast<std::size_t>(row - 1)];
}

const RowPlan& ScriptTable::plan(int row) const {
  static const RowPlan none;
  if (row < 1 || row > static_cast<int>(plans_.size())) return none;
  return plans_[static_cast<std::size_t>(row - 1)];
}

}  // namespace corvane::script
