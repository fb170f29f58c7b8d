#include "script/ScriptTable.h"

#include <QBrush>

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

ScriptTable::ScriptTable(QObject* parent) : QAbstractTableModel(parent) {}

int ScriptTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows(); }

int ScriptTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant ScriptTable::data(const QModelIndex& index, int role) const {
  const int row = index.row() + 1, col = index.column() + 1;
  if (!index.isValid() || !valid(row, col)) return {};
  const Cell& cell = rows_[static_cast<std::size_t>(row - 1)].cells[col - 1];
  switch (role) {
    case Qt::DisplayRole: return cell.text;
    case Qt::BackgroundRole: return cell.back.isValid() ? QVariant(QBrush(cell.back)) : QVariant();
    case Qt::TextAlignmentRole: return static_cast<int>(kColumns[col - 1].cellAlign);
    default: return {};
  }
}

QVariant ScriptTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kColumns[section].header);
  if (role == Qt::TextAlignmentRole) return static_cast<int>(kColumns[section].headerAlign);
  return {};
}

Qt::ItemFlags ScriptTable::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ScriptTable::resetRows(int count) {
  beginResetModel();
  rows_.assign(static_cast<std::size_t>(std::max(count, 0)), Row{});
  endResetModel();
}

void ScriptTable::setRows(int count) {
  count = std::max(count, 0);
  if (count < rows()) {
    beginRemoveRows({}, count, rows() - 1);
    rows_.resize(static_cast<std::size_t>(count));
    endRemoveRows();
  } else if (count > rows()) {
    beginInsertRows({}, rows(), count - 1);
    rows_.resize(static_cast<std::size_t>(count));
    endInsertRows();
  }
}

ScriptTable::Row* ScriptTable::rowFor(int row) {
  if (row < 1) return nullptr;
  if (row > rows()) setRows(row);
  return &rows_[static_cast<std::size_t>(row - 1)];
}

void ScriptTable::changed(int row, int col, int role) {
  const QModelIndex at = index(row - 1, col - 1);
  emit dataChanged(at, at, {role});
}

QString ScriptTable::cell(int row, int col) const {
  return valid(row, col) ? rows_[static_cast<std::size_t>(row - 1)].cells[col - 1].text : QString();
}

void ScriptTable::setCell(int row, int col, const QString& text) {
  if (col < 1 || col > kColumnCount) return;
  if (Row* r = rowFor(row)) {
    r->cells[col - 1].text = text;
    changed(row, col, Qt::DisplayRole);
  }
}

QColor ScriptTable::cellBack(int row, int col) const {
  return valid(row, col) ? rows_[static_cast<std::size_t>(row - 1)].cells[col - 1].back : QColor();
}

void ScriptTable::setCellBack(int row, int col, const QColor& colour) {
  if (col < 1 || col > kColumnCount) return;
  if (Row* r = rowFor(row)) {
    r->cells[col - 1].back = colour;
    changed(row, col, Qt::BackgroundRole);
  }
}

Qt::Alignment ScriptTable::cellAlignment(int row, int col) const {
  return valid(row, col) ? kColumns[col - 1].cellAlign : Qt::Alignment();
}

RowPlan& ScriptTable::plan(int row) {
  return rowFor(std::max(row, 1))->plan;  // rows count from 1; there is no row 0 to hold a plan
}

const RowPlan& ScriptTable::plan(int row) const {
  static const RowPlan none;
  return row >= 1 && row <= rows() ? rows_[static_cast<std::size_t>(row - 1)].plan : none;
}

}  // namespace corvane::script
