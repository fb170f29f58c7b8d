/*
 * Presents the script grid as a Qt table model built from two layers: base cells made on demand by
 * a row source, and per-row changes laid over them. Reads look in the changes first and then in
 * the base, while writes go into the changes and leave the source as it was. Plans and changes are
 * parallel vectors that must keep the same length. Rows and columns count from 1 here but from 0
 * in Qt's indexes. Writing to a row past the end grows the grid; reading one gives an empty value.
 */
#include "script/ScriptTable.h"

#include <QBrush>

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

void ScriptTable::resetRows(int count) {
  beginResetModel();
  source_.reset();
  sourceRows_ = 0;
  cachedRow_ = 0;
  plans_.assign(static_cast<std::size_t>(std::max(count, 0)), RowPlan{});
  changes_.clear();
  changes_.resize(plans_.size());
  endResetModel();
}

void ScriptTable::adoptRows(std::shared_ptr<const RowSource> source, std::vector<RowPlan> plans) {
  beginResetModel();
  source_ = std::move(source);
  // Row numbers start at 1, so 0 means nothing is cached; without this a row of the old script
  // could be served as the new one's.
  cachedRow_ = 0;
  plans_ = std::move(plans);
  // Comes after the new plans are in place. The smaller count keeps cellsOf from being asked for a
  // row the source lacks.
  sourceRows_ = source_ ? std::min(source_->rows(), rows()) : 0;
  changes_.clear();
  changes_.shrink_to_fit();
  changes_.resize(plans_.size());
  endResetModel();
}

void ScriptTable::setRows(int count) {
  count = std::max(count, 0);
  if (count < rows()) {
    // Qt takes inclusive, 0-based bounds: shrinking from 10 rows to 6 removes 6 to 9.
    beginRemoveRows({}, count, rows() - 1);
    // Not raised again on growth, so going from 10 to 6 and back to 10 leaves rows 7 to 10 without
    // base cells.
    sourceRows_ = std::min(sourceRows_, count);
    plans_.resize(static_cast<std::size_t>(count));
    changes_.resize(static_cast<std::size_t>(count));
    endRemoveRows();
  } else if (count > rows()) {
    beginInsertRows({}, rows(), count - 1);
    plans_.resize(static_cast<std::size_t>(count));
    changes_.resize(static_cast<std::size_t>(count));
    endInsertRows();
  }
}

// Makes the row's change record on first use and grows the grid if needed; null is returned only
// for a row below 1.
ScriptTable::Changes* ScriptTable::changesFor(int row) {
  if (row < 1) return nullptr;
  if (row > rows()) setRows(row);
  auto& changes = changes_[static_cast<std::size_t>(row - 1)];
  if (!changes) changes = std::make_unique<Changes>();
  return changes.get();
}

const ScriptTable::Changes* ScriptTable::changesOf(int row) const {
  return row >= 1 && row <= rows() ? changes_[static_cast<std::size_t>(row - 1)].get() : nullptr;
}

const RowCells* ScriptTable::baseOf(int row) const {
  // Rows added after the load, and rows a shorter grid dropped and grew again, are empty.
  if (row < 1 || row > sourceRows_) return nullptr;
  // One row is cached at a time, so reading all its columns builds it once; a read of another row
  // overwrites what the returned pointer shows.
  if (cachedRow_ != row) {
    source_->cellsOf(row, cached_);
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
  // One bit per column: column 3 uses 1 << 2 = 4. The bit tells a cell set to empty text from one
  // not set, so clearing Act_Rd hides the "--" from the load.
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << (col - 1));
  if (const Changes* c = changesOf(row); c && (c->textSet & bit)) return c->cells.text[col - 1];
  const RowCells* base = baseOf(row);
  return base ? base->text[col - 1] : QString();
}

void ScriptTable::setCell(int row, int col, const QString& text) {
  if (col < 1 || col > kColumnCount) return;
  if (Changes* c = changesFor(row)) {
    c->cells.text[col - 1] = text;
    c->textSet = static_cast<std::uint16_t>(c->textSet | (1u << (col - 1)));
    changed(row, col, Qt::DisplayRole);
  }
}

QColor ScriptTable::cellBack(int row, int col) const {
  if (!valid(row, col)) return {};
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << (col - 1));
  if (const Changes* c = changesOf(row); c && (c->backSet & bit)) return c->cells.back[col - 1];
  const RowCells* base = baseOf(row);
  return base ? base->back[col - 1] : QColor();
}

void ScriptTable::setCellBack(int row, int col, const QColor& colour) {
  if (col < 1 || col > kColumnCount) return;
  if (Changes* c = changesFor(row)) {
    c->cells.back[col - 1] = colour;
    c->backSet = static_cast<std::uint16_t>(c->backSet | (1u << (col - 1)));
    changed(row, col, Qt::BackgroundRole);
  }
}

// Verdicts are not part of the source's cells, so there is no base to fall back on.
QString ScriptTable::cellVerdict(int row, int col) const {
  if (!valid(row, col)) return {};
  const Changes* c = changesOf(row);
  return c ? c->verdict[col - 1] : QString();
}

void ScriptTable::setCellVerdict(int row, int col, const QString& verdict) {
  if (col < 1 || col > kColumnCount) return;
  if (Changes* c = changesFor(row)) {
    c->verdict[col - 1] = verdict;
    changed(row, col, Qt::AccessibleDescriptionRole);
  }
}

Qt::Alignment ScriptTable::cellAlignment(int row, int col) const {
  return valid(row, col) ? kColumns[col - 1].cellAlign : Qt::Alignment();
}

// Growing the grid can move the plans, so a reference from here must not be kept across a call
// that adds rows.
RowPlan& ScriptTable::plan(int row) {
  // Rows count from 1; there is no row 0 to hold a plan.
  row = std::max(row, 1);
  if (row > rows()) setRows(row);
  return plans_[static_cast<std::size_t>(row - 1)];
}

const RowPlan& ScriptTable::plan(int row) const {
  static const RowPlan none;
  return row >= 1 && row <= rows() ? plans_[static_cast<std::size_t>(row - 1)] : none;
}

}  // namespace corvane::script
