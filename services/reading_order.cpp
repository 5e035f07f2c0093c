#include "services/reading_order.h"

#include <algorithm>
#include <utility>

#include "kit/win/encoding.h"
#include "services/cjk_spacing.h"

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
             IsCjkCharacter(static_cast<char32_t>(before.back())) &&
             IsCjkCharacter(static_cast<char32_t>(after.front()));
  line.words += (cjk ? "" : " ") + next.line.words;
  line.confidence = (line.confidence * pieces + next.line.confidence) / (pieces + 1);
}

TextLine Framed(TextLine line, int left, int top, int right, int bottom) {
  line.box = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  return line;
}

// The row's pieces as lines, left to right; pieces closer than a gap join.
void EmitRow(Row& row, int minGap, std::vector<TextLine>& out) {
  for (std::size_t i = 0; i < row.size();) {
    std::size_t end = i + 1;
    int right = row[i].right, top = row[i].top, bottom = row[i].bottom;
    while (end < row.size() && row[end].left - right < minGap) {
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

void Order(std::vector<Piece> pieces, int minGap, std::vector<TextLine>& out);

// Rows [begin, end) cut into columns at the gaps, each read in order.
void OrderColumns(std::vector<Row>& rows, std::size_t begin, std::size_t end, const Spans& cuts,
                  int minGap, std::vector<TextLine>& out) {
  std::vector<std::vector<Piece>> columns(cuts.size() + 1);
  for (std::size_t i = begin; i < end; ++i) {
    for (Piece& piece : rows[i]) {
      std::size_t column = 0;
      while (column < cuts.size() && piece.left >= cuts[column].to) ++column;
      columns[column].push_back(std::move(piece));
    }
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
    // The longest run of rows from here that a gap runs through with pieces on both sides: a
    // run of columns. Rows that share only a margin read one by one.
    Spans gaps = GapsOf(rows[begin], extent, minGap);
    Spans cuts = Inner(gaps, rows, begin, begin + 1);
    std::size_t cutEnd = cuts.empty() ? begin : begin + 1;
    for (std::size_t end = begin + 1; end < rows.size(); ++end) {
      gaps = Common(gaps, GapsOf(rows[end], extent, minGap), minGap);
      if (gaps.empty()) break;
      Spans inner = Inner(gaps, rows, begin, end + 1);
      if (!inner.empty()) {
        cuts = std::move(inner);
        cutEnd = end + 1;
      }
    }
    if (cutEnd == begin) {
      EmitRow(rows[begin], minGap, out);
      ++begin;
    } else {
      OrderColumns(rows, begin, cutEnd, cuts, minGap, out);
      begin = cutEnd;
    }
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
  std::vector<TextLine> ordered;
  Order(std::move(pieces), minGap, ordered);
  return ordered;
}
