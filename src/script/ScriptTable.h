#pragma once
// The script grid as an item model: one row per script line, nine columns, each cell
// with its text, background colour and alignment. Rows and columns are numbered from
// 1 here, as the script's own line numbers are; the model underneath counts from 0.
// Beside the cells, each row keeps what running it needs: its byte counts and delay.
#include <QColor>
#include <QAbstractTableModel>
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

class ScriptTable : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ScriptTable(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  int rows() const { return static_cast<int>(rows_.size()); }
  // Empties the grid and gives it `count` empty rows.
  void resetRows(int count);
  // Removes every row below `count`, or adds empty ones up to it.
  void setRows(int count);

  QString cell(int row, int col) const;
  void setCell(int row, int col, const QString& text);
  QColor cellBack(int row, int col) const;  // invalid when none was set
  void setCellBack(int row, int col, const QColor& colour);
  Qt::Alignment cellAlignment(int row, int col) const;

  RowPlan& plan(int row);
  const RowPlan& plan(int row) const;

 private:
  struct Cell {
    QString text;
    QColor back;  // invalid: the grid's own background
  };
  struct Row {
    Cell cells[kColumnCount];
    RowPlan plan;
  };
  bool valid(int row, int col) const { return row >= 1 && row <= rows() && col >= 1 && col <= kColumnCount; }
  // Row `row`, grown to when it lies below the last row.
  Row* rowFor(int row);
  void changed(int row, int col, int role);

  std::vector<Row> rows_;  // entry r - 1 for row r
};

}  // namespace corvane::script
