#pragma once
// The script grid as an item model: one row per script line, nine columns, each cell
// with its text, background colour, alignment and, once judged, its verdict in words
// (what assistive technology reads out as the cell's description, beside the colour). Rows and columns are numbered from
// 1 here, as the script's own line numbers are; the model underneath counts from 0.
// Beside the cells, each row has what running it needs: its byte counts and delay.
#include <QColor>
#include <QAbstractTableModel>
#include <QHash>
#include <cstdint>
#include <unordered_map>
#include <utility>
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

// Where loaded rows take the cells and the plan they start with: the table keeps this
// instead of the cells, so a long script costs little more than its own text. What a
// run sets later is kept by the table, compactly.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int rows() const = 0;
  // The cells and the plan row `row` (from 1) starts with.
  virtual void cellsOf(int row, RowCells& out, RowPlan& plan) const = 0;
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

  int rows() const { return rows_; }
  // Empties the grid and gives it `count` empty rows.
  void resetRows(int count);
  // Removes every row below `count`, or adds empty ones up to it.
  void setRows(int count);
  // Empties the grid and gives it the source's rows, whose cells and plans come from
  // `source` until they are set.
  void adoptRows(std::shared_ptr<const RowSource> source);

  QString cell(int row, int col) const;
  void setCell(int row, int col, const QString& text);
  QColor cellBack(int row, int col) const;  // invalid when none was set
  void setCellBack(int row, int col, const QColor& colour);
  Qt::Alignment cellAlignment(int row, int col) const;
  QString cellVerdict(int row, int col) const;  // empty when not judged
  void setCellVerdict(int row, int col, const QString& verdict);

  // A row's plan to change; the row is made when it lies below the last one.
  RowPlan& plan(int row);
  RowPlan plan(int row) const;

 private:
  // What a run sets on a row, packed into 16 bits: the colour of the address, write,
  // read and actual-read cells (2 bits each: none, red, green, or kept in `Changes`)
  // and the verdict of the write, read, actual-read and decimal cells (none, pass,
  // fail, decoded). A script of millions of rows costs two bytes a row for it.
  using Marks = std::uint16_t;
  // Texts a run sets on a column, by row: (row, index in the text pool), in row order.
  // Rows run from the top, so a text is nearly always added at the end.
  using TextColumn = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  // Anything else set on a row (another colour or verdict, a text of another column):
  // rare, kept apart.
  struct Changes {
    RowCells cells;
    std::uint16_t textSet = 0, backSet = 0;
    QString verdict[kColumnCount];
  };
  bool valid(int row, int col) const { return row >= 1 && row <= rows() && col >= 1 && col <= kColumnCount; }
  // Makes the grid reach `row` when it lies below the last one; false for a row before
  // the first.
  bool reach(int row);
  Changes& changesFor(int row);
  const Changes* changesOf(int row) const;
  // The cells and plan the row started with (none for rows the source does not have).
  const RowCells* baseOf(int row) const;
  void changed(int row, int col, int role);
  static int markSlot(int col);  // the column's place among the marks, or -1
  int markOf(int row, int shift) const;
  void setMark(int row, int shift, int code);
  TextColumn* textColumn(int col);
  const TextColumn* textColumn(int col) const;
  std::uint32_t pooled(const QString& text);
  void dropRowsFrom(int count);  // forgets what was set on rows past `count`

  int rows_ = 0;
  std::vector<Marks> marks_;  // empty until a run marks a row; then one per row
  TextColumn actRd_, adDecimal_;
  std::vector<QString> pool_;
  QHash<QString, std::uint32_t> poolIndex_;
  std::unordered_map<int, Changes> changes_;
  std::unordered_map<int, RowPlan> plans_;  // plans set through plan(row), by row
  std::shared_ptr<const RowSource> source_;
  int sourceRows_ = 0;  // rows 1 to this take their first cells from the source
  // The last row asked of the source: a view and the executor ask a row's cells in turn.
  mutable int cachedRow_ = 0;
  mutable RowCells cached_;
  mutable RowPlan cachedPlan_;
};

}  // namespace corvane::script
