// The detector's boxes made into the pictures the recogniser reads, one for each line. The
// detector splits small screen text at spaces and misses the thin marks at a line's ends (the
// dash of "-a"), and a piece read alone ("a,") has none of its line around it to be read by.
// Pieces of one line are joined and the crop is widened to the ink beside it.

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
// In pixels: the detector's boxes of large letters hold ground enough, and more of it costs
// blurred pictures characters.
const kMostSideMargin = 6;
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

function isInk(image, x, y, ground) {
  return x >= 0 && x < image.width && Math.abs(greyAt(image, x, y) - ground) > kInkContrast;
}

// Whether column x holds ink in the rectangle's rows that does not run through all of them (a
// frame or the edge of a button does). Ink goes on in a column beside it; a pixel alone is
// noise.
function isInkColumn(image, rect, x, ground) {
  let found = false;
  for (let y = rect.top; y < rect.bottom; y++) {
    if (!isInk(image, x, y, ground)) continue;
    if (y === rect.top || y === rect.bottom - 1) return false;
    for (let near = y - 1; near <= y + 1 && !found; near++) {
      found = isInk(image, x - 1, near, ground) || isInk(image, x + 1, near, ground);
    }
  }
  return found;
}

// The last column of ink from the side at x going by step (-1 or 1) with no gap wider than the
// reach, stopping at limit; x itself when there is none.
function inkEdge(image, rect, x, step, limit, ground) {
  const height = rect.bottom - rect.top;
  const reach = Math.max(2, Math.round(kInkReach * height));
  const end = step < 0 ? Math.max(limit, x - kMostGrowth * height)
                       : Math.min(limit, x + kMostGrowth * height);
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

export function isTilted([topLeft, topRight, , bottomLeft]) {
  const width = Math.hypot(topRight[0] - topLeft[0], topRight[1] - topLeft[1]);
  const height = Math.hypot(bottomLeft[0] - topLeft[0], bottomLeft[1] - topLeft[1]);
  // The tilt of a short piece is the detector's guess, not the text's.
  return width > 2 * height && Math.abs(topRight[1] - topLeft[1]) > kMostTilt * width;
}

// Whether the piece right of the line continues it: the middle of the lower one within the
// other's height, and the gap narrow. Pieces of small letters only ("-r,", "reverse") are
// lower than their line: the gap is measured against the picture's usual height too.
function continues(line, piece, usualHeight) {
  const lineHeight = line.bottom - line.top, pieceHeight = piece.bottom - piece.top;
  const [low, high] = lineHeight < pieceHeight ? [line, piece] : [piece, line];
  const middle = (low.top + low.bottom) / 2;
  return middle > high.top && middle < high.bottom &&
         piece.left - line.right <= kJoinGap * Math.max(lineHeight, pieceHeight, usualHeight);
}

function overlapRows(a, b) {
  return Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);
}

// How far the rectangle may grow to each side: up to the others beside it.
function sideLimits(image, rect, others) {
  let left = 0, right = image.width;
  for (const other of others) {
    if (other === rect || !overlapRows(other, rect)) continue;
    if (other.right <= rect.left) left = Math.max(left, other.right);
    if (other.left >= rect.right) right = Math.min(right, other.left);
  }
  return { left, right };
}

// The rectangle widened to the ink beside it.
function grown(image, rect, others) {
  const limits = sideLimits(image, rect, others);
  const ground = groundOf(image, rect);
  return {
    ...rect,
    left: inkEdge(image, rect, rect.left, -1, limits.left, ground),
    right: inkEdge(image, rect, rect.right - 1, 1, limits.right, ground) + 1,
  };
}

// The rectangles that continue each other joined into lines.
function joined(rects) {
  const heights = rects.map(({ top, bottom }) => bottom - top).sort((a, b) => a - b);
  const usualHeight = heights[Math.floor(heights.length / 2)] ?? 0;
  const lines = [];
  for (const rect of [...rects].sort((a, b) => a.left - b.left)) {
    const line = lines.find((candidate) => continues(candidate, rect, usualHeight));
    if (!line) {
      lines.push({ ...rect });
      continue;
    }
    line.top = Math.min(line.top, rect.top);
    line.bottom = Math.max(line.bottom, rect.bottom);
    line.right = Math.max(line.right, rect.right);
  }
  return lines;
}

// The line with ground left beside it, no further than the lines beside it.
function withMargin(image, line, lines) {
  const limits = sideLimits(image, line, lines);
  const margin = Math.min(kMostSideMargin, Math.round(kSideMargin * (line.bottom - line.top)));
  return {
    ...line,
    left: Math.max(limits.left, line.left - margin),
    right: Math.min(limits.right, line.right + margin),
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

// The pieces ({box} as the detector cut them, with image: the piece cropped where isTilted) as
// lines to read, {box, image} each; image is the picture the pieces were found in (RGBA),
// ImageRaw the library's picture class.
export function lineCrops(image, pieces, ImageRaw) {
  const lines = [];
  const upright = [];
  for (const piece of pieces) (isTilted(piece.box) ? lines : upright).push(piece);
  const rects = upright.map(({ box }) => rectOf(box, image))
    .filter(({ left, top, right, bottom }) => right > left && bottom > top);
  const rows = joined(rects.map((rect) => grown(image, rect, rects)));
  for (const row of rows) {
    lines.push({ box: boxOf(row), image: cropOf(image, withMargin(image, row, rows), ImageRaw) });
  }
  return lines;
}
