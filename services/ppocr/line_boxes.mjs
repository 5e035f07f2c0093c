// The detector's map of text made into boxes, one for each piece of text it found, as PaddleOCR's
// own post-processing makes them (the smallest turned rectangle around each piece, widened by
// half its area over its outline). The library's box finder does the same but copies the whole
// picture for every piece it crops: on a large picture with many pieces that took a minute. Here
// the picture is copied once, and only for the pieces that are cropped turned.
import cv from '@techstark/opencv-js';
import clipper from 'js-clipper';

// Pieces narrower than this (pixels) are noise.
const kLeastSide = 3;
// The widening, as in PaddleOCR.
const kUnclipRatio = 1.5;

// The four corners of the smallest turned rectangle around points (a contour or a Mat of
// points), from the top left round to the bottom left, and its shorter side.
function turnedRectangle(points) {
  const { center, size, angle } = cv.minAreaRect(points);
  const theta = (angle * Math.PI) / 180, cos = Math.cos(theta), sin = Math.sin(theta);
  const dx = size.width / 2, dy = size.height / 2;
  const corners = [
    [center.x - dx * cos + dy * sin, center.y - dx * sin - dy * cos],
    [center.x + dx * cos + dy * sin, center.y + dx * sin - dy * cos],
    [center.x + dx * cos - dy * sin, center.y + dx * sin + dy * cos],
    [center.x - dx * cos - dy * sin, center.y - dx * sin + dy * cos],
  ].sort((a, b) => a[0] - b[0]);
  const [left1, left2, right1, right2] = corners;
  const [topLeft, bottomLeft] = left2[1] > left1[1] ? [left1, left2] : [left2, left1];
  const [topRight, bottomRight] = right2[1] > right1[1] ? [right1, right2] : [right2, right1];
  return { corners: [topLeft, topRight, bottomRight, bottomLeft], shortSide: Math.min(size.width, size.height) };
}

function area(polygon) {
  let sum = 0;
  for (let i = 0, previous = polygon[polygon.length - 1]; i < polygon.length; previous = polygon[i++]) {
    sum += previous[1] * polygon[i][0] - previous[0] * polygon[i][1];
  }
  return Math.abs(sum / 2);
}

function outline(polygon) {
  let sum = 0;
  for (let i = 0, previous = polygon[polygon.length - 1]; i < polygon.length; previous = polygon[i++]) {
    sum += Math.hypot(previous[0] - polygon[i][0], previous[1] - polygon[i][1]);
  }
  return sum;
}

// The polygon grown outwards by kUnclipRatio times its area over its outline, as a flat list of
// coordinates.
function widened(polygon) {
  const offset = new clipper.ClipperOffset();
  offset.AddPath(polygon.map(([X, Y]) => ({ X, Y })), clipper.JoinType.jtRound, clipper.EndType.etClosedPolygon);
  const grown = [];
  offset.Execute(grown, (area(polygon) * kUnclipRatio) / outline(polygon));
  return (grown[0] ?? []).flatMap(({ X, Y }) => [X, Y]);
}

function distance(a, b) {
  return Math.hypot(a[0] - b[0], a[1] - b[1]);
}

// The box as an upright picture of its own, from the picture as a Mat; turned a quarter when it
// stands much taller than wide, as the recogniser reads lines.
function cropTurned(source, box, ImageRaw) {
  const width = Math.trunc(Math.max(distance(box[0], box[1]), distance(box[2], box[3])));
  const height = Math.trunc(Math.max(distance(box[0], box[3]), distance(box[1], box[2])));
  const from = cv.matFromArray(4, 1, cv.CV_32FC2, box.flat());
  const to = cv.matFromArray(4, 1, cv.CV_32FC2, [0, 0, width, 0, width, height, 0, height]);
  const transform = cv.getPerspectiveTransform(from, to);
  let crop = new cv.Mat();
  cv.warpPerspective(source, crop, transform, new cv.Size(width, height), cv.INTER_CUBIC, cv.BORDER_REPLICATE,
    new cv.Scalar());
  if (crop.rows / crop.cols >= 1.5) {
    const turn = cv.getRotationMatrix2D(new cv.Point(crop.cols / 2, crop.cols / 2), 90, 1);
    const turned = new cv.Mat();
    cv.warpAffine(crop, turned, turn, new cv.Size(crop.rows, crop.cols), cv.INTER_CUBIC, cv.BORDER_REPLICATE,
      new cv.Scalar());
    turn.delete();
    crop.delete();
    crop = turned;
  }
  const image = new ImageRaw({ data: new Uint8Array(crop.data), width: crop.cols, height: crop.rows });
  for (const mat of [from, to, transform, crop]) mat.delete();
  return image;
}

// The pieces of text in map (the detector's map as an RGBA picture, text white) as {box} in
// the coordinates of image (RGBA), with image: the piece cropped turned for the boxes for which
// wantsCrop(box) is true.
export function linePieces(map, image, ImageRaw, wantsCrop) {
  const grey = cv.matFromImageData(map);
  cv.cvtColor(grey, grey, cv.COLOR_RGBA2GRAY, 0);
  const contours = new cv.MatVector();
  const hierarchy = new cv.Mat();
  cv.findContours(grey, contours, hierarchy, cv.RETR_LIST, cv.CHAIN_APPROX_SIMPLE);
  const scaleX = image.width / map.width, scaleY = image.height / map.height;
  const pieces = [];
  let source = null;
  for (let i = 0; i < contours.size(); i++) {
    const contour = contours.get(i);
    const tight = turnedRectangle(contour);
    contour.delete();
    if (tight.shortSide < kLeastSide) continue;
    const grown = widened(tight.corners);
    if (grown.length < 6) continue;
    const points = cv.matFromArray(grown.length / 2, 1, cv.CV_32SC2, grown);
    const { corners: box, shortSide } = turnedRectangle(points);
    points.delete();
    if (shortSide < kLeastSide + 2) continue;
    for (const corner of box) {
      corner[0] = Math.min(Math.max(Math.round(corner[0] * scaleX), 0), image.width);
      corner[1] = Math.min(Math.max(Math.round(corner[1] * scaleY), 0), image.height);
    }
    if (Math.trunc(distance(box[0], box[1])) <= 3 || Math.trunc(distance(box[0], box[3])) <= 3) continue;
    if (!wantsCrop(box)) {
      pieces.push({ box });
      continue;
    }
    source ??= cv.matFromImageData(image);
    const crop = cropTurned(source, box, ImageRaw);
    if (crop.width > 0 && crop.height > 0) pieces.push({ box, image: crop });
  }
  for (const mat of [grey, contours, hierarchy, source]) mat?.delete();
  return pieces;
}
