// The detector's boxes made into the pictures the recogniser reads, one for each line. The
// detector splits small screen text at spaces and misses the thin marks at a line's ends (the
// dash of "-a"); a piece read alone loses the line's height as a measure, and "-v" comes back
// "-V". Pieces of one line are joined and the crop is widened to the ink beside it.

// Of a line's height: pieces of one line this close join (a space of a monospaced font is
// about half of it; gaps between columns are wider than a line's height).
const kJoinGap = 0.8;
// Of a line's height: ink this near a crop's side is part of its line, up to kMostGrowth.
const kInkReach = 0.45;
const kMostGrowth = 2;
// Of a line's height: the ground left beside the ink on each side, as in the crops the
// recogniser was trained on. Above and below the crop stays tight: with more room there the
// recogniser sees smaller letters and drops narrow ones.
const kSideMargin = 0.3;
// How far from the ground, in grey levels, a pixel is ink: above noise, below faint text.
const kInkContrast = 80;
// Boxes turned further than this (the tangent) are read as the detector cut them.
const kMostTilt = 0.09;

function greyAt(image, x, y) {
  const i = 4 * (y * image.width + x);
  return (image.data[i] * 299 + image.data[i + 1] * 587 + image.data[i + 2] * 114) / 1000;
}

// The median grey of the rectangle: most of a line's crop is ground.
function groundOf(image, rect) {
  const counts = new Uint32Array(256);
  for (let y = rect.top; y < rect.bottom; y++) {
    for (let x = rect.left; x < rect.right; x++) counts[Math.round(greyAt(image, x, y))]++;
  }
  const half = ((rect.right - rect.left) * (rect.bottom - rect.top)) / 2;
  let grey = 0;
  for (let seen = counts[0]; seen < half; seen += counts[++grey]);
  return grey;
}

// Whether column x holds ink in the rectangle's rows that does not run through all of them (a
// frame or the edge of a button does).
function isInkColumn(image, rect, x, ground) {
  let ink = 0;
  for (let y = rect.top; y < rect.bottom; y++) {
    if (Math.abs(greyAt(image, x, y) - ground) <= kInkContrast) continue;
    if (y === rect.top || y === rect.bottom - 1) return false;
    ink++;
  }
  return ink >= 2;  // one pixel is noise
}

// The last column of ink from the side at x going by step (-1 or 1) with no gap wider than the
// reach, stopping at limit; x itself when there is none.
function inkEdge(image, rect, x, step, limit, ground) {
  const height = rect.bottom - rect.top;
  const reach = Math.max(2, Math.round(kInkReach * height));
  const end = step < 0 ? Math.max(limit, x - kMostGrowth * height) : Math.min(limit, x + kMostGrowth * height);
  let edge = x;
  for (let column = x + step, blank = 0; step < 0 ? column >= end : column < end; column += step) {
    if (isInkColumn(image, rect, column, ground)) {
      edge = column;
      blank = 0;
    } else if (++blank > reach) {
      break;
    }
  }
  return edge;
}

function rectOf(box, image) {
  const xs = box.map(([x]) => x), ys = box.map(([, y]) => y);
  return {
    left: Math.max(0, Math.floor(Math.min(...xs))),
    top: Math.max(0, Math.floor(Math.min(...ys))),
    right: Math.min(image.width, Math.ceil(Math.max(...xs))),
    bottom: Math.min(image.height, Math.ceil(Math.max(...ys))),
  };
}

function isTilted([topLeft, topRight, , bottomLeft]) {
  const width = Math.hypot(topRight[0] - topLeft[0], topRight[1] - topLeft[1]);
  const height = Math.hypot(bottomLeft[0] - topLeft[0], bottomLeft[1] - topLeft[1]);
  // The tilt of a short piece is the detector's guess, not the text's.
  return width > 2 * height && Math.abs(topRight[1] - topLeft[1]) > kMostTilt * width;
}

// Whether the piece right of the line continues it: the middle of the lower one within the
// other's height, and the gap narrow.
function continues(line, piece) {
  const lineHeight = line.bottom - line.top, pieceHeight = piece.bottom - piece.top;
  const [low, high] = lineHeight < pieceHeight ? [line, piece] : [piece, line];
  const middle = (low.top + low.bottom) / 2;
  return middle > high.top && middle < high.bottom &&
         piece.left - line.right <= kJoinGap * Math.max(lineHeight, pieceHeight);
}

function overlapRows(a, b) {
  return Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);
}

// The line's ink edges, no further than the lines beside it.
function grown(image, line, lines) {
  let leftLimit = 0, rightLimit = image.width;
  for (const other of lines) {
    if (other === line || !overlapRows(other, line)) continue;
    if (other.right <= line.left) leftLimit = Math.max(leftLimit, other.right);
    if (other.left >= line.right) rightLimit = Math.min(rightLimit, other.left);
  }
  const ground = groundOf(image, line);
  const left = inkEdge(image, line, line.left, -1, leftLimit, ground);
  const right = inkEdge(image, line, line.right - 1, 1, rightLimit, ground) + 1;
  const margin = Math.round(kSideMargin * (line.bottom - line.top));
  return {
    text: { ...line, left, right },
    crop: { ...line, left: Math.max(leftLimit, left - margin), right: Math.min(rightLimit, right + margin) },
  };
}

function cropOf(image, rect, ImageRaw) {
  const width = rect.right - rect.left, height = rect.bottom - rect.top;
  const data = new Uint8Array(4 * width * height);
  for (let y = 0; y < height; y++) {
    const from = 4 * ((rect.top + y) * image.width + rect.left);
    data.set(image.data.subarray(from, from + 4 * width), 4 * y * width);
  }
  return new ImageRaw({ data, width, height });
}

function boxOf({ left, top, right, bottom }) {
  return [[left, top], [right, top], [right, bottom], [left, bottom]];
}

// The pieces ({box, image} as the detector cut them) as lines to read, {box, image} each;
// image is the picture the pieces were found in (RGBA), ImageRaw the library's picture class.
export function lineCrops(image, pieces, ImageRaw) {
  const lines = [];
  const upright = [];
  for (const piece of pieces) (isTilted(piece.box) ? lines : upright).push(piece);
  const rows = [];
  for (const rect of upright.map(({ box }) => rectOf(box, image)).sort((a, b) => a.left - b.left)) {
    const row = rows.find((line) => continues(line, rect));
    if (!row) {
      rows.push(rect);
      continue;
    }
    row.top = Math.min(row.top, rect.top);
    row.bottom = Math.max(row.bottom, rect.bottom);
    row.right = Math.max(row.right, rect.right);
  }
  for (const row of rows) {
    if (row.right <= row.left || row.bottom <= row.top) continue;
    const { text, crop } = grown(image, row, rows);
    lines.push({ box: boxOf(text), image: cropOf(image, crop, ImageRaw) });
  }
  return lines;
}
