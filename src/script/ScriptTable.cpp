#include "script/ScriptTable.h"

#include <QBrush>
#include <algorithm>

namespace corvane::script {

namespace {
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
}  // namespace

// Indexed by column number minus one, so the order here has to follow the column numbers.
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
  switch (role) {
    case Qt::DisplayRole: return cell(row, col);
    case Qt::BackgroundRole: {
      const QColor back = cellBack(row, col);
      return back.isValid() ? QVariant(QBrush(back)) : QVariant();
    }
    case Qt::TextAlignmentRole: return static_cast<int>(kColumns[col - 1].cellAlign);
    case Qt::AccessibleDescriptionRole: {
      const QString verdict = cellVerdict(row, col);
      return verdict.isEmpty() ? QVariant() : QVariant(verdict);
    }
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

namespace {

// Mark codes of a colour and of a verdict; 0 is none for both.
constexpr int kMarkRed = 1, kMarkGreen = 2, kMarkElsewhere = 3;
constexpr int kMarkPass = 1, kMarkFail = 2, kMarkDecoded = 3;
// Verdict marks sit above the four colour marks.
constexpr int kVerdictShift = 8;

int ColourCode(const QColor& colour) {
  if (colour == kCellRed) return kMarkRed;
  if (colour == kCellGreen) return kMarkGreen;
  return kMarkElsewhere;
}

int VerdictCode(const QString& verdict) {
  if (verdict.isEmpty()) return 0;
  if (verdict == kVerdictPass) return kMarkPass;
  if (verdict == kVerdictFail) return kMarkFail;
  if (verdict == kVerdictDecoded) return kMarkDecoded;
  return -1;
}

QString VerdictText(int code) {
  switch (code) {
    case kMarkPass: return kVerdictPass;
    case kMarkFail: return kVerdictFail;
    case kMarkDecoded: return kVerdictDecoded;
    default: return {};
  }
}

}  // namespace

int ScriptTable::markSlot(int col) {
  switch (col) {
    case ColI2cAdr: return 0;
    case ColDataWr: return 1;
    case ColDataRd: return 2;
    case ColActRd: return 3;
    case ColAdDecimal: return 4;  // a verdict only
    default: return -1;
  }
}

int ScriptTable::markOf(int row, int shift) const {
  if (marks_.empty()) return 0;
  return (marks_[static_cast<std::size_t>(row - 1)] >> shift) & 3;
}

void ScriptTable::setMark(int row, int shift, int code) {
  if (marks_.size() < static_cast<std::size_t>(rows_)) marks_.resize(static_cast<std::size_t>(rows_), 0);
  Marks& m = marks_[static_cast<std::size_t>(row - 1)];
  m = static_cast<Marks>((m & ~(3u << shift)) | (static_cast<unsigned>(code) << shift));
}

ScriptTable::TextColumn* ScriptTable::textColumn(int col) {
  return col == ColActRd ? &actRd_ : col == ColAdDecimal ? &adDecimal_ : nullptr;
}

const ScriptTable::TextColumn* ScriptTable::textColumn(int col) const {
  return col == ColActRd ? &actRd_ : col == ColAdDecimal ? &adDecimal_ : nullptr;
}

std::uint32_t ScriptTable::pooled(const QString& text) {
  const auto it = poolIndex_.constFind(text);
  if (it != poolIndex_.constEnd()) return it.value();
  const auto index = static_cast<std::uint32_t>(pool_.size());
  pool_.push_back(text);
  poolIndex_.insert(text, index);
  return index;
}

void ScriptTable::resetRows(int count) {
  beginResetModel();
  source_.reset();
  sourceRows_ = 0;
  cachedRow_ = 0;
  rows_ = std::max(count, 0);
  dropRowsFrom(0);
  endResetModel();
}

void ScriptTable::adoptRows(std::shared_ptr<const RowSource> source) {
  beginResetModel();
  source_ = std::move(source);
  cachedRow_ = 0;
  rows_ = source_ ? source_->rows() : 0;
  sourceRows_ = rows_;
  dropRowsFrom(0);
  endResetModel();
}

void ScriptTable::dropRowsFrom(int count) {
  if (count == 0) {
    marks_ = {};
    actRd_ = {};
    adDecimal_ = {};
    pool_ = {};
    poolIndex_ = {};
    changes_.clear();
    plans_.clear();
    return;
  }
  if (marks_.size() > static_cast<std::size_t>(count)) marks_.resize(static_cast<std::size_t>(count));
  for (TextColumn* column : {&actRd_, &adDecimal_}) {
    const auto from = std::lower_bound(column->begin(), column->end(), std::pair<std::uint32_t, std::uint32_t>(count + 1, 0));
    column->erase(from, column->end());
  }
  std::erase_if(changes_, [count](const auto& entry) { return entry.first > count; });
  std::erase_if(plans_, [count](const auto& entry) { return entry.first > count; });
}

void ScriptTable::setRows(int count) {
  count = std::max(count, 0);
  if (count < rows()) {
    beginRemoveRows({}, count, rows() - 1);
    sourceRows_ = std::min(sourceRows_, count);
    if (cachedRow_ > count) cachedRow_ = 0;
    rows_ = count;
    dropRowsFrom(count);
    endRemoveRows();
  } else if (count > rows()) {
    beginInsertRows({}, rows(), count - 1);
    rows_ = count;
    if (!marks_.empty()) marks_.resize(static_cast<std::size_t>(count), 0);
    endInsertRows();
  }
}

bool ScriptTable::reach(int row) {
  if (row < 1) return false;
  if (row > rows()) setRows(row);
  return true;
}

ScriptTable::Changes& ScriptTable::changesFor(int row) { return changes_[row]; }

const ScriptTable::Changes* ScriptTable::changesOf(int row) const {
  if (changes_.empty()) return nullptr;
  const auto it = changes_.find(row);
  return it == changes_.end() ? nullptr : &it->second;
}

const RowCells* ScriptTable::baseOf(int row) const {
  // Rows added after the load, and rows a shorter grid dropped and grew again, are empty.
  if (row < 1 || row > sourceRows_) return nullptr;
  if (cachedRow_ != row) {
    cachedPlan_ = RowPlan{};
    source_->cellsOf(row, cached_, cachedPlan_);
    cachedRow_ = row;
  }
  return &cached_;
}

void ScriptTable::changed(int row, int col, int role) {
  const QModelIndex at = index(row - 1, col - 1);
  emit dataChanged(at, at, {role});
}

QString ScriptTable::cell(int row, int col) const {
  if (!valid(row, col)) return {};
  if (const TextColumn* column = textColumn(col)) {
    const auto it = std::lower_bound(column->begin(), column->end(), std::pair<std::uint32_t, std::uint32_t>(row, 0));
    if (it != column->end() && it->first == static_cast<std::uint32_t>(row)) return pool_[it->second];
  }
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << (col - 1));
  if (const Changes* c = changesOf(row); c && (c->textSet & bit)) return c->cells.text[col - 1];
  const RowCells* base = baseOf(row);
  return base ? base->text[col - 1] : QString();
}

void ScriptTable::setCell(int row, int col, const QString& text) {
  if (col < 1 || col > kColumnCount || !reach(row)) return;
  if (TextColumn* column = textColumn(col)) {
    const std::pair<std::uint32_t, std::uint32_t> entry(row, pooled(text));
    if (column->empty() || column->back().first < entry.first) {
      column->push_back(entry);
    } else {
      const auto it = std::lower_bound(column->begin(), column->end(), std::pair<std::uint32_t, std::uint32_t>(row, 0));
      if (it != column->end() && it->first == entry.first)
        it->second = entry.second;
      else
        column->insert(it, entry);
    }
  } else {
    Changes& c = changesFor(row);
    c.cells.text[col - 1] = text;
    c.textSet = static_cast<std::uint16_t>(c.textSet | (1u << (col - 1)));
  }
  changed(row, col, Qt::DisplayRole);
}

QColor ScriptTable::cellBack(int row, int col) const {
  if (!valid(row, col)) return {};
  const int slot = markSlot(col);
  if (slot >= 0 && slot < 4) {
    const int code = markOf(row, 2 * slot);
    if (code == kMarkRed) return kCellRed;
    if (code == kMarkGreen) return kCellGreen;
  }
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << (col - 1));
  if (const Changes* c = changesOf(row); c && (c->backSet & bit)) return c->cells.back[col - 1];
  const RowCells* base = baseOf(row);
  return base ? base->back[col - 1] : QColor();
}

void ScriptTable::setCellBack(int row, int col, const QColor& colour) {
  if (col < 1 || col > kColumnCount || !reach(row)) return;
  const int slot = markSlot(col);
  const int code = ColourCode(colour);
  if (slot >= 0 && slot < 4) setMark(row, 2 * slot, code);
  if (slot < 0 || slot >= 4 || code == kMarkElsewhere) {
    Changes& c = changesFor(row);
    c.cells.back[col - 1] = colour;
    c.backSet = static_cast<std::uint16_t>(c.backSet | (1u << (col - 1)));
  }
  changed(row, col, Qt::BackgroundRole);
}

QString ScriptTable::cellVerdict(int row, int col) const {
  if (!valid(row, col)) return {};
  const int slot = markSlot(col);
  if (slot >= 1) {
    if (const int code = markOf(row, kVerdictShift + 2 * (slot - 1)); code != 0) return VerdictText(code);
  }
  const Changes* c = changesOf(row);
  return c ? c->verdict[col - 1] : QString();
}

void ScriptTable::setCellVerdict(int row, int col, const QString& verdict) {
  if (col < 1 || col > kColumnCount || !reach(row)) return;
  const int slot = markSlot(col);
  const int code = VerdictCode(verdict);
  if (slot >= 1 && (code >= 0 || !marks_.empty())) setMark(row, kVerdictShift + 2 * (slot - 1), std::max(code, 0));
  if (slot < 1 || code < 0) {
    changesFor(row).verdict[col - 1] = verdict;
  } else if (auto it = changes_.find(row); it != changes_.end()) {
    it->second.verdict[col - 1].clear();
  }
  changed(row, col, Qt::AccessibleDescriptionRole);
}

Qt::Alignment ScriptTable::cellAlignment(int row, int col) const {
  return valid(row, col) ? kColumns[col - 1].cellAlign : Qt::Alignment();
}

RowPlan& ScriptTable::plan(int row) {
  // Rows count from 1; there is no row 0 to hold a plan.
  row = std::max(row, 1);
  reach(row);
  const auto it = plans_.find(row);
  if (it != plans_.end()) return it->second;
  return plans_.emplace(row, std::as_const(*this).plan(row)).first->second;
}

RowPlan ScriptTable::plan(int row) const {
  if (row < 1 || row > rows()) return {};
  if (!plans_.empty())
    if (const auto it = plans_.find(row); it != plans_.end()) return it->second;
  return baseOf(row) ? cachedPlan_ : RowPlan{};
}

}  // namespace corvane::script
