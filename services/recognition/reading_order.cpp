#include "services/recognition/reading_order.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "kit/win/encoding.h"
#include "kit/win/text_scripts.h"

namespace {

struct Piece {
  TextLine line;
  int left, top, right, bottom;  // bounding rectangle of the corners
  int Middle() const { return (top + bottom) / 2; }
};

struct Span {
  int from, to;
  int Width() const { return to - from; }
};
using Spans = std::vector<Span>;
using Row = std::vector<Piece>;

Piece PieceOf(TextLine line) {
  Piece piece{std::move(line), 0, 0, 0, 0};
  const auto& box = piece.line.box;
  piece.left = piece.right = box[0][0];
  piece.top = piece.bottom = box[0][1];
  for (const auto& [x, y] : box) {
    piece.left = std::min(piece.left, x);
    piece.right = std::max(piece.right, x);
    piece.top = std::min(piece.top, y);
    piece.bottom = std::max(piece.bottom, y);
  }
  return piece;
}

// Pieces whose middles lie within each other's height, top to bottom, each left to right.
std::vector<Row> RowsOf(std::vector<Piece> pieces) {
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.Middle() < b.Middle(); });
  std::vector<Row> rows;
  int rowTop = 0, rowBottom = 0;
  for (Piece& piece : pieces) {
    if (rows.empty() || piece.Middle() > rowBottom) {
      rows.emplace_back();
      rowTop = piece.top;
      rowBottom = piece.bottom;
    } else {
      rowTop = std::min(rowTop, piece.top);
      rowBottom = std::max(rowBottom, piece.bottom);
    }
    rows.back().push_back(std::move(piece));
  }
  for (Row& row : rows) {
    std::sort(row.begin(), row.end(), [](const Piece& a, const Piece& b) {
      return a.left < b.left;
    });
  }
  return rows;
}

// The stretches of [from, to] that no piece of the row covers, at least minWidth wide.
Spans GapsOf(const Row& row, Span extent, int minWidth) {
  Spans gaps;
  int x = extent.from;
  for (const Piece& piece : row) {  // sorted by left
    if (piece.left - x >= minWidth) gaps.push_back({x, piece.left});
    x = std::max(x, piece.right);
  }
  if (extent.to - x >= minWidth) gaps.push_back({x, extent.to});
  return gaps;
}

Spans Common(const Spans& a, const Spans& b, int minWidth) {
  Spans both;
  for (const Span& s : a) {
    for (const Span& t : b) {
      Span overlap{std::max(s.from, t.from), std::min(s.to, t.to)};
      if (overlap.Width() >= minWidth) both.push_back(overlap);
    }
  }
  return both;
}

// The gaps with pieces of the rows on both sides.
Spans Inner(const Spans& gaps, const std::vector<Row>& rows, std::size_t begin, std::size_t end) {
  int left = rows[begin].front().left, right = rows[begin].back().right;
  for (std::size_t i = begin; i < end; ++i) {
    for (const Piece& piece : rows[i]) {
      left = std::min(left, piece.left);
      right = std::max(right, piece.right);
    }
  }
  Spans inner;
  for (const Span& gap : gaps) {
    if (gap.from > left && gap.to < right) inner.push_back(gap);
  }
  return inner;
}

void Join(TextLine& line, const Piece& next, int pieces) {
  std::wstring before = Utf8ToWide(line.words), after = Utf8ToWide(next.line.words);
  bool cjk = !before.empty() && !after.empty() &&
             IsSetWithoutSpaces(static_cast<char32_t>(before.back())) &&
             IsSetWithoutSpaces(static_cast<char32_t>(after.front()));
  line.words += (cjk ? "" : " ") + next.line.words;
  line.confidence = (line.confidence * pieces + next.line.confidence) / (pieces + 1);
}

TextLine Framed(TextLine line, int left, int top, int right, int bottom) {
  line.box = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  return line;
}

// Three or more short items a gap apart side by side: a navigation bar or a row of buttons, one
// line.
bool IsBar(const Row& row, int minGap) {
  int items = 0;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t end = i + 1;
    int right = row[i].right, top = row[i].top, bottom = row[i].bottom;
    for (; end < row.size() && row[end].left - right < minGap; ++end) {
      right = std::max(right, row[end].right);
      top = std::min(top, row[end].top);
      bottom = std::max(bottom, row[end].bottom);
    }
    if (right - row[i].left > 6 * (bottom - top)) return false;
    ++items;
    i = end;
  }
  return items >= 3;
}

// The row's pieces as lines, left to right; pieces less than one and a half gaps apart join (a
// terminal's row split where its fields are a few spaces apart is one line), and a bar's all do.
void EmitRow(Row& row, int minGap, std::vector<TextLine>& out) {
  const bool bar = IsBar(row, minGap);
  for (std::size_t i = 0; i < row.size();) {
    std::size_t end = i + 1;
    int right = row[i].right, top = row[i].top, bottom = row[i].bottom;
    while (end < row.size() && (bar || 2 * (row[end].left - right) < 3 * minGap)) {
      Join(row[i].line, row[end], static_cast<int>(end - i));
      right = std::max(right, row[end].right);
      top = std::min(top, row[end].top);
      bottom = std::max(bottom, row[end].bottom);
      ++end;
    }
    out.push_back(end == i + 1 ? std::move(row[i].line)
                               : Framed(std::move(row[i].line), row[i].left, top, right, bottom));
    i = end;
  }
}

std::size_t ColumnOf(const Piece& piece, const Spans& cuts) {
  std::size_t column = 0;
  while (column < cuts.size() && piece.left >= cuts[column].to) ++column;
  return column;
}

// How one column of a run of rows fills it.
struct ColumnShape {
  int rows = 0;      // rows with a piece in the column
  int cells = 0;     // stretches of its rows a gap apart, one per row in a text
  int top = 0, bottom = 0;
  int hole = 0;      // the tallest stretch between two of its rows
  std::vector<int> widths;  // per row with a piece, the width its pieces span
  int Height() const { return bottom - top; }
  // Long lines of one piece each, most of them spanning most of its width: a text, not cells
  // or tags.
  bool Prose(int lineHeight) const {
    if (rows < 3 || 5 * cells > 6 * rows) return false;
    const int widest = *std::max_element(widths.begin(), widths.end());
    if (widest < 8 * lineHeight) return false;
    const auto wide = std::count_if(widths.begin(), widths.end(),
                                    [&](int width) { return 5 * width >= 3 * widest; });
    return 10 * wide >= 7 * rows;
  }
};

std::vector<ColumnShape> ShapesOf(const std::vector<Row>& rows, std::size_t begin,
                                  std::size_t end, const Spans& cuts, int minGap) {
  std::vector<ColumnShape> shapes(cuts.size() + 1);
  for (std::size_t i = begin; i < end; ++i) {
    std::vector<Span> extents(shapes.size(), Span{0, -1});
    std::vector<Span> heights(shapes.size(), Span{0, -1});
    for (const Piece& piece : rows[i]) {
      const std::size_t c = ColumnOf(piece, cuts);
      bool first = extents[c].to < extents[c].from;
      if (first || piece.left - extents[c].to >= minGap) ++shapes[c].cells;
      extents[c] = first ? Span{piece.left, piece.right}
                         : Span{std::min(extents[c].from, piece.left),
                                std::max(extents[c].to, piece.right)};
      heights[c] = first ? Span{piece.top, piece.bottom}
                         : Span{std::min(heights[c].from, piece.top),
                                std::max(heights[c].to, piece.bottom)};
    }
    for (std::size_t c = 0; c < shapes.size(); ++c) {
      if (extents[c].to < extents[c].from) continue;
      ColumnShape& shape = shapes[c];
      if (shape.rows == 0) {
        shape.top = heights[c].from;
      } else {
        shape.hole = std::max(shape.hole, heights[c].from - shape.bottom);
      }
      shape.bottom = std::max(shape.bottom, heights[c].to);
      shape.widths.push_back(extents[c].Width());
      ++shape.rows;
    }
  }
  return shapes;
}

// Rows where columns c and c + 1 hold pieces at the same height, as cells of a table or a tag
// and its description do.
int PairedRows(const std::vector<Row>& rows, std::size_t begin, std::size_t end,
               const Spans& cuts, std::size_t c, int minGap) {
  int paired = 0;
  for (std::size_t i = begin; i < end; ++i) {
    bool found = false;
    for (const Piece& a : rows[i]) {
      if (ColumnOf(a, cuts) != c) continue;
      for (const Piece& b : rows[i]) {
        if (ColumnOf(b, cuts) == c + 1 && 5 * std::abs(a.Middle() - b.Middle()) <= minGap) {
          found = true;
        }
      }
    }
    paired += found;
  }
  return paired;
}

// A few lines stacked close beside a column more than twice as tall: a sidebar or a box of
// links (headings a line apart left of their text are not).
bool IsSideBlock(const ColumnShape& side, const ColumnShape& beside, int minGap) {
  return side.rows >= 3 && side.hole < minGap && 2 * side.Height() < beside.Height();
}

// Whether columns whose lines stand at the same heights are still read one after the other: a
// sidebar right of a taller column (a column of short items on the left is tags or labels of
// what stands beside them), or typeset prose on both sides, many lines each, a gutter wider
// than the gaps a terminal leaves between its fields (fewer lines may be read either way).
bool ReadAsColumnsThoughPaired(const ColumnShape& left, const ColumnShape& right, int gutter,
                               int minGap) {
  constexpr int kManyLines = 4;
  return IsSideBlock(right, left, minGap) ||
         (left.Prose(minGap) && right.Prose(minGap) &&
          std::min(left.rows, right.rows) >= kManyLines && 2 * gutter >= 3 * minGap);
}

// Whether the gaps through rows [begin, end) are page columns: every column a block of lines
// with no tall hole, down most of the run's height unless it is a side block beside a taller
// one; columns whose lines stand at the same heights only as ReadAsColumnsThoughPaired says
// (else it is a table, a list of tags or a hanging indent, read row by row).
bool AreColumns(const std::vector<Row>& rows, std::size_t begin, std::size_t end,
                const Spans& cuts, int minGap) {
  int top = rows[begin].front().top, bottom = rows[begin].front().bottom;
  for (std::size_t i = begin; i < end; ++i) {
    for (const Piece& piece : rows[i]) {
      top = std::min(top, piece.top);
      bottom = std::max(bottom, piece.bottom);
    }
  }
  const std::vector<ColumnShape> shapes = ShapesOf(rows, begin, end, cuts, minGap);
  const ColumnShape& tallest = *std::max_element(
      shapes.begin(), shapes.end(),
      [](const ColumnShape& a, const ColumnShape& b) { return a.Height() < b.Height(); });
  for (const ColumnShape& shape : shapes) {
    if (shape.rows < 2 || shape.hole > 2 * minGap ||
        (2 * shape.Height() < bottom - top && !IsSideBlock(shape, tallest, minGap))) {
      return false;
    }
  }
  for (std::size_t c = 0; c + 1 < shapes.size(); ++c) {
    const int paired = PairedRows(rows, begin, end, cuts, c, minGap);
    if (2 * paired >= std::min(shapes[c].rows, shapes[c + 1].rows) &&
        !ReadAsColumnsThoughPaired(shapes[c], shapes[c + 1], cuts[c].Width(), minGap)) {
      return false;
    }
  }
  return true;
}

// The gaps through rows [begin, end) that cut them into page columns: all of them, else the
// widest that does alone (a sidebar beside a page whose headings hang left of its text), else
// none.
Spans ColumnCuts(const std::vector<Row>& rows, std::size_t begin, std::size_t end, Spans cuts,
                 int minGap) {
  if (AreColumns(rows, begin, end, cuts, minGap)) return cuts;
  if (cuts.size() == 1) return {};
  std::sort(cuts.begin(), cuts.end(),
            [](const Span& a, const Span& b) { return a.Width() > b.Width(); });
  for (const Span& cut : cuts) {
    if (AreColumns(rows, begin, end, {cut}, minGap)) return {cut};
  }
  return {};
}

void Order(std::vector<Piece> pieces, int minGap, std::vector<TextLine>& out);

// Rows [begin, end) cut into columns at the gaps, each read in order.
void OrderColumns(std::vector<Row>& rows, std::size_t begin, std::size_t end, const Spans& cuts,
                  int minGap, std::vector<TextLine>& out) {
  std::vector<std::vector<Piece>> columns(cuts.size() + 1);
  for (std::size_t i = begin; i < end; ++i) {
    for (Piece& piece : rows[i]) columns[ColumnOf(piece, cuts)].push_back(std::move(piece));
  }
  for (auto& column : columns) Order(std::move(column), minGap, out);
}

void Order(std::vector<Piece> pieces, int minGap, std::vector<TextLine>& out) {
  if (pieces.empty()) return;
  Span extent{pieces.front().left, pieces.front().right};
  for (const Piece& piece : pieces) {
    extent.from = std::min(extent.from, piece.left);
    extent.to = std::max(extent.to, piece.right);
  }
  std::vector<Row> rows = RowsOf(std::move(pieces));
  for (std::size_t begin = 0; begin < rows.size();) {
    // The longest run of rows from here that a gap runs through with pieces on both sides,
    // bars left out: a run of columns if its shape says so. Other rows read one by one.
    std::size_t cutEnd = begin;
    Spans cuts;
    if (!IsBar(rows[begin], minGap)) {
      Spans gaps = GapsOf(rows[begin], extent, minGap);
      cuts = Inner(gaps, rows, begin, begin + 1);
      cutEnd = cuts.empty() ? begin : begin + 1;
      for (std::size_t end = begin + 1; end < rows.size() && !IsBar(rows[end], minGap); ++end) {
        gaps = Common(gaps, GapsOf(rows[end], extent, minGap), minGap);
        if (gaps.empty()) break;
        Spans inner = Inner(gaps, rows, begin, end + 1);
        if (!inner.empty()) {
          cuts = std::move(inner);
          cutEnd = end + 1;
        }
      }
    }
    if (cutEnd > begin) cuts = ColumnCuts(rows, begin, cutEnd, std::move(cuts), minGap);
    if (!cuts.empty()) {
      OrderColumns(rows, begin, cutEnd, cuts, minGap, out);
      begin = cutEnd;
    } else {
      EmitRow(rows[begin], minGap, out);
      ++begin;
    }
  }
}

// Where, from left to right, the line's text has a space: the space's middle as a share of the
// text's width, Chinese and Japanese characters a full em wide, others about half.
std::vector<std::pair<std::size_t, double>> SpacesAcross(const std::wstring& text) {
  std::vector<double> ends;
  double width = 0;
  for (wchar_t c : text) {
    width += c == L' ' ? 0.3 : IsCjkCharacter(static_cast<char32_t>(c)) ? 1.0 : 0.55;
    ends.push_back(width);
  }
  std::vector<std::pair<std::size_t, double>> spaces;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L' ') spaces.emplace_back(i, (ends[i] - 0.15) / width);
  }
  return spaces;
}

// A gutter (one and a half gaps or more) inside the piece that the lines of about its height
// just above or below it (by step) leave, two or more on each side, each side's lines starting
// at one edge as columns do (the left ones where the piece starts), the nearest as far from the
// piece as the next from it: the piece is a line of the columns, not a heading over them.
std::optional<Span> GutterBeside(const Piece& line, const std::vector<Piece>& pieces, int step,
                                 int minGap) {
  const int height = line.bottom - line.top;
  Row beside;
  for (const Piece& other : pieces) {
    const int otherHeight = other.bottom - other.top;
    const int distance = step > 0 ? other.top - line.bottom : line.top - other.bottom;
    if (&other != &line && distance > -height / 2 && distance <= 2 * height &&
        3 * otherHeight >= 2 * height && 2 * otherHeight <= 3 * height &&
        other.right > line.left && other.left < line.right) {
      beside.push_back(other);
    }
  }
  std::sort(beside.begin(), beside.end(),
            [](const Piece& a, const Piece& b) { return a.left < b.left; });
  for (const Span& gap : GapsOf(beside, {line.left, line.right}, 3 * minGap / 2)) {
    std::vector<int> tops;  // of the left side's lines, counted from the piece's
    int right = 0;
    bool aligned = gap.from > line.left && gap.to < line.right;
    for (const Piece& other : beside) {
      const bool before = other.right <= gap.from;
      if (before) tops.push_back(step * (other.top - line.top));
      right += !before;
      aligned = aligned && 2 * std::abs(other.left - (before ? line.left : gap.to)) <= minGap;
    }
    if (!aligned || tops.size() < 2 || right < 2) continue;
    std::sort(tops.begin(), tops.end());
    const int pitch = tops[1] - tops[0];
    if (4 * tops[0] <= 5 * pitch && 5 * tops[0] >= 4 * pitch) return gap;
  }
  return std::nullopt;
}

// A line the detector ran across a column gutter, with a space in its text where the gutter
// is, becomes the two lines it is; a heading across the columns is taller than their lines.
void SplitAcrossGutters(std::vector<Piece>& pieces, int minGap) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::wstring text = Utf8ToWide(pieces[i].line.words);
    if (text.find(L' ') == std::wstring::npos) continue;
    std::optional<Span> gutter = GutterBeside(pieces[i], pieces, 1, minGap);
    if (!gutter) gutter = GutterBeside(pieces[i], pieces, -1, minGap);
    if (!gutter) continue;
    const Piece& line = pieces[i];
    const double middle = (gutter->from + gutter->to) / 2.0;
    std::optional<std::size_t> cut;
    double nearest = 2.0 * minGap;
    for (const auto& [at, share] : SpacesAcross(text)) {
      const double x = line.left + share * (line.right - line.left);
      if (std::abs(x - middle) < nearest) {
        nearest = std::abs(x - middle);
        cut = at;
      }
    }
    if (!cut) continue;
    Piece right = line;
    right.line = Framed(line.line, gutter->to, line.top, line.right, line.bottom);
    right.line.words = WideToUtf8(text.substr(text.find_first_not_of(L' ', *cut)));
    right.left = gutter->to;
    Piece& left = pieces[i];
    left.line = Framed(std::move(left.line), left.left, left.top, gutter->from, left.bottom);
    left.line.words = WideToUtf8(text.substr(0, text.find_last_not_of(L' ', *cut) + 1));
    left.right = gutter->from;
    pieces.push_back(std::move(right));
  }
}

}  // namespace

std::vector<TextLine> InReadingOrder(std::vector<TextLine> lines) {
  std::vector<Piece> pieces;
  std::vector<int> heights;
  for (TextLine& line : lines) {
    pieces.push_back(PieceOf(std::move(line)));
    heights.push_back(pieces.back().bottom - pieces.back().top);
  }
  if (pieces.empty()) return {};
  // A gap between columns is at least as wide as a usual line is high.
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const int minGap = std::max(1, heights[heights.size() / 2]);
  SplitAcrossGutters(pieces, minGap);
  std::vector<TextLine> ordered;
  Order(std::move(pieces), minGap, ordered);
  return ordered;
}
