#pragma once
// The script grid as an item model: one row per script line, nine columns, each cell
// with its text, background colour, alignment and, once judged, its verdict in words
// (what assistive technology reads out as the cell's description, beside the colour). Rows and columns are numbered from
// 1 here, as the script's own line numbers are; the model underneath counts from 0.
// Beside the cells, each row keeps what running it needs: its byte counts and delay.
#include <QColor>
#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane::script {

enum Column : int {
  ColLine = 1,
  ColI2cAdr,
  ColRegAdr,
  ColDataWr,
  ColDataRd,
  ColActRd,
  ColOperation,
  ColComment,
  ColAdDecimal,
};
constexpr int kColumnCount = 9;

struct ColumnDesign {
  const char* key;
  const char* header;
  int widthPx;
  Qt::Alignment headerAlign;
  Qt::Alignment cellAlign;
};
// Column c is kColumns[c - 1].
extern const ColumnDesign kColumns[kColumnCount];

// Per-row values the loader stores and the executor reads.
struct RowPlan {
  int RegByteCount = 0;
  int WriteByteCount = 0;
  int ReadByteCount = 0;
  // -1 waits for a key press, 1 or more pauses that many milliseconds, anything else none.
  int RowDelay = 0;
};

inline const QColor kCellRed(255, 0, 0);
inline const QColor kCellGreen(0, 255, 0);

// A judged cell's verdict in words.
inline const QString kVerdictPass = QStringLiteral("pass");
inline const QString kVerdictFail = QStringLiteral("fail");
inline const QString kVerdictDecoded = QStringLiteral("decoded");

// The texts and background colours of one row's cells (invalid colour: none).
struct RowCells {
  QString text[kColumnCount];
  QColor back[kColumnCount];
};

// Where loaded rows take the cells they start with: the table keeps this instead of
// the cells, so a long script costs little more than its own text. Cells set later
// are kept by the table.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int rows() const = 0;
  // The cells row `row` (from 1) starts with.
  virtual void cellsOf(int row, RowCells& out) const = 0;
};

class ScriptTable : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ScriptTable(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  int rows() const { return static_cast<int>(plans_.size()); }
  // Empties the grid and gives it `count` empty rows.
  void resetRows(int count);
  // Removes every row below `count`, or adds empty ones up to it.
  void setRows(int count);
  // Empties the grid and gives it one row per plan, whose cells come from `source`
  // until they are set.
  void adoptRows(std::shared_ptr<const RowSource> source, std::vector<RowPlan> plans);

  QString cell(int row, int col) const;
  void setCell(int row, int col, const QString& text);
  QColor cellBack(int row, int col) const;  // invalid when none was set
  void setCellBack(int row, int col, const QColor& colour);
  Qt::Alignment cellAlignment(int row, int col) const;
  QString cellVerdict(int row, int col) const;  // empty when not judged
  void setCellVerdict(int row, int col, const QString& verdict);

  RowPlan& plan(int row);
  const RowPlan& plan(int row) const;

 private:
  // Cells set since the row was made; a bit per column says which.
  struct Changes {
    RowCells cells;
    std::uint16_t textSet = 0, backSet = 0;
    QString verdict[kColumnCount];  // only ever set by a run, never loaded
  };
  bool valid(int row, int col) const { return row >= 1 && row <= rows() && col >= 1 && col <= kColumnCount; }
  // Row `row`'s changes, made when it has none; the table grows to the row when it
  // lies below the last one. Null for a row before the first.
  Changes* changesFor(int row);
  const Changes* changesOf(int row) const;
  // The cells the row started with (none for rows the source does not have).
  const RowCells* baseOf(int row) const;
  void changed(int row, int col, int role);

  std::vector<RowPlan> plans_;                      // entry r - 1 for row r
  std::vector<std::unique_ptr<Changes>> changes_;   // as many as plans_
  std::shared_ptr<const RowSource> source_;
  int sourceRows_ = 0;  // rows 1 to this take their first cells from the source
  // The last row asked of the source: a view and the executor ask a row's cells in turn.
  mutable int cachedRow_ = 0;
  mutable RowCells cached_;
};

}  // namespace corvane::script
